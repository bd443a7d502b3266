// The title, the start menu, the start information with its version check
// and the authentication in the running client, against the test login
// server on loopback: the title's idle wait and its clicks, the menu's
// three roads through a fade, message 21 and every verdict with the
// connection closed before the next scene, the information pages, and the
// login strings from the on-screen keyboard to the application.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/d3d9/gl_fixture.h"
#include "app/services/loginprofile.h"
#include "app/services/versionrecord.h"
#include "common/base64.h"
#include "draw2d/screenfade.h"
#include "draw2d/sprite.h"
#include "game_server_fixture.h"
#include "login_server.h"
#include "numbered_messages.h"
#include "settings/options.h"
#include "startup/startupscenes.h"
#include "startup/startupwindow.h"
#include "ui/rybutton.h"
#include "ui/windowmanager.h"
#include "win32/profile.h"

namespace {

constexpr DWORD kClientVersion = 1002003;

std::string Base64(const std::string& text)
{
    std::vector<char> out(text.size() * 2 + 8);
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), out.data(),
                               int(out.size()));
    return std::string(out.data(), std::size_t(n > 0 ? n : 0));
}

std::string Narrow(const WCHAR* text)
{
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

std::string Narrow(const std::u16string& text) { return Narrow(text.c_str()); }

class StartupScenesTest : public GameServerAppTest {
protected:
    void SetUp() override
    {
        GameServerAppTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1167, 2011, 2012});
        app->GetDataContext().SetGameMessageMap(0, messages);
        app->SetCodePage(932);
        app->SetNetworkInterval(200, clock.Now());
        ASSERT_TRUE(login.Start());
        ASSERT_TRUE(
            app->WriteProfileString("Login", "Site", Base64("127.0.0.1:" + std::to_string(login.Port())).c_str()));
        CMMORPGBaseVersionInfo records;
        ASSERT_NE(records.WritePairFile(platform::GetProfileFile().c_str(), app->GetProductCode(), kClientVersion,
                                        kClientVersion + 1),
                  0);
    }
    void TearDown() override
    {
        login.Stop();
        GameServerAppTest::TearDown();
    }
    // One pass of the main loop's idle work after ms milliseconds: the
    // network tick, then the frame step.
    void Frame(DWORD ms = 16)
    {
        clock.Advance(ms);
        app->StepNetwork();
        app->OnIdle(3);
    }
    CGameScene* Scene() const { return frame->GetScene(); }
    template <class T>
    T* SceneAs() const
    {
        return dynamic_cast<T*>(frame->GetScene());
    }
    int SceneId() const { return app->GetCurrentSceneId(); }
    template <class F>
    bool FramesUntil(F done, DWORD ms = 16, int n = 3000)
    {
        for (int i = 0; i < n && !done(); ++i) {
            Frame(ms);
            usleep(100);
        }
        return done();
    }
    // Switched to the scene, and its first update run.
    void EnterScene(int id)
    {
        frame->RequestScene(id, 0);
        Frame();
        ASSERT_EQ(SceneId(), id);
        Frame();
    }
    // The start information up to its verdict and the connection closed.
    CStartInfoScene* RunVersionCheck()
    {
        frame->RequestScene(5, 0);
        Frame();
        auto* scene = SceneAs<CStartInfoScene>();
        if (!scene) return nullptr;
        FramesUntil([&] { return SceneId() != 5 || scene->GetState() >= CStartInfoScene::STATE_VERDICT; });
        return SceneId() == 5 ? scene : nullptr;
    }
    // The last music stop the player pair was asked for faded over ms.
    static bool MusicFadedOut(DWORD ms)
    {
        CBgmPlayer& music = GetSoundSystem().GetBgmPlayer();
        return music.GetStopRequestCount() > 0 && music.GetStopFadeTime() == ms && music.GetCurrentNumber() == 0;
    }
    // The text of the scene's failure notice, empty without one.
    static std::string Notice(CPrepareScene& scene)
    {
        CMessageSceneWindow& box = scene.GetFailureBox();
        return box.IsWindowVisible() ? Narrow(box.GetText()) : std::string();
    }

    testserver::CTestLoginServer login;
};

// ---- the title ---------------------------------------------------------------------------------

