// The movie scenes on the generated movies: movies switched off pass
// through, the logo plays to its end and the opening follows, a key ends
// only a skippable movie, a missing or broken file ends the scene at once;
// the renderer's subtype and placement, the volume rules and the looping
// graph; on the OpenGL backend the frames the streaming thread presents.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "graphics.h"
#include "movies.h"
#include "settings/devicerequirement.h"
#include "settings/options.h"
#include "startup/moviescene.h"
#include "startup/texturerenderer.h"
#include "startup_fixture.h"
#include "win32/profile.h"

namespace {

using namespace std::chrono_literals;
using startuptest::CRecordingFrame;

template <class Base>
class MovieSceneFixture : public startuptest::StartupFixture<Base> {
protected:
    void SetUp() override
    {
        startuptest::StartupFixture<Base>::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        this->dir_.Write("0010/local/gm000001.bin", datagen::MakeGeneratedGraphicSet(1));
        // The frame deletes itself with its window.
        frameWindow_ = new CRecordingFrame;
        ASSERT_TRUE(frameWindow_->CreateEx(0, nullptr, "frame", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 600, nullptr,
                                           nullptr, nullptr));
        this->app_->mainFrame = frameWindow_;
        SetMovieSetting(1);
    }
    // The sound settings' "movie_set", through the profile.
    static void SetMovieSetting(int value)
    {
        WriteProfileIntA("sound", "movie_set", value);
        GetSoundOptions().Load("sound");
    }
    void TearDown() override
    {
        if (frameWindow_ && frameWindow_->m_hWnd) frameWindow_->DestroyWindow();
        frameWindow_ = nullptr;
        SetMovieSetting(1);
        startuptest::StartupFixture<Base>::TearDown();
    }
    void WriteMovie(int file)
    {
        static const char* kNames[3] = {"VESKLOGO", "OPENING", "RyCREDIT"};
        std::string error;
        ASSERT_TRUE(datagen::WriteGeneratedMovie(
            file, this->dir_.path() / "0011" / (std::string(kNames[file - 70]) + ".mpg"), error))
            << error;
    }
    template <class Scene>
    Scene* Make()
    {
        auto* scene = new Scene;
        EXPECT_TRUE(scene->Create(&this->device_, frameWindow_, 0));
        scene->Start(0);
        return scene;
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Steps the scene until it asked for a scene or the time ran out; the
    // steps taken.
    int RunUntilRequest(CGameScene* scene, std::chrono::milliseconds limit, const std::function<void(int)>& each = {})
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int steps = 0;
        while (Frame().requests.empty() && std::chrono::steady_clock::now() < end) {
            Pump();
            scene->Update(0.016f);
            if (each) each(steps);
            ++steps;
            std::this_thread::sleep_for(5ms);
        }
        return steps;
    }
    void Finish(CGameScene* scene)
    {
        scene->End();
        scene->Destroy();
        Pump();
    }

    CRecordingFrame& Frame() { return *frameWindow_; }

