// The screen flash: fades, the rectangle and its buffer across device loss
// on the recording device, and the additive flash drawn by the OpenGL
// backend.
#include "engine3d/device/screenflash.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../../../platform/d3d9/gl_fixture.h"
#include "device_fixture.h"

namespace {

TEST(ScreenFlashFade, ImmediateLinearAndExponentialFades)
{
    CScreenFlash flash;
    EXPECT_EQ(flash.GetFadeRate(), 1.0f);
    flash.StartFade(CScreenFlash::FADE_LINEAR, 0.0f, 1.0f, 0.25f);
    EXPECT_EQ(flash.GetOpacity(), 0.25f);
    EXPECT_EQ(flash.GetFadeMode(), CScreenFlash::FADE_NONE);

    // 1.0 down to 0 over 1 s in steps of 0.3 s: the fourth step would
    // overshoot and lands on the target.
    flash.StartFade(CScreenFlash::FADE_LINEAR, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(flash.GetFadeRate(), -1.0f);
    for (int i = 0; i < 3; ++i) flash.Step(0.3f);
    EXPECT_NEAR(flash.GetOpacity(), 0.1f, 1e-6f);
    EXPECT_EQ(flash.GetFadeMode(), CScreenFlash::FADE_LINEAR);
    flash.Step(0.3f);
    EXPECT_EQ(flash.GetOpacity(), 0.0f);
    EXPECT_EQ(flash.GetFadeMode(), CScreenFlash::FADE_NONE);

    // Exponential over 0.1 s: each step divides the distance by
    // (dt / 0.1 + 1); within 1/256 it snaps.
    flash.StartFade(CScreenFlash::FADE_EXPONENTIAL, 0.1f, 0.8f, 0.0f);
    EXPECT_FLOAT_EQ(flash.GetFadeRate(), 10.0f);
    flash.Step(0.1f);
    EXPECT_FLOAT_EQ(flash.GetOpacity(), 0.4f);
    int steps = 0;
    while (flash.GetFadeMode() != CScreenFlash::FADE_NONE && steps < 100) {
        flash.Step(0.1f);
        ++steps;
    }
    EXPECT_EQ(flash.GetOpacity(), 0.0f);
    // 0.4 halves to 0.003125 (< 1/256) after 7 steps; the 8th snaps.
    EXPECT_EQ(steps, 8);
}

class ScreenFlashTest : public enginetest::DeviceFixture {
protected:
    std::vector<float> Vertices(CScreenFlash& flash)
    {
        std::vector<float> out(16);
        void* data = nullptr;
        EXPECT_EQ(flash.GetBuffer()->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(out.data(), data, 64);
        flash.GetBuffer()->Unlock();
        return out;
    }
};

TEST_F(ScreenFlashTest, RectangleSurvivesDeviceLossAndAnEmptyOneCoversTheBackBuffer)
{
    CScreenFlash flash;
    const int listed = device_.GetDeviceMemoryCount();
    ASSERT_EQ(flash.Create(&device_), 1);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), listed + 1);
    const float width = static_cast<float>(device_.GetPresentParameters().BackBufferWidth);
    const float height = static_cast<float>(device_.GetPresentParameters().BackBufferHeight);
    // No rectangle yet: the whole back buffer, (l,t) (l,b) (r,t) (r,b).
    EXPECT_EQ(Vertices(flash), (std::vector<float>{0, 0, 0, 1, 0, height, 0, 1, width, 0, 0, 1, width, height, 0, 1}));
    ASSERT_EQ(flash.SetRect(10, 20, 110, 70), 1);
    EXPECT_EQ(Vertices(flash)[12], 110.0f);
    flash.OnLostDevice(&device_);
    EXPECT_EQ(flash.GetBuffer(), nullptr);
    EXPECT_EQ(flash.OnResetDevice(&device_), 1);
    EXPECT_EQ(Vertices(flash)[5], 70.0f);
    // left = right: rebuilt over the whole back buffer.
    flash.SetRect(5, 0, 5, 100);
    flash.OnLostDevice(&device_);
    flash.OnResetDevice(&device_);
    EXPECT_EQ(Vertices(flash)[8], width);
    // Created twice, listed once.
    ASSERT_EQ(flash.Create(&device_), 1);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), listed + 1);
}

TEST_F(ScreenFlashTest, OnlyAnOpacityAbove1Of256IsDrawn)
{
    CScreenFlash flash;
    ASSERT_EQ(flash.Create(&device_), 1);
    flash.SetColor(D3DXVECTOR4(1, 1, 1, 1.0f / 256.0f));
    ClearRecord();
    Device()->BeginScene();
    flash.Render(&device_, 1);
    EXPECT_EQ(d3d9sim::GetRecorder(Device())->Current().stats.drawCalls, 0u);
    flash.SetColor(D3DXVECTOR4(1, 0.5f, 0, 0.5f));
    flash.Render(&device_, 1);
    EXPECT_EQ(d3d9sim::GetRecorder(Device())->Current().stats.drawCalls, 1u);
    EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_DESTBLEND).back(), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_TEXTUREFACTOR).back(), 0x7FFF7F00u);
    EXPECT_EQ(enginetest::RenderStates(Device(), D3DRS_ZENABLE).back(), static_cast<DWORD>(TRUE));
    Device()->EndScene();
}

class ScreenFlashPixelsTest : public ScreenFlashTest {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
};

TEST_F(ScreenFlashPixelsTest, AdditiveFlashBrightensOnlyItsRectangle)
{
    if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    CScreenFlash flash;
    ASSERT_EQ(flash.Create(&device_), 1);
    flash.SetRect(100, 100, 300, 200);
    flash.SetColor(D3DXVECTOR4(1, 1, 1, 0));
    flash.StartFade(CScreenFlash::FADE_EXPONENTIAL, 0.1f, 0.5f, 0.0f);
    device_.SetClearColour(0xFF202040);
    ASSERT_EQ(device_.BeginFrame(), 1);
    Device()->BeginScene();
    // The scene draws the flash with culling off; its strip winds
    // counter-clockwise on the screen.
    device_.SetCullMode(D3DCULL_NONE);
    flash.Render(&device_, 1);
    Device()->EndScene();
    d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "screen_flash");
    device_.Present();
    // Inside: the clear colour plus half of white; outside: the clear colour.
    const std::uint32_t inside = frame.at(200, 150), outside = frame.at(50, 50);
    EXPECT_NEAR(d3d9test::Red(inside), 0x20 + 127, 2);
    EXPECT_NEAR(d3d9test::Blue(inside), 0x40 + 127, 2);
    EXPECT_EQ(outside & 0xFFFFFF, 0x202040u);
    EXPECT_EQ(frame.at(301, 150) & 0xFFFFFF, 0x202040u);
}

}  // namespace