TEST_F(StartupScenesTest, TheTitleWaitsFortyFourSecondsUntouchedThenFadesToTheOpeningMovie)
{
    EnterScene(3);
    auto* title = SceneAs<CStartScene>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->ReservedQuery(), 0);
    ASSERT_TRUE(title->GetWindow().IsWindowVisible());
    // 43.9 s: still waiting; a little more and the music stops over 400 ms.
    for (int i = 0; i < 439; ++i) Frame(100);
    EXPECT_EQ(title->GetState(), CStartScene::STATE_WAIT);
    EXPECT_FALSE(MusicFadedOut(400));
    Frame(200);
    Frame(16);
    EXPECT_TRUE(MusicFadedOut(400));
    ASSERT_EQ(title->GetState(), CStartScene::STATE_FADE_OUT);
    // A click while the picture darkens is too late.
    title->GetWindow().OnLButtonDown(0, POINT{10, 10});
    EXPECT_FALSE(title->GetWindow().IsClicked());
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 2; }));
    EXPECT_TRUE(GetScreenFade().IsDark());
}

TEST_F(StartupScenesTest, MinimisedTheTitleNeverLeavesAndRestoredItWaitsAFullFortyFourSecondsAgain)
{
    EnterScene(3);
    auto* title = SceneAs<CStartScene>();
    ASSERT_NE(title, nullptr);
    for (int i = 0; i < 30; ++i) Frame(1000);
    app->m_pMainWnd->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(app->m_pMainWnd->IsIconic());
    for (int i = 0; i < 120; ++i) Frame(1000);
    EXPECT_EQ(SceneId(), 3);
    EXPECT_EQ(title->GetState(), CStartScene::STATE_WAIT);
    app->m_pMainWnd->ShowWindow(SW_RESTORE);
    // While minimised the wait started again each time it ran out: restored,
    // the title leaves once the current 44 s have passed, not at once.
    const float idle = title->GetIdleTime();
    ASSERT_LE(idle, 44.0f);
    const int left = static_cast<int>(44.0f - idle);
    for (int i = 0; i + 1 < left; ++i) Frame(1000);
    EXPECT_EQ(title->GetState(), CStartScene::STATE_WAIT);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 2; }, 100));
}

TEST_F(StartupScenesTest, AClickDuringTheFadeInLeavesForTheStartMenu)
{
    // An area's banks held before the title.
    ASSERT_EQ(GetSoundSystem().GetEffects().LoadAreaSoundBanks(0, false), 1);
    ASSERT_NE(GetSoundSystem().GetEffects().GetLoadedBank(0), -1);
    EnterScene(3);
    // The title's music at full volume, the effect banks but 6 and 7
    // unloaded, the effect level back to 1 at once.
    EXPECT_EQ(GetSoundSystem().GetBgmPlayer().GetCurrentNumber(), 2);
    EXPECT_FLOAT_EQ(GetSoundSystem().GetBgmPlayer().GetMusicVolume(), 1.0f);
    // The effect front holds the generated fixed banks and nothing else.
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(GetSoundSystem().GetEffects().GetLoadedBank(slot), slot == 6 ? 0 : slot == 7 ? 1 : -1) << slot;
    EXPECT_FLOAT_EQ(GetSoundSystem().GetMasterFade().current, 1.0f);
    EXPECT_EQ(GetSoundSystem().GetMasterFade().duration, 0u);
    auto* title = SceneAs<CStartScene>();
    ASSERT_NE(title, nullptr);
    ASSERT_FALSE(GetScreenFade().IsClear());
    EXPECT_TRUE(GetScreenFade().IsFadingIn());
    title->GetWindow().OnKeyDown(VK_SPACE, 1, 0);
    EXPECT_TRUE(title->GetWindow().IsClicked());
    Frame();
    EXPECT_EQ(SceneId(), 4);
}

// The glow follows the clock, not the frames: at 30 and at 60 frames a
// second the alpha is 0 at whole seconds and 128 half a second past.
TEST_F(StartupScenesTest, ThePromptGlowsOnceASecondWithTheClock)
{
    EnterScene(3);
    auto* title = SceneAs<CStartScene>();
    ASSERT_NE(title, nullptr);
    CSprite* glow = title->GetWindow().GetPulseSprite();
    ASSERT_NE(glow, nullptr);
    for (DWORD step : {33u, 17u}) {
        // To the next whole second, in frames of the step.
        clock.Set((clock.Now() / 1000 + 1) * 1000 - 2 * step);
        std::vector<std::pair<DWORD, DWORD>> seen;  // ms past the second, alpha
        for (int i = 0; i < int(1200 / step) + 2; ++i) {
            Frame(step);
            seen.emplace_back(clock.Now() % 1000, glow->GetColour() >> 24);
        }
        for (const auto& [ms, alpha] : seen) {
            if (ms == 0) {
                EXPECT_EQ(alpha, 0u) << step;
            }
            if (ms == 500) {
                EXPECT_EQ(alpha, 128u) << step;
            }
            EXPECT_LE(alpha, 128u);
        }
        EXPECT_EQ(CStartSceneWindow::PulseAlpha(3000), 0);
        EXPECT_EQ(CStartSceneWindow::PulseAlpha(7500), 128);
        EXPECT_EQ(CStartSceneWindow::PulseAlpha(250), int(std::sin(45 * 3.14159265358979323846 / 180) * 128));
    }
    EXPECT_EQ(glow->GetColour() & 0xFFFFFFu, 0xFFFFFFu);
}

