// The lens flare and a cloud piece by pixel on the OpenGL backend (EGL,
// llvmpipe): the occlusion measurement into the 1 x 1 target with the sun in
// view and hidden, the elements adding their colours on the line through
// the centre, and a piece's alpha from its fade and its distance factor.
// RYO_PIXEL_DIR keeps the frames as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "../../../platform/d3d9/gl_fixture.h"
#include "cloud_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "world/sea/cloudlighting.h"
#include "world/sea/cloudpieces.h"
#include "world/sea/lensflare.h"

namespace cloudpixels {

D3DXVECTOR4 Unit4(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l, 0.0f};
}

int Red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

class CloudPixelTest : public cloudtest::CloudFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void SetUp() override
    {
        CloudFixture::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    }
    template <typename Draw>
    d3d9test::Pixels Frame(const std::string& name, Draw draw)
    {
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        Device()->BeginScene();
        device_.SetDefaultRenderStates();
        device_.SetCamera(&camera_);
        draw();
        Device()->EndScene();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        return p;
    }
    // The texel of a render-target texture, read back.
    std::uint32_t Texel(IDirect3DTexture9* texture)
    {
        IDirect3DSurface9* level = nullptr;
        IDirect3DSurface9* copy = nullptr;
        std::uint32_t value = 0;
        if (texture->GetSurfaceLevel(0, &level) != D3D_OK) return 0;
        D3DSURFACE_DESC desc{};
        level->GetDesc(&desc);
        if (Device()->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr) == D3D_OK &&
            Device()->GetRenderTargetData(level, copy) == D3D_OK) {
            D3DLOCKED_RECT lr{};
            if (copy->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
                value = *static_cast<const std::uint32_t*>(lr.pBits);
                copy->UnlockRect();
            }
        }
        if (copy) copy->Release();
        level->Release();
        return value;
    }
    // An opaque grey square across the view at distance 100, written into
    // the depth buffer.
    void DrawWall()
    {
        struct V {
            float x, y, z;
            D3DCOLOR c;
        };
        const V quad[4] = {{-200, -200, -100, 0xFF404040u},
                           {-200, 200, -100, 0xFF404040u},
                           {200, -200, -100, 0xFF404040u},
                           {200, 200, -100, 0xFF404040u}};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device_.SetWorldMatrix(identity, 0);
        device_.SetLighting(FALSE);
        device_.SetZEnable(TRUE);
        device_.SetZWriteEnable(TRUE);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetColorStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        device_.SetDeviceTexture(0, nullptr);
        device_.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
        device_.SetDefaultStage(0);
    }
};

// The sun a little below and left of the view's centre.
const D3DXVECTOR4 kSunToEye = Unit4(0.12f, 0.08f, 1.0f);

}  // namespace cloudpixels

using namespace cloudpixels;

TEST_F(CloudPixelTest, AnUnhiddenSunFillsTheTargetAndTheElementsAddAlongTheLine)
{
    CLensFlare flare;
    ASSERT_TRUE(flare.Create(&device_, 1.0f));
    // Two elements on the centre of view (red and blue add up), one on the
    // sun's mirror point (green).
    ASSERT_TRUE(flare.AddElement(1, 0.5f, 0.3f, 1.0f, {1, 0, 0, 1}));
    ASSERT_TRUE(flare.AddElement(1, 0.5f, 0.3f, 1.0f, {0, 0, 1, 1}));
    ASSERT_TRUE(flare.AddElement(1, 1.0f, 0.3f, 1.0f, {0, 1, 0, 1}));
    const float far = camera_.GetFar();
    const d3d9test::Pixels p =
        Frame("flare_open", [&] { flare.Render(&device_, kSunToEye, far * 0.846f, far * 0.09f, 1.0f); });
    EXPECT_EQ(Texel(flare.GetSumTexture()) & 0x00FFFFFFu, 0x00FFFFFFu);
    const UINT cx = p.width / 2, cy = p.height / 2;
    const std::uint32_t centre = p.at(cx, cy);
    EXPECT_GT(Red(centre), 150);
    EXPECT_GT(Blue(centre), 150);
    EXPECT_LT(Green(centre), 20);
    // The sun lies left and below the centre on the screen; its mirror point
    // right and above, as far off.
    CLensFlare::SPlacement placement{};
    ASSERT_TRUE(CLensFlare::Place(camera_, kSunToEye, placement));
    // The mirror point P + Q through the device's projection (view space
    // looks along -z, the device's along +z).
    const D3DXVECTOR4 mirrorPoint(placement.P.x + placement.Q.x, placement.P.y + placement.Q.y, -placement.P.z, 1.0f);
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &mirrorPoint, &device_.GetProjection());
    const int mx = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(p.width));
    const int my = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(p.height));
    EXPECT_GT(mx, static_cast<int>(cx));
    EXPECT_LT(my, static_cast<int>(cy));
    const std::uint32_t mirror = p.at(static_cast<UINT>(mx), static_cast<UINT>(my));
    EXPECT_GT(Green(mirror), 150) << mx << " " << my;
    EXPECT_LT(Red(mirror), 20);
    // Far from the line nothing is drawn.
    EXPECT_EQ(p.at(2, 2) & 0x00FFFFFFu, 0u);
}

