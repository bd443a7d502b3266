// The device on a real (headless) window and the recording Direct3D: creation
// failures, gamma ramps, scripted loss and reset with the device-memory list,
// resizing through the window procedure, clears and shutdown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"

namespace {

using enginetest::Commands;
using enginetest::WindowLog;

// A device-memory object that logs its notifications into a shared log.
class CLoggedMemory : public CDXDeviceMemory {
public:
    CLoggedMemory(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void OnLostDevice(C3DDevice* device) override
    {
        m_log.push_back(m_name + " lost");
        if (m_pBuffer) m_pBuffer->Release();
        m_pBuffer = nullptr;
        (void)device;
    }
    int OnResetDevice(C3DDevice* device) override
    {
        m_log.push_back(m_name + " reset");
        // The whole cached state is back on the device before this call.
        DWORD z = 0;
        device->GetDevice()->GetRenderState(D3DRS_ZFUNC, &z);
        m_seenZFunc = z;
        if (m_bKeepBuffer) m_pBuffer = device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT);
        return m_nResetResult;
    }
    void OnDestroyDevice(C3DDevice*) override
    {
        m_log.push_back(m_name + " destroy");
        if (m_pBuffer) m_pBuffer->Release();
        m_pBuffer = nullptr;
    }

    std::string m_name;
    std::vector<std::string>& m_log;
    int m_nResetResult = 1;
    BOOL m_bKeepBuffer = FALSE;
    DWORD m_seenZFunc = 0;
    IDirect3DVertexBuffer9* m_pBuffer = nullptr;
};

// A device whose states can be read back (no pure device).
class DeviceTest : public enginetest::DeviceFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9sim::DeviceProfile::NoHardwareTnL(); }
};

