// The drawn ground by pixel on the OpenGL backend (EGL, llvmpipe): a tree
// that stands between the camera and its target fades to 30 % over what
// lies behind it. RYO_PIXEL_DIR keeps the frames as PNG files.
#include <gtest/gtest.h>

#include "../../../platform/d3d9/gl_fixture.h"
#include "ground_fixture.h"

namespace {

using namespace groundtest;

constexpr std::uint32_t kClear = 0xFFFF00FFu;

int Channel(std::uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

class GroundPixelTest : public GroundFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9test::GlProfile(); }
    void SetUp() override
    {
        GroundFixture::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
        device_.SetFullViewport();
    }
    template <typename Draw>
    d3d9test::Pixels Frame(const char* name, Draw draw)
    {
        Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        Device()->BeginScene();
        device_.SetDefaultRenderStates();
        draw();
        Device()->EndScene();
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        return p;
    }
};

TEST_F(GroundPixelTest, AFadedTreeBlends30PercentOverTheBackground)
{
    testsupport::FakeClock clock(5000);
    ASSERT_TRUE(Load());
    auto* tree = dynamic_cast<CGroundIgnoreObject*>(&Object(TREE));
    ASSERT_NE(tree, nullptr);
    // Facing the tree's front from 500 in front of its centre (2400, 100,
    // 2000); the target at the centre: nothing is hidden.
    const D3DXVECTOR4 eye(2400, 100, 1500, 1);
    LookFrom(eye, {2400, 100, 2000, 1});
    float depth = 0.0f;
    ASSERT_TRUE(tree->IsVisible(&device_, &depth));
    ASSERT_FALSE(tree->IsFading());
    const d3d9test::Pixels opaque = Frame("ground_tree_opaque", [&] {
        tree->DrawOpaque(&device_);
        tree->DrawTranslucent(&device_);
    });
    // The target behind the tree: it hides it, fades after 300 ms and
    // reaches 0.3 500 ms later.
    LookFrom(eye, {2400, 100, 2600, 1});
    for (DWORD step : {0u, 301u, 501u}) {
        clock.Advance(step);
        ASSERT_TRUE(tree->IsVisible(&device_, &depth));
    }
    ASSERT_FLOAT_EQ(tree->GetAlpha(), CGroundIgnoreObject::kFadedAlpha);
    const d3d9test::Pixels faded = Frame("ground_tree_faded", [&] {
        tree->DrawOpaque(&device_);
        tree->DrawTranslucent(&device_);
    });
    // In the middle of the view the tree covers the screen.
    int checked = 0;
    for (UINT y = opaque.height / 2 - 20; y < opaque.height / 2 + 20; y += 10)
        for (UINT x = opaque.width / 2 - 20; x < opaque.width / 2 + 20; x += 10) {
            const std::uint32_t o = opaque.at(x, y), f = faded.at(x, y);
            ASSERT_NE(o, kClear) << x << ',' << y;
            for (int shift : {0, 8, 16}) {
                const float expected = 0.3f * float(Channel(o, shift)) + 0.7f * float(Channel(kClear, shift));
                EXPECT_NEAR(float(Channel(f, shift)), expected, 3.0f) << x << ',' << y << " shift " << shift;
            }
            ++checked;
        }
    EXPECT_EQ(checked, 16);
}

}  // namespace