// Its tests that read back what the client drew.
using StartupScenesPixelTest = DrawingPixels<StartupScenesTest>;

// The drawn frame: the title's prompt and the start menu's buttons where
// they belong, seen by the pixels with and without their window.
TEST_F(StartupScenesPixelTest, ThePromptAndTheMenuButtonsAppearAtTheirPlacesInTheFrame)
{
    RECT screen;
    GetScreenRect(&screen);
    const int w = screen.right - screen.left, h = screen.bottom - screen.top;
    auto pixels = [&] {
        EXPECT_TRUE(FramesUntil([] { return GetScreenFade().IsClear(); })) << "the scene's fade in never ended";
        Frame();
        return d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    };
    const struct {
        int scene;
        const char* name;
        std::vector<POINT> inside;  // points on what the window draws
    } cases[] = {
        {3, "title", {{(w - 256) / 2 + 4, (h - 288) / 2 + 302 + 4}}},
        {4,
         "start_menu",
         {{(w - 256) / 2 + 4, (h - 288) / 2 + 268 + 4},
          {(w - 256) / 2 + 4, (h - 288) / 2 + 268 + 36 + 4},
          {(w - 256) / 2 + 4, (h - 288) / 2 + 268 + 72 + 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnterScene(c.scene);
        CDxWindow* window = c.scene == 3 ? static_cast<CDxWindow*>(&SceneAs<CStartScene>()->GetWindow())
                                         : &SceneAs<CStartSelectScene>()->GetWindow();
        ASSERT_TRUE(window->IsWindowVisible());
        const d3d9test::Pixels shown = pixels();
        d3d9test::KeepPng(shown, std::string("startup_") + c.name);
        window->ShowWindow(CDxWindow::SHOW_HIDE);
        const d3d9test::Pixels hidden = pixels();
        d3d9test::KeepPng(hidden, std::string("startup_") + c.name + "_hidden");
        for (const POINT& p : c.inside) EXPECT_NE(shown.at(p.x, p.y), hidden.at(p.x, p.y)) << p.x << "," << p.y;
        // Away from them the background is the same.
        EXPECT_EQ(shown.at(4, 4), hidden.at(4, 4));
        EXPECT_EQ(shown.at(w - 4, h / 2), hidden.at(w - 4, h / 2));
    }
}

// The start menu's buttons carry their labels: inside each button's
// rectangle bright glyph pixels that its window drew lie in a line of
// letters (separate runs of columns), and the three labels differ.
TEST_F(StartupScenesPixelTest, TheStartMenuButtonsShowTheirLabels)
{
    EnterScene(4);
    CStartSelectWindow& window = SceneAs<CStartSelectScene>()->GetWindow();
    ASSERT_TRUE(window.IsWindowVisible());
    ASSERT_TRUE(FramesUntil([] { return GetScreenFade().IsClear(); })) << "the scene's fade in never ended";
    Frame();
    const d3d9test::Pixels shown = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    d3d9test::KeepPng(shown, "startup_menu_labels");
    window.ShowWindow(CDxWindow::SHOW_HIDE);
    Frame();
    const d3d9test::Pixels hidden = d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());

    // Glyph pixels: near white in every channel, and not there without the
    // window.
    const auto ink = [&](int x, int y) {
        const DWORD p = shown.at(UINT(x), UINT(y));
        return (p & 0xFF) >= 0xC0 && (p >> 8 & 0xFF) >= 0xC0 && (p >> 16 & 0xFF) >= 0xC0 &&
               p != hidden.at(UINT(x), UINT(y));
    };
    std::vector<std::vector<bool>> masks;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RECT r;
        window.GetDlgItem(12000 + i)->GetWindowRect(&r);
        ASSERT_EQ(r.right - r.left, 256);
        ASSERT_GE(r.bottom - r.top, 24);
        std::vector<bool> mask;
        int count = 0, runs = 0;
        bool last = false;
        for (LONG x = r.left; x < r.right; ++x) {
            bool column = false;
            for (LONG y = r.top; y < r.bottom; ++y) {
                mask.push_back(ink(x, y));
                count += mask.back();
                // The label's letters lie right of the icon at the left end.
                column = column || (mask.back() && x >= r.left + 48);
            }
            runs += column && !last;
            last = column;
        }
        EXPECT_GE(count, 100);
        EXPECT_GE(runs, 3);
        masks.push_back(std::move(mask));
    }
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            int differ = 0;
            for (std::size_t k = 0; k < masks[i].size() && k < masks[j].size(); ++k)
                differ += masks[i][k] != masks[j][k];
            EXPECT_GT(differ, 50) << i << " and " << j;
        }
}

