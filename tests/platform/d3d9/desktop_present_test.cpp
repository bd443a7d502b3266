// The device on a real X server (an Xvfb of the test's own): a window made
// for OpenGL is drawn in its own context and swapped, a plain window or the
// surfaceless setting gets the frames copied through SDL's software
// framebuffer; either way the server holds the presented pixels. An X
// protocol error is logged with its request and the program goes on.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "d3d9/d3d9.h"
#include "d3d9/d3d9_sim.h"
#include "d3d9_fixture.h"
#include "test_support.h"
#include "user/sdl_backend.h"
#include "user/winuser.h"
#include "xserver.h"

namespace {

using namespace std::chrono_literals;

// An environment setting for the test's scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) previous_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

class DesktopPresent : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server_.Running()) GTEST_SKIP() << "no X server can be started here: " << server_.Error();
        display_.emplace("DISPLAY", server_.Display().c_str());
        driver_.emplace("SDL_VIDEODRIVER", "x11");
        std::string error;
        ASSERT_TRUE(platform::StartSdlBackend(&error)) << error;
        ASSERT_EQ(platform::SdlVideoDriverName(), "x11");
        for (UINT style : {UINT{CS_OWNDC}, UINT{0}}) {
            WNDCLASSEXA wc{};
            wc.style = style;
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = style ? "DesktopPresentGl" : "DesktopPresentPlain";
            ASSERT_NE(RegisterClassExA(&wc), 0);
        }
    }
    void TearDown() override
    {
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (hwnd_) DestroyWindow(hwnd_);
        if (server_.Running()) platform::StopSdlBackend();
        platform::ResetWindowManagerForTests();
    }

    HWND Show(const char* cls)
    {
        hwnd_ = CreateWindowExA(0, cls, "present", WS_POPUP | WS_VISIBLE, 10, 10, kWidth, kHeight, nullptr, nullptr,
                                nullptr, nullptr);
        Pump();
        return hwnd_;
    }
    bool MakeDevice(const char* backend, UINT interval)
    {
        d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
        profile.backend = backend;
        d3d9sim::SetDeviceProfile(profile);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = d3d9test::WindowedParameters(kWidth, kHeight, false);
        pp.hDeviceWindow = hwnd_;
        pp.Flags = 0;
        pp.PresentationInterval = interval;
        return d3d_ && SUCCEEDED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                                    &device_));
    }
    // A frame: the left half one colour, the right half another.
    void PresentHalves(D3DCOLOR left, D3DCOLOR right, LONG width = kWidth, LONG height = kHeight)
    {
        const D3DRECT l{0, 0, width / 2, height}, r{width / 2, 0, width, height};
        device_->Clear(1, &l, D3DCLEAR_TARGET, left, 1.0f, 0);
        device_->Clear(1, &r, D3DCLEAR_TARGET, right, 1.0f, 0);
        EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        Pump();
    }
    static void Pump()
    {
        MSG msg;
        for (int i = 0; i < 5; ++i) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            std::this_thread::sleep_for(20ms);
        }
    }
    // The window's pixels as the server holds them.
    testsupport::XCapture Capture()
    {
        testsupport::XSession x(server_.Display());
        EXPECT_TRUE(x.Open());
        return x.Capture(x.WindowOfProcess(getpid()));
    }

    static constexpr int kWidth = 200, kHeight = 120;
    testsupport::XvfbServer server_;
    std::optional<ScopedEnv> display_, driver_;
    HWND hwnd_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(DesktopPresent, EachPathShowsThePresentedFrameOnTheServer)
{
    struct Case {
        const char* cls;
        const char* backend;
        UINT interval;
        bool openGlWindow;
        const char* kind;
    } cases[] = {
        {"DesktopPresentGl", "gl", D3DPRESENT_INTERVAL_IMMEDIATE, true, "(SDL window)"},
        {"DesktopPresentGl", "gl", D3DPRESENT_INTERVAL_ONE, true, "(SDL window)"},
        {"DesktopPresentGl", "gl-surfaceless", D3DPRESENT_INTERVAL_DEFAULT, true,
         "(EGL surfaceless, frames copied into the window through SDL's software framebuffer: the surfaceless "
         "context was asked for)"},
        {"DesktopPresentPlain", "gl", D3DPRESENT_INTERVAL_IMMEDIATE, false,
         "(EGL surfaceless, frames copied into the window through SDL's software framebuffer: the window was not "
         "made for OpenGL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.backend);
        ASSERT_NE(Show(c.cls), nullptr);
        EXPECT_EQ((SDL_GetWindowFlags(platform::SdlWindowOf(hwnd_)) & SDL_WINDOW_OPENGL) != 0, c.openGlWindow);
        ASSERT_TRUE(MakeDevice(c.backend, c.interval));
        const std::string description = d3d9sim::BackendDescription(device_);
        EXPECT_NE(description.find(c.kind), std::string::npos) << description;
        // Two frames: the second must replace the first on the server.
        PresentHalves(D3DCOLOR_XRGB(0x10, 0x20, 0x30), D3DCOLOR_XRGB(0x40, 0x50, 0x60));
        PresentHalves(D3DCOLOR_XRGB(0x33, 0x66, 0xCC), D3DCOLOR_XRGB(0xCC, 0x99, 0x11));
        const testsupport::XCapture shot = Capture();
        ASSERT_EQ(shot.width, kWidth);
        ASSERT_EQ(shot.height, kHeight);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth / 2 - 1, kHeight - 1}, std::pair{20, 60}})
            EXPECT_TRUE(shot.Near(x, y, 0x3366CC)) << x << "," << y;
        for (auto [x, y] : {std::pair{kWidth / 2, 0}, std::pair{kWidth - 1, kHeight - 1}, std::pair{150, 60}})
            EXPECT_TRUE(shot.Near(x, y, 0xCC9911)) << x << "," << y;
        device_->Release();
        device_ = nullptr;
        d3d_->Release();
        d3d_ = nullptr;
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
}

