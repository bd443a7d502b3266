// The base requirement's mode order, the settings enumeration and the
// device's format queries against device profiles.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "device_fixture.h"

namespace {

// Runs the mode comparison, the settings enumeration and the format queries on simulated cards,
// each described by a d3d9sim::DeviceProfile. The fixture-based tests ask a ready device_, while
// the DeviceEnumeration tests build an Enumerator, which installs a profile, creates only a
// Direct3D object and lists the combinations found. A requirement passed along filters or confirms
// those combinations, so a test varies either the profile or the requirement and looks at the
// resulting records. The installed profile is shared state, which is why Enumerator puts the
// former one back.
D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f = D3DFMT_X8R8G8B8) { return D3DDISPLAYMODE{w, h, 0, f}; }

TEST(DeviceRequirement, ModeOrderPrefersTheSizeThenTheFormatThenLargerModes)
{
    CDX3DDeviceRequirement requirement;
    std::vector<D3DDISPLAYMODE> modes = {Mode(1024, 768), Mode(800, 600)};
    // Sorts a copy, so each call starts from the same order, and reads the requirement by
    // reference, so a changed preference counts at the next call.
    auto sorted = [&] {
        std::vector<D3DDISPLAYMODE> m = modes;
        // std::sort needs a strict weak order: if CompareModes returned true for equal modes, the
        // sort itself would be undefined behaviour.
        std::sort(m.begin(), m.end(),
                  [&](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return requirement.CompareModes(a, b); });
        return m;
    };
    requirement.preferredWidth = 800;
    requirement.preferredHeight = 600;
    EXPECT_EQ(sorted()[0].Width, 800u);
    requirement.preferredWidth = 1280;
    requirement.preferredHeight = 1024;
    // Neither mode is 1280 x 1024, so the size preference decides nothing and the larger mode
    // comes first.
    EXPECT_EQ(sorted()[0].Width, 1024u);
    // A preferred format wins over the format value; equal modes are never
    // before each other (a strict order).
    requirement.preferredFormat = D3DFMT_R5G6B5;
    // The preferred size is still 1280 x 1024 and matches neither mode, so the format decides
    // before the size: 640 x 480 beats 1024 x 768.
    EXPECT_TRUE(requirement.CompareModes(Mode(640, 480, D3DFMT_R5G6B5), Mode(1024, 768)));
    // The three modes take different paths through the comparison: no preference met, the
    // preferred format met, and the preferred size met.
    for (const D3DDISPLAYMODE& m : {Mode(800, 600), Mode(800, 600, D3DFMT_R5G6B5), Mode(1280, 1024)})
        EXPECT_FALSE(requirement.CompareModes(m, m)) << m.Width;
    // With equal widths the height decides. Both directions are asked, since a comparison that is
    // true both ways would not be an order.
    EXPECT_TRUE(requirement.CompareModes(Mode(800, 600), Mode(800, 480)));
    EXPECT_FALSE(requirement.CompareModes(Mode(800, 480), Mode(800, 600)));
}

class EnumerationTest : public enginetest::DeviceFixture {};

TEST_F(EnumerationTest, WithoutARequirementEveryModeOfTheDesktopFormatIsUsableBothWays)
{
    std::vector<SDeviceSettings> all;
    // A null requirement filters nothing. The assertion stops the test on an empty list, where the
    // loop below would check nothing.
    ASSERT_GT(device_.EnumerateSettings(all, nullptr), 0);
    bool sawSecondFormat = false;
    for (const SDeviceSettings& s : all) {
        // Two refresh rates of a mode give one record.
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](const SDeviceSettings& o) {
                                    // The record matches itself, so a count of 1 means no twin.
                                    // Capabilities and depth format are left out of the key: two
                                    // records differing only there would count as duplicates.
                                    return o.width == s.width && o.height == s.height && o.format == s.format &&
                                           o.behaviorFlags == s.behaviorFlags && o.deviceType == s.deviceType;
                                }),
                  1);
        EXPECT_EQ(s.behaviorFlags, 0x54u);
        EXPECT_TRUE(s.fullscreenCapable);
        EXPECT_EQ(s.depthStencilFormat, D3DFMT_D24S8);
        // Only the desktop format may be used windowed.
        EXPECT_EQ(s.windowedCapable, s.format == D3DFMT_X8R8G8B8);
        // The loop only shows that the records present are right; this flag shows that a format
        // other than the desktop's was listed at all.
        sawSecondFormat = sawSecondFormat || s.format == D3DFMT_R5G6B5;
    }
    EXPECT_TRUE(sawSecondFormat);
    // The 640 x 480 modes count without a requirement's minimum.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const SDeviceSettings& s) { return s.width == 640; }));
}