// ---- the start menu ----------------------------------------------------------------------------

TEST_F(StartupScenesTest, TheStartMenuButtonsLeadThroughAFullFadeToTheirScenes)
{
    RECT screen;
    GetScreenRect(&screen);
    const int w = screen.right - screen.left, h = screen.bottom - screen.top;
    const struct {
        int button;
        int scene;
    } cases[] = {{12001, 16}, {12002, 15}, {12000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EnterScene(4);
        auto* menu = SceneAs<CStartSelectScene>();
        ASSERT_NE(menu, nullptr);
        CStartSelectWindow& window = menu->GetWindow();
        ASSERT_TRUE(window.IsWindowVisible());
        for (int i = 0; i < 3; ++i) {
            CDxWindow* button = window.GetDlgItem(12000 + i);
            ASSERT_NE(button, nullptr);
            RECT r;
            button->GetWindowRect(&r);
            EXPECT_EQ(r.left, (w - 256) / 2);
            EXPECT_EQ(r.top, (h - 288) / 2 + 268 + 36 * i);
        }
        // The button's click reaches the window.
        window.PostCommand(c.button, 0, 0);
        Frame();
        EXPECT_EQ(window.GetChoice(), c.button - 12000);
        EXPECT_FALSE(window.IsWindowVisible());
        // A second click on another button is not seen: the window is gone
        // from under the cursor.
        RECT other;
        window.GetDlgItem(c.button == 12000 ? 12001 : 12000)->GetWindowRect(&other);
        const POINT at{(other.left + other.right) / 2, (other.top + other.bottom) / 2};
        CDxWindowManager& windows = CDxWindowManager::GetInstance();
        EXPECT_NE(windows.GetWindowAtPoint(at), window.GetDlgItem(c.button == 12000 ? 12001 : 12000));
        windows.OnLButtonDown(MK_LBUTTON, at);
        Frame();
        EXPECT_EQ(window.GetChoice(), c.button - 12000);
        Frame();
        EXPECT_EQ(menu->GetState(), CStartSelectScene::STATE_FADE_OUT);
        ASSERT_TRUE(FramesUntil([&] { return SceneId() != 4; }));
        EXPECT_EQ(SceneId(), c.scene);
        EXPECT_TRUE(GetScreenFade().IsDark());
    }
}

// ---- the version check -------------------------------------------------------------------------

// Message 21 carries the region's product code, component 10000 and the
// client's version; accepted with the text of two pages the information
// dialog shows them and the first visit's page 2012 after them.
TEST_F(StartupScenesTest, TheVersionCheckSendsMessage21AndShowsTheServersPages)
{
    login.SetVersionStatus(0);
    login.SetServerText("First page^p\r\nSecond page^p", "127.0.0.1:1/acct");
    CStartInfoScene* scene = RunVersionCheck();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(login.Requests().size(), 1u);
    const auto& request = login.Requests()[0];
    const std::vector<std::uint8_t> expected = {0x15, 0, 0,    0,    1,    0,    0x07, 0xA6, 0x35,
                                                0,    0, 0x27, 0x10, 0x00, 0x0F, 0x4A, 0x13};
    EXPECT_EQ(request, expected);
    EXPECT_EQ(app->GetProductCode(), 501301u);
    // The connection is closed before the pages show.
    EXPECT_FALSE(login.HasClient());
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == CStartInfoScene::STATE_SHOW_PAGES; }));
    ASSERT_EQ(scene->GetPages().size(), 3u);
    EXPECT_EQ(Narrow(scene->GetPages()[0]), "First page");
    EXPECT_EQ(Narrow(scene->GetPages()[1]), "Second page");
    EXPECT_EQ(Narrow(scene->GetPages()[2]), "2012:0/0");
    CStartupInformationDialog& dialog = scene->GetDialog();
    ASSERT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(Narrow(dialog.GetTextChild().GetPage()), "First page");
    // Esc on a page that is not the last shows the next one.
    dialog.Close(1);
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_EQ(Narrow(dialog.GetTextChild().GetPage()), "Second page");
    // The page's own button.
    dialog.GetTextChild().OnCommand(CStartupInformationChild::ID_CLOSE, 0, 0);
    Frame();
    EXPECT_EQ(Narrow(dialog.GetTextChild().GetPage()), "2012:0/0");
    dialog.GetTextChild().OnCommand(CStartupInformationChild::ID_CLOSE, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 6; }));
}

