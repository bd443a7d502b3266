// The ship by pixel on the OpenGL backend (EGL, llvmpipe): the sea drawn
// after the water-line mask leaves the hull's water-line silhouette alone
// until the ship sinks; a sail half way through a cross-fade draws both its
// models at half alpha; a muzzle light brightens the hull beside it and
// fades in a second.
// RYO_PIXEL_DIR keeps the frames as PNG files.
#include <gtest/gtest.h>

#include "../../../platform/d3d9/gl_fixture.h"
#include "ship_fixture.h"

namespace {

using namespace shiptest;

struct SColouredVertex {
    float x, y, z;
    D3DCOLOR colour;
};

class ShipPixelTest : public ShipFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    CDX3DDeviceRequirement* Requirement() override { return &stencil_; }
    void SetUp() override
    {
        ShipFixture::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
        LoadNow();
        camera_.SetProjection(D3DX_PI / 4.0f, 700.0f / 560.0f, 10.0f, 50000.0f);
    }
    void Begin(const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
    {
        camera_.SetEyeAndTarget(eye, target);
        device_.SetCamera(&camera_);
        device_.SetClearColour(0xFF000000);
        ASSERT_TRUE(device_.BeginFrame());
        device_.SetDefaultRenderStates();
        device_.UpdateCamera();
        Device()->BeginScene();
    }
    d3d9test::Pixels End(const char* name)
    {
        Device()->EndScene();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        return p;
    }
    // The sea: a blue square at height 0, unlit.
    void DrawSea()
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device_.SetWorldMatrix(identity, 0);
        device_.SetLighting(FALSE);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        const D3DCOLOR blue = 0xFF0000FF;
        const float r = 20000.0f;
        const SColouredVertex quad[6] = {{-r, 0, -r, blue}, {-r, 0, r, blue}, {r, 0, r, blue},
                                         {-r, 0, -r, blue}, {r, 0, r, blue},  {r, 0, -r, blue}};
        Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(SColouredVertex));
    }
    // Where a world point falls on the back buffer.
    POINT OnScreen(const d3d9test::Pixels& p, const D3DXVECTOR4& world)
    {
        D3DXVECTOR4 view, clip;
        D3DXVec4Transform(&view, &world, &device_.GetView());
        D3DXVec4Transform(&clip, &view, &device_.GetProjection());
        return {static_cast<LONG>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(p.width)),
                static_cast<LONG>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(p.height))};
    }
    static std::uint32_t At(const d3d9test::Pixels& p, POINT at)
    {
        return p.argb[static_cast<size_t>(at.y) * p.width + static_cast<size_t>(at.x)];
    }
    // The sea over a ship seen from above; the colour amid the hull and
    // beside it.
    std::pair<std::uint32_t, std::uint32_t> SeaOverShip(float sinkLevel, const char* name)
    {
        CRyShipModel ship(1);
        ship.SetShipType(1, 1, 0);
        ship.GetFloatState().sinkLevel = sinkLevel;
        ship.Update(0.0f);
        CRyShipModelTable ships;
        ships.Add(1, &ship);
        Begin(D3DXVECTOR4(0.0f, 9000.0f, -3000.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
        const BOOL masked = MaskShipWaterLines(&device_, ships);
        EXPECT_TRUE(masked);
        DrawSea();
        if (masked) device_.SetStencilEnable(FALSE);
        const d3d9test::Pixels p = End(name);
        ships.Detach(1);
        return {At(p, OnScreen(p, D3DXVECTOR4(0, 0, 0, 1))), At(p, OnScreen(p, D3DXVECTOR4(1200, 0, 0, 1)))};
    }

    enginetest::DepthListRequirement stencil_{{D3DFMT_D24S8}};
    CCamera camera_;
};

TEST_F(ShipPixelTest, TheSeaStaysOutOfTheHullUntilItSinks)
{
    const auto [inside, beside] = SeaOverShip(0.0f, "ship_waterline_afloat");
    EXPECT_EQ(d3d9test::Blue(inside), 0) << std::hex << inside;
    EXPECT_GT(d3d9test::Blue(beside), 200) << std::hex << beside;
    const auto [sunkInside, sunkBeside] = SeaOverShip(0.05f, "ship_waterline_sinking");
    EXPECT_GT(d3d9test::Blue(sunkInside), 200) << std::hex << sunkInside;
    EXPECT_GT(d3d9test::Blue(sunkBeside), 200) << std::hex << sunkBeside;
}

// Set to furled, half way: both sheets at alpha 0.5 over black, the
// furled one over the set one. The sheets are lit by the ambient light
// alone: half their colour (0.95 and 0.85 of red).
TEST_F(ShipPixelTest, ASailHalfWayThroughACrossFadeDrawsBothModelsAtHalfAlpha)
{
    CRySailModel sail;
    sail.SetUp(host_.table.FindSailData(1), FALSE, CRySailModel::SET);
    sail.SetTargetState(CRySailModel::FURLED, 1.0f);
    for (int i = 0; i < 5; ++i) sail.Animate(0.0f, 0.0f, 0.1f, D3DXVECTOR4(0, 0, 0, 0));
    ASSERT_TRUE(sail.IsCrossFading());
    ASSERT_NEAR(sail.GetFade(), 0.5f, 1e-5f);
    sail.SetColours(0x808080, 0x808080);
    Begin(D3DXVECTOR4(0.0f, -600.0f, -5000.0f, 1.0f), D3DXVECTOR4(0.0f, -600.0f, 0.0f, 1.0f));
    for (int i = 0; i < 8; ++i) device_.SetLight(i, nullptr);
    device_.SetAmbient(0xFFFFFFFF);
    device_.SetAlphaBlendEnable(TRUE);
    device_.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // Fading, the sail draws nothing in the opaque pass.
    sail.DrawOpaque(&device_);
    sail.DrawTranslucent(&device_);
    const d3d9test::Pixels p = End("sail_crossfade_half");
    const float set = 0.95f * 0.5f * 255.0f, furled = 0.85f * 0.5f * 255.0f;
    const int both = d3d9test::Red(At(p, OnScreen(p, D3DXVECTOR4(200.0f, -150.0f, -10.0f, 1.0f))));
    const int setOnly = d3d9test::Red(At(p, OnScreen(p, D3DXVECTOR4(200.0f, -1000.0f, -10.0f, 1.0f))));
    EXPECT_NEAR(setOnly, 0.5f * set, 3.0f);
    EXPECT_NEAR(both, 0.5f * furled + 0.5f * (0.5f * set), 3.0f);
}

// A muzzle light fired just off the hull's left side lights the hull
// beside it against the same frame unlit; after half a second it is dimmer, after a second the picture
// is the unlit one.
TEST_F(ShipPixelTest, AMuzzleLightBrightensTheHullBesideItAndFadesInASecond)
{
    CRyShipModel ship(1);
    ship.SetShipType(1, 1, 0);
    ship.Update(0.0f);
    ASSERT_TRUE(ship.IsLoaded());
    // The hull is lit per vertex: the light sits off its rail amidships,
    // where the hull is widest, and the pixel looked at lies on the side
    // just below and aft of it.
    const float x = -datagen::kShipHalfBeam, y = datagen::kShipDeck, z = 0.0f;
    const D3DXVECTOR4 muzzle(x - 50.0f, y - 50.0f, z - 50.0f, 1.0f);
    const D3DXVECTOR4 beside(x, y - 140.0f, z - 100.0f, 1.0f);
    auto frame = [&](const char* name) {
        Begin(D3DXVECTOR4(-6000.0f, 200.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 200.0f, 0.0f, 1.0f));
        for (int i = 0; i < 8; ++i) device_.SetLight(i, nullptr);
        device_.SetAmbient(0xFF303030);
        device_.SetLighting(TRUE);
        ship.DrawOpaque(&device_);
        const d3d9test::Pixels p = End(name);
        return At(p, OnScreen(p, beside));
    };
    const std::uint32_t unlit = frame("muzzle_unlit");
    ship.FireMuzzleLight(muzzle, D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f});
    const std::uint32_t lit = frame("muzzle_lit");
    ship.FadeMuzzleLights(0.5f);
    const std::uint32_t half = frame("muzzle_half");
    ship.FadeMuzzleLights(0.5f);
    const std::uint32_t faded = frame("muzzle_faded");
    EXPECT_GT(d3d9test::Red(lit), d3d9test::Red(unlit) + 40) << std::hex << lit << " " << unlit;
    EXPECT_GT(d3d9test::Red(half), d3d9test::Red(unlit)) << std::hex << half;
    EXPECT_LT(d3d9test::Red(half), d3d9test::Red(lit)) << std::hex << half;
    EXPECT_EQ(faded, unlit) << std::hex << faded << " " << unlit;
}

}  // namespace