    CRecordingFrame* frameWindow_ = nullptr;
};

using MovieSceneTest = MovieSceneFixture<uitest::RyBaseWindowTest>;

TEST_F(MovieSceneTest, MoviesSwitchedOffPassEveryMovieSceneStraightThrough)
{
    SetMovieSetting(0);
    WriteMovie(70);
    auto* logo = Make<CLogoMovieScene>();
    RunUntilRequest(logo, 2s);
    EXPECT_EQ(Frame().requests, std::vector<int>{2});
    EXPECT_EQ(logo->GetMovieWindow(), nullptr);
    EXPECT_EQ(app_->movieWindow, nullptr);
    Finish(logo);
    for (auto [scene, next] : {std::pair<CBaseMovieScene*, int>{Make<COpeningMovieScene>(), 3},
                               std::pair<CBaseMovieScene*, int>{Make<CCreditMovieScene>(), 4}}) {
        Frame().requests.clear();
        RunUntilRequest(scene, 2s);
        EXPECT_EQ(Frame().requests, std::vector<int>{next});
        Finish(scene);
    }
}

TEST_F(MovieSceneTest, TheLogoPlaysToItsEndUnskippableThenTheOpeningFollows)
{
    WriteMovie(70);
    auto* logo = Make<CLogoMovieScene>();
    ASSERT_NE(logo->GetMovieWindow(), nullptr);
    EXPECT_EQ(GetWindowLongA(logo->GetMovieWindow()->m_hWnd, GWL_ID), 0xE900);
    const auto start = std::chrono::steady_clock::now();
    bool sawWindow = false;
    bool keyed = false;
    RunUntilRequest(logo, 20s, [&](int) {
        CRyMoviePlayWnd* window = logo->GetMovieWindow();
        if (window && window->GetPlayState() == CDShowPlayWnd::PLAY_RUNNING) {
            sawWindow = sawWindow || app_->movieWindow == window;
            // While the movie plays multisampling is off.
            EXPECT_FALSE(GetDeviceRequirement().multiSampleAllowed);
            if (!keyed) {
                keyed = true;
                SendMessageA(window->m_hWnd, WM_KEYDOWN, VK_SPACE, 1);
                EXPECT_EQ(window->GetPlayState(), CDShowPlayWnd::PLAY_RUNNING);
                EXPECT_FALSE(window->IsSkipped());
            }
        }
    });
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(keyed);
    EXPECT_EQ(Frame().requests, std::vector<int>{2});
    // The whole movie of 2 s played.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1800ms);
    EXPECT_EQ(logo->GetMovieCount(), 1);
    EXPECT_EQ(app_->movieWindow, nullptr);
    EXPECT_TRUE(GetDeviceRequirement().multiSampleAllowed);
    Finish(logo);
}

TEST_F(MovieSceneTest, AKeyOrButtonEndsTheOpeningAndTheCredits)
{
    WriteMovie(71);
    WriteMovie(72);
    for (UINT message : {WM_KEYDOWN, WM_LBUTTONDOWN}) {
        Frame().requests.clear();
        auto* scene = message == WM_KEYDOWN ? static_cast<CBaseMovieScene*>(Make<COpeningMovieScene>())
                                            : static_cast<CBaseMovieScene*>(Make<CCreditMovieScene>());
        // The scene leaves within the frames that close the window, wait for
        // the device and request the next scene, not at the movie's end.
        int sentAt = -1;
        const int steps = RunUntilRequest(scene, 20s, [&](int step) {
            CRyMoviePlayWnd* window = scene->GetMovieWindow();
            if (sentAt < 0 && window && window->GetPlayState() == CDShowPlayWnd::PLAY_RUNNING) {
                SendMessageA(window->m_hWnd, message, message == WM_KEYDOWN ? VK_ESCAPE : 0, 1);
                sentAt = step;
            }
        });
        EXPECT_EQ(Frame().requests, std::vector<int>{message == WM_KEYDOWN ? 3 : 4});
        ASSERT_GE(sentAt, 0);
        EXPECT_LE(steps - sentAt, 4) << "frames from the key to the next scene";
        Finish(scene);
    }
}

TEST_F(MovieSceneTest, AMissingOrBrokenMovieEndsTheSceneAtOnce)
{
    for (bool broken : {false, true}) {
        Frame().requests.clear();
        if (broken) dir_.Write("0011/VESKLOGO.mpg", std::string("RYO not a movie at all"));
        auto* logo = Make<CLogoMovieScene>();
        const int steps = RunUntilRequest(logo, 5s);
        EXPECT_EQ(Frame().requests, std::vector<int>{2}) << broken;
        EXPECT_LE(steps, 8) << broken;
        Finish(logo);
    }
}

TEST_F(MovieSceneTest, TheRendererTakesYuy2FitsTheWindowAndTheVolumeRulesHold)
{
    WriteMovie(70);
    CRyMoviePlayWnd window;
    ASSERT_TRUE(window.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1280, 600}, frameWindow_,
                              CRyMoviePlayWnd::ID_MOVIE_WINDOW));
    EXPECT_EQ(window.SetVolume(-10001), E_INVALIDARG);
    EXPECT_EQ(window.SetVolume(1), E_INVALIDARG);
    EXPECT_EQ(window.SetVolume(-2000), S_OK);
    EXPECT_EQ(window.SetMute(TRUE), S_OK);
    EXPECT_TRUE(window.IsMuted());
    std::string path = (dir_.path() / "0011" / "VESKLOGO.mpg").string();
    window.SetLooping(TRUE);
    ASSERT_TRUE(window.Play(path.c_str(), TRUE));
    CTextureRenderer* renderer = window.GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->IsConnected());
    EXPECT_EQ(renderer->GetVideoFormat(), D3DFMT_YUY2);
    const SIZE size = window.GetVideoSize();
    EXPECT_EQ(size.cx, 320);
    EXPECT_EQ(size.cy, 240);
    RECT video;
    window.GetVideoRect(&video);
    const RECT expected{240, 0, 1040, 600};
    EXPECT_TRUE(EqualRect(&video, &expected));
    // The back buffer is smaller than the window here: the destination is
    // the overlap with it.
    const RECT dest = renderer->GetDestinationRect();
    EXPECT_EQ(dest.left, 240);
    EXPECT_EQ(dest.top, 0);
    // A looping movie seeks back at its end and keeps running: waited on
    // until the window has taken the graph's end of the movie twice.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (window.GetLoopCount() < 2 && std::chrono::steady_clock::now() < end) {
        Pump();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(window.GetLoopCount(), 2) << "the movie never came round";
    EXPECT_EQ(window.GetPlayState(), CDShowPlayWnd::PLAY_RUNNING);
    EXPECT_EQ(window.StopMovie(), S_OK);
    EXPECT_EQ(window.GetPlayState(), CDShowPlayWnd::PLAY_STOPPED);
    window.DestroyWindow();
}