// A later visit (the first-visit flag went with the first scene) with no
// text opens no dialog and goes straight on.
TEST_F(StartupScenesTest, ALaterVisitWithoutTextOpensNoDialog)
{
    login.SetVersionStatus(0);
    ASSERT_NE(RunVersionCheck(), nullptr);
    ASSERT_TRUE(
        FramesUntil([&] { return SceneAs<CStartInfoScene>()->GetState() == CStartInfoScene::STATE_SHOW_PAGES; }));
    EXPECT_EQ(SceneAs<CStartInfoScene>()->GetPages().size(), 1u);  // page 2012 alone
    EnterScene(3);
    EXPECT_FALSE(app->GetSession().IsFirstInformationVisit());
    CStartInfoScene* scene = RunVersionCheck();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 6; }));
}

// Every verdict against the test login server's status: the notice shown,
// and the exit once it is closed, with the connection closed first.
TEST_F(StartupScenesTest, VerdictsShowTheirNoticeAndLeaveWithTheConnectionClosed)
{
    struct Case {
        const char* name;
        int status;
        const char* text;  // the server's text
        int raiseTo;       // a state the application reached meanwhile (0: none)
        std::string notice;
        int exit;
    };
    const Case cases[] = {
        {"refused with a notice", -100, "Closed for repairs", 0, "Closed for repairs", 3},
        {"refused without text", -100, "", 0, "1109:0/0", 3},
        {"refused, state 4", 0, "", 4, "1110:0/0", 3},
        {"refused, state 5", -99, "", 0, "1111:0/0", 3},
        {"refused, state 6", -1, "", 0, "1112:0/0", 3},
        {"update data", 1, "", 0, "1108:0/0", 15},
        {"error", 9, "", 0, "1113:0/0", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnterScene(3);
        login.SetVersionStatus(c.status);
        login.SetServerText(c.text, "");
        frame->RequestScene(5, 0);
        Frame();
        auto* scene = SceneAs<CStartInfoScene>();
        ASSERT_NE(scene, nullptr);
        if (c.raiseTo) {
            ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == CStartInfoScene::STATE_WAIT_VERDICT; }));
            app->RaiseLoginState(c.raiseTo);
        }
        ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); })) << scene->GetState();
        EXPECT_EQ(Notice(*scene), c.notice);
        // The connection was closed before the notice came.
        EXPECT_EQ(app->GetConnectionState(), 0);
        EXPECT_TRUE(FramesUntil([&] { return !login.HasClient(); }));
        scene->GetFailureBox().Close(1);
        ASSERT_TRUE(FramesUntil([&] { return SceneId() != 5; }));
        EXPECT_EQ(SceneId(), c.exit);
        EXPECT_EQ(app->GetConnectionState(), 0);
    }
}

TEST_F(StartupScenesTest, ARefusedConnectShows1103WithTheNetworkError)
{
    ASSERT_TRUE(app->WriteProfileString("Login", "Site", Base64("999.1.2.3:1").c_str()));
    frame->RequestScene(5, 0);
    Frame();
    auto* scene = SceneAs<CStartInfoScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); }));
    const std::string notice = Notice(*scene);
    EXPECT_EQ(notice.rfind("1103:", 0), 0u) << notice;
    EXPECT_NE(notice, "1103:0/0");  // the error number is there
    scene->GetFailureBox().Close(1);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 3; }));
}

// A port of the saved site beyond 16 bits is refused, never cut: the port
// that 65536 above the test login server's would be cut to is that server,
// and it hears nothing.
TEST_F(StartupScenesTest, AnOutOfRangeSitePortIsRefusedNotCutToAnotherPort)
{
    const int wrapped = login.Port() + 65536;
    ASSERT_TRUE(app->WriteProfileString("Login", "Site", Base64("127.0.0.1:" + std::to_string(wrapped)).c_str()));
    frame->RequestScene(5, 0);
    Frame();
    auto* scene = SceneAs<CStartInfoScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); }));
    EXPECT_EQ(Notice(*scene).rfind("1103:", 0), 0u) << Notice(*scene);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(login.Accepts(), 0) << "the client connected to the port cut to 16 bits";
    EXPECT_TRUE(login.Requests().empty());
    scene->GetFailureBox().Close(1);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 3; }));
}

