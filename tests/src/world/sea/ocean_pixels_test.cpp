// The ocean's passes by pixel on the OpenGL backend (EGL, llvmpipe): the
// mirrored and clipped reflection, the faded refraction and the shadow
// blur. RYO_PIXEL_DIR keeps the targets as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "../../../platform/d3d9/gl_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "ocean_fixture.h"

namespace {

using oceantest::OceanFixture;

// Field order and size must match D3DFVF_XYZ | D3DFVF_DIFFUSE, because DrawWorld passes these
// structs to DrawPrimitiveUP as raw memory with sizeof as the stride.
struct SColouredVertex {
    float x, y, z;
    D3DCOLOR colour;
};
// The layout for D3DFVF_XYZRHW | D3DFVF_DIFFUSE: positions are already target pixels, so no view
// or projection moves them and a quad can be aimed at one texel.
struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
};

// A target texture read back: ARGB, alpha kept.
d3d9test::Pixels ReadTarget(IDirect3DDevice9* device, IDirect3DTexture9* texture)
{
    // Stays empty, with width 0, when there is no texture or the copy fails; the tests assert the
    // width before they index into the pixels.
    d3d9test::Pixels p;
    IDirect3DSurface9* surface = nullptr;
    if (!texture || texture->GetSurfaceLevel(0, &surface) != D3D_OK) return p;
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // A render target cannot be locked directly, so it is copied into a system-memory surface.
    // GetRenderTargetData needs that surface to have the same size and format as the target.
    device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (copy && device->GetRenderTargetData(surface, copy) == D3D_OK) {
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        p.width = desc.Width;
        p.height = desc.Height;
        // Rows are stepped by Pitch, which is in bytes and may exceed width * 4. Each texel is
        // read as 32 bits, so the target must have a 32-bit format.
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                     static_cast<std::size_t>(y) * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) p.argb.push_back(row[x]);
        }
        copy->UnlockRect();
    }
    if (copy) copy->Release();
    surface->Release();
    return p;
}

int Alpha(std::uint32_t c) { return static_cast<int>(c >> 24); }

// The alpha channel as grey, for looking at.
d3d9test::Pixels AlphaAsGrey(const d3d9test::Pixels& p)
{
    d3d9test::Pixels out = p;
    for (auto& c : out.argb) {
        const std::uint32_t a = c >> 24;
        // Copies alpha into red, green and blue and makes the result opaque, so alpha 0x10 becomes
        // 0xFF101010. Without the forced 0xFF the picture would be as transparent as the alpha it
        // is meant to show.
        c = 0xFF000000u | a << 16 | a << 8 | a;
    }
    return out;
}

// Base for the pixel tests: the ocean fixture on the OpenGL backend, with a camera and one ocean
// that TearDown destroys. A test sets the camera and options first, then creates the ocean, hooks
// an environment callback that draws, runs RenderPasses and reads the target back.
class OceanPixelTest : public OceanFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void SetUp() override
    {
        OceanFixture::SetUp();
        if (HasFatalFailure()) return;
        // The null backend draws nothing that could be read back, so the test is skipped. TearDown
        // still runs after a skip.
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
        // Aspect 1 suits the square targets: 45 degrees each way, with depth from 10 to 20000.
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 20000.0f);
    }
    void TearDown() override
    {
        // The ocean goes before the base TearDown, while the device it was made on is still there.
        DestroyOcean(ocean_, &device_);
        ocean_ = nullptr;
        OceanFixture::TearDown();
    }
    // Coloured triangles in the world, unlit, both faces.
    void DrawWorld(C3DDevice* device, const std::vector<SColouredVertex>& vertices)
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device->SetWorldMatrix(identity, 0);
        device->SetLighting(FALSE);
        // Mirroring the view reverses the winding of triangles, so with culling on a quad could
        // vanish from the reflection.
        device->SetCullMode(D3DCULL_NONE);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3),
                                             vertices.data(), sizeof(SColouredVertex));
    }
    // Where a world point falls in a square target for the device's
    // current view and projection.
    static POINT InTarget(C3DDevice& device, const D3DXVECTOR4& world, UINT size)
    {
        // World to view to clip, then the divide by w gives -1..1, which is scaled to pixels.
        // Target y runs downward, hence the minus. With size 512, a point at (0.5, 0.5) after the
        // divide lands at (384, 128).
        D3DXVECTOR4 view, clip;
        D3DXVec4Transform(&view, &world, &device.GetView());
        D3DXVec4Transform(&clip, &view, &device.GetProjection());
        const float s = static_cast<float>(size);
        return {static_cast<LONG>((clip.x / clip.w * 0.5f + 0.5f) * s),
                static_cast<LONG>((0.5f - clip.y / clip.w * 0.5f) * s)};
    }

    CCamera camera_;
    CDXOcean* ocean_ = nullptr;
};