// A Direct3D object of a profile, for enumerations without a device.
class Enumerator : public C3DDevice {
public:
    // The order matters: the old profile is saved before it is replaced, and the Direct3D object
    // is created last so that it is made under the new profile.
    explicit Enumerator(const d3d9sim::DeviceProfile& profile)
    {
        saved_ = d3d9sim::GetDeviceProfile();
        d3d9sim::SetDeviceProfile(profile);
        m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    }
    // Without this the profile would stay installed for later tests. Enumerators alive at the same
    // time would have to end in reverse order for the first profile to come back.
    ~Enumerator() override { d3d9sim::SetDeviceProfile(saved_); }
    std::vector<SDeviceSettings> All(CDX3DDeviceRequirement* requirement)
    {
        std::vector<SDeviceSettings> out;
        // The vector starts empty, so the returned count must equal its size; every test that
        // lists through All checks this as well.
        const int count = EnumerateCombinations(out, requirement);
        EXPECT_EQ(count, static_cast<int>(out.size()));
        return out;
    }

private:
    d3d9sim::DeviceProfile saved_;
};

// Records the vertex processing it is asked about and confirms one.
class VertexProcessingRequirement : public CDX3DDeviceRequirement {
public:
    explicit VertexProcessingRequirement(DWORD accepted) : m_accepted(accepted) {}
    DWORD ConfirmDevice(const D3DCAPS9&, DWORD behaviorFlags, D3DFORMAT format, const D3DADAPTER_IDENTIFIER9&) override
    {
        // Other display formats are confirmed too but not recorded, which keeps their questions
        // from mixing into the sequence the test compares.
        if (format == D3DFMT_X8R8G8B8) asked.push_back(behaviorFlags);
        // A nonzero answer accepts the combination and zero refuses it, so exactly one set of
        // flags can get through.
        return behaviorFlags == m_accepted ? 3 : 0;
    }
    // Flags in the order of the calls. The sequence may come again for further combinations, so
    // readers compare only its beginning.
    std::vector<DWORD> asked;

private:
    DWORD m_accepted;
};

bool Has(const std::vector<SDeviceSettings>& all, const std::function<bool(const SDeviceSettings&)>& test)
{
    return std::any_of(all.begin(), all.end(), test);
}

TEST(DeviceEnumeration, DefaultFormatsModesAdaptersAndDeviceTypes)
{
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    // The last two default formats that a display takes, with a mode below
    // the requirement's minimum, and the reference rasteriser.
    for (D3DFORMAT f : {D3DFMT_A2R10G10B10, D3DFMT_X1R5G5B5}) {
        // Each format gets the same size at 60 and 85 Hz, which gives the duplicate check below
        // something to merge.
        profile.modes.push_back({1024, 768, 60, f});
        profile.modes.push_back({1024, 768, 85, f});
    }
    profile.modes.push_back({320, 240, 60, D3DFMT_X8R8G8B8});
    profile.refDevice = true;
    d3d9sim::DeviceProfile second = d3d9sim::DeviceProfile::Default();
    // The second adapter's desktop format differs from the first one's, so a windowed check
    // against the wrong adapter's desktop would show.
    second.desktop = {1024, 768, 60, D3DFMT_R5G6B5};
    // Holds one size at two refresh rates, and one mode outside this adapter's desktop format that
    // must be listed as full screen only.
    second.modes = {{1024, 768, 60, D3DFMT_R5G6B5}, {1024, 768, 70, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_X8R8G8B8}};
    // Added once it is complete, because push_back stores a copy and later changes to second would
    // not reach the profile.
    profile.moreAdapters.push_back(second);

    Enumerator e(profile);
    const std::vector<SDeviceSettings> all = e.All(nullptr);
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10, D3DFMT_X1R5G5B5})
        EXPECT_TRUE(Has(all, [f](const SDeviceSettings& s) { return s.format == f; })) << f;
    for (const SDeviceSettings& s : all) {
        // Without a requirement every combination is usable full screen,
        // and windowed exactly on its adapter's desktop format.
        EXPECT_TRUE(s.fullscreenCapable);
        // Adapter 0 is the profile itself and adapter 1 the one pushed to moreAdapters. X8R8G8B8
        // is therefore windowed on adapter 0 but not on adapter 1.
        const D3DFORMAT desktop = s.adapter == 0 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        EXPECT_EQ(s.windowedCapable, s.format == desktop) << s.adapter << " " << s.format;
        // Refresh rates do not make entries of their own.
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](const SDeviceSettings& o) {
                                    // Adapter and device type belong to the key, since the same
                                    // mode may rightly appear once for each of them.
                                    return o.adapter == s.adapter && o.deviceType == s.deviceType &&
                                           o.width == s.width && o.height == s.height && o.format == s.format;
                                }),
                  1);
    }
    EXPECT_TRUE(Has(all, [](const SDeviceSettings& s) { return s.adapter == 1 && s.format == D3DFMT_X8R8G8B8; }));
    EXPECT_TRUE(Has(all, [](const SDeviceSettings& s) { return s.deviceType == D3DDEVTYPE_REF; }));
    EXPECT_TRUE(Has(all, [](const SDeviceSettings& s) { return s.width == 320; }));

    // The requirement's minimum size drops the small mode.
    CDX3DDeviceRequirement requirement;
    // 320 x 240 lies below both limits, so this does not show which of the two drops it.
    requirement.minWidth = 640;
    requirement.minHeight = 480;
    EXPECT_FALSE(Has(e.All(&requirement), [](const SDeviceSettings& s) { return s.width == 320; }));
}

