// The selectable display modes the game's requirement builds from what the
// adapter offers, and the text names of Direct3D values.
#include <algorithm>
#include <string>

#include "../engine3d/device/device_fixture.h"
#include "settings/devicerequirement.h"

namespace {

// The tests offer a fixed set of adapter modes and check the list that CAppDX3DDeviceRequirement
// builds from them: which modes survive, in what order, and which entry is marked as in use. The
// list depends on the simulated desktop and on the fixture's device, so UpdateScreenLimits has to
// follow a desktop change and come before BuildModeList. A second fixture plugs the same
// requirement into device creation, and the last test checks the text helpers without any device.
class ModeListTest : public enginetest::DeviceFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
        // The set holds cases that must not get entries of their own: 640 x 480 lies below the 800
        // x 600 minimum, and 800 x 600 at 60 and 75 Hz share one entry. The 2048 x 1536 mode is
        // not expected in the list either.
        p.modes = {
            {640, 480, 60, D3DFMT_X8R8G8B8},     {800, 600, 60, D3DFMT_X8R8G8B8},   {800, 600, 75, D3DFMT_X8R8G8B8},
            {1024, 768, 60, D3DFMT_X8R8G8B8},    {1280, 1024, 60, D3DFMT_X8R8G8B8}, {1920, 1080, 60, D3DFMT_X8R8G8B8},
            {2048, 1536, 60, D3DFMT_X8R8G8B8},   {800, 600, 60, D3DFMT_R5G6B5},     {1024, 768, 60, D3DFMT_R5G6B5},
            {1024, 768, 60, D3DFMT_A2R10G10B10},
        };
        return p;
    }
};

TEST_F(ModeListTest, OneWindowedEntryPerSizeThatFitsAndOneFullScreenEntryPerFormat)
{
    // A work area one task bar shorter than the 1024 x 768 desktop.
    platform::SetDesktop(RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738});
    CAppDX3DDeviceRequirement modes;
    modes.UpdateScreenLimits();
    std::vector<CApp3DDeviceInfo> list;
    // The count is asserted first because the loop below uses the list's indexes on the eight
    // expected rows.
    ASSERT_EQ(modes.BuildModeList(device_, list), 8);
    // Sizes ascend by width, and within a size the full-screen formats come before the windowed
    // entry. Windowed entries exist only in the desktop's format. At 738 lines the work area is
    // too low for a 768-line window, so only 800 x 600 has one.
    const struct {
        UINT width, height;
        BOOL windowed;
        D3DFORMAT format;
        int bits;
    } want[] = {
        {800, 600, FALSE, D3DFMT_X8R8G8B8, 32},   {800, 600, FALSE, D3DFMT_R5G6B5, 16},
        {800, 600, TRUE, D3DFMT_X8R8G8B8, 32},    {1024, 768, FALSE, D3DFMT_X8R8G8B8, 32},
        {1024, 768, FALSE, D3DFMT_R5G6B5, 16},    {1024, 768, FALSE, D3DFMT_A2R10G10B10, 0},
        {1280, 1024, FALSE, D3DFMT_X8R8G8B8, 32}, {1920, 1080, FALSE, D3DFMT_X8R8G8B8, 32},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].mode.width, want[i].width);
        EXPECT_EQ(list[i].mode.height, want[i].height);
        EXPECT_EQ(list[i].windowed, want[i].windowed);
        EXPECT_EQ(list[i].mode.format, want[i].format);
        EXPECT_EQ(GetFormatBits(list[i].mode.format), want[i].bits);
    }
    // The device is windowed at a size the list does not have: the first
    // windowed entry stands for it.
    ASSERT_TRUE(device_.IsWindowed());
    const auto current = std::count_if(list.begin(), list.end(), [](const CApp3DDeviceInfo& e) { return e.current; });
    EXPECT_EQ(current, 1);
    EXPECT_TRUE(list[2].current);

    // A larger work area lets the 1024 x 768 window in (not 1280 x 1024).
    platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984});
    modes.UpdateScreenLimits();
    ASSERT_EQ(modes.BuildModeList(device_, list), 9);
    // The 984 lines now hold a 768-line window but not a 1024-line one. The new entry takes index
    // 6, behind the three full-screen formats of its size, and moves 1280 x 1024 to index 7. The
    // same vector is passed again, so its old entries must be replaced, not added to.
    EXPECT_TRUE(list[6].windowed && list[6].mode.width == 1024u);
    EXPECT_TRUE(!list[7].windowed && list[7].mode.width == 1280u);
}

