// The platform backend: what an installed backend puts in place, what a
// scoped change puts back, and the null variant tests start on.
#include <gtest/gtest.h>

#include <cstdint>

#include "backend/backend.h"
#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"
#include "test_support.h"
#include "win32/codepage.h"
#include "win32/fileapi.h"
#include "win32/profile.h"
#include "win32/winbase.h"
#include "win32/winreg.h"

namespace {

// A window backend whose calls do nothing and which has no clipboard text to give. The test needs
// it only for its address, to see that the same object comes back from GetWindowBackend.
class RecordingWindows : public platform::IWindowBackend {
public:
    void WindowCreated(HWND) override {}
    void WindowChanged(HWND) override {}
    void WindowDestroyed(HWND) override {}
    void PumpEvents() override {}
    void CursorChanged(HCURSOR, bool) override {}
    void CaptureChanged(HWND) override {}
    void WarpCursor(POINT) override {}
    void SetClipboardText(const std::string&) override {}
    bool GetClipboardText(std::string*) override { return false; }
};

TEST(Backend, InstallPutsEveryPartWhereTheFamiliesReadIt)
{
    // Each part gets a value that can be told from the others, so a part stored in another's place
    // shows up in the checks below.
    testsupport::TempDir dir;
    platform::ManualClock clock(5000);
    RecordingWindows windows;
    int boxes = 0;
    platform::Backend backend = platform::Backend::Null();
    backend.clock = &clock;
    // IDCANCEL is an answer an MB_OK box has no button for, so getting it back from MessageBoxA
    // proves that this handler gave it. The counter shows it was asked once.
    backend.messageBox = [&](const platform::MessageBoxRequest&) {
        ++boxes;
        return IDCANCEL;
    };
    backend.windows = &windows;
    backend.deviceProfile = d3d9sim::DeviceProfile::SmallCaps();
    backend.programFolder = dir.path().string();
    backend.mutexFolder = (dir / "locks").string();
    backend.profileFile = (dir / "game.ini").string();
    backend.registryFile = (dir / "keys.ini").string();
    backend.codePage = 932;
    ASSERT_TRUE(platform::InstallBackend(backend));

    // The manual clock is not advanced in this test, so the time can be compared exactly.
    EXPECT_EQ(timeGetTime(), 5000u);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK), IDCANCEL);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(platform::GetWindowBackend(), &windows);
    EXPECT_EQ(d3d9sim::GetDeviceProfile().videoMemoryBytes, d3d9sim::DeviceProfile::SmallCaps().videoMemoryBytes);
    EXPECT_EQ(platform::ProgramFolder(), dir.path().string());
    // rfind with position 0 can match only at the start, so this checks that the path begins with
    // the lock folder and leaves the file's name open.
    EXPECT_EQ(platform::MutexLockPath("m").rfind((dir / "locks").string(), 0), 0u);
    EXPECT_EQ(platform::GetProfileFile(), (dir / "game.ini").string());
    EXPECT_EQ(platform::GetRegistryFile(), (dir / "keys.ini").string());
    EXPECT_EQ(GetACP(), 932u);

    // A code page this platform cannot convert installs nothing.
    platform::Backend bad = platform::Backend::Null();
    bad.codePage = 12345;
    EXPECT_FALSE(platform::InstallBackend(bad));
    // The first backend's clock still answers, so the refused install did not put in even the
    // parts of it that were valid.
    EXPECT_EQ(timeGetTime(), 5000u);
}

TEST(Backend, NullAnswersMessageBoxesWithoutShowingThem)
{
    // Installing first also replaces whatever an earlier test left in place, such as its window
    // backend.
    ASSERT_TRUE(platform::InstallBackend(platform::Backend::Null()));
    // Capturing starts after the install, so only output from the two message boxes counts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "quiet", "Title", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "quiet", "Title", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(platform::GetWindowBackend(), nullptr);
}

TEST(Backend, ScopedChangePutsBackOnlyWhatItChanged)
{
    testsupport::TempDir dir;
    platform::Backend start = platform::Backend::Null();
    // A folder of the test's own makes the value to be put back recognisable.
    start.programFolder = (dir / "first").string();
    ASSERT_TRUE(platform::InstallBackend(start));
    // The clock is declared outside the inner block because the installed backend points to it
    // until the change ends.
    platform::ManualClock clock(77);
    {
        // The function edits a backend it is handed; the edits hold while the object lives and end
        // at the closing brace.
        platform::ScopedBackendChange change([&](platform::Backend& b) {
            b.clock = &clock;
            b.programFolder = (dir / "second").string();
        });
        EXPECT_EQ(timeGetTime(), 77u);
        EXPECT_EQ(platform::ProgramFolder(), (dir / "second").string());
        // The program names its profile meanwhile (as CWinApp does).
        platform::SetProfileFile((dir / "named.ini").string());
    }
    EXPECT_NE(platform::GetClockSource(), &clock);  // the system clock again
    EXPECT_EQ(platform::ProgramFolder(), (dir / "first").string());
    // The change did not touch the profile file, so the name set inside the block stays. Putting
    // back a whole saved backend would lose it.
    EXPECT_EQ(platform::GetProfileFile(), (dir / "named.ini").string());
}

// The running client reads nothing back from its device's recorder, so its
// devices keep no commands or draws (each would hold its buffer's bytes and
// make the next lock of the buffer copy them); tests keep both. Statistics
// are kept either way.
TEST(Backend, OnlyTestDevicesKeepTheirFramesCommands)
{
    const struct {
        const char* name;
        platform::Backend backend;
        bool keepsCommands;
    } cases[] = {{"system", platform::Backend::System(), false}, {"null", platform::Backend::Null(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Backend backend = c.backend;
        // Both cases get the same device backend, which leaves the command keeping as the
        // difference being tested.
        backend.deviceProfile.backend = "null";
        ASSERT_TRUE(platform::InstallBackend(backend));
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x3000));
        pp.Windowed = TRUE;
        IDirect3DDevice9* dev = nullptr;
        ASSERT_EQ(
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
            D3D_OK);
        // Three vertices of three floats: the stride of 12 bytes in the draw is 3 x 4, which is
        // what D3DFVF_XYZ describes.
        const float triangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        dev->BeginScene();
        dev->SetFVF(D3DFVF_XYZ);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12);
        dev->EndScene();
        // Presenting ends the frame, and one Present therefore gives one completed frame.
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        const auto& frames = d3d9sim::GetRecorder(dev)->Completed();
        ASSERT_EQ(frames.size(), 1u);
        // The counts are expected in both cases; only the lists of commands and draws depend on
        // the backend.
        EXPECT_EQ(frames[0].stats.drawCalls, 1u);
        EXPECT_EQ(frames[0].stats.clears, 1u);
        EXPECT_EQ(!frames[0].commands.empty(), c.keepsCommands);
        EXPECT_EQ(frames[0].draws.size(), c.keepsCommands ? 1u : 0u);
        // The frames belong to the device's recorder, so they are read before this release.
        dev->Release();
        d3d->Release();
    }
    // Later tests in the same process start on the null backend again, without the last case's
    // device profile.
    ASSERT_TRUE(platform::InstallBackend(platform::Backend::Null()));
}

}  // namespace