TEST(DeviceEnumeration, AReferenceDeviceReportingANullReferenceIsSkipped)
{
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    profile.refDevice = true;
    profile.refNullReference = true;
    Enumerator e(profile);
    const std::vector<SDeviceSettings> all = e.All(nullptr);
    // Skipping the reference device must not end the enumeration: the records of the other device
    // type have to remain.
    EXPECT_FALSE(all.empty());
    EXPECT_FALSE(Has(all, [](const SDeviceSettings& s) { return s.deviceType == D3DDEVTYPE_REF; }));
}

TEST(DeviceEnumeration, VertexProcessingIsTriedInOrderAndTheFirstConfirmedWins)
{
    // accepted is the one set of flags the requirement confirms; asked is the expected start of
    // the questions. With 0x84 accepted, 0x54 and 0x44 are refused first, so asked ends at 0x84.
    const struct {
        const char* card;
        d3d9sim::DeviceProfile profile;
        DWORD accepted;
        std::vector<DWORD> asked;
    } cases[] = {
        {"pure device, software only", d3d9sim::DeviceProfile::Default(), 0x24, {0x54, 0x44, 0x84, 0x24}},
        {"pure device, mixed", d3d9sim::DeviceProfile::Default(), 0x84, {0x54, 0x44, 0x84}},
        {"pure device", d3d9sim::DeviceProfile::Default(), 0x54, {0x54}},
        {"transform and lighting",
         [] {
             d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
             // Clears just this capability and keeps the rest of the default card, so 0x54 drops
             // out and the questions start at 0x44.
             p.caps.DevCaps &= ~static_cast<DWORD>(D3DDEVCAPS_PUREDEVICE);
             return p;
         }(),
         0x24,
         {0x44, 0x84, 0x24}},
        {"no hardware transform", d3d9sim::DeviceProfile::NoHardwareTnL(), 0x24, {0x24}},
        {"nothing confirmed", d3d9sim::DeviceProfile::NoHardwareTnL(), 0x44, {0x24}},
    };
    for (const auto& c : cases) {
        Enumerator e(c.profile);
        VertexProcessingRequirement requirement(c.accepted);
        const std::vector<SDeviceSettings> all = e.All(&requirement);
        // Must stop the test on failure: the next check forms begin() + c.asked.size(), which
        // would run past the end of a shorter list.
        ASSERT_GE(requirement.asked.size(), c.asked.size()) << c.card;
        EXPECT_EQ(std::vector<DWORD>(requirement.asked.begin(), requirement.asked.begin() + c.asked.size()), c.asked)
            << c.card;
        // True when the last question is the accepted one. In the last row 0x44 is accepted but
        // only 0x24 is asked, so nothing is confirmed and the list must be empty.
        const bool confirmed = c.asked.back() == c.accepted;
        EXPECT_EQ(all.empty(), !confirmed) << c.card;
        for (const SDeviceSettings& s : all) EXPECT_EQ(s.behaviorFlags, c.accepted) << c.card;
    }
}