// A "login server" on loopback that accepts one client and sends it the
// given bytes at once, then keeps the connection open until it ends.
class GarbageServer {
public:
    explicit GarbageServer(std::string bytes) : m_bytes(std::move(bytes))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listen, 1) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            pollfd wait{m_listen, POLLIN, 0};
            for (int i = 0; i < 300 && !m_stop && ::poll(&wait, 1, 100) == 0; ++i) {}
            if (m_stop || !(wait.revents & POLLIN)) return;
            m_client = ::accept(m_listen, nullptr, nullptr);
            if (m_client < 0) return;
            ++m_accepted;
            (void)!::send(m_client, m_bytes.data(), m_bytes.size(), MSG_NOSIGNAL);
        });
    }
    ~GarbageServer()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_client >= 0) ::close(m_client);
        if (m_listen >= 0) ::close(m_listen);
    }
    GarbageServer(const GarbageServer&) = delete;
    GarbageServer& operator=(const GarbageServer&) = delete;
    int Port() const { return m_port; }
    int Accepted() const { return m_accepted; }

private:
    std::string m_bytes;
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

// A server that connects and then sends what no login server sends (a
// record longer than any, a record of no known kind) did answer: the notice
// says its answer was not understood (1113), not that no connection was
// made (1103 with error 0).
TEST_F(StartupScenesTest, AServerThatAnswersGarbageIsReportedAsNotUnderstood)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"oversized record", std::string("\xFF\xFF\xFF\xFF garbage garbage", 20)},
        {"unknown record", std::string("\x00\x04\xEE\xEE\xEE\xEE", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GarbageServer server(c.bytes);
        ASSERT_NE(server.Port(), 0);
        ASSERT_TRUE(
            app->WriteProfileString("Login", "Site", Base64("127.0.0.1:" + std::to_string(server.Port())).c_str()));
        frame->RequestScene(5, 0);
        Frame();
        auto* scene = SceneAs<CStartInfoScene>();
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); }));
        EXPECT_EQ(server.Accepted(), 1);
        EXPECT_EQ(Notice(*scene).rfind("1113:", 0), 0u) << Notice(*scene);
        scene->GetFailureBox().Close(1);
        ASSERT_TRUE(FramesUntil([&] { return SceneId() == 3; }));
    }
}

TEST_F(StartupScenesTest, AConnectionLostWhileWaitingShows1106)
{
    login.SetSilent(true);
    frame->RequestScene(5, 0);
    Frame();
    auto* scene = SceneAs<CStartInfoScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return login.Requests().size() == 1; }));
    login.Stop();
    ASSERT_TRUE(FramesUntil([&] { return !Notice(*scene).empty(); }));
    EXPECT_EQ(Notice(*scene), "1106:0/0");
}

// A connect that does not complete: after 60 s the retry question; yes waits
// 60 s more in the same state, no closes the connection and returns to the
// title.
TEST_F(StartupScenesTest, ATimeOutWhileConnectingAsksWhetherToWaitLonger)
{
    frame->RequestScene(5, 0);
    Frame();
    auto* scene = SceneAs<CStartInfoScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == CStartInfoScene::STATE_REQUEST; }));
    // The socket is not polled meanwhile: the connection stays "connecting".
    app->SetNetworkInterval(0, clock.Now());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 59; ++i) Frame(1000);
        EXPECT_EQ(scene->GetState(), CStartInfoScene::STATE_REQUEST) << round;
        EXPECT_FALSE(scene->GetRetryBox().HasParentOrChild());
        Frame(1100);
        ASSERT_TRUE(scene->GetRetryBox().IsWindowVisible()) << round;
        EXPECT_EQ(Narrow(scene->GetRetryBox().GetText()), "1167:0/0");
        EXPECT_EQ(scene->GetResumeState(), CStartInfoScene::STATE_REQUEST);
        if (round == 0) scene->GetRetryBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
    }
    scene->GetRetryBox().OnCommand(CMessageWindow::ID_NO, 0, 0);
    EXPECT_EQ(scene->GetTargetScene(), 3);
    app->SetNetworkInterval(200, clock.Now());
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 3; }));
    EXPECT_EQ(app->GetConnectionState(), 0);
}

