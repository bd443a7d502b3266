// The statistical ocean by pixel on the OpenGL backend (EGL, llvmpipe):
// over open sea with patches at all three levels no clear pixel shows below
// the horizon, neither between patches nor towards the far grid.
// RYO_PIXEL_DIR keeps the frames as PNG files.
#include <gtest/gtest.h>

#include <cmath>

#include "../../../platform/d3d9/gl_fixture.h"
#include "d3d9/d3d9_sim.h"
#include "ocean_fixture.h"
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

}  // namespace
