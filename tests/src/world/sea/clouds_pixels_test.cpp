// The lens flare and a cloud piece by pixel on the OpenGL backend (EGL,
// llvmpipe): the occlusion measurement into the 1 x 1 target with the sun in
// view and hidden, the elements adding their colours on the line through
// the centre, a piece's alpha from its fade and its distance factor, and
// the sky's drawers of more than one stage leaving the stages so that what
// is drawn after them keeps its colour. RYO_PIXEL_DIR keeps the frames as
// PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "../../../platform/d3d9/gl_fixture.h"
#include "cloud_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "world/sea/cloudlighting.h"
#include "world/sea/cloudpieces.h"
#include "world/sea/fallparticle.h"
#include "world/sea/lensflare.h"
#include "world/sea/sunmoon.h"

namespace cloudpixels {

D3DXVECTOR4 Unit4(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l, 0.0f};
}

int Red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

// One piece 200 ahead of the eye on the cloud layer, 300 wide, fading in
// to the given strength; answers the layer's height over it (m (1 - u^2 /
// m^2) x 0.1 with m = 0.9 far).
float PlacePieceAhead(SCloudPiece& piece, float fade, float far)
{
    piece.first = -200.0f;
    piece.second = 0.0f;
    piece.density = 0.0f;
    piece.cell = 0;
    piece.SetSize(300.0f, 0.0f);
    piece.state = SCloudPiece::FADING_IN;
    piece.fade = fade;
    const float m = far * 0.9f;
    return m * (1.0f - 200.0f * 200.0f / (m * m)) * 0.1f;
}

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
    // What the sea's passes leave behind: the record of their extra stage
    // (here an opaque black one) no longer counted.
    void LeaveTheSeasStage(IDirect3DTexture9* black)
    {
        CDXTextureStage& stage = device_.GetStageRecord(0);
        stage.SetTexture(black);
        stage.SetColorOp(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        stage.SetAlphaOp(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        device_.SetActiveStageCount(1);
        device_.ApplyStageRecords();
        device_.SetActiveStageCount(0);
        device_.SetFirstStage(1);
    }
    // A grey screen-space square over columns [x0, x1): with one stage, or
    // with two as a ground object draws its near subsets (the ocean's extra
    // stages, when counted, follow them).
    void DrawGreySquare(float x0, float x1, bool twoStages)
    {
        struct V {
            float x, y, z, rhw;
            D3DCOLOR c;
        };
        const float h = static_cast<float>(device_.GetViewport().Height);
        const V quad[4] = {
            {x0, 0, 0.5f, 1, kGrey}, {x1, 0, 0.5f, 1, kGrey}, {x0, h, 0.5f, 1, kGrey}, {x1, h, 0.5f, 1, kGrey}};
        device_.SetLighting(FALSE);
        device_.SetZEnable(FALSE);
        device_.SetAlphaBlendEnable(FALSE);
        device_.SetAlphaTestEnable(FALSE);
        device_.SetFogEnable(FALSE);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetDeviceTexture(0, nullptr);
        device_.SetStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
                         D3DTA_DIFFUSE);
        if (twoStages) {
            device_.SetFirstStage(2);
            device_.SetStage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT,
                             D3DTA_TEXTURE);
        }
        device_.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
        if (twoStages) device_.SetFirstStage(1);
        device_.SetDefaultStage(0);
    }
    static constexpr D3DCOLOR kGrey = 0xFF404040u;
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
    const float y = PlacePieceAhead(op.GetPieces()[0], 0.6f, far);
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