TEST_F(DeviceTest, CreationChoosesWindowedSettingsAndTheClientSize)
{
    EXPECT_TRUE(device_.IsWindowed());
    EXPECT_TRUE(device_.GetWindowedSettings().valid);
    EXPECT_TRUE(device_.GetFullscreenSettings().valid);
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(device_.GetBackBufferDesc().Width, static_cast<UINT>(client.right));
    EXPECT_EQ(device_.GetBackBufferDesc().Height, static_cast<UINT>(client.bottom));
    // The base requirement's first depth format the card takes (no D32 on it).
    EXPECT_EQ(device_.GetPresentParameters().AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_FLOAT_EQ(device_.GetDepthEpsilon(), 1.0f / 16777216.0f);
    EXPECT_EQ(device_.GetStencilBits(), 8u);
}

TEST_F(DeviceTest, GammaRampsAreSentTwiceAndLimited)
{
    struct Row {
        int step;
        WORD first[3];   // entries 0, 1, 255 of the first ramp
        WORD second[3];  // and of the second
        int saturatedFrom;
    };
    const Row rows[] = {{256, {1, 257, 65281}, {0, 256, 65280}, 256}, {300, {1, 301, 65535}, {0, 300, 65535}, 219}};
    for (const Row& r : rows) {
        ClearRecord();
        device_.SetGammaLevel(r.step);
        const auto ramps = Commands(Device(), d3d9sim::Op::SetGammaRamp);
        ASSERT_EQ(ramps.size(), 2u) << r.step;
        for (int k = 0; k < 2; ++k) {
            const auto& v = ramps[k].values;
            ASSERT_EQ(v.size(), 768u);
            const WORD* expected = k == 0 ? r.first : r.second;
            EXPECT_EQ(v[0], expected[0]) << r.step;
            EXPECT_EQ(v[1], expected[1]) << r.step;
            EXPECT_EQ(v[255], expected[2]) << r.step;
            EXPECT_EQ(v[256 + 1], expected[1]) << "green follows red";
            EXPECT_EQ(ramps[k].arg[0], static_cast<DWORD>(D3DSGR_CALIBRATE));
            for (int i = 0; i < 256; ++i) EXPECT_EQ(v[i] == 65535.0f, i >= r.saturatedFrom) << r.step << " entry " << i;
        }
    }
}

TEST_F(DeviceTest, ScriptedLossRestoresObjectsInListOrderAfterTheCache)
{
    std::vector<std::string> log;
    CLoggedMemory a("a", log), b("b", log), c("c", log);
    a.m_bKeepBuffer = TRUE;
    device_.AddDeviceMemory(&a);
    device_.AddDeviceMemory(&b);
    device_.AddDeviceMemory(&c);
    a.m_pBuffer = device_.CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT);
    ASSERT_NE(a.m_pBuffer, nullptr);
    device_.SetZFunc(D3DCMP_GREATER);

    d3d9sim::LoseDevice(Device(), 2);
    // Lost: no frame, and a restore does nothing but answer success.
    EXPECT_EQ(device_.BeginFrame(), 0);
    EXPECT_EQ(device_.RestoreLostDevice(), 1);
    EXPECT_TRUE(log.empty());
    // Not reset: the frame start resets; the default-pool buffer released in
    // OnLostDevice lets the reset succeed.
    ClearRecord();
    EXPECT_EQ(device_.BeginFrame(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a lost", "b lost", "c lost", "a reset", "b reset", "c reset"}));
    EXPECT_EQ(a.m_seenZFunc, static_cast<DWORD>(D3DCMP_GREATER));
    EXPECT_FALSE(Commands(Device(), d3d9sim::Op::Reset).empty());
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);

    // A failing object stops the reset there.
    log.clear();
    b.m_nResetResult = 0;
    EXPECT_EQ(device_.RecreateOrReset(FALSE), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a lost", "b lost", "c lost", "a reset", "b reset"}));

    // Shutdown tells every object, in order, and empties the list.
    log.clear();
    device_.Shutdown();
    EXPECT_EQ(log, (std::vector<std::string>{"a destroy", "b destroy", "c destroy"}));
    EXPECT_EQ(device_.GetDeviceMemoryCount(), 0);
    EXPECT_FALSE(a.IsLinked());
}

TEST_F(DeviceTest, ABufferKeptOverTheLossMakesTheResetFail)
{
    std::vector<std::string> log;
    IDirect3DVertexBuffer9* kept = device_.CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT);
    ASSERT_NE(kept, nullptr);
    d3d9sim::LoseDevice(Device(), 1);
    EXPECT_EQ(device_.BeginFrame(), 0);
    EXPECT_EQ(device_.BeginFrame(), 0);  // the reset fails: the frame is skipped
    kept->Release();
    EXPECT_EQ(device_.BeginFrame(), 1);  // the next frame tries again
}

TEST_F(DeviceTest, SizeMessagesResetOnlyForANewClientSize)
{
    std::vector<std::string> log;
    CLoggedMemory a("a", log);
    device_.AddDeviceMemory(&a);
    const UINT width = device_.GetPresentParameters().BackBufferWidth;
    const UINT height = device_.GetPresentParameters().BackBufferHeight;

    // The back buffer's own size: nothing.
    SendMessageA(window_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    EXPECT_TRUE(log.empty());
    // Minimising: nothing.
    SendMessageA(window_, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(log.empty());
    // A new size: one reset with the client area's size. The window's own
    // procedure still receives the message.
    WindowLog().clear();
    MoveWindow(window_, 10, 10, 900, 700, TRUE);
    EXPECT_EQ(log, (std::vector<std::string>{"a lost", "a reset"}));
    RECT client{};
    GetClientRect(window_, &client);
    EXPECT_EQ(device_.GetBackBufferDesc().Width, static_cast<UINT>(client.right));
    EXPECT_EQ(device_.GetBackBufferDesc().Height, static_cast<UINT>(client.bottom));
    EXPECT_NE(std::find(WindowLog().begin(), WindowLog().end(), static_cast<UINT>(WM_SIZE)), WindowLog().end());
}

TEST_F(DeviceTest, OneWindowRunsBothProceduresAndThePreviousOneGetsEveryMessage)
{
    WindowLog().clear();
    SendMessageA(window_, WM_ACTIVATEAPP, FALSE, 0);
    SendMessageA(window_, WM_USER + 5, 0, 0);
    EXPECT_EQ(WindowLog(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_USER + 5}));
    // A setting change reaches the previous procedure twice (once from the
    // handler, once passed on).
    WindowLog().clear();
    SendMessageA(window_, WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(WindowLog(), (std::vector<UINT>{WM_SETTINGCHANGE, WM_SETTINGCHANGE}));
    // Shutdown gives the window its own procedure back.
    device_.Shutdown();
    WindowLog().clear();
    SendMessageA(window_, WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(WindowLog(), (std::vector<UINT>{WM_SETTINGCHANGE}));
}

TEST_F(DeviceTest, FrameStartClearsWithoutStencilOnADepthFormatWithoutIt)
{
    ClearRecord();
    ASSERT_EQ(device_.BeginFrame(), 1);
    auto clears = Commands(Device(), d3d9sim::Op::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].arg[1], static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
    // Without a scene begun a present is allowed; the viewport comes back whole.
    device_.SetViewport(0, 0, 10, 10);
    device_.Present();
    device_.SetFullViewport();
    EXPECT_EQ(device_.GetViewport().Width, device_.GetPresentParameters().BackBufferWidth);
    EXPECT_EQ(d3d9sim::GetRecorder(Device())->Completed().size(), 1u);
}

TEST(DeviceHelpers, ColourWordsFromFloatsAreTruncatedAndWrapPerChannel)
{
    struct Row {
        float r, g, b, a;
        D3DCOLOR expected;
    };
    for (const Row& row :
         {Row{1, 0.5f, 0, 1, 0xFFFF7F00u}, Row{0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
          // Out of range wraps within the channel's own byte (510 -> 0xFE,
          // 382 -> 0x7E, -255 -> 0x01) and never carries into the next.
          Row{0, 0, 2, 0, 0x000000FEu}, Row{1.5f, 0, 0, 1, 0xFF7E0000u}, Row{0, -1.0f, 0, 1, 0xFF000100u}}) {
        D3DCOLOR colour = 0;
        SetColorFromFloats(colour, row.r, row.g, row.b, row.a);
        EXPECT_EQ(colour, row.expected) << row.r << " " << row.g << " " << row.b << " " << row.a;
    }
}

TEST_F(DeviceTest, BufferForwardersCreateLockAndBind)
{
    IDirect3DVertexBuffer9* vertices = device_.CreateVertexBuffer(48, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED);
    ASSERT_NE(vertices, nullptr);
    void* data = nullptr;
    EXPECT_EQ(LockVertexBuffer(vertices, 0, 48, &data, 0), D3D_OK);
    ASSERT_NE(data, nullptr);
    vertices->Unlock();
    EXPECT_TRUE(device_.SetStreamSource(0, vertices, 12));
    EXPECT_TRUE(device_.SetStreamSource(0, nullptr, 0));
    IDirect3DIndexBuffer9* indices = device_.CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(device_.CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED), nullptr);
    indices->Release();
    vertices->Release();
}

class NoStencilDeviceTest : public enginetest::DeviceFixture {
protected:
    CDX3DDeviceRequirement* Requirement() override { return &noStencil_; }
    enginetest::DepthListRequirement noStencil_{{D3DFMT_D24X8}};
};

TEST_F(NoStencilDeviceTest, StencilIsDroppedFromClears)
{
    EXPECT_EQ(device_.GetStencilBits(), 0u);
    device_.ClearWithFlags(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    const auto clears = Commands(Device(), d3d9sim::Op::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].arg[1], static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
}

TEST_F(DeviceTest, FullScreenToggleAndBackKeepsTheWindowedSettings)
{
    SDeviceSettings full = device_.GetFullscreenSettings();
    ASSERT_EQ(device_.ToggleFullscreen(), 1);
    EXPECT_FALSE(device_.IsWindowed());
    EXPECT_EQ(device_.GetBackBufferDesc().Width, full.width);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)) & WS_POPUP, static_cast<DWORD>(WS_POPUP));
    // In full screen the windowed settings are only stored.
    ClearRecord();
    EXPECT_EQ(device_.SetWindowedSettings(device_.GetWindowedSettings()), 1);
    EXPECT_TRUE(Commands(Device(), d3d9sim::Op::Reset).empty());
    ASSERT_EQ(device_.ToggleFullscreen(), 1);
    EXPECT_TRUE(device_.IsWindowed());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)) & WS_POPUP, 0u);
    // Going back applies the identity ramp.
    const auto ramps = Commands(Device(), d3d9sim::Op::SetGammaRamp);
    ASSERT_FALSE(ramps.empty());
    EXPECT_EQ(ramps.back().values[1], 256.0f);
}