TEST_F(OceanPixelTest, TheReflectionMirrorsWhatLiesAboveTheLevelAndCutsTheRest)
{
    camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 300.0f, -1500.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    device_.SetCamera(&camera_);
    Apply(1, 0, 0, 0, 0);
    ocean_ = static_cast<CDXOcean*>(CreateOcean(&device_, &environment_));
    ASSERT_NE(ocean_, nullptr);
    // Runs inside RenderPasses while the reflection target is bound. ClipReflection has to come
    // before the draw, since it sets up the stage that cuts the lower half of the quad, which
    // spans y -200 to 200 across the level 0.
    environment_.onReflection = [&](C3DDevice* device) {
        ocean_->ClipReflection(device);
        const D3DCOLOR red = 0xFFFF0000;
        DrawWorld(device, {{-200, -200, 0, red},
                           {-200, 200, 0, red},
                           {200, 200, 0, red},
                           {-200, -200, 0, red},
                           {200, 200, 0, red},
                           {200, -200, 0, red}});
    };
    ocean_->RenderPasses(&device_);
    const d3d9test::Pixels target = ReadTarget(Device(), ocean_->GetReflectionTarget());
    d3d9test::KeepPng(target, "ocean_reflection");
    ASSERT_EQ(target.width, 512u);
    // Where the mirrored camera saw the quad's upper and lower halves.
    CCamera mirrored;
    // InTarget reads the matrices from the device, so the mirrored camera is put on it for the two
    // projections and the normal one is set again afterwards.
    ocean_->SetCameraWaterPlane(mirrored, camera_, 0.0f);
    device_.SetCamera(&mirrored);
    const POINT above = InTarget(device_, D3DXVECTOR4(0.0f, 100.0f, 0.0f, 1.0f), 512);
    const POINT below = InTarget(device_, D3DXVECTOR4(0.0f, -100.0f, 0.0f, 1.0f), 512);
    device_.SetCamera(&camera_);
    // The mirror turns the picture over: what is above the water shows
    // below the horizon.
    EXPECT_GT(above.y, below.y);
    const std::uint32_t seen = target.at(static_cast<UINT>(above.x), static_cast<UINT>(above.y));
    const std::uint32_t cut = target.at(static_cast<UINT>(below.x), static_cast<UINT>(below.y));
    // Green tells the two cases apart: the red quad has none, while the white clear colour has
    // full green as well as full red.
    EXPECT_GT(d3d9test::Red(seen), 200) << std::hex << seen;
    EXPECT_LT(d3d9test::Green(seen), 30) << std::hex << seen;
    // Below the level: the clear colour (the white light), not red.
    EXPECT_GT(d3d9test::Green(cut), 200) << std::hex << cut;
}