TEST(DeviceEnumeration, ChoosingReportsTheMissingCombination)
{
    // Only a second format offers modes: full screen only.
    d3d9sim::DeviceProfile fullscreenOnly = d3d9sim::DeviceProfile::Default();
    // The default desktop is X8R8G8B8, so a card with only R5G6B5 modes has no windowed
    // combination.
    fullscreenOnly.modes = {{800, 600, 60, D3DFMT_R5G6B5}};
    d3d9sim::DeviceProfile none = d3d9sim::DeviceProfile::Default();
    none.modes.clear();
    const struct {
        const char* name;
        // A reference, so the profiles must outlive the table; the two named ones are locals
        // declared before it.
        const d3d9sim::DeviceProfile& profile;
        BOOL windowedRequired;
        BOOL ok;
        DWORD error;
    } cases[] = {
        {"full screen only", fullscreenOnly, FALSE, TRUE, 0},
        {"full screen only, windowed required", fullscreenOnly, TRUE, FALSE, 0x82000004},
        {"nothing", none, FALSE, FALSE, 0x82000003},
        {"both", d3d9sim::DeviceProfile::Default(), TRUE, TRUE, 0},
    };
    for (const auto& c : cases) {
        Enumerator e(c.profile);
        CDX3DDeviceRequirement requirement;
        requirement.windowedRequired = c.windowedRequired;
        // Starts at 0, the value expected on success, so a successful choice must leave no error
        // code behind.
        DWORD error = 0;
        EXPECT_EQ(e.ChooseCombinations(&requirement, &error), c.ok) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        if (c.ok) {
            // Only the full-screen settings are checked, because the first row succeeds without
            // any windowed combination.
            EXPECT_TRUE(e.GetFullscreenSettings().valid) << c.name;
        }
    }
}

class NoDepthTest : public enginetest::DeviceFixture {
protected:
    // The requirement is a member of the fixture, so the pointer stays valid for the whole test.
    // The base must ask for it after construction, since a virtual call from its constructor would
    // not reach this override.
    CDX3DDeviceRequirement* Requirement() override { return &noDepth_; }
    enginetest::DepthListRequirement noDepth_{{}};
};

TEST_F(NoDepthTest, ANullDepthListGivesNoAutomaticDepthStencil)
{
    EXPECT_EQ(device_.GetWindowedSettings().depthStencilFormat, D3DFMT_UNKNOWN);
    // The unknown format, the disabled automatic surface and the zero stencil bits must agree, as
    // all three follow from the same missing depth format.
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
    // The same format is still usable as a texture, so the refusal above concerns mipmap
    // generation alone.
    EXPECT_TRUE(device_.CheckTextureFormat(D3DFMT_A8R8G8B8, 0));
    EXPECT_FALSE(device_.CheckTextureFormat(D3DFMT_UNKNOWN, 0));
    EXPECT_TRUE(device_.CheckRenderTargetFormat(D3DFMT_X8R8G8B8, 0));
    EXPECT_TRUE(device_.CheckDepthStencilFormat(D3DFMT_D24S8, 0));
    EXPECT_FALSE(device_.CheckDepthStencilFormat(D3DFMT_D32, 0));
    EXPECT_FALSE(device_.IsIntel915Family());
}

class DefaultQueriesTest : public enginetest::DeviceFixture {};

TEST_F(DefaultQueriesTest, AutoMipmapsAndRenderTargetsOnTheDefaultCard)
{
    EXPECT_TRUE(device_.CanAutoGenerateMipmaps(D3DFMT_A8R8G8B8));
    // D3DOK_NOAUTOGEN for block formats counts as no.
    EXPECT_FALSE(device_.CanAutoGenerateMipmaps(D3DFMT_DXT1));
    IDirect3DSurface9* target =
        device_.CreateRenderTargetSurface(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 5, TRUE);
    ASSERT_NE(target, nullptr);
    // The caller owns the returned surface and has to release it; the assertion before keeps a
    // null pointer from getting here.
    target->Release();
    // A depth format and 16 samples are combined, so the null result does not tell which of them
    // was refused.
    EXPECT_EQ(device_.CreateRenderTargetSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_16_SAMPLES, 0, FALSE), nullptr);
}

}  // namespace
