// The base requirement's mode order, the settings enumeration and the
// device's format queries against device profiles.

#include <gtest/gtest.h>

#include <algorithm>

#include "device_fixture.h"

namespace {

// The braces fill the struct in its own order: width, height, refresh rate, format. The rate stays
// 0, so modes built here differ only in size and format.
D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f = D3DFMT_X8R8G8B8) { return D3DDISPLAYMODE{w, h, 0, f}; }

TEST(DeviceRequirement, ModeOrderPrefersTheSizeThenTheFormatThenLargerModes)
{
    CDX3DDeviceRequirement requirement;
    // The larger mode comes first, so the 800 x 600 preference only passes if the sort really
    // moves an entry.
    std::vector<D3DDISPLAYMODE> modes = {Mode(1024, 768), Mode(800, 600)};
    // Sorts a fresh copy on each call and captures the requirement by reference, so the
    // preferences changed between calls take effect while the starting order stays the same.
    auto sorted = [&] {
        std::vector<D3DDISPLAYMODE> m = modes;
        std::sort(m.begin(), m.end(),
                  [&](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return requirement.CompareModes(a, b); });
        return m;
    };
    requirement.preferredWidth = 800;
    requirement.preferredHeight = 600;
    EXPECT_EQ(sorted()[0].Width, 800u);
    // No mode in the list is 1280 x 1024, so the size preference matches nothing and the larger
    // mode, 1024 x 768, has to come first.
    requirement.preferredWidth = 1280;
    requirement.preferredHeight = 1024;
    EXPECT_EQ(sorted()[0].Width, 1024u);
    // A preferred format wins over the format value; equal modes are never
    // before each other (a strict order).
    requirement.preferredFormat = D3DFMT_R5G6B5;
    // Neither mode has the preferred 1280 x 1024 size, so the format decides, and it does so
    // before the size: the smaller 640 x 480 mode still wins.
    EXPECT_TRUE(requirement.CompareModes(Mode(640, 480, D3DFMT_R5G6B5), Mode(1024, 768)));
    // Covers a mode that matches no preference, one that matches the format and one that matches
    // the size. std::sort has undefined behaviour if a mode can come before itself.
    for (const D3DDISPLAYMODE& m : {Mode(800, 600), Mode(800, 600, D3DFMT_R5G6B5), Mode(1280, 1024)})
        EXPECT_FALSE(requirement.CompareModes(m, m)) << m.Width;
    // Width and format are equal, so only the height is left to decide. The reversed call below
    // checks that the answer flips.
    EXPECT_TRUE(requirement.CompareModes(Mode(800, 600), Mode(800, 480)));
    EXPECT_FALSE(requirement.CompareModes(Mode(800, 480), Mode(800, 600)));
}

class EnumerationTest : public enginetest::DeviceFixture {};

TEST_F(EnumerationTest, WithoutARequirementEveryModeOfTheDesktopFormatIsUsableBothWays)
{
    std::vector<SDeviceSettings> all;
    ASSERT_GT(device_.EnumerateSettings(all, nullptr), 0);
    // Shows that the windowed check in the loop met a format other than the desktop's, not just
    // the case where it is true.
    bool sawSecondFormat = false;
    for (const SDeviceSettings& s : all) {
        // Two refresh rates of a mode give one record.
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](const SDeviceSettings& o) {
                                    // These five fields identify a record. The count of 1 is the
                                    // record finding itself, so a second match would be a
                                    // duplicate.
                                    return o.width == s.width && o.height == s.height && o.format == s.format &&
                                           o.behaviorFlags == s.behaviorFlags && o.deviceType == s.deviceType;
                                }),
                  1);
        EXPECT_EQ(s.behaviorFlags, 0x54u);
        EXPECT_TRUE(s.fullscreenCapable);
        EXPECT_EQ(s.depthStencilFormat, D3DFMT_D24S8);
        // Only the desktop format may be used windowed.
        EXPECT_EQ(s.windowedCapable, s.format == D3DFMT_X8R8G8B8);
        sawSecondFormat = sawSecondFormat || s.format == D3DFMT_R5G6B5;
    }
    EXPECT_TRUE(sawSecondFormat);
    // The 640 x 480 modes count without a requirement's minimum.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const SDeviceSettings& s) { return s.width == 640; }));
}

class NoDepthTest : public enginetest::DeviceFixture {
protected:
    // Reaches the fixture through a virtual call, so it must not be needed before this class is
    // constructed; noDepth_ is built after the base part and destroyed before it.
    CDX3DDeviceRequirement* Requirement() override { return &noDepth_; }
    enginetest::DepthListRequirement noDepth_{{}};
};

TEST_F(NoDepthTest, ANullDepthListGivesNoAutomaticDepthStencil)
{
    // The missing depth format has to show in the chosen settings, in the present parameters and
    // in the stencil bit count alike.
    EXPECT_EQ(device_.GetWindowedSettings().depthStencilFormat, D3DFMT_UNKNOWN);
    EXPECT_FALSE(device_.GetPresentParameters().EnableAutoDepthStencil);
    EXPECT_EQ(device_.GetStencilBits(), 0u);
}

class NoAutoMipmapsTest : public enginetest::DeviceFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9sim::DeviceProfile::NoAutoMipmaps(); }
};

TEST_F(NoAutoMipmapsTest, FormatQueriesFollowTheProfile)
{
    EXPECT_FALSE(device_.CanAutoGenerateMipmaps(D3DFMT_A8R8G8B8));
    // The same format is still accepted as a plain texture, so the refusal above concerns mipmap
    // generation alone.
    EXPECT_TRUE(device_.CheckTextureFormat(D3DFMT_A8R8G8B8, 0));
    EXPECT_FALSE(device_.CheckTextureFormat(D3DFMT_UNKNOWN, 0));
    EXPECT_TRUE(device_.CheckRenderTargetFormat(D3DFMT_X8R8G8B8, 0));
    EXPECT_TRUE(device_.CheckDepthStencilFormat(D3DFMT_D24S8, 0));
    // Paired with the accepted D24S8, this shows that the query tells depth formats apart.
    EXPECT_FALSE(device_.CheckDepthStencilFormat(D3DFMT_D32, 0));
    EXPECT_FALSE(device_.IsIntel915Family());
}

class DefaultQueriesTest : public enginetest::DeviceFixture {};

TEST_F(DefaultQueriesTest, AutoMipmapsAndRenderTargetsOnTheDefaultCard)
{
    EXPECT_TRUE(device_.CanAutoGenerateMipmaps(D3DFMT_A8R8G8B8));
    // D3DOK_NOAUTOGEN for block formats counts as no.
    EXPECT_FALSE(device_.CanAutoGenerateMipmaps(D3DFMT_DXT1));
    // The quality of 5 comes with no multisampling, and a surface is still expected.
    IDirect3DSurface9* target = device_.CreateRenderTarget(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 5, TRUE);
    ASSERT_NE(target, nullptr);
    target->Release();
    // A depth-stencil format cannot be a render target; the failure is reported as a null pointer.
    EXPECT_EQ(device_.CreateRenderTarget(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_16_SAMPLES, 0, FALSE), nullptr);
}

}  // namespace
