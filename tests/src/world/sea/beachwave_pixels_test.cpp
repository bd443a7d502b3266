// The surf by pixel on the OpenGL backend (EGL, llvmpipe): a surf quad's
// front edge at a quarter of its life, drawn with the generated wave
// picture, has three quarters of full alpha. RYO_PIXEL_DIR keeps the frame
// as a PNG file.
#include <gtest/gtest.h>

#include <set>

#include "../terrain/terrain_pixel_fixture.h"
#include "world/sea/beachwave.h"

namespace {

using terraintest::kCell;
using terraintest::kClear;

class SurfPixelTest : public terraintest::TerrainPixelFixture {};

TEST_F(SurfPixelTest, TheSurfsFrontEdgeFadesInWithItsAge)
{
    std::string path;
    ASSERT_TRUE(GetDataFilePath(62, path));
    CDiskFile file;
    ASSERT_TRUE(file.Open(path));
    C3DResource* texture = creator_.CreateFromFile(file);
    ASSERT_NE(texture, nullptr);
    // A wave at a quarter of its life, lying on y = 0 under the camera.
    SBeachWave wave;
    wave.originX = -1800.0f;
    wave.originZ = -600.0f;
    wave.widthX = 3600.0f;
    wave.runZ = 1200.0f;
    wave.age = 0.25f;
    SBeachWaveVertex quad[6];
    ASSERT_TRUE(wave.WriteQuad(quad));
    LookFrom(D3DXVECTOR4(0.0f, 3000.0f, 1.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    const d3d9test::Pixels p = Frame("surf_quad_quarter_life", [&] {
        device_.Clear(0.0f, 0.0f, 0.0f, 1.0f);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetZEnable(FALSE);
        device_.SetAlphaBlendEnable(TRUE);
        device_.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device_.SetFVF(BEACH_WAVE_FVF);
        SetTextureStageFromSet(static_cast<CTextureSet*>(texture->QueryType(CTextureSet::GetClassTypeID())), &device_,
                               0, 0, 0);
        Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(SBeachWaveVertex));
    });
    // White over black: the brightest pixel is at the front edge, alpha
    // (1 - 0.25) x 255.
    int brightest = 0;
    for (std::uint32_t c : p.argb) brightest = std::max(brightest, static_cast<int>((c >> 16) & 0xFF));
    EXPECT_NEAR(brightest, 0.75f * 255.0f, 2.0f);
    texture->Release();
}

}  // namespace
