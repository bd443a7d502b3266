// The running client under SDL's offscreen video driver: SDL mouse events
// pushed into its main frame travel the SDL backend, the message queue, the
// main frame and the window manager to a button of a game window, whose
// click reaches the window in the next frame step; over empty screen the
// same events reach the current scene. SDL's text editing events reach the
// focused edit box through the input method.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "imm/imm.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "ui/dxbutton.h"
#include "ui/ryeditbox.h"
#include "ui/windowmanager.h"
#include "user/sdl_backend.h"

// A scene that records the clicks it gets.
class CClickScene : public CBaseScene {
    DECLARE_DYNCREATE(CClickScene)
public:
    int OnLButtonDown(UINT, int x, int y) override { return Log("left down", x, y); }
    int OnLButtonUp(UINT, int x, int y) override { return Log("left up", x, y); }
    int Log(const char* what, int x, int y)
    {
        log.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
        return 1;
    }
    static std::vector<std::string> log;
};
IMPLEMENT_DYNCREATE(CClickScene, CBaseScene)
std::vector<std::string> CClickScene::log;

namespace {

// A game window that records its notifications.
class CCommandWindow : public CDxWindow {
public:
    void OnCommand(int id, int code, int value) override
    {
        commands.push_back(std::to_string(id) + " " + std::to_string(code) + " " + std::to_string(value));
    }
    std::vector<std::string> commands;
};

class WindowInputTest : public AppTest {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        ASSERT_TRUE(platform::StartSdlBackend(&error)) << error;
        AppTest::SetUp();
        Start();
        frame = GetMainFrame();
        ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CClickScene), 0, 1));
        frame->RequestScene(0, 0);
        app->SetMoviePlaying(FALSE);
        CClickScene::log.clear();
        sdl = platform::SdlWindowOf(frame->m_hWnd);
        ASSERT_NE(sdl, nullptr);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        platform::StopSdlBackend();
    }
    void Button(bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(sdl);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void Click(int x, int y)
    {
        Button(true, x, y);
        Button(false, x, y);
        Pump();
    }

    CMainFrame* frame = nullptr;
    SDL_Window* sdl = nullptr;
};

TEST_F(WindowInputTest, SdlClicksReachAButtonOrTheScene)
{
    CCommandWindow dialog;
    ASSERT_TRUE(dialog.Create({100, 100, 300, 200}, CDxWindow::MODE_TOP, 0, 500, nullptr));
    dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    CDxButton ok;
    ASSERT_TRUE(ok.Create({20, 20, 100, 50}, 0, 12000, &dialog));
    ok.ShowWindow(CDxWindow::SHOW_NOACTIVATE);

    Click(150, 130);
    EXPECT_TRUE(dialog.commands.empty());  // delivered in the frame step
    EXPECT_TRUE(CClickScene::log.empty());
    Frame();
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"12000 0 0"}));
    EXPECT_EQ(CDxWindowManager::GetInstance().GetFocusWindow(), &ok);

    // Over empty screen the scene gets both halves of the click.
    Click(500, 400);
    Frame();
    EXPECT_EQ(CClickScene::log, (std::vector<std::string>{"left down 500,400", "left up 500,400"}));
    EXPECT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(CDxWindowManager::GetInstance().GetActiveTopWindow(), nullptr);
}

TEST_F(WindowInputTest, SdlTextEditingComposesInTheFocusedEditBoxAndCommitsOnce)
{
    platform::ScopedBackendChange ime([](platform::Backend& b) { b.ime = &platform::GetSdlImeBackend(); });
    ::SetFocus(frame->m_hWnd);
    CRyBaseWindow dialog;
    ASSERT_TRUE(dialog.Create({100, 100, 400, 200}, CDxWindow::MODE_TOP, 0, 500, nullptr));
    dialog.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    CRyEditBox box(32);
    ASSERT_TRUE(box.Create({10, 10, 250, 40}, CDxWindow::STYLE_FOCUSABLE, 14000, &dialog));
    box.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    box.SetFocus();
    Pump();
    EXPECT_EQ(CImeManager::GetInstance().GetTerminal(), &box);

    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    edit.edit.windowID = SDL_GetWindowID(sdl);
    SDL_strlcpy(edit.edit.text, "\xE3\x81\x8B", sizeof(edit.edit.text));  // a kana
    edit.edit.start = 1;
    ASSERT_EQ(SDL_PushEvent(&edit), 1);
    Pump();
    Frame();
    ASSERT_TRUE(box.IsComposing());
    ASSERT_EQ(box.GetCompositionLength(), 1);
    EXPECT_EQ(box.GetCompositionCells()[0].code, 0x304B);
    EXPECT_TRUE(box.GetText().empty());

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(sdl);
    SDL_strlcpy(text.text.text, "x\xE3\x81\x8B", sizeof(text.text.text));
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    Pump();
    Frame();
    // Once, as the result: no character message typed the "x" again.
    EXPECT_EQ(box.GetText(), u"x\u304B");
    EXPECT_FALSE(box.IsComposing());
    box.Destroy();
    dialog.Destroy();
}

}  // namespace