struct CreationFailure {
    const char* name;
    bool emptyModes;
    bool onlySecondFormat;
    DWORD error;
};

class OnlyR5G6B5 : public CDX3DDeviceRequirement {
public:
    UINT GetAdapterFormats(const D3DFORMAT** list) override
    {
        static const D3DFORMAT kFormats[1] = {D3DFMT_R5G6B5};
        *list = kFormats;
        return 1;
    }
};

class CreationFailureTest : public ::testing::TestWithParam<CreationFailure> {};

TEST_P(CreationFailureTest, CreateReportsItsCode)
{
    const CreationFailure& f = GetParam();
    const d3d9sim::DeviceProfile saved = d3d9sim::GetDeviceProfile();
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    if (f.emptyModes) profile.modes.clear();
    d3d9sim::SetDeviceProfile(profile);
    const long baseline = d3d9sim::LiveObjectCount();
    WNDCLASSEXA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Engine Creation Test";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "Engine Creation Test", "w", WS_OVERLAPPEDWINDOW, 0, 0, 700, 560, nullptr, nullptr,
                                  nullptr, nullptr);
    OnlyR5G6B5 requirement;
    requirement.windowedRequired = TRUE;
    C3DDevice device;
    DWORD error = 0;
    EXPECT_EQ(device.Create(window, window, f.onlySecondFormat ? &requirement : nullptr, &error), 0) << f.name;
    EXPECT_EQ(error, f.error) << f.name;
    EXPECT_EQ(device.GetDevice(), nullptr);
    EXPECT_EQ(device.GetDirect3D(), nullptr);
    EXPECT_EQ(d3d9sim::LiveObjectCount(), baseline);
    d3d9sim::SetDeviceProfile(saved);
    platform::ResetWindowManagerForTests();
}

INSTANTIATE_TEST_SUITE_P(Codes, CreationFailureTest,
                         ::testing::Values(CreationFailure{"no modes", true, false, 0x82000003},
                                           CreationFailure{"no windowed", false, true, 0x82000004}));

}  // namespace