// Each drawer of the sky and the sea that uses a second stage, drawn after
// the sea's passes: a square drawn after it with one stage, and one drawn
// with two as the ground's near subsets are, keep their grey (the sea's
// black record does not come back), and the count of extra stages is as the
// sea left it.
TEST_F(CloudPixelTest, WhatIsDrawnAfterTheSkysDrawersKeepsItsColour)
{
    WriteData(69, datagen::RainRingTexture());
    IDirect3DTexture9* black = nullptr;
    ASSERT_EQ(Device()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &black, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(black->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(locked.pBits) = 0xFF000000u;
    black->UnlockRect(0);

    // Per-pixel cloud pieces (a second, and on some devices a third stage).
    std::string path;
    ASSERT_TRUE(GetDataFilePath(64, path));
    SCloudLighting lighting;
    lighting.Set(D3DXVECTOR4(0, -1, 0, 0), {0, 0, 0, 0}, {1, 1, 1, 1}, 1.0f, 1.0f, 0.0f);
    CCloudPiecesOperatorRenderer clouds;
    CCloudPiecesOperator op;
    const float far = camera_.GetFar();
    ASSERT_TRUE(op.Create(1, 0.3f, SCloudPiecesArea{100.0f, 300.0f, far, 0.0f, 0.0f}, &clouds, false));
    ASSERT_TRUE(clouds.Create(&device_, &creator_, {&op}, &lighting, path, 0, TRUE));
    ASSERT_TRUE(clouds.SetMode(&device_, true));
    ASSERT_NE(clouds.GetMode(), CCloudPiecesRenderer::MODE_FIXED);
    const float layer = PlacePieceAhead(op.GetPieces()[0], 1.0f, far);
    // The moon with its phase (two stages).
    options_.SetMoonPhase(TRUE);
    CMoon moon;
    ASSERT_EQ(moon.Create(&device_, &creator_, 940.0f, 20.0f, 2), 1);
    moon.SetColour(D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    // The lens flare (two stages for its elements).
    CLensFlare flare;
    ASSERT_TRUE(flare.Create(&device_, 1.0f));
    ASSERT_TRUE(flare.AddElement(1, 0.5f, 0.3f, 1.0f, {1, 1, 1, 1}));
    // Rain rings on the sea (two stages).
    CRainSplash rings;
    ASSERT_EQ(rings.Create(&device_, &creator_), 1);
    rings.SetIntensity(1.0f);
    for (int i = 0; i < 50 && rings.GetRingCount() == 0; ++i) rings.Update(0.2f);
    ASSERT_GT(rings.GetRingCount(), 0u);

    const D3DXVECTOR4 ahead(0.0f, 0.0f, -1.0f, 0.0f);
    struct Drawer {
        const char* name;
        std::function<void()> draw;
    };
    const Drawer drawers[] = {
        {"cloud_pieces",
         [&] {
             Look(D3DXVECTOR4(0, 0, 0, 1), Unit4(0.0f, layer, -200.0f));
             clouds.FillVertices(&device_, 0.0f);
             ASSERT_EQ(op.GetWrittenCount(), 1u);
             clouds.Render(&device_);
         }},
        {"moon",
         [&] {
             Look(D3DXVECTOR4(0, 0, 0, 1), ahead);
             moon.UpdateLight(&device_, D3DXVECTOR4(0, 0, -1, 0), D3DXVECTOR4(0, -1, 0, 0), D3DXVECTOR4(0, 0, 0, 0));
             ASSERT_TRUE(moon.IsVisible());
             moon.Draw(&device_);
         }},
        {"flare", [&] { flare.Render(&device_, kSunToEye, far * 0.846f, far * 0.09f, 1.0f); }},
        {"rain_rings",
         [&] {
             Look(D3DXVECTOR4(0, 100, 0, 1), Unit4(0.0f, -0.5f, -1.0f));
             rings.Draw(&device_);
         }},
    };
    for (const Drawer& drawer : drawers) {
        SCOPED_TRACE(drawer.name);
        const d3d9test::Pixels p = Frame(std::string("after_") + drawer.name, [&] {
            LeaveTheSeasStage(black);
            drawer.draw();
            EXPECT_EQ(device_.GetActiveStageCount(), 0u);
            const float w = static_cast<float>(device_.GetViewport().Width);
            DrawGreySquare(0.0f, w / 2.0f, false);
            DrawGreySquare(w / 2.0f, w, true);
        });
        for (const UINT x : {p.width / 4, 3 * p.width / 4})
            EXPECT_EQ(p.at(x, p.height / 2) & 0x00FFFFFFu, kGrey & 0x00FFFFFFu) << x;
    }
    device_.GetStageRecord(0).SetTexture(nullptr);
    black->Release();
}