// The pages of a text: markers end pages, a line break after a marker goes
// with it, empty pages are dropped, and a double-byte character whose trail
// byte is a caret hides the marker.
TEST_F(StartupScenesTest, TheInformationTextIsCutIntoPagesAtItsMarkers)
{
    EnterScene(3);
    app->GetSession().EndFirstInformationVisit();
    const struct {
        std::string text;
        std::vector<std::string> pages;
    } cases[] = {
        {"A^p\r\nB^p", {"A", "B"}}, {"^p^p", {}},           {"A^pB", {"A", "B"}},
        {"\x81^pX", {"\x81^pX"}},   {"A^p\nB", {"A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(app->AllocServerText(), 1);
        app->AppendServerText(c.text.data(), int(c.text.size()));
        CArray<CStringA, const CStringA&> pages;
        app->GetStartupServices().SplitInformationPages(pages);
        std::vector<std::string> got;
        for (INT_PTR i = 0; i < pages.GetSize(); ++i) got.emplace_back(pages[i].GetString());
        EXPECT_EQ(got, c.pages);
    }
    app->FreeServerText();
}

// ---- the authentication ------------------------------------------------------------------------

class AuthSceneTest : public StartupScenesTest {
protected:
    CAuthDialog& Dialog() { return SceneAs<CAuthScene>()->GetDialog(); }
    // Types the text on the open keyboard and presses its key of the code.
    void Type(const char* text, int code)
    {
        CRySoftwareKeyboardDlg& keyboard = Dialog().GetKeyboard();
        ASSERT_TRUE(keyboard.IsWindowVisible());
        for (const char* c = text; *c; ++c)
            keyboard.OnCommand(CRySoftwareKeyboardDlg::ID_CHAR + static_cast<unsigned char>(*c), 0, 0);
        if (code == 1)
            keyboard.OnCommand(CRySoftwareKeyboardDlg::ID_OK, 0, 0);
        else
            Dialog().PostCommand(keyboard.GetId(), code, 0);
        Frame();
    }
    // The OK button's own enable (the dialog is disabled while a keyboard
    // is open).
    bool OkEnabled()
    {
        return Dialog().GetOkButton() && !(Dialog().GetOkButton()->GetState() & CDxWindow::STATE_DISABLED);
    }
};

TEST_F(AuthSceneTest, TheKeyboardsLeadFromTheAccountToThePasswordAndAcceptSignsIn)
{
    GetLoginProfile().SetPassword("");
    GetLoginProfile().SetAccountName("");
    EnterScene(6);
    Frame();
    ASSERT_TRUE(Dialog().IsWindowVisible());
    EXPECT_FALSE(OkEnabled());
    Dialog().OnCommand(CAuthDialog::ID_ACCOUNT, 0, 0);
    EXPECT_EQ(Dialog().GetKeyboard().GetId(), CAuthDialog::ID_KEYBOARD_ACCOUNT);
    EXPECT_FALSE(Dialog().IsWindowEnabled());
    // Next on the account keyboard: the password keyboard.
    Type("captain", 2);
    EXPECT_EQ(Narrow(Dialog().GetAccountField().GetText()), "captain");
    EXPECT_EQ(Dialog().GetKeyboard().GetId(), CAuthDialog::ID_KEYBOARD_PASSWORD);
    // An empty password keeps OK disabled, and accepting does nothing.
    EXPECT_FALSE(OkEnabled());
    // Next on the password keyboard goes back to the account.
    Type("se", 2);
    EXPECT_EQ(Dialog().GetKeyboard().GetId(), CAuthDialog::ID_KEYBOARD_ACCOUNT);
    EXPECT_TRUE(OkEnabled());
    Type("", 1);
    ASSERT_EQ(Dialog().GetKeyboard().GetId(), CAuthDialog::ID_KEYBOARD_PASSWORD);
    EXPECT_EQ(Narrow(Dialog().GetKeyboard().GetText()), "se");
    // Accept on the password keyboard with both filled signs in.
    Type("cret", 1);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 7; }));
    EXPECT_STREQ(app->GetSession().GetLoginAccount().GetString(), "captain");
    EXPECT_STREQ(app->GetSession().GetLoginPassword().GetString(), "secret");
    EXPECT_STREQ(GetLoginProfile().GetAccountName().GetString(), "captain");
    EXPECT_TRUE(GetLoginProfile().GetPassword().IsEmpty());
    EXPECT_FALSE(app->GetSession().IsFirstAccountVisit());

    // A second visit shows the account id and an empty password.
    EnterScene(6);
    Frame();
    EXPECT_EQ(Narrow(Dialog().GetAccountField().GetText()), "captain");
    EXPECT_TRUE(Dialog().GetPasswordField().GetText().empty());
    EXPECT_FALSE(OkEnabled());
}

