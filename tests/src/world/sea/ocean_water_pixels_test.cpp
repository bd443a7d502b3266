// The water by pixel on the OpenGL backend (EGL, llvmpipe): the flat
// ocean's far edge with the shader technique and with the basic technique
// of a card without shaders, the wave ocean's surface against a pole at a
// crest, the mirrored box of the reflection and the fogged far water.
// RYO_PIXEL_DIR keeps the frames as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "../../../platform/d3d9/gl_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "ocean_fixture.h"
#include "world/sea/flatocean.h"
#include "world/sea/simplewaveocean.h"

namespace {

using oceantest::OceanFixture;

constexpr D3DCOLOR kClear = 0xFFFF00FF;

struct SColouredVertex {
    float x, y, z;
    D3DCOLOR colour;
};

class WaterPixelTest : public OceanFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void ExpectFarWaterFogged();
    void SetUp() override
    {
        OceanFixture::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 20000.0f);
        device_.SetCamera(&camera_);
    }
    void TearDown() override
    {
        DestroyOcean(ocean_, &device_);
        ocean_ = nullptr;
        OceanFixture::TearDown();
    }
    void Look(const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
    {
        camera_.SetEyeAndTarget(eye, target);
        device_.SetCamera(&camera_);
    }
    // One frame: magenta and far depth, what comes before, the water.
    d3d9test::Pixels DrawFrame(const char* name, const std::function<void()>& before = {})
    {
        ocean_->RenderPasses(&device_);
        device_.SetFullViewport();
        device_.UpdateCamera();
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        Device()->BeginScene();
        if (before) before();
        ocean_->Draw(&device_);
        Device()->EndScene();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        return p;
    }
    // Coloured triangles in the world, unlit, both faces, depth tested.
    void DrawWorld(const std::vector<SColouredVertex>& vertices)
    {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        device_.SetWorldMatrix(identity, 0);
        device_.SetLighting(FALSE);
        device_.SetCullMode(D3DCULL_NONE);
        device_.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device_.SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
        Device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                                  sizeof(SColouredVertex));
        device_.SetDefaultStage(0);
    }
    // An upright quad facing +z.
    static std::vector<SColouredVertex> Quad(float x0, float x1, float y0, float y1, float z, D3DCOLOR colour)
    {
        return {{x0, y0, z, colour}, {x0, y1, z, colour}, {x1, y1, z, colour},
                {x0, y0, z, colour}, {x1, y1, z, colour}, {x1, y0, z, colour}};
    }
    // Screen position (pixels) of a world point.
    D3DXVECTOR4 Project(const D3DXVECTOR4& point) const
    {
        D3DXVECTOR4 screen;
        const D3DVIEWPORT9& v = device_.GetViewport();
        ProjectToViewport(camera_, v.Width, v.Height, point, &screen);
        return screen;
    }
    // The row where the water plane lies at a camera depth.
    float PlaneRow(float depth, float seaLevel = 0.0f) const
    {
        const float r = camera_.GetView()._23;
        const float c = std::sqrt(1.0f - r * r);
        const float h = (seaLevel + depth * r - camera_.GetEye().y) / (depth * c);
        return static_cast<float>(device_.GetViewport().Height) * (0.5f - h / camera_.GetProjectionScale());
    }
    void LookDownTenDegrees()
    {
        const float pitch = 10.0f * D3DX_PI / 180.0f;
        Look(D3DXVECTOR4(0.0f, 1000.0f, 0.0f, 1.0f),
             D3DXVECTOR4(0.0f, 1000.0f - 1000.0f * std::sin(pitch), -1000.0f * std::cos(pitch), 1.0f));
    }
    // Rows at least two below the far edge are water, rows at least two
    // above it are the clear colour, in three columns.
    void ExpectWaterUpToTheFarEdge(const d3d9test::Pixels& p, float edge)
    {
        for (UINT x : {40u, p.width / 2, p.width - 40}) {
            for (UINT y = 0; y < p.height; ++y) {
                const bool clear = p.at(x, y) == kClear;
                if (static_cast<float>(y) < edge - 1.5f) {
                    ASSERT_TRUE(clear) << "above the edge at " << x << "," << y << " edge " << edge;
                }
                if (static_cast<float>(y) > edge + 1.5f) {
                    ASSERT_FALSE(clear) << "below the edge at " << x << "," << y << " edge " << edge;
                }
            }
        }
    }

    CCamera camera_;
    CDXOcean* ocean_ = nullptr;
};