TEST_F(OceanPixelTest, TheRefractionFadesWithDepthBelowTheWater)
{
    // The view goes straight down, parallel to the y axis, so z has to serve as the up vector.
    camera_.SetEyeTargetUp(D3DXVECTOR4(0.0f, 1000.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f),
                           D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
    device_.SetCamera(&camera_);
    Apply(0, 1, 0, 0, 0);
    ocean_ = static_cast<CDXOcean*>(CreateOcean(&device_, &environment_));
    ASSERT_NE(ocean_, nullptr);
    environment_.onRefraction = [&](C3DDevice* device) {
        const D3DCOLOR white = 0xFFFFFFFF;
        // Depth 2500 is half the default fade distance of 5000. The quad lies 3500 below the eye,
        // where the view reaches about 1450 to each side, so a half width of 20000 fills the
        // target.
        const float y = -2500.0f, r = 20000.0f;
        DrawWorld(device, {{-r, y, -r, white},
                           {-r, y, r, white},
                           {r, y, r, white},
                           {-r, y, -r, white},
                           {r, y, r, white},
                           {r, y, -r, white}});
    };
    ocean_->RenderPasses(&device_);
    const d3d9test::Pixels target = ReadTarget(Device(), ocean_->GetRefractionTarget());
    d3d9test::KeepPng(AlphaAsGrey(target), "ocean_refraction_alpha");
    ASSERT_EQ(target.width, 512u);
    // The fade falls to 1/256 over the full distance, so at half of it the factor is 1/16: 255 /
    // 16 = 15.9, rounded to 16. The depth is the same everywhere, so a texel away from the centre
    // must agree.
    const int expected = static_cast<int>(std::lround(255.0 * std::pow(256.0, -0.5)));
    EXPECT_NEAR(Alpha(target.at(256, 256)), expected, 2) << std::hex << target.at(256, 256);
    EXPECT_NEAR(Alpha(target.at(100, 400)), expected, 2);
}

// Without colour write masks the shadow gets a target of its own, which lets the blur be checked
// by itself. The profile keeps that limit but draws through OpenGL.
class OceanBlurPixelTest : public OceanPixelTest {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::NoColorWriteMask();
        p.backend = "gl";
        return p;
    }
};

TEST_F(OceanBlurPixelTest, TheShadowBlurSpreadsOneTexelIntoAFiveByFiveBox)
{
    camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 300.0f, -1500.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    device_.SetCamera(&camera_);
    environment_.shadowBlur = 2;
    // Stored before Apply, because Apply is what passes the options to the device. The value 1
    // gives targets of 256 texels, and sun 2 turns on the shadow with the other passes off.
    options_.SetSeaOption(CGameOptions::OCEAN_TEX, 1);
    Apply(0, 0, 0, 0, 2);
    ocean_ = static_cast<CDXOcean*>(CreateOcean(&device_, &environment_));
    ASSERT_NE(ocean_, nullptr);
    ASSERT_TRUE(ocean_->GetBlurTexture().IsCreated());
    // The casters: one texel of full alpha at (100, 60), on screen.
    environment_.onShadowCasters = [](C3DDevice* device) {
        device->SetActiveStageCount(0);
        device->SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
        device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
        const D3DCOLOR white = 0xFFFFFFFF;
        // Direct3D 9 has pixel centres at whole coordinates and a top-left fill rule, so the quad
        // from (100, 60) to (101, 61) covers just the texel (100, 60).
        const SScreenVertex quad[6] = {{100, 60, 0, 1, white}, {101, 60, 0, 1, white}, {100, 61, 0, 1, white},
                                       {101, 60, 0, 1, white}, {101, 61, 0, 1, white}, {100, 61, 0, 1, white}};
        device->SetCullMode(D3DCULL_NONE);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->GetDevice()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(SScreenVertex));
    };
    ocean_->RenderPasses(&device_);
    const d3d9test::Pixels target = ReadTarget(Device(), ocean_->GetShadowTarget());
    d3d9test::KeepPng(AlphaAsGrey(target), "ocean_shadow_blur");
    ASSERT_EQ(target.width, 256u);
    const int centre = Alpha(target.at(100, 60));
    // Full alpha spread evenly over 5 x 5 texels is 255 / 25 = 10.2.
    EXPECT_NEAR(centre, 10, 2);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            // The 7 x 7 window takes in one ring beyond the box. The ring must be exactly 0, which
            // shows that the blur reaches two texels and no further.
            const int a = Alpha(target.at(static_cast<UINT>(100 + dx), static_cast<UINT>(60 + dy)));
            if (std::abs(dx) <= 2 && std::abs(dy) <= 2)
                EXPECT_NEAR(a, centre, 1) << dx << "," << dy;
            else
                EXPECT_EQ(a, 0) << dx << "," << dy;
        }
}

}  // namespace