// A full-screen device of 800 x 600 on a server whose one screen size is
// 1280 x 1024: the window takes the mode's size at the top left and its X
// window covers the screen, the frame scaled to it (said once), and points
// of the screen reach the window as points of the 800 x 600 picture. Back to
// windowed, the X window is the window's size again.
TEST_F(DesktopPresent, AFullScreenDeviceCoversTheScreenWithTheScaledFrame)
{
    ASSERT_NE(Show("DesktopPresentGl"), nullptr);
    SDL_Window* sdl = platform::SdlWindowOf(hwnd_);
    ASSERT_NE(sdl, nullptr);
    d3d9sim::DeviceProfile profile = d3d9sim::DeviceProfile::Default();
    profile.backend = "gl";
    d3d9sim::SetDeviceProfile(profile);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS full = d3d9test::WindowedParameters(800, 600, false);
    full.Windowed = FALSE;
    full.hDeviceWindow = hwnd_;
    full.Flags = 0;
    full.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    D3DPRESENT_PARAMETERS windowed = d3d9test::WindowedParameters(800, 600, false);
    windowed.hDeviceWindow = hwnd_;
    windowed.Flags = 0;

    // What the backend says while the device is made, switched to windowed
    // and back.
    testing::internal::CaptureStderr();
    D3DPRESENT_PARAMETERS pp = full;
    const HRESULT made =
        d3d_->CreateDevice(0, D3DDEVTYPE_HAL, hwnd_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_);
    Pump();
    const Uint32 madeFlags = SDL_GetWindowFlags(sdl);
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    HRESULT toWindowed = E_FAIL, toFull = E_FAIL;
    Uint32 windowedFlags = 0;
    testsupport::XCapture windowedShot;
    if (SUCCEEDED(made)) {
        PresentHalves(D3DCOLOR_XRGB(0x33, 0x66, 0xCC), D3DCOLOR_XRGB(0xCC, 0x99, 0x11), 800, 600);
        pp = windowed;
        toWindowed = device_->Reset(&pp);
        Pump();
        windowedFlags = SDL_GetWindowFlags(sdl);
        windowedShot = Capture();
        pp = full;
        toFull = device_->Reset(&pp);
        Pump();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(made, D3D_OK);
    EXPECT_TRUE(madeFlags & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    EXPECT_EQ(toWindowed, D3D_OK);
    EXPECT_FALSE(windowedFlags & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(windowedShot.width, 800);
    EXPECT_EQ(windowedShot.height, 600);
    ASSERT_EQ(toFull, D3D_OK);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    // The scaling is said once.
    const std::string line =
        "full screen 800 x 600: the display has no such mode; the window covers the 1280 x 1024 screen and the "
        "picture is scaled\n";
    const std::size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;

    // The frame's halves meet at the middle of the screen.
    PresentHalves(D3DCOLOR_XRGB(0x33, 0x66, 0xCC), D3DCOLOR_XRGB(0xCC, 0x99, 0x11), 800, 600);
    const testsupport::XCapture shot = Capture();
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 1024);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{600, 1023}, std::pair{300, 512}})
        EXPECT_TRUE(shot.Near(x, y, 0x3366CC)) << x << "," << y;
    for (auto [x, y] : {std::pair{680, 0}, std::pair{1279, 1023}, std::pair{1000, 512}})
        EXPECT_TRUE(shot.Near(x, y, 0xCC9911)) << x << "," << y;

    // A click at screen point (960, 256) is at (600, 150) of the picture,
    // and the picture's point is shown there.
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(sdl);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = 960;
    e.button.y = 256;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    LPARAM at = -1;
    for (int i = 0; i < 20 && at == -1; ++i)
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_LBUTTONDOWN) at = msg.lParam;
    EXPECT_EQ(at, MAKELPARAM(600, 150));
    const POINT shown = platform::SdlPointOfClientPoint(hwnd_, 600, 150);
    EXPECT_EQ(shown.x, 960);
    EXPECT_EQ(shown.y, 256);
}

TEST_F(DesktopPresent, AnXProtocolErrorIsLoggedWithItsRequestAndTheProgramGoesOn)
{
    ASSERT_NE(Show("DesktopPresentGl"), nullptr);
    testsupport::XSession x(server_.Display());
    ASSERT_TRUE(x.Open());
    testing::internal::CaptureStderr();
    x.DestroyMissingWindow();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("X protocol error 3 (BadWindow"), std::string::npos) << log;
    EXPECT_NE(log.find("request 4.0 (X_DestroyWindow)"), std::string::npos) << log;
    // Still drawing afterwards.
    ASSERT_TRUE(MakeDevice("gl", D3DPRESENT_INTERVAL_IMMEDIATE));
    PresentHalves(D3DCOLOR_XRGB(0x20, 0x80, 0x40), D3DCOLOR_XRGB(0x20, 0x80, 0x40));
    EXPECT_TRUE(Capture().Near(5, 5, 0x208040));
}

}  // namespace