TEST_F(WaterPixelTest, TheShaderTechniqueCoversThePlaneUpToItsFarEdge)
{
    Apply(0, 0, 0, 0, 0);
    ocean_ = static_cast<CDXOcean*>(CreateFlatOcean(&device_, &environment_, 0.0f));
    ASSERT_NE(ocean_, nullptr);
    ASSERT_EQ(static_cast<CDXFlatOcean*>(ocean_)->GetPassList().GetTechnique(), EOceanTechnique::Shader);
    LookDownTenDegrees();
    const d3d9test::Pixels p = DrawFrame("water_flat_shader");
    EXPECT_EQ(d3d9sim::GetBackendStats(Device()).skippedDraws, 0u);
    ExpectWaterUpToTheFarEdge(p, PlaneRow(camera_.GetFar()));
}

class BasicWaterPixelTest : public WaterPixelTest {
protected:
    // Software vertex processing, one stage, no pixel shaders.
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::NoHardwareTnL();
        p.caps.PixelShaderVersion = 0;
        p.caps.MaxTextureBlendStages = 1;
        p.caps.MaxSimultaneousTextures = 1;
        p.backend = "gl";
        return p;
    }
};

TEST_F(BasicWaterPixelTest, TheBasicTechniqueCoversThePlaneUpToItsFarEdge)
{
    Apply(0, 0, 0, 0, 0);
    ocean_ = static_cast<CDXOcean*>(CreateFlatOcean(&device_, &environment_, 0.0f));
    ASSERT_NE(ocean_, nullptr);
    ASSERT_EQ(static_cast<CDXFlatOcean*>(ocean_)->GetPassList().GetTechnique(), EOceanTechnique::Basic);
    LookDownTenDegrees();
    const d3d9test::Pixels p = DrawFrame("water_flat_basic");
    ExpectWaterUpToTheFarEdge(p, PlaneRow(camera_.GetFar()));
    // The basic water is the lit water colour.
    const D3DXVECTOR4 water = environment_.GetWaterColor();
    const std::uint32_t c = p.at(p.width / 2, p.height - 10);
    EXPECT_NEAR(d3d9test::Red(c), static_cast<int>(water.x * 255.0f), 2);
    EXPECT_NEAR(d3d9test::Green(c), static_cast<int>(water.y * 255.0f), 2);
    EXPECT_NEAR(d3d9test::Blue(c), static_cast<int>(water.z * 255.0f), 2);
}

TEST_F(WaterPixelTest, TheWaveSurfaceMeetsAPoleWhereItsHeightProjects)
{
    Apply(0, 0, 0, 0, 0);
    environment_.oceanType = 1;
    ocean_ = static_cast<CDXOcean*>(CreateOcean(&device_, &environment_));
    auto* waves = dynamic_cast<CDXSimpleWaveOcean*>(ocean_);
    ASSERT_NE(waves, nullptr);
    waves->SetWind(0.0f, 900.0f);
    // The crest nearest 1500 units ahead along the view.
    D3DXVECTOR4 crest(0.0f, 0.0f, -1500.0f, 1.0f);
    float best = -1e9f;
    for (float z = -1900.0f; z <= -1100.0f; z += 5.0f) {
        const float h = waves->GetHeight(D3DXVECTOR4(0.0f, 0.0f, z, 1.0f));
        if (h > best) {
            best = h;
            crest.z = z;
        }
    }
    crest.y = best;
    // Above the highest crest.
    ASSERT_LT(waves->GetWaterLevel(), 800.0f);
    Look(D3DXVECTOR4(0.0f, 1200.0f, 0.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, -1500.0f, 1.0f));
    const D3DCOLOR white = 0xFFFFFFFF;
    const d3d9test::Pixels p =
        DrawFrame("water_waves_pole", [&] { DrawWorld(Quad(-15.0f, 15.0f, -600.0f, 700.0f, crest.z, white)); });
    EXPECT_EQ(d3d9sim::GetBackendStats(Device()).skippedDraws, 0u);
    const D3DXVECTOR4 at = Project(crest);
    const auto column = static_cast<UINT>(at.x);
    // Down the pole's column: white until the water.
    const D3DXVECTOR4 top = Project(D3DXVECTOR4(0.0f, 700.0f, crest.z, 1.0f));
    UINT y = static_cast<UINT>(std::max(0.0f, top.y + 2.0f));
    ASSERT_EQ(p.at(column, y), 0xFFFFFFFFu);
    while (y + 1 < p.height && p.at(column, y) == 0xFFFFFFFFu) ++y;
    EXPECT_NEAR(static_cast<float>(y), at.y, 2.0f) << "crest height " << crest.y;
}