TEST_F(MovieSceneTest, MinimisedTheMovieWaitsOrIsMutedAndALostDeviceEndsIt)
{
    WriteMovie(71);
    // Minimised before the start: no movie until restored.
    ShowWindow(frameWindow_->m_hWnd, SW_MINIMIZE);
    auto* opening = Make<COpeningMovieScene>();
    for (int step = 0; step < 10; ++step) {
        Pump();
        opening->Update(0.016f);
    }
    EXPECT_EQ(opening->GetMovieCount(), 0);
    EXPECT_TRUE(Frame().requests.empty());
    ShowWindow(frameWindow_->m_hWnd, SW_RESTORE);
    for (int step = 0; step < 10 && opening->GetMovieCount() == 0; ++step) {
        Pump();
        opening->Update(0.016f);
    }
    ASSERT_EQ(opening->GetMovieCount(), 1);
    CRyMoviePlayWnd* window = opening->GetMovieWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetPlayState(), CDShowPlayWnd::PLAY_RUNNING);
    // Minimised while it plays in a window: muted, and unmuted on restore.
    ShowWindow(frameWindow_->m_hWnd, SW_MINIMIZE);
    opening->Update(0.016f);
    EXPECT_TRUE(window->IsMuted());
    ShowWindow(frameWindow_->m_hWnd, SW_RESTORE);
    opening->Update(0.016f);
    EXPECT_FALSE(window->IsMuted());
    EXPECT_EQ(window->GetPlayState(), CDShowPlayWnd::PLAY_RUNNING);
    // A lost device stops the movie; the scene goes on once it is usable.
    d3d9sim::LoseDevice(Device(), 3);
    const int steps = RunUntilRequest(opening, 10s);
    EXPECT_EQ(Frame().requests, std::vector<int>{3});
    EXPECT_LE(steps, 20);
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);
    Finish(opening);
}

// A profile without FOURCC surfaces: the RGB32 path.
class NoFourccMovieTest : public MovieSceneFixture<uitest::RyBaseWindowTest> {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.fourccSurfaces = false;
        return p;
    }
};