TEST_F(CloudPixelTest, AHiddenSunLeavesTheTargetBlackAndTheFrameAsWithoutAFlare)
{
    CLensFlare flare;
    ASSERT_TRUE(flare.Create(&device_, 1.0f));
    ASSERT_TRUE(flare.AddElement(1, 0.5f, 0.3f, 1.0f, {1, 1, 1, 1}));
    ASSERT_TRUE(flare.AddElement(2, 1.0f, 0.3f, 1.0f, {1, 1, 1, 1}));
    const float far = camera_.GetFar();
    const d3d9test::Pixels plain = Frame("flare_wall_plain", [&] { DrawWall(); });
    const d3d9test::Pixels hidden = Frame("flare_wall", [&] {
        DrawWall();
        flare.Render(&device_, kSunToEye, far * 0.846f, far * 0.09f, 1.0f);
    });
    EXPECT_EQ(Texel(flare.GetSumTexture()) & 0x00FFFFFFu, 0u);
    ASSERT_EQ(plain.argb.size(), hidden.argb.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < plain.argb.size(); ++i) differ += plain.argb[i] != hidden.argb[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    // The render states the flare changed are back.
    EXPECT_TRUE((device_.GetCache().stateBits & CDXRenderState::STATE_ZENABLE) != 0);
    EXPECT_EQ(device_.GetCamera(), &camera_);
}

TEST_F(CloudPixelTest, APiecesCentreAlphaIsItsFadeTimesItsDistanceFactor)
{
    std::string path;
    ASSERT_TRUE(GetDataFilePath(64, path));
    SCloudLighting lighting;
    // White clouds: base 1, no light.
    lighting.Set(D3DXVECTOR4(0, -1, 0, 0), {0, 0, 0, 0}, {1, 1, 1, 1}, 1.0f, 1.0f, 0.0f);
    CCloudPiecesOperatorRenderer renderer;
    CCloudPiecesOperator op;
    const float far = camera_.GetFar();
    // Inner radius 100, outer 300 about the eye: a piece at 200 has the
    // distance factor 0.5.
    ASSERT_TRUE(op.Create(1, 0.3f, SCloudPiecesArea{100.0f, 300.0f, far, 0.0f, 0.0f}, &renderer, false));
    ASSERT_TRUE(renderer.Create(&device_, &creator_, {&op}, &lighting, path, 0, TRUE));
    SCloudPiece& piece = op.GetPieces()[0];
    piece.first = -200.0f;
    piece.second = 0.0f;
    piece.density = 0.0f;
    piece.cell = 0;
    piece.SetSize(300.0f, 0.0f);
    piece.state = SCloudPiece::FADING_IN;
    piece.fade = 0.6f;
    // The layer over the piece: m (1 - u^2 / m^2) x 0.1 with m = 0.9 far.
    const float m = far * 0.9f;
    const float y = m * (1.0f - 200.0f * 200.0f / (m * m)) * 0.1f;
    Look(D3DXVECTOR4(0, 0, 0, 1), Unit4(0.0f, y, -200.0f));
    const d3d9test::Pixels p = Frame("cloud_piece", [&] {
        renderer.FillVertices(&device_, 0.0f);
        renderer.Render(&device_);
    });
    ASSERT_EQ(op.GetWrittenCount(), 1u);
    const std::uint32_t centre = p.at(p.width / 2, p.height / 2);
    const float expected = 0.6f * 0.5f * 255.0f;
    EXPECT_NEAR(Red(centre), expected, 2.0f);
    EXPECT_NEAR(Green(centre), expected, 2.0f);
    EXPECT_NEAR(Blue(centre), expected, 2.0f);
}

TEST_F(CloudPixelTest, AMultisampledScreenCopyResolvesIntoTheSmallTarget)
{
    IDirect3DSurface9* copy =
        device_.CreateRenderTargetSurface(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE);
    if (!copy) GTEST_SKIP() << "the profile offers no 4-sample render target";
    IDirect3DTexture9* small =
        device_.CreateDeviceTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_NE(small, nullptr);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(small->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* kept = device_.GetDeviceRenderTarget(0);
    ASSERT_TRUE(device_.SetDeviceRenderTarget(copy));
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF20C040u, 1.0f, 0);
    const RECT window{8, 8, 40, 40};
    EXPECT_EQ(Device()->StretchRect(copy, &window, level, nullptr, D3DTEXF_NONE), D3D_OK);
    EXPECT_TRUE(device_.SetDeviceRenderTarget(kept));
    EXPECT_EQ(Texel(small) & 0x00FFFFFFu, 0x0020C040u);
    kept->Release();
    level->Release();
    small->Release();
    copy->Release();
}