TEST_F(WaterPixelTest, ARedBoxAboveTheWaterShowsMirroredBelowTheHorizon)
{
    Apply(1, 0, 0, 0, 0);
    ocean_ = static_cast<CDXOcean*>(CreateFlatOcean(&device_, &environment_, 0.0f));
    ASSERT_NE(ocean_, nullptr);
    ASSERT_NE(ocean_->GetReflectionTarget(), nullptr);
    Look(D3DXVECTOR4(0.0f, 60.0f, 1500.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    environment_.onReflection = [&](C3DDevice* device) {
        ocean_->ClipReflection(device);
        DrawWorld(Quad(-150.0f, 150.0f, 20.0f, 220.0f, 0.0f, 0xFFFF0000));
    };
    const d3d9test::Pixels p = DrawFrame("water_reflection");
    const D3DXVECTOR4 mirrored = Project(D3DXVECTOR4(0.0f, -100.0f, 0.0f, 1.0f));
    const D3DXVECTOR4 beside = Project(D3DXVECTOR4(600.0f, -100.0f, 0.0f, 1.0f));
    const std::uint32_t red = p.at(static_cast<UINT>(mirrored.x), static_cast<UINT>(mirrored.y));
    const std::uint32_t plain = p.at(static_cast<UINT>(beside.x), static_cast<UINT>(beside.y));
    // Beside it the water mirrors the white light; at the mirror point it
    // turns red.
    EXPECT_GT(d3d9test::Red(red), d3d9test::Green(red) + 60) << std::hex << red << " " << plain;
    EXPECT_LT(d3d9test::Green(red) + 60, d3d9test::Green(plain)) << std::hex << red << " " << plain;
    EXPECT_LT(std::abs(d3d9test::Red(plain) - d3d9test::Green(plain)), 40) << std::hex << plain;
}

void WaterPixelTest::ExpectFarWaterFogged()
{
    Apply(0, 0, 0, 0, 0);
    ocean_ = static_cast<CDXOcean*>(CreateFlatOcean(&device_, &environment_, 0.0f));
    ASSERT_NE(ocean_, nullptr);
    LookDownTenDegrees();
    device_.SetFog(CDXRenderState::FOG_LINEAR, 1000.0f, 8000.0f, 0xFFC83214);
    const d3d9test::Pixels p = DrawFrame("water_fog");
    device_.SetFog(CDXRenderState::FOG_NONE, 0.0f, 0.0f, 0);
    // Water farther than the fog's end.
    const auto far = static_cast<UINT>(PlaneRow(12000.0f));
    ASSERT_LT(far, p.height);
    for (UINT x : {40u, p.width / 2}) {
        const std::uint32_t c = p.at(x, far);
        EXPECT_NEAR(d3d9test::Red(c), 0xC8, 3) << std::hex << c;
        EXPECT_NEAR(d3d9test::Green(c), 0x32, 3) << std::hex << c;
        EXPECT_NEAR(d3d9test::Blue(c), 0x14, 3) << std::hex << c;
    }
    // Near water is not fogged.
    const std::uint32_t near = p.at(p.width / 2, p.height - 5);
    EXPECT_GT(std::abs(d3d9test::Red(near) - 0xC8), 40) << std::hex << near;
}

TEST_F(WaterPixelTest, WithSceneFogTheFarWaterTakesTheFogColour) { ExpectFarWaterFogged(); }

// The fixed-function techniques' vertex shader gives the fog too.
TEST_F(BasicWaterPixelTest, WithSceneFogTheFarWaterTakesTheFogColour) { ExpectFarWaterFogged(); }

}  // namespace
