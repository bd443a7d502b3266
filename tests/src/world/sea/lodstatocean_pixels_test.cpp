// The statistical ocean by pixel on the OpenGL backend (EGL, llvmpipe):
// over open sea with patches at all three levels no clear pixel shows below
// the horizon, neither between patches nor towards the far grid; with
// shadows off the sun's glint is not darkened by the shadow stage.
// RYO_PIXEL_DIR keeps the frames as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../../../platform/d3d9/gl_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "ocean_fixture.h"
#include "test_support.h"
#include "world/sea/lodstatocean.h"

namespace {

constexpr D3DCOLOR kClear = 0xFFFF00FF;

class LodOceanPixelTest : public oceantest::OceanFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void SetUp() override
    {
        OceanFixture::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
        environment_.oceanType = 2;
        camera_.SetProjection(D3DX_PI / 4.0f, 1.0f, 10.0f, 400000.0f);
        device_.SetCamera(&camera_);
    }
    void TearDown() override
    {
        DestroyOcean(ocean_, &device_);
        ocean_ = nullptr;
        OceanFixture::TearDown();
    }
    d3d9test::Pixels DrawFrame(const char* name)
    {
        ocean_->RenderPasses(&device_);
        device_.SetFullViewport();
        device_.UpdateCamera();
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        Device()->BeginScene();
        ocean_->Draw(&device_);
        Device()->EndScene();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        return p;
    }
    // The row where the water plane lies at a camera depth.
    float PlaneRow(float depth) const
    {
        const float r = camera_.GetView()._23;
        const float c = std::sqrt(1.0f - r * r);
        const float h = (depth * r - camera_.GetEye().y) / (depth * c);
        return static_cast<float>(device_.GetViewport().Height) * (0.5f - h / camera_.GetProjectionScale());
    }
    // A frame of a new ocean for the sea options given, looking almost
    // straight down (the sun stands at the zenith, its glint fills the view).
    d3d9test::Pixels DrawWithSun(int sun, const char* name)
    {
        DestroyOcean(ocean_, &device_);
        Apply(0, 1, 0, 1, sun);
        ocean_ = CreateOcean(&device_, &environment_);
        auto* ocean = dynamic_cast<CDXLODStatisticalOcean*>(ocean_);
        if (!ocean) return {};
        ocean->Update(0.016f);
        const D3DXVECTOR4 eye(12345.0f, 3000.0f, -6789.0f, 1.0f);
        camera_.SetEyeAndTarget(eye, D3DXVECTOR4(eye.x, 0.0f, eye.z - 150.0f, 1.0f));
        device_.SetCamera(&camera_);
        return DrawFrame(name);
    }
    static double Brightness(const d3d9test::Pixels& p)
    {
        double sum = 0.0;
        for (UINT y = 0; y < p.height; ++y)
            for (UINT x = 0; x < p.width; ++x) {
                const D3DCOLOR c = p.at(x, y);
                sum += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
            }
        return sum / (3.0 * p.width * p.height);
    }
    COcean* ocean_ = nullptr;
    CCamera camera_;
};

TEST_F(LodOceanPixelTest, NoClearPixelBelowTheHorizonAcrossPatchLevelsAndTheFarGrid)
{
    Apply(0, 0, 0, 1, 0);
    ocean_ = CreateOcean(&device_, &environment_);
    auto* ocean = dynamic_cast<CDXLODStatisticalOcean*>(ocean_);
    ASSERT_NE(ocean, nullptr);
    ocean->Update(0.016f);
    struct SView {
        const char* name;
        float pitchDegrees, yawDegrees, height;
    } views[] = {{"lod_ocean_10deg.png", 10.0f, 0.0f, 1500.0f},
                 {"lod_ocean_25deg_turned.png", 25.0f, 37.0f, 4000.0f},
                 {"lod_ocean_4deg_turned.png", 4.0f, -120.0f, 800.0f}};
    for (const SView& v : views) {
        SCOPED_TRACE(v.name);
        const float pitch = v.pitchDegrees * D3DX_PI / 180.0f, yaw = v.yawDegrees * D3DX_PI / 180.0f;
        const D3DXVECTOR4 eye(12345.0f, v.height, -6789.0f, 1.0f);
        const D3DXVECTOR4 target(eye.x + 1000.0f * std::cos(pitch) * std::sin(yaw), eye.y - 1000.0f * std::sin(pitch),
                                 eye.z - 1000.0f * std::cos(pitch) * std::cos(yaw), 1.0f);
        camera_.SetEyeAndTarget(eye, target);
        device_.SetCamera(&camera_);
        const d3d9test::Pixels p = DrawFrame(v.name);
        const auto& stats = ocean->GetDrawStats();
        ASSERT_TRUE(stats.farGrid);
        if (v.pitchDegrees < 20.0f) {
            for (int level = 0; level < 3; ++level) EXPECT_GT(stats.patches[level], 0) << level;
        }
        // Below the far grid's horizon (the plane at the camera's far
        // distance) every pixel is water.
        const float horizon = PlaneRow(camera_.GetFar());
        int clear = 0, below = 0;
        for (UINT y = 0; y < p.height; ++y) {
            if (static_cast<float>(y) < horizon + 2.0f) continue;
            for (UINT x = 0; x < p.width; ++x) {
                ++below;
                if (p.at(x, y) == kClear) ++clear;
            }
        }
        EXPECT_GT(below, 0);
        EXPECT_EQ(clear, 0) << "clear pixels below the horizon row " << horizon;
        // And above it, the sky is left as it was.
        if (horizon > 4.0f) {
            EXPECT_EQ(p.at(p.width / 2, 0), kClear);
        }
    }
}

TEST_F(LodOceanPixelTest, ShadowsOffLeaveTheGlintAsAnEmptyShadowTargetDoes)
{
    // The same waves in every ocean: the tile seeds its noise from the clock.
    testsupport::FakeClock clock(90000);
    // Without the sun: the water alone, to show that the glint is there.
    const d3d9test::Pixels dark = DrawWithSun(0, "lod_ocean_no_sun.png");
    ASSERT_GT(dark.width, 0u);
    // The sun without shadows: stage 5 has no target.
    const d3d9test::Pixels off = DrawWithSun(1, "lod_ocean_sun_shadows_off.png");
    ASSERT_GT(off.width, 0u);
    EXPECT_EQ(dynamic_cast<CDXOcean*>(ocean_)->GetShadowTarget(), nullptr);
    // The sun with shadows and nothing casting one: the shadow target is
    // bound and empty.
    const d3d9test::Pixels on = DrawWithSun(2, "lod_ocean_sun_shadows_empty.png");
    ASSERT_EQ(on.width, off.width);
    ASSERT_NE(dynamic_cast<CDXOcean*>(ocean_)->GetShadowTarget(), nullptr);

    EXPECT_GT(Brightness(off), Brightness(dark) + 10.0) << "no glint to compare";
    int differing = 0;
    for (UINT y = 0; y < off.height; ++y)
        for (UINT x = 0; x < off.width; ++x) {
            const D3DCOLOR a = off.at(x, y), b = on.at(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
                    ++differing;
                    break;
                }
        }
    EXPECT_EQ(differing, 0) << "pixels that differ between shadows off and an empty shadow target";
}

}  // namespace
