// The client program on an X server of the test's own (Xvfb), as a desktop
// user runs it: the main window is drawn through the OpenGL backend, in the
// window's own context or, with the surfaceless setting, copied into it; the
// pixels are read from the server, never from the client. The root window is
// painted a colour the client never draws, so a window the client has not
// drawn shows it: the client's black picture over it means frames arrived.
// Resizing, iconifying and restoring the window keep the frames coming.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "client_process.h"
#include "datagen.h"
#include "test_support.h"
#include "xserver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apptest::Client;

constexpr std::uint32_t kRoot = 0xFF00FF;  // never drawn by the client

struct Path {
    const char* name;
    const char* setting;  // RYO_D3D9_BACKEND, empty for none
    const char* logged;
};

void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

class DesktopClientTest : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        if (!server.Running()) GTEST_SKIP() << "no X server can be started here: " << server.Error();
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        apptest::PlaceProgram(RYO_CLIENT_PROGRAM, dir.path());
        fs::create_directory(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all);
        // A window of 800 x 600: without the entry the client starts full screen.
        dir.Write("RyOnline.ini", "[window]\nselect_device=0,0,800,600,22,1\n");
        ASSERT_TRUE(x.Open());
        x.PaintRoot(kRoot);
    }

    // The client's environment: this server, the drawing path of the test's
    // parameter, and leak suppressions for what the session bus library SDL
    // uses on a desktop and SDL's own X11 video driver keep to the end of
    // the process (a buffer it grows while the window is resized and
    // iconified).
    std::vector<std::string> ClientEnvironment()
    {
        dir.Write("lsan.supp", "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n");
        std::vector<std::string> environment = {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11",
                                                "LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string()};
        if (*GetParam().setting) environment.push_back(std::string("RYO_D3D9_BACKEND=") + GetParam().setting);
        return environment;
    }
    // The same with an input script that leaves the opening movie by a key
    // five frames in, for a test that needs the road past the movies but not
    // the opening's two seconds.
    std::vector<std::string> ClientEnvironmentLeavingTheOpening()
    {
        dir.Write("opening.txt",
                  "wait-scene 2\nwait-log scene 2 (COpeningMovieScene) started\nwait-frames 5\nkey Space\n");
        std::vector<std::string> environment = ClientEnvironment();
        environment.push_back("RYO_INPUT_SCRIPT=" + (dir / "opening.txt").string());
        return environment;
    }

    // The client's window once it is shown; 0 when it is not within the time.
    unsigned long WaitForWindow(Client& client)
    {
        for (int i = 0; i < 600 && !client.HasExited(); ++i) {
            if (unsigned long w = x.WindowOfProcess(client.Pid())) return w;
            std::this_thread::sleep_for(100ms);
        }
        return 0;
    }

    // Whether the client drew the whole window: no point of the grid shows
    // the root's colour, which the client never draws (what it draws changes
    // from scene to scene).
    static ::testing::AssertionResult Drawn(const testsupport::XCapture& shot)
    {
        if (shot.width <= 0) return ::testing::AssertionFailure() << "no capture";
        for (int gy = 0; gy <= 8; ++gy)
            for (int gx = 0; gx <= 8; ++gx) {
                const int px = (shot.width - 1) * gx / 8, py = (shot.height - 1) * gy / 8;
                if (shot.Near(px, py, kRoot))
                    return ::testing::AssertionFailure()
                           << "undrawn at " << px << "," << py << " of " << shot.width << "x" << shot.height;
            }
        return ::testing::AssertionSuccess();
    }

    // Waits until the window is drawn all over (frames keep coming).
    ::testing::AssertionResult DrawnSoon(unsigned long window, const char* capture = nullptr)
    {
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        testsupport::XCapture shot;
        for (int i = 0; i < 150; ++i) {
            shot = x.Capture(window);
            result = Drawn(shot);
            if (result) break;
            std::this_thread::sleep_for(100ms);
        }
        if (capture) shot.WritePpm((dir / capture).string());
        return result;
    }

    testsupport::XvfbServer server{1280, 1024};
    testsupport::XSession x{server.Display()};
    testsupport::TempDir dir;
};