TEST_F(AuthSceneTest, EscAsksTheQuitQuestionNoKeepsTheStringsAndYesReturnsToTheMenu)
{
    GetLoginProfile().SetAccountName("mate");
    GetLoginProfile().SetPassword("");
    EnterScene(6);
    Frame();
    Dialog().OnCommand(CAuthDialog::ID_PASSWORD, 0, 0);
    Type("pw", 1);
    // Accepted with both filled: signed in.
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 7; }));

    EnterScene(6);
    Frame();
    Dialog().OnCommand(CAuthDialog::ID_PASSWORD, 0, 0);
    Dialog().GetKeyboard().OnCommand(CRySoftwareKeyboardDlg::ID_CHAR + 'x', 0, 0);
    Dialog().PostCommand(CAuthDialog::ID_KEYBOARD_PASSWORD, 2, 0);
    Frame();
    Dialog().GetKeyboard().Close(0);
    Frame();
    ASSERT_FALSE(Dialog().GetKeyboard().HasParentOrChild());
    // Esc: the quit question, asked twice, is one box.
    Dialog().Close(1);
    Dialog().Close(1);
    int boxes = 0;
    for (CDxWindow* w = Dialog().GetFirstChild(); w; w = w->GetNextSibling())
        if (w->GetId() == CStartupWindow::ID_QUIT_BOX) ++boxes;
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(Dialog().IsWindowEnabled());
    Dialog().GetQuitBox().OnCommand(CMessageWindow::ID_NO, 0, 0);
    Frame();
    EXPECT_TRUE(Dialog().IsWindowEnabled());
    EXPECT_FALSE(Dialog().GetQuitBox().HasParentOrChild());
    EXPECT_EQ(Narrow(Dialog().GetAccountField().GetText()), "mate");
    EXPECT_EQ(Narrow(Dialog().GetPasswordField().GetText()), "x");
    EXPECT_EQ(SceneId(), 6);
    Dialog().OnCommand(CAuthDialog::ID_CANCEL, 0, 0);
    Dialog().GetQuitBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return SceneId() == 4; }));
}

// ---- the start-up figure -----------------------------------------------------------------------

TEST_F(StartupScenesTest, TheInformationFigureIsTheGeneratedRecordWithItsItemsParts)
{
    login.SetVersionStatus(0);
    CStartInfoScene* scene = RunVersionCheck();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == CStartInfoScene::STATE_SHOW_PAGES; }));
    CStatupInfoModelChild& child = scene->GetDialog().GetModelChild();
    ASSERT_EQ(child.GetModelFile().GetRecords().size(), 1u);
    const SStartupFigure& figure = child.GetFigure();
    EXPECT_EQ(figure.appearance.m_entry[0].wNumber, 0);
    EXPECT_EQ(figure.appearance.m_entry[1].wNumber, 1);
    EXPECT_EQ(figure.appearance.m_entry[2].wNumber, 1);
    // Items 100001 and 200003 of the generated item table.
    EXPECT_EQ(figure.equip[0].wPart, 21);
    EXPECT_EQ(figure.equip[1].wPart, 12);
    EXPECT_EQ(figure.equip[2].wPart, 255);
    Frame();
    EXPECT_FALSE(child.IsBuildPending());
    ASSERT_NE(child.GetModel(), nullptr);
    EXPECT_EQ(child.GetModel()->GetBodyType(), 0);
}

// On the GL backend the figure is drawn inside the model child, at
// (426, 24)-(768, 576) of the information dialog, over the dialog's
// background: hiding the child changes pixels there and nowhere else.
TEST_F(StartupScenesPixelTest, TheInformationFigureShowsInsideItsChildOverTheDialog)
{
    login.SetVersionStatus(0);
    CStartInfoScene* scene = RunVersionCheck();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return scene->GetState() == CStartInfoScene::STATE_SHOW_PAGES; }));
    CStatupInfoModelChild& child = scene->GetDialog().GetModelChild();
    ASSERT_TRUE(FramesUntil([&] { return child.GetModel() != nullptr; }));
    // The figure's parts come from the file reader, whose completions are
    // the main window's messages.
    ASSERT_TRUE(FramesUntil([&] {
        Pump();
        return !child.GetModel()->IsLoading();
    }));
    for (int i = 0; i < 3; ++i) Frame();
    auto pixels = [&] {
        EXPECT_TRUE(FramesUntil([] { return GetScreenFade().IsClear(); })) << "the scene's fade in never ended";
        Frame();
        return d3d9test::ReadBackBuffer(app->GetDevice().GetDevice());
    };
    const d3d9test::Pixels shown = pixels();
    d3d9test::KeepPng(shown, "startup_information_figure");
    child.ShowWindow(CDxWindow::SHOW_HIDE);
    const d3d9test::Pixels hidden = pixels();
    d3d9test::KeepPng(hidden, "startup_information_figure_hidden");
    RECT dialog;
    scene->GetDialog().GetWindowRect(&dialog);
    const RECT area{dialog.left + 426, dialog.top + 24, dialog.left + 768, dialog.top + 576};
    const d3d9test::ChangedPixels changed = d3d9test::CountChangedPixels(shown, hidden, area);
    // A figure of some size, and nothing of it beyond the child.
    EXPECT_GT(changed.inside, 500);
    EXPECT_EQ(changed.outside, 0);
}

}  // namespace