TEST_F(ModeListTest, TheModeInUseIsMarkedCurrent)
{
    CAppDX3DDeviceRequirement modes;
    modes.UpdateScreenLimits();
    RECT client{0, 0, 800, 600};
    // MoveWindow takes the outer size, so the client rectangle is first grown by the window's
    // frame. Its left and top become negative, which is why width and height are taken as
    // differences.
    AdjustWindowRectEx(&client, WS_OVERLAPPEDWINDOW, FALSE, 0);
    MoveWindow(window_, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    device_.ResizeWindowed();
    ASSERT_EQ(device_.GetBackBufferDesc().Width, 800u);
    std::vector<CApp3DDeviceInfo> list;
    ASSERT_GT(modes.BuildModeList(device_, list), 0);
    // Full-screen entries of 800 x 600 must stay unmarked, since the device is windowed.
    for (const CApp3DDeviceInfo& e : list)
        EXPECT_EQ(e.current != FALSE, e.windowed && e.mode.width == 800u && e.mode.height == 600u)
            << e.mode.width << " windowed " << e.windowed;
}

class WeakVertexShaderTest : public enginetest::DeviceFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        // Version 1.0 is just below the 1.1 that the requirement wants for hardware vertex
        // processing.
        p.caps.VertexShaderVersion = D3DVS_VERSION(1, 0);
        return p;
    }
    // Handing out the game's requirement makes the fixture create its device under the game's
    // rules.
    CDX3DDeviceRequirement* Requirement() override { return &game_; }
    CAppDX3DDeviceRequirement game_;
};

TEST_F(WeakVertexShaderTest, HardwareCandidatesAreRefusedForMixedProcessing)
{
    const DWORD flags = device_.GetCurrentSettings().behaviorFlags;
    EXPECT_EQ(flags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE), 0u);
    EXPECT_NE(flags & D3DCREATE_MIXED_VERTEXPROCESSING, 0u);
}

TEST(Direct3DNames, FormatsDeviceTypesAndBehaviourFlags)
{
    // Formats are held as plain ints so that 12345, which is no format, can be tested too.
    // A2R10G10B10 is a real format without a name here, hence its 0 bits in the mode list above.
    const struct {
        int format;
        const char* name;
        int bits;
    } formats[] = {
        {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8", 32},
        {D3DFMT_R8G8B8, "D3DFMT_R8G8B8", 24},
        {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE", 16},
        {D3DFMT_INDEX16, "D3DFMT_INDEX16", 16},
        {D3DFMT_DXT1, "D3DFMT_DXT1", 4},
        {D3DFMT_DXT5, "D3DFMT_DXT5", 8},
        {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN", 0},
        {D3DFMT_VERTEXDATA, "D3DFMT_VERTEXDATA", 0},
        {D3DFMT_A2R10G10B10, "D3DFMT_ERROR", 0},
        {12345, "D3DFMT_ERROR", 0},
    };
    for (const auto& f : formats) {
        EXPECT_STREQ(GetFormatName(static_cast<D3DFORMAT>(f.format)), f.name);
        EXPECT_EQ(GetFormatBits(static_cast<D3DFORMAT>(f.format)), f.bits) << f.name;
    }
    const struct {
        int type;
        const char* name;
    } types[] = {{0, "ERROR"}, {1, "HAL"}, {2, "REF"}, {3, "SW"}, {4, "ERROR"}, {7, "ERROR"}, {-1, "ERROR"}};
    for (const auto& t : types) EXPECT_STREQ(GetDeviceTypeName(t.type), t.name) << t.type;
    EXPECT_EQ(GetDeviceTypeNameW(7), CStringW(u"ERROR"));
    // 0x54 is 0x40 + 0x10 + 0x04. Names come out in alphabetical order, not by bit value, and each
    // is followed by a space, including the last.
    EXPECT_EQ(std::string(GetBehaviorFlagsText(0x54).GetString()),
              "D3DCREATE_HARDWARE_VERTEXPROCESSING D3DCREATE_MULTITHREADED D3DCREATE_PUREDEVICE ");
    EXPECT_EQ(std::string(GetBehaviorFlagsText(0x22).GetString()),
              "D3DCREATE_FPU_PRESERVE D3DCREATE_SOFTWARE_VERTEXPROCESSING ");
    EXPECT_EQ(std::string(GetBehaviorFlagsText(0x100).GetString()), "Behavior Error!!");
}

}  // namespace