TEST_F(NoFourccMovieTest, ThePictureComesAsRgb32)
{
    WriteMovie(70);
    CRyMoviePlayWnd window;
    ASSERT_TRUE(window.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1280, 600}, frameWindow_,
                              CRyMoviePlayWnd::ID_MOVIE_WINDOW));
    ASSERT_TRUE(window.Play((dir_.path() / "0011" / "VESKLOGO.mpg").string().c_str(), TRUE));
    ASSERT_NE(window.GetRenderer(), nullptr);
    EXPECT_EQ(window.GetRenderer()->GetVideoFormat(), D3DFMT_X8R8G8B8);
    EXPECT_TRUE(MEDIASUBTYPE_RGB32 == window.GetRenderer()->GetAcceptedSubtype());
    window.StopMovie();
    window.DestroyWindow();
}

// Real pixels: what the streaming thread presents shows the current frame's
// colour inside the video rectangle and the border colour outside, with
// packed video surfaces and, on a profile without them, through the RGB
// picture drawn by GDI into the surface.
class MoviePixelsTest : public MovieSceneFixture<draw2dtest::OnOpenGL<uitest::RyBaseWindowTest>>,
                        public ::testing::WithParamInterface<bool> {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = MovieSceneFixture::Profile();
        p.fourccSurfaces = GetParam();
        return p;
    }
};

TEST_P(MoviePixelsTest, TheBackBufferShowsTheFramesColourInsideAndTheBorderOutside)
{
    WriteMovie(70);
    auto* logo = Make<CLogoMovieScene>();
    d3d9test::Pixels frame;
    RECT dest{};
    bool seen = false;
    // Read while the scene watches the movie (its device check each step
    // lets the streaming thread have the context), under the renderer's lock
    // so that a picture is never read half drawn: the streaming thread fills
    // the back buffer with the border before it stretches the picture on.
    RunUntilRequest(logo, 20s, [&](int) {
        CRyMoviePlayWnd* window = logo->GetMovieWindow();
        if (seen || !window || !window->GetRenderer() || window->GetPlayState() != CDShowPlayWnd::PLAY_RUNNING) return;
        CAutoLock drawing(&window->GetRenderer()->m_RendererLock);
        dest = window->GetRenderer()->GetDestinationRect();
        EXPECT_EQ(window->GetRenderer()->GetVideoFormat(), GetParam() ? D3DFMT_YUY2 : D3DFMT_X8R8G8B8);
        frame = d3d9test::ReadBackBuffer(Device());
        const std::uint32_t centre =
            frame.at(static_cast<UINT>((dest.left + dest.right) / 2), static_cast<UINT>((dest.top + dest.bottom) / 2));
        seen = (centre & 0xFFFFFF) != 0;
    });
    Finish(logo);
    ASSERT_TRUE(seen);
    d3d9test::KeepPng(frame, GetParam() ? "movie_frame" : "movie_frame_rgb");
    // The colour of one of the half seconds (MPEG tolerance).
    const std::uint32_t inside =
        frame.at(static_cast<UINT>((dest.left + dest.right) / 2), static_cast<UINT>((dest.top + dest.bottom) / 2));
    bool matches = false;
    for (int half = 0; half < 4 && !matches; ++half) {
        const std::uint32_t want = datagen::MovieColour(70, half);
        matches = true;
        for (int shift : {16, 8, 0})
            matches = matches &&
                      std::abs(static_cast<int>(inside >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) <= 24;
    }
    EXPECT_TRUE(matches) << std::hex << inside;
    // The border colour (black) left of the video.
    ASSERT_GT(dest.left, 4);
    EXPECT_EQ(frame.at(static_cast<UINT>(dest.left / 2), static_cast<UINT>((dest.top + dest.bottom) / 2)) & 0xFFFFFF,
              0u);
}

INSTANTIATE_TEST_SUITE_P(VideoSurfaces, MoviePixelsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Fourcc" : "Rgb32");
                         });

}  // namespace