TEST_P(DesktopClientTest, DrawsItsWindowThroughResizeIconifyAndRestore)
{
    Client client(dir.path(), "client", ClientEnvironment());
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("scene 1 (CLogoMovieScene) started")) << client.Log();
    EXPECT_NE(client.Log().find(GetParam().logged), std::string::npos) << client.Log();
    const unsigned long window = WaitForWindow(client);
    ASSERT_NE(window, 0u) << client.Log();
    const auto size = x.Size(window);
    EXPECT_EQ(size, (std::array<int, 2>{800, 600}));
    EXPECT_TRUE(DrawnSoon(window, "shown.ppm"));

    // A few hundred frames at the frame period of 16 ms, alive all along.
    for (int i = 0; i < 40 && !client.HasExited(); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(client.HasExited()) << client.Log();
    EXPECT_TRUE(DrawnSoon(window));

    // Made larger (as a window manager does) once the movies are over: the
    // new area is drawn too. The server has the new size when Resize
    // returns, and the area the client has not drawn shows the root's
    // colour until it does.
    ASSERT_TRUE(client.WaitFor("scene 3 (CStartScene) started")) << client.Log();
    x.Resize(window, 1000, 700);
    EXPECT_TRUE(DrawnSoon(window, "resized.ppm"));
    ASSERT_FALSE(client.HasExited()) << client.Log();

    // Iconified and restored: the server keeps nothing of an unmapped
    // window, so what shows after the restore was drawn after it. With the
    // client stopped the restored window shows the root's colour, which
    // proves the capture tells drawn from undrawn.
    x.Iconify(window);
    std::this_thread::sleep_for(1000ms);
    ASSERT_FALSE(client.HasExited()) << client.Log();
    client.Signal(SIGSTOP);
    x.Restore(window);
    const testsupport::XCapture stopped = x.Capture(window);
    stopped.WritePpm((dir / "stopped.ppm").string());
    EXPECT_TRUE(stopped.Near(stopped.width / 2, stopped.height / 2, kRoot))
        << stopped.width << "x" << stopped.height << ": " << stopped.At(stopped.width / 2, stopped.height / 2)[0] << ","
        << stopped.At(stopped.width / 2, stopped.height / 2)[1] << ","
        << stopped.At(stopped.width / 2, stopped.height / 2)[2];
    client.Signal(SIGCONT);
    EXPECT_TRUE(DrawnSoon(window, "restored.ppm"));
    for (int i = 0; i < 20 && !client.HasExited(); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(client.HasExited()) << client.Log();

    client.Terminate();
    EXPECT_EQ(client.WaitExit(), 0) << client.Log();
    const std::string log = client.Log();
    EXPECT_GT(apptest::LoggedFrameSteps(log), 200) << log;
    EXPECT_EQ(log.find("X protocol error"), std::string::npos) << log;
}

TEST_P(DesktopClientTest, AResizeDuringTheMoviesStopsTheMovieAndTheRoadGoesOn)
{
    // The movie's renderer holds surfaces the device reset of a resize
    // cannot keep: the movie stops and the scene goes on as after its end,
    // where the failed reset used to end the client. The opening movie is
    // then left by a key.
    Client client(dir.path(), "client", ClientEnvironmentLeavingTheOpening());
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("scene 1 (CLogoMovieScene) started")) << client.Log();
    const unsigned long window = WaitForWindow(client);
    ASSERT_NE(window, 0u) << client.Log();
    x.Resize(window, 1000, 700);
    if (client.Log().find("scene 3 (CStartScene) started") != std::string::npos)
        GTEST_SKIP() << "the movies were over before the window could be resized";

    ASSERT_TRUE(client.WaitFor("scene 3 (CStartScene) started")) << client.Log();
    EXPECT_TRUE(DrawnSoon(window, "resized_in_movie.ppm"));
    EXPECT_EQ(x.Size(window), (std::array<int, 2>{1000, 700}));
    ASSERT_FALSE(client.HasExited()) << client.Log();
    client.Terminate();
    EXPECT_EQ(client.WaitExit(), 0) << client.Log();
}

TEST_P(DesktopClientTest, EndsInItsOwnOrderWhenTheXServerIsGone)
{
    Client client(dir.path(), "client", ClientEnvironment());
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("scene 1 (CLogoMovieScene) started")) << client.Log();
    const unsigned long window = WaitForWindow(client);
    ASSERT_NE(window, 0u) << client.Log();
    EXPECT_TRUE(DrawnSoon(window));

    // The server dies under the running client: the client logs the loss,
    // shuts down through its usual path and exits with a failure, neither
    // inside Xlib nor by a signal.
    const std::string display = server.Display();
    x.Close();
    server.Kill();
    const int code = client.WaitExit(60s);
    const std::string log = client.Log();
    EXPECT_EQ(code, 1) << log;
    EXPECT_NE(log.find("X connection to " + display + " lost"), std::string::npos) << log;
    EXPECT_NE(log.find("shutting down after"), std::string::npos) << log;
    EXPECT_EQ(log.find("XIO:"), std::string::npos) << log;
}

TEST_P(DesktopClientTest, WithoutAWindowEntryItStartsFullScreenOverTheWholeScreen)
{
    // No window entry in the profile: full screen, 800 x 600 in X8R8G8B8.
    // The server has one screen size, so the window covers its 1280 x 1024
    // and the picture is scaled to it; the entry written at the end is the
    // mode the client ran in.
    fs::remove(dir / "RyOnline.ini");
    // The opening movie is left by a key: the scaled picture is checked in
    // the movies and after them.
    Client client(dir.path(), "client", ClientEnvironmentLeavingTheOpening());
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitFor("scene 1 (CLogoMovieScene) started")) << client.Log();
    const unsigned long window = WaitForWindow(client);
    ASSERT_NE(window, 0u) << client.Log();
    std::array<int, 2> size{};
    for (int i = 0; i < 100 && size != std::array<int, 2>{1280, 1024}; ++i) {
        size = x.Size(window);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(size, (std::array<int, 2>{1280, 1024}));
    EXPECT_TRUE(DrawnSoon(window, "fullscreen.ppm"));
    EXPECT_NE(client.Log().find("full screen 800 x 600: the display has no such mode; the window covers the 1280 x "
                                "1024 screen and the picture is scaled"),
              std::string::npos)
        << client.Log();
    ASSERT_TRUE(client.WaitFor("scene 3 (CStartScene) started")) << client.Log();
    EXPECT_TRUE(DrawnSoon(window));
    EXPECT_EQ(x.Size(window), (std::array<int, 2>{1280, 1024}));

    client.Terminate();
    EXPECT_EQ(client.WaitExit(), 0) << client.Log();
    EXPECT_NE(apptest::ReadText(dir / "RyOnline.ini").find("select_device=0,0,800,600,22,0"), std::string::npos)
        << apptest::ReadText(dir / "RyOnline.ini");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopClientTest,
    ::testing::Values(Path{"WindowContext", "", "(SDL window)"},
                      Path{"SurfacelessCopy", "gl-surfaceless",
                           "(EGL surfaceless, frames copied into the window through SDL's software framebuffer: the "
                           "surfaceless context was asked for)"}),
    [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

}  // namespace
