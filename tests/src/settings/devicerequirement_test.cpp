// The game's device requirement: which combinations it confirms, its mode
// order and depth formats, and the present parameters from the options.

#include <gtest/gtest.h>

#include <algorithm>

#include "d3d9/d3d9_sim.h"
#include "settings/devicerequirement.h"
#include "settings/options.h"

namespace {

// The tests here call CAppDX3DDeviceRequirement directly, mostly on hand-filled Direct3D
// structures, and compare its answers with fixed values or tables. Only the last test needs a
// Direct3D object, which it gets from the simulated runtime, and it feeds the requirement through
// the options object that GetGameOptions hands out. The options are therefore written before
// AdjustPresentParameters runs on each row and are set to plain values again at the end.
TEST(AppDeviceRequirement, StartsWithTheGamesValues)
{
    const CAppDX3DDeviceRequirement r;
    EXPECT_TRUE(r.needsDepthBuffer);
    EXPECT_FALSE(r.windowedRequired);
    EXPECT_TRUE(r.startWindowed);
    EXPECT_EQ(r.minWidth, 800u);
    EXPECT_EQ(r.minHeight, 600u);
    EXPECT_EQ(r.preferredWidth, 800u);
    EXPECT_EQ(r.preferredFormat, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(r.multiSampleAllowed);
    const D3DFORMAT* list = nullptr;
    CAppDX3DDeviceRequirement copy;
    // The count is asserted before the list is read, because the next check takes six entries
    // through the returned pointer.
    ASSERT_EQ(copy.GetDepthFormats(&list), 6u);
    EXPECT_EQ(std::vector<D3DFORMAT>(list, list + 6), (std::vector<D3DFORMAT>{D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,
                                                                              D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D15S1}));
}

TEST(AppDeviceRequirement, ConfirmsSoftwareAndMixedOrCapableHardware)
{
    struct Row {
        DWORD vs;
        DWORD blend;
        DWORD flags;
        DWORD mask;
    };
    // Flags 0x54 and 0x44 ask for hardware vertex processing, with and without a pure device.
    // Those rows pass only with vertex shader 1.1 or higher and four blend matrices: 1.0 with four
    // gives 0, and so does 2.0 with three. Mixed (0x84) and software (0x24) processing pass even
    // with zero capabilities.
    const Row rows[] = {
        {0xFFFE0200, 4, 0x54, 3}, {0xFFFE0101, 4, 0x44, 3}, {0xFFFE0100, 4, 0x44, 0},
        {0xFFFE0200, 3, 0x54, 0}, {0, 0, 0x84, 3},          {0, 0, 0x24, 3},
    };
    CAppDX3DDeviceRequirement r;
    for (const Row& row : rows) {
        D3DCAPS9 caps{};
        caps.VertexShaderVersion = row.vs;
        caps.MaxVertexBlendMatrices = row.blend;
        EXPECT_EQ(r.ConfirmDevice(caps, row.flags, D3DFMT_X8R8G8B8, D3DADAPTER_IDENTIFIER9{}), row.mask)
            << std::hex << row.vs << " " << row.blend << " " << row.flags;
    }
}

TEST(AppDeviceRequirement, ModesRunBySizeThenLargerFormatFirst)
{
    CAppDX3DDeviceRequirement r;
    // The 800 x 1024 mode has more pixels than 1024 x 768 (819200 against 786432) yet sorts before
    // it, so width decides before height and area plays no part. Of the two 800 x 600 modes,
    // R5G6B5 leads because its enum value, 23, is above 22 for X8R8G8B8.
    std::vector<D3DDISPLAYMODE> modes = {{1024, 768, 0, D3DFMT_X8R8G8B8},
                                         {800, 600, 0, D3DFMT_R5G6B5},
                                         {800, 600, 0, D3DFMT_X8R8G8B8},
                                         {800, 1024, 0, D3DFMT_X8R8G8B8}};
    std::sort(modes.begin(), modes.end(), [&](const auto& a, const auto& b) { return r.CompareModes(a, b); });
    EXPECT_EQ(modes[0].Format, D3DFMT_R5G6B5);
    EXPECT_EQ(modes[1].Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(modes[2].Height, 1024u);
    EXPECT_EQ(modes[3].Width, 1024u);
}

TEST(AppDeviceRequirement, PresentParametersFollowTheOptions)
{
    d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::Default());
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    CGameOptions& options = GetGameOptions();
    struct Row {
        int backBuffers;
        BOOL vsync;
        D3DMULTISAMPLE_TYPE asked;
        BOOL allowed;
        UINT count;
        UINT interval;
        D3DMULTISAMPLE_TYPE got;
    };
    // Requests for 0 and 5 back buffers end as 1 and 2. Eight samples end as none although
    // multisampling is allowed, while the last row loses its four samples through the
    // requirement's own switch.
    const Row rows[] = {
        {0, FALSE, D3DMULTISAMPLE_4_SAMPLES, TRUE, 1, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_4_SAMPLES},
        {5, TRUE, D3DMULTISAMPLE_8_SAMPLES, TRUE, 2, D3DPRESENT_INTERVAL_ONE, D3DMULTISAMPLE_NONE},
        {2, FALSE, D3DMULTISAMPLE_4_SAMPLES, FALSE, 2, D3DPRESENT_INTERVAL_IMMEDIATE, D3DMULTISAMPLE_NONE},
    };
    for (const Row& row : rows) {
        options.SetBackBufferCount(row.backBuffers);
        options.SetVerticalSync(row.vsync);
        options.SetMultiSampleType(row.asked);
        CAppDX3DDeviceRequirement r;
        r.multiSampleAllowed = row.allowed;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.Windowed = TRUE;
        // Direct3D 9 demands a refresh rate of zero for a windowed device, so the 75 put in here
        // has to be cleared by the call.
        pp.FullScreen_RefreshRateInHz = 75;
        r.AdjustPresentParameters(d3d, caps, pp);
        EXPECT_EQ(pp.BackBufferCount, row.count) << row.backBuffers;
        EXPECT_EQ(pp.PresentationInterval, row.interval) << row.backBuffers;
        EXPECT_EQ(pp.MultiSampleType, row.got) << row.backBuffers;
        EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
    }
    options.SetBackBufferCount(1);
    options.SetVerticalSync(FALSE);
    options.SetMultiSampleType(D3DMULTISAMPLE_NONE);
    d3d->Release();
}

}  // namespace
