// The main frame on a started client: placement, input routing through the
// result notices, the game's windows and the scene, the close command, the
// modal-loop timer, the keyboard shortcuts and the chat modes.
#include <gtest/gtest.h>

#include "chat_test_util.h"
#include "key_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "../hud/hud_scene_answers.h"
#include "app/services/screenshot.h"
#include "app_fixture.h"
#include "neutral_command_window.h"
#include "draw2d/drawmanagers.h"
#include "events/eventmanager.h"
#include "game/model/skillholders.h"
#include "hud/hudmanagers.h"
#include "hud/parts/skillpanel.h"
#include "net/protocol/notify_chara.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "settings/keystate.h"
#include "ui/windowmanager.h"
#include "win32/heapapi.h"

// A main scene that records the input it gets and consumes it.
class CInputScene : public CMainScene {
    // The run-time class declared here is what SetUp hands to ChangeScene. The frame therefore
    // creates the scene itself and the test holds no instance of it.
    DECLARE_DYNCREATE(CInputScene)
public:
    int OnKeyDown(UINT key, UINT, UINT) override { return Log("key down", key); }
    int OnKeyUp(UINT key, UINT, UINT) override { return Log("key up", key); }
    int OnLButtonDown(UINT, int, int) override { return Log("left down", 0); }
    int OnRButtonDown(UINT, int, int) override { return Log("right down", 0); }
    int OnRButtonUp(UINT, int, int) override { return Log("right up", 0); }
    // The delta is cast to UINT for the shared Log, so one step away from the user would be
    // recorded as "wheel 4294967176" and not as "wheel -120".
    int OnMouseWheel(UINT, int delta, int, int) override { return Log("wheel", static_cast<UINT>(delta)); }
    // Builds entries such as "key down 27", which the tests compare as whole strings. The answer 1
    // tells the frame that the input was consumed. Button entries carry a fixed 0, so click
    // positions are not checked through this log.
    int Log(const char* what, UINT value)
    {
        log.push_back(std::string(what) + " " + std::to_string(value));
        return 1;
    }
    // Static because the frame owns the scene instance. The tests reach the log through the class
    // name, and since it outlives a single test SetUp has to empty it.
    static std::vector<std::string> log;
};
// The macro defines members of CInputScene, so it stands at global scope like the class and cannot
// move into the unnamed namespace below.
IMPLEMENT_DYNCREATE(CInputScene, CMainScene)
std::vector<std::string> CInputScene::log;

namespace {

// A scene for the skill panel of the shortcut tests: an 800 x 600 screen,
// no battle, no area, no event.
class CShortcutHudScene : public hudtest::CSceneWithoutViews<IOperationScene> {
public:
    RECT GetHudScreenRect() override { return RECT{0, 0, 800, 600}; }
    BOOL IsHudSeaBattleRunning() override { return FALSE; }
    BOOL IsHudLandBattleRunning() override { return FALSE; }
    BOOL IsInHudSeaBattle(DWORD) override { return FALSE; }
    DWORD GetHudBattleSailors(DWORD) override { return 0; }
    BOOL IsHudLandBattleMember(DWORD) override { return FALSE; }
    BOOL GetHudArea(SHudArea&) override { return FALSE; }
    BOOL GetHudPlaceName(DWORD, CString&) override { return FALSE; }
    BOOL IsHudEventRunning() override { return FALSE; }
};

// The skill panel opened for the scene, with eight skill slots.
CSkillPanel* OpenSkillPanel(CShortcutHudScene& scene, CSkillHolders& holders)
{
    // The scene is attached before the part is opened, and the slots are filled last. The manager
    // receives the address of a scene on the caller's stack, so the callers finish with
    // CloseAll(&scene) before that scene goes out of scope.
    COperationManager& hud = GetOperationManager();
    hud.AttachScene(&scene);
    // The parts to open are given as a bit mask, so the part number is turned into its bit.
    hud.OpenMissingParts(1u << PARTS_SKILL);
    CQuickSlotUseNotifyObj slots;
    slots.m_uses.SetSize(8);
    // The eight slots get the distinct values 100 to 107, so none of them is zero.
    for (INT_PTR i = 0; i < 8; ++i) slots.m_uses[i].a = DWORD(100 + i);
    holders.slots.Fill(slots);
    // The result is null when the part is missing or is not a skill panel, so the callers assert
    // on it before they use it.
    return dynamic_cast<CSkillPanel*>(hud.GetPart(PARTS_SKILL));
}

// A game window that records the clicks and keys it takes.
class CRecordingWindow : public CDxWindow {
public:
    int OnKeyDown(UINT key, UINT, UINT) override { return Log("key " + std::to_string(key)); }
    int OnLButtonDown(UINT, POINT p) override
    {
        // The point is logged as the window receives it, which is relative to the window's own
        // corner. The modal test relies on this to see that a child window's offset is taken off
        // as well.
        return Log("left down " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    int OnRButtonDown(UINT, POINT) override { return Log("right down"); }
    // Unlike the scene's log this one belongs to the instance, so with several windows open a test
    // can tell which of them took the input. The answer 1 marks the input as taken.
    int Log(const std::string& what)
    {
        log.push_back(what);
        return 1;
    }
    std::vector<std::string> log;
};

// The game services the shortcuts reach, recorded.
class CRecordingServices : public IFrameGameServices {
public:
    // The effects are appended to vectors in call order, while the questions below are answered
    // from the public fields. A test can change such a field between two keys and the next call
    // sees the new value.
    void PlaySoundEffect(int sound, int) override { sounds.push_back(sound); }
    void ExecuteCommandShortcut(int code, BOOL) override { commands.push_back(code); }
    int EndCommand() override { return ++ended; }
    BOOL IsSeaBattleActive() override { return seaBattle; }
    void UseSeaBattleSlot(int slot) override { seaSlots.push_back(slot); }
    BOOL BlocksHudShortcuts() override { return FALSE; }
    BOOL PlayerHasCompany() override { return company; }
    CString GetPlayerName() override { return CString(u"Me"); }
    // The name is written even when there is no target. The answer is what tells the frame whether
    // to use it, and it is FALSE for an empty name.
    BOOL GetCommandTargetName(CString& name) override
    {
        name = target;
        return !target.IsEmpty();
    }
    void SendCharaMode(int mode) override { charaModes.push_back(mode); }
    // Answers as if the one window with the number in openGmWindow were open. With 30120 set, the
    // frame's NotifyGmCallWindows answers 1; with 0 it answers 0.
    BOOL NotifyGmCallWindow(int kind, int) override { return kind == openGmWindow; }
    BOOL SendQuit(int) override { return FALSE; }
    // Keeps the kind and the speaker and drops the text, so a test can check who is named for a
    // line but not what was said.
    void QueueChatLine(int kind, int, const CString& speaker, const CString&) override
    {
        lines.push_back({kind, speaker});
    }

    BOOL seaBattle = FALSE, company = FALSE;
    CString target;
    int openGmWindow = 0;
    int ended = 0;
    std::vector<int> sounds, commands, seaSlots, charaModes;
    std::vector<std::pair<int, CString>> lines;
};

// Fixture for a started client whose scene is CInputScene and whose game services are the
// recorder. The chat window is shown but not active, so keys pass it by and land in the scene's
// log unless a test gives the focus to something else.
class MainFrameTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The client has to be started before GetMainFrame is asked for the frame. A failed ASSERT
        // further down leaves SetUp, and the test framework then skips the test body.
        Start();
        frame = GetMainFrame();
        ASSERT_TRUE(frame->ChangeScene(RUNTIME_CLASS(CInputScene), 0, 1));
        frame->RequestScene(0, 0);  // the start-up's first scene stays away
        // A playing movie blocks the shortcuts, as ShortcutsFireOnSingleStrokesOnly shows, so the
        // tests begin with none.
        app->SetMoviePlaying(FALSE);
        // Emptied after the scene change, so that entries from an earlier test do not count in
        // this one.
        CInputScene::log.clear();
        // The application gets a pointer to the fixture's own member. From here on the sounds,
        // commands and chat lines of the shortcuts end up in its vectors.
        app->SetFrameGameServices(&services);
        ASSERT_NE(frame->GetChatWindow(), nullptr);
        // The field scenes show the chat window; this scene is none of them.
        frame->GetChatWindow()->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        frame->GetChatWindow()->SetChatMode(0, CString());
        frame->GetChatWindow()->Activate(0);  // the keys go to the scene
    }
    // The key message as the queue would deliver it to PreTranslateMessage.
    BOOL Translate(UINT message, UINT key, LPARAM lParam)
    {
        // The fields not set below stay zero, so the message carries no time and no mouse
        // position.
        MSG msg{};
        msg.hwnd = frame->m_hWnd;
        msg.message = message;
        msg.wParam = key;
        msg.lParam = lParam;
        // Called directly because SendMessage goes straight to the window procedure and would pass
        // this step by. TRUE means that a shortcut used the key and the message ends here; FALSE
        // lets it go on to translation and dispatch.
        return frame->PreTranslateMessage(&msg);
    }

    // Borrowed from the running client and set in SetUp once the client is started; the fixture
    // does not delete it.
    CMainFrame* frame = nullptr;
    CRecordingServices services;
};

// The rule works on the rectangles passed in, so this test needs neither a started client nor a
// certain screen size.
TEST(FramePlacement, WorkAreaTable)
{
    const RECT work = {100, 50, 1100, 750};  // 1000 x 700
    struct {
        const char* name;
        // The stored rectangle supplies the position, while the size comes in separately as width
        // and height. That is how an empty rectangle can still be placed.
        RECT stored;
        int width, height;
        POINT expected;
    } cases[] = {
        {"empty rectangle: centred", {0, 0, 0, 0}, 400, 300, {400, 250}},
        {"inside: kept", {200, 100, 600, 400}, 400, 300, {200, 100}},
        {"sticks out right: moved left", {900, 100, 1300, 400}, 400, 300, {700, 100}},
        {"sticks out below: moved up", {200, 600, 600, 900}, 400, 300, {200, 450}},
        {"sticks out left and above", {50, 0, 450, 300}, 400, 300, {100, 50}},
        {"entirely right: centred", {1101, 100, 1501, 400}, 400, 300, {400, 100}},
        {"entirely below: centred", {200, 751, 600, 1051}, 400, 300, {200, 250}},
        {"entirely left: centred", {-400, 100, -1, 400}, 400, 300, {400, 100}},
        {"wider than the work area: its left edge", {300, 100, 1500, 400}, 1200, 300, {100, 100}},
        {"empty and larger: top-left corner", {0, 0, 0, 0}, 1200, 900, {100, 50}},
        {"touching the right edge exactly", {700, 100, 1100, 400}, 400, 300, {700, 100}},
    };
    // Each axis is settled by itself. Centring 400 x 300 gives 100 + (1000 - 400) / 2 = 400 and 50
    // + (700 - 300) / 2 = 250. A window at 900 would end at 1300, past 1100, and moves to 1100 -
    // 400 = 700. One entirely to the right is centred across but keeps its top of 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A frame larger than the work area gets the area's corner, so its title bar can still be
        // reached. Centring 1200 x 900 would give 0 and -50, which become 100 and 50.
        const POINT at = PlaceFrameInWorkArea(work, c.stored, c.width, c.height);
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
    }
}

TEST_F(MainFrameTest, EscapeAndClicksSkipResultNotices)
{
    CFlowManager& flows = GetFlowManager();
    // The flow manager is attached to the frame's current scene before the first notice is added.
    ASSERT_EQ(flows.Attach(frame->GetScene()), 0);
    // A notice shown past its 0.6 s: Escape takes only the notice.
    ASSERT_NE(flows.AddProductFail(), nullptr);
    // The notice's clock is moved by hand, so the test does not wait: 0.7 s lies past the 0.6 s
    // limit, and the 0.5 s used further down lies before it.
    flows.Update(0.7f);
    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(flows.GetCount(), 0);
    EXPECT_TRUE(CInputScene::log.empty());
    // The key state is part of the rule. A press that was spent on a notice must not leave Escape
    // held, since the scene was never told of it.
    EXPECT_EQ(GetKeyStates().GetKeyState(VK_ESCAPE), 0);
    // Without a notice it reaches the scene and is held.
    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(CInputScene::log, (std::vector<std::string>{"key down 27"}));
    EXPECT_EQ(GetKeyStates().GetKeyState(VK_ESCAPE), 0x8000);
    // The low word is a repeat count of 1, and the two top bits say that the key was down and is
    // now going up, as Windows sends a release. It ends the held state that the press left behind.
    frame->SendMessage(WM_KEYUP, VK_ESCAPE, 0xC0000001);
    EXPECT_EQ(GetKeyStates().GetKeyState(VK_ESCAPE), 0);

    // A notice in its first 0.6 s stays and the key goes on.
    CInputScene::log.clear();
    ASSERT_NE(flows.AddProductFail(), nullptr);
    flows.Update(0.5f);
    frame->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(flows.GetCount(), 1);
    // One entry is the press itself. The release that follows adds another, which is why the log
    // is emptied again before the clicks.
    EXPECT_EQ(CInputScene::log.size(), 1u);
    frame->SendMessage(WM_KEYUP, VK_ESCAPE, 0xC0000001);
    ASSERT_EQ(flows.Attach(frame->GetScene()), 0);

    // A left click skips the notice and still reaches the scene; a right
    // click that skips one ends there.
    CInputScene::log.clear();
    ASSERT_NE(flows.AddProductFail(), nullptr);
    flows.Update(0.7f);
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(flows.GetCount(), 0);
    EXPECT_EQ(CInputScene::log, (std::vector<std::string>{"left down 0"}));
    // The left button holds bit 1 and the right button bit 2. The press sets the bit and the
    // release clears it.
    EXPECT_EQ(frame->GetCaptureBits(), 1u);
    frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(frame->GetCaptureBits(), 0u);

    CInputScene::log.clear();
    ASSERT_NE(flows.AddProductFail(), nullptr);
    flows.Update(0.7f);
    frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(flows.GetCount(), 0);
    EXPECT_TRUE(CInputScene::log.empty());
    // The right button's bit is set although the scene never saw the click, so skipping a notice
    // does not skip the capture.
    EXPECT_EQ(frame->GetCaptureBits(), 2u);
    // The notice is gone by now, so the same click goes through to the scene.
    frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(CInputScene::log, (std::vector<std::string>{"right down 0"}));
    // Cancel mode has to drop the capture without a button release, because the release may never
    // reach this window.
    frame->SendMessage(WM_CANCELMODE);
    EXPECT_EQ(frame->GetCaptureBits(), 0u);
}

TEST_F(MainFrameTest, GameWindowsComeBeforeTheScene)
{
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    CRecordingWindow window;
    // The window must be focusable and shown active to get the focus. Keys go to the focus window,
    // so the check of GetFocusWindow below is the precondition for the rest of the test.
    window.Create({0, 0, 100, 100}, CDxWindow::MODE_TOP, CDxWindow::STYLE_FOCUSABLE, 1, nullptr);
    window.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    ASSERT_EQ(windows.GetFocusWindow(), &window);

    frame->SendMessage(WM_KEYDOWN, 'A', 1);
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    // 'A' is 65. The window sits at 0,0, so the click's frame position and its position in the
    // window are the same numbers.
    EXPECT_EQ(window.log, (std::vector<std::string>{"key 65", "left down 10,20"}));
    EXPECT_TRUE(CInputScene::log.empty());
    // A key a window took is not held down.
    EXPECT_EQ(GetKeyStates().GetKeyState('A'), 0);
    // A click on empty screen deactivates the window and reaches the scene.
    frame->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 300));
    EXPECT_EQ(CInputScene::log, (std::vector<std::string>{"right down 0"}));
    // The point 300,300 lies outside the 100 x 100 window. Such a click takes away both the active
    // state and the focus, so later keys would go to the scene again.
    EXPECT_EQ(windows.GetActiveTopWindow(), nullptr);
    EXPECT_EQ(windows.GetFocusWindow(), nullptr);
}

TEST_F(MainFrameTest, ModalWindowKeepsClicksFromWindowsAndScene)
{
    CRecordingWindow back, modal, inner;
    // The back window covers 0 to 400, so the click at 50,50 hits it but misses the modal one,
    // while 600,500 misses both. Together they cover a click over another window and one over the
    // bare scene.
    back.Create({0, 0, 400, 400}, CDxWindow::MODE_TOP, 0, 1, nullptr);
    back.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    modal.Create({100, 100, 300, 300}, CDxWindow::MODE_TOP, CDxWindow::STYLE_MODAL, 2, nullptr);
    modal.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    // A child's rectangle is relative to its parent, so this window starts at 110,110 on the
    // screen.
    inner.Create({10, 10, 60, 60}, CDxWindow::MODE_CHILD, 0, 3, &modal);
    inner.ShowWindow(CDxWindow::SHOW_NOACTIVATE);

    // Outside the modal window: consumed by it, no other window, no scene.
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(600, 500));
    frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(600, 500));
    EXPECT_TRUE(back.log.empty());
    EXPECT_TRUE(inner.log.empty());
    EXPECT_TRUE(CInputScene::log.empty());
    // Inside: the window under the mouse.
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 130));
    // 120 - 100 - 10 = 10 and 130 - 100 - 10 = 20: both the modal window's corner and the child's
    // own offset are taken off.
    EXPECT_EQ(inner.log, (std::vector<std::string>{"left down 10,20"}));
    EXPECT_TRUE(CInputScene::log.empty());
}

TEST_F(MainFrameTest, CloseCommandSwallowedInFullScreenAndWhenDisabled)
{
    // The handle is copied so that IsWindow can still be asked after a close, without reading it
    // from a frame that might be gone.
    const HWND hwnd = frame->m_hWnd;
    CGameMainFrame::SetWindowSettings(1, 800, 600, -1, -1);
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(hwnd));

    // Back to a window first, so that the second case depends on the greyed menu entry alone and
    // not on full screen.
    CGameMainFrame::SetWindowSettings(0, 800, 600, -1, -1);
    frame->GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    // The entry is enabled again, so the frame is left with its normal close command.
    frame->GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
}

TEST_F(MainFrameTest, ModalLoopTimerRunsFromEnterToExitOrFirstTick)
{
    EXPECT_FALSE(frame->IsModalLoopTimerRunning());
    frame->SendMessage(WM_ENTERSIZEMOVE);
    EXPECT_TRUE(frame->IsModalLoopTimerRunning());
    // The tick is sent by hand, so no time has to pass. The first one already stops the timer,
    // without any exit message.
    frame->SendMessage(WM_TIMER, CMMORPGBaseMainFrame::MODAL_LOOP_TIMER);
    EXPECT_FALSE(frame->IsModalLoopTimerRunning());
    // The menu loop starts the timer anew after it was stopped, and this time the exit message is
    // what ends it.
    frame->SendMessage(WM_ENTERMENULOOP);
    EXPECT_TRUE(frame->IsModalLoopTimerRunning());
    frame->SendMessage(WM_EXITMENULOOP);
    EXPECT_FALSE(frame->IsModalLoopTimerRunning());
}

TEST_F(MainFrameTest, ShortcutsFireOnSingleStrokesOnly)
{
    // Ctrl+Shift+P and, on release, Ctrl+Print Screen take the plain picture.
    struct {
        const char* name;
        // Ctrl is held for the whole table and this column adds Shift, so the print-screen rows
        // are tested with Ctrl alone.
        bool shift;
        UINT message;
        UINT key;
        // The low bits hold the repeat count, of which the lowest byte alone is compared with 1. A
        // count of 2 is refused, while 0x101, which is 257 repeats, has the low byte 1 and passes.
        LPARAM lParam;
        // One expected value serves three checks: the answer of PreTranslateMessage, the
        // screenshot request and the sound. A refused key must leave no trace in any of them.
        BOOL handled;
    } cases[] = {
        {"key down, one stroke", true, WM_KEYDOWN, 'P', 1, TRUE},
        {"key down, repeats collected", true, WM_KEYDOWN, 'P', 2, FALSE},
        {"key down, 257 repeats (low byte 1)", true, WM_KEYDOWN, 'P', 0x101, TRUE},
        {"unbound key", true, WM_KEYDOWN, 'Z', 1, FALSE},
        {"key-up binding on press", false, WM_KEYDOWN, VK_SNAPSHOT, 1, FALSE},
        {"key-up binding on release", false, WM_KEYUP, VK_SNAPSHOT, static_cast<LPARAM>(0xC0000001), TRUE},
        {"system key down", true, WM_SYSKEYDOWN, 'P', 1, TRUE},
    };
    keytest::HoldKey(app.get(), frame, VK_CONTROL, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keytest::HoldKey(app.get(), frame, VK_SHIFT, c.shift);
        services.sounds.clear();
        EXPECT_EQ(Translate(c.message, c.key, c.lParam), c.handled);
        EXPECT_EQ(frame->IsScreenshotRequested(), c.handled);
        EXPECT_EQ(services.sounds, c.handled ? std::vector<int>{SOUND_SCREENSHOT} : std::vector<int>{});
        // The request stays set until a frame is rendered or it is cleared. Without this line a
        // row that expects no shot would see the one of the row before.
        frame->ClearScreenshotRequest();
    }
    // No shortcut while a movie plays.
    keytest::HoldKey(app.get(), frame, VK_SHIFT, true);
    app->SetMoviePlaying(TRUE);
    // This is the same stroke that the table's first row accepts, so the movie is the only
    // difference.
    EXPECT_FALSE(Translate(WM_KEYDOWN, 'P', 1));
    app->SetMoviePlaying(FALSE);
    keytest::HoldKey(app.get(), frame, VK_SHIFT, false);
    keytest::HoldKey(app.get(), frame, VK_CONTROL, false);
}

TEST_F(MainFrameTest, ScreenshotKeysSetTheirOptions)
{
    struct {
        // The second number is option 1 and the third is option 2. The order of the rows matters:
        // the second row must reset option 1 that the first one set, and the third must reset
        // option 2.
        int action, namePlates, hideWindows;
    } cases[] = {{SHORTCUT_SHOT_NAMEPLATES, 1, 0}, {SHORTCUT_SHOT_NO_WINDOWS, 0, 1}, {SHORTCUT_SHOT_PLAIN, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(frame->RunShortcutAction(c.action), 1);
        EXPECT_TRUE(frame->IsScreenshotRequested());
        EXPECT_EQ(frame->GetScreenshotOption(1), c.namePlates);
        EXPECT_EQ(frame->GetScreenshotOption(2), c.hideWindows);
    }
}

// Its tests that read back what the client drew.
using MainFramePixelTest = DrawingPixels<MainFrameTest>;

TEST_F(MainFramePixelTest, RenderStepTakesTheRequestedShot)
{
    // The documents folder for this client under the test's folder.
    const std::string documents = (dir.path() / "docs").string();
    std::filesystem::create_directories(documents);
    const char* saved = std::getenv("XDG_DOCUMENTS_DIR");
    // The value is copied because setenv may invalidate the pointer that getenv gave. After this,
    // saved serves only to tell whether the variable existed.
    const std::string previous = saved ? saved : "";
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    // Emptied so that the line count at the end covers this test's two shots and nothing from the
    // start-up.
    GetSystemMessageDisplay().Clear();

    // The key only sets a request. The picture is taken in the frame that follows, which also
    // clears the request.
    frame->RunShortcutAction(SHORTCUT_SHOT_PLAIN);
    Frame();
    EXPECT_FALSE(frame->IsScreenshotRequested());

    std::vector<std::filesystem::path> shots;
    // The search goes through subfolders because the picture lies in a ScreenShot folder somewhere
    // below the documents folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
        if (entry.path().extension() == ".bmp") shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].parent_path().filename(), "ScreenShot");
    // The whole back buffer, 24 bits a pixel in padded rows.
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference to the surface, so it is released as soon as the description
    // has been copied. The copy in desc stays valid for the size checks below.
    ASSERT_TRUE(SUCCEEDED(app->GetDevice().GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)));
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    back->Release();
    // The 54 bytes are the bitmap's 14-byte file header and its 40-byte info header. Rows are
    // padded to a multiple of 4 bytes, so at a width of 801 a row of 2403 bytes would take 2404.
    EXPECT_EQ(std::filesystem::file_size(shots[0]), 54u + BitmapRowStride(static_cast<int>(desc.Width)) * desc.Height);
    // The pixels are the picture's: the scene clears to black, then a clear
    // to a known colour gives a shot of that colour.
    auto expectColour = [&](const std::filesystem::path& shot, BYTE red, BYTE green, BYTE blue) {
        const testsupport::Bytes file = testsupport::ReadFileBytes(shot);
        // The first and last pixel of the top, middle and bottom rows are read. A wrong stride
        // would make the later rows start in the wrong place, and whether the rows run upwards
        // does not matter for a single colour.
        const std::size_t stride = BitmapRowStride(static_cast<int>(desc.Width));
        for (std::size_t row : {std::size_t{0}, std::size_t{desc.Height / 2}, std::size_t{desc.Height - 1}})
            for (std::size_t x : {std::size_t{0}, std::size_t{desc.Width - 1}}) {
                const std::size_t at = 54 + row * stride + 3 * x;
                // Guards the three reads below. In a lambda this ASSERT leaves only the lambda, so
                // the test itself goes on after the failure.
                ASSERT_LT(at + 2, file.size());
                EXPECT_EQ(file[at], blue) << row << "," << x;
                EXPECT_EQ(file[at + 1], green);
                EXPECT_EQ(file[at + 2], red);
            }
    };
    expectColour(shots[0], 0, 0, 0);
    // The colour is put straight into the back buffer, and the shot is then taken by a direct
    // call. Going through Frame would draw the scene again and clear the picture to black first.
    ASSERT_EQ(
        app->GetDevice().GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x33, 0x66, 0xCC), 1.0f, 0),
        D3D_OK);
    ASSERT_EQ(frame->TakeScreenshot(app->GetDevice()), 1);
    std::filesystem::path second;
    // The second picture is recognised by not being the first, so the two shots need different
    // file names even when they are taken in quick succession.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
        if (entry.path().extension() == ".bmp" && entry.path() != shots[0]) second = entry.path();
    ASSERT_FALSE(second.empty());
    // The three parts of the colour differ from each other, so exchanged channels would be
    // noticed, which the black picture could not show.
    expectColour(second, 0x33, 0x66, 0xCC);
    EXPECT_EQ(GetSystemMessageDisplay().GetLines().size(), 2u) << "one line per shot";

    // A variable that did not exist before is removed and not set to an empty text, since those
    // are different states for whoever reads it next.
    if (saved)
        setenv("XDG_DOCUMENTS_DIR", previous.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(MainFrameTest, ModalWindowSwallowsAllButShotCommandAndSlotKeys)
{
    CRecordingWindow modal;
    modal.Create({0, 0, 100, 100}, CDxWindow::MODE_TOP, CDxWindow::STYLE_MODAL, 1, nullptr);
    modal.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    CShortcutHudScene scene;
    CSkillPanel* panel = OpenSkillPanel(scene, app->GetSkillHolders());
    ASSERT_NE(panel, nullptr);
    // With a battle and a company in place, the slot and company keys have all they need. If one
    // of them does nothing, the modal window is the reason.
    services.seaBattle = TRUE;
    services.company = TRUE;

    // Chat keys: swallowed, no effect.
    for (int action : {SHORTCUT_CHAT_NEXT, SHORTCUT_CHAT_PREVIOUS, SHORTCUT_CHAT_SHOUT, SHORTCUT_CHAT_PARTY,
                       SHORTCUT_CHAT_COMPANY, SHORTCUT_CHAT_FOCUS}) {
        SCOPED_TRACE(action);
        // The answer is 1 although nothing happens: the key counts as handled, so it does not go
        // on to translation and dispatch.
        EXPECT_EQ(frame->RunShortcutAction(action), 1);
        EXPECT_EQ(frame->GetChatWindow()->GetChatMode(), 0);
        EXPECT_TRUE(frame->GetChatWindow()->GetMessageText().IsEmpty());
    }
    // HUD operations: swallowed (the skill list is not asked for).
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_HUD_FIRST), 1);
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_STRIP);
    // Screenshot, command and slot keys still work.
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_SHOT_PLAIN), 1);
    EXPECT_TRUE(frame->IsScreenshotRequested());
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_COMMAND_FIRST), 1);
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_COMMAND_LAST), 1);
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_LAST), 1);
    EXPECT_EQ(services.commands, (std::vector<int>{15, 37, 139}));
    // The slot is the distance from the first slot key, counted from 0, so the third key reports
    // slot 2.
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_SEA_SLOT_FIRST + 2), 1);
    EXPECT_EQ(services.seaSlots, (std::vector<int>{2}));
    // The slot key uses the shown list's last slot, which closes it.
    panel->SetMode(CSkillPanel::MODE_SLOTS);
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_HUD_SLOT_LAST), 1);
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_STRIP);
    // The modal window is removed here, so the same HUD key that did nothing above can now be seen
    // to work.
    modal.Destroy();

    // Without a modal window the HUD keys ask for the skill list and the
    // quick-slot list.
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_HUD_FIRST), 1);
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_SKILLS_WAITING);
    // Put back by hand, so that the next key starts from the same closed state as the one before.
    panel->SetMode(CSkillPanel::MODE_STRIP);
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_HUD_FIRST + 2), 1);
    EXPECT_EQ(panel->GetMode(), CSkillPanel::MODE_SLOTS_WAITING);
    GetOperationManager().CloseAll(&scene);
}

TEST_F(MainFrameTest, SlotKeysAreNotHandledWithoutTheirState)
{
    // Not handled: the key message goes on to translation and dispatch.
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_SEA_SLOT_FIRST), 0);
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_HUD_SLOT_FIRST), 0);
    CShortcutHudScene scene;
    ASSERT_NE(OpenSkillPanel(scene, app->GetSkillHolders()), nullptr);
    // An open panel is not enough. It has to be showing its slot list, and here it has just been
    // opened without one.
    EXPECT_EQ(frame->RunShortcutAction(SHORTCUT_HUD_SLOT_FIRST), 0) << "no slot list";
    GetOperationManager().CloseAll(&scene);
    // F1 gives the first sea-battle action before the first HUD slot.
    EXPECT_FALSE(Translate(WM_KEYDOWN, VK_F1, 1));
    services.seaBattle = TRUE;
    // The same key as in the line above, so only the running battle makes the difference. The HUD
    // slots are not available at this point.
    EXPECT_TRUE(Translate(WM_KEYDOWN, VK_F1, 1));
    EXPECT_EQ(services.seaSlots, (std::vector<int>{0}));
}

TEST_F(MainFrameTest, ChatModeCycling)
{
    CChatWindow* chat = frame->GetChatWindow();
    struct {
        const char* name;
        int room0Members;  // -1: no room 0
        bool room1, company, gm;
        // Only the sign of step is used, to choose between the next and the previous key. Modes
        // that are not available are passed over. With no room, company or GM, stepping on from 4
        // passes 5, 6 and 7 and wraps to 0, and stepping back from 0 passes 7 down to 2 and ends
        // at 1.
        int from, step, expected;
    } cases[] = {
        {"mode 4 wraps to 0", -1, false, false, false, 4, +1, 0},
        {"back from 0 to 1", -1, false, false, false, 0, -1, 1},
        {"room 0 alone is skipped", 1, true, false, false, 1, +1, 3},
        {"room 0 with company", 2, false, false, false, 1, +1, 2},
        {"company after the rooms", -1, false, true, false, 1, +1, 5},
        {"whisper is never chosen", -1, false, false, true, 5, +1, 7},
        {"GM back to 5", -1, false, true, true, 7, -1, 5},
        {"GM wraps forward to 0", -1, false, false, true, 7, +1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CChatRoomManager& rooms = GetChatRoomManager();
        // The rooms are numbered in the order they are added, so the list is emptied for each row.
        // Harbour then becomes room 0, which is mode 2, and deck becomes room 1, which is mode 3.
        rooms.Clear();
        if (c.room0Members >= 0) {
            CChatRoom& room = *chattest::AddChatRoom(11, CString(u"harbour"));
            // The member count decides whether room 0 can be chosen: with one member the step from
            // 1 goes on to 3, with two it stops at 2.
            for (int i = 0; i < c.room0Members; ++i) chattest::AddRoomMember(room, CString(u"member"), 1, DWORD(i + 1));
        }
        if (c.room1) chattest::AddChatRoom(12, CString(u"deck"));
        services.company = c.company;
        // A GM holds a chat with the player from its begin notice to its end.
        if (c.gm)
            app->BeginGmChat();
        else
            app->EndGmChat();
        // Both the chat state and the partner's name are set in every row, because the application
        // keeps them from the row before.
        app->SetGmPartnerName(c.gm ? u"GM" : u"");
        chat->SetChatMode(c.from, CString());
        EXPECT_EQ(frame->RunShortcutAction(c.step > 0 ? SHORTCUT_CHAT_NEXT : SHORTCUT_CHAT_PREVIOUS), 1);
        EXPECT_EQ(chat->GetChatMode(), c.expected);
        // Only the room modes have a label, which is the room's name. In the other modes of this
        // table it must be empty.
        const char16_t* target = c.expected == 2 ? u"harbour" : c.expected == 3 ? u"deck" : u"";
        EXPECT_TRUE(chat->GetModeLabel() == CString(target));
    }
    // Room 0 with a single member: its own key does nothing either.
    GetChatRoomManager().Clear();
    // The one member is the player, who would be talking to nobody, so the room's own key leaves
    // mode 1 as it was.
    chattest::AddRoomMember(*chattest::AddChatRoom(11, CString(u"harbour")), CString(u"Me"), 1, 1);
    chat->SetChatMode(1, CString());
    frame->RunShortcutAction(SHORTCUT_CHAT_ROOM_FIRST);
    EXPECT_EQ(chat->GetChatMode(), 1);
}

TEST_F(MainFrameTest, ChatKeysAndOperations)
{
    CChatWindow* chat = frame->GetChatWindow();
    frame->RunShortcutAction(SHORTCUT_CHAT_SHOUT);
    EXPECT_EQ(chat->GetChatMode(), 0);
    // Shouting is not a mode of its own: the chat goes to mode 0 and the command is written into
    // the input. The space at the end lets the player type the message at once.
    EXPECT_TRUE(chat->GetMessageText() == CString(u"/shout "));

    // Whisper to the command target and to the recent names in turn.
    services.target = CString(u"Pirate");
    frame->RunShortcutAction(SHORTCUT_WHISPER_TARGET);
    EXPECT_EQ(chat->GetChatMode(), CChatWindow::MODE_WHISPER);
    EXPECT_TRUE(chat->GetTargetName() == CString(u"Pirate"));
    EXPECT_EQ(frame->IsChatInputFocused(), 1);
    // List 1 belongs to the key at offset 1. Offset 2 further down therefore finds a list that
    // this test never filled.
    CRecentNameList* recent = GetChatRoomManager().GetRecentNameList(1);
    recent->AddHead(CString(u"Older"));
    // Added at the head, so this name is the first one offered. A second press of the same key
    // moves on to the older one.
    recent->AddHead(CString(u"Newer"));
    frame->RunShortcutAction(SHORTCUT_WHISPER_RECENT_FIRST + 1);
    EXPECT_TRUE(chat->GetTargetName() == CString(u"Newer"));
    frame->RunShortcutAction(SHORTCUT_WHISPER_RECENT_FIRST + 1);
    EXPECT_TRUE(chat->GetTargetName() == CString(u"Older"));
    // An empty list changes nothing.
    frame->RunShortcutAction(SHORTCUT_WHISPER_RECENT_FIRST + 2);
    EXPECT_TRUE(chat->GetTargetName() == CString(u"Older"));

    // The character mode key in a main scene with the chat shown.
    frame->RunShortcutAction(SHORTCUT_CHARA_MODE);
    EXPECT_EQ(services.charaModes, (std::vector<int>{3}));

    // A hidden chat window takes no focus or whisper.
    chat->ShowWindow(CDxWindow::SHOW_HIDE);
    // The calls answer 0 so that a caller can tell that nothing happened; they do not show the
    // window on their own.
    EXPECT_EQ(frame->FocusChatInput(), 0);
    EXPECT_EQ(frame->StartWhisper(CString(u"X")), 0);
    EXPECT_EQ(frame->IsChatInputFocused(), 0);
    chat->ShowWindow(CDxWindow::SHOW_NOACTIVATE);

    // Collapse to 160 pixels above the bottom and back.
    const auto sizeGrip = [&] { return chat->GetDlgItem(CRyChatSize::WINDOW_ID)->IsWindowVisible() != FALSE; };
    // The window goes from 300 to 300 + 260 = 560. Collapsing keeps the bottom and leaves 160
    // pixels, so the top moves to 560 - 160 = 400.
    chat->MoveWindow(4, 300, CChatWindow::WIDTH, 260);
    frame->CollapseChatWindow();
    EXPECT_EQ(chat->GetRect().top, 400);
    EXPECT_FALSE(sizeGrip());
    // Collapsing a second time must not remember 400 as the top to go back to. The single restore
    // that follows has to give 300 again.
    frame->CollapseChatWindow();
    frame->RestoreChatWindow();
    EXPECT_EQ(chat->GetRect().top, 300);
    EXPECT_TRUE(sizeGrip());

    // GM operations on the application's GM chat state.
    EXPECT_EQ(frame->SetGmChatPartner(7, CString(u"GM")), 1);
    EXPECT_EQ(services.ended, 1);
    EXPECT_EQ(app->GetGmPartnerId(), 7);
    EXPECT_TRUE(app->GetGmPartnerName() == CString(u"GM"));
    app->BeginGmChat();
    app->AddGmCallKind(3);
    // Clearing leaves the GM chat running. The reset further down ends it and also drops the call
    // kinds still waiting, so taking one then gives 0.
    frame->ClearGmChatState();
    EXPECT_EQ(app->IsGmChat(), 1);
    app->AddGmCallKind(4);
    frame->ResetGmChatState();
    EXPECT_EQ(app->IsGmChat(), 0);
    EXPECT_EQ(app->TakeGmCallKind(FALSE), 0);
    services.openGmWindow = 30120;
    EXPECT_EQ(frame->NotifyGmCallWindows(1), 1);
    services.openGmWindow = 0;
    EXPECT_EQ(frame->NotifyGmCallWindows(1), 0);
    // The first argument chooses the speaker: 1 is the GM and 0 is the player. The partner's name
    // has survived the reset above, since the first line still carries it.
    frame->AddGmChatLine(1, CString(u"hello"));
    frame->AddGmChatLine(0, CString(u"hi"));
    ASSERT_EQ(services.lines.size(), 2u);
    EXPECT_EQ(services.lines[0].first, CHAT_LINE_GM);
    EXPECT_TRUE(services.lines[0].second == CString(u"GM"));
    EXPECT_TRUE(services.lines[1].second == CString(u"Me"));
}

}  // namespace

namespace {

TEST_F(MainFrameTest, DeactivationAndCancelEmptyThePressedKeys)
{
    frame->SendMessage(WM_KEYDOWN, 'A', 1);
    // Alt arrives as a system key message and must be tracked in the same list as ordinary keys,
    // hence the count of 2.
    frame->SendMessage(WM_SYSKEYDOWN, VK_MENU, 1);
    EXPECT_EQ(GetKeyStates().GetTrackedCount(), 2);
    frame->SendMessage(WM_SYSKEYUP, VK_MENU, 0xC0000001);
    EXPECT_EQ(GetKeyStates().GetTrackedCount(), 1);
    // Once the window is inactive, the releases go to another window. Keys left in the list would
    // then stay held for good, so all of them are dropped here.
    frame->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(GetKeyStates().GetTrackedCount(), 0);
    frame->SendMessage(WM_KEYDOWN, 'B', 1);
    frame->SendMessage(WM_CANCELMODE);
    EXPECT_EQ(GetKeyStates().GetTrackedCount(), 0);

    // A setting change with flags changes nothing of the frame's own.
    frame->SendMessage(WM_SETTINGCHANGE, 1, 0);
    EXPECT_FALSE(frame->IsDisplayRestorePending());

    // Set to zero first, so the values checked below can only come from the frame's answer to the
    // message.
    MINMAXINFO info{};
    frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 32767);
    EXPECT_EQ(info.ptMaxTrackSize.y, 32767);
}

TEST_F(MainFrameTest, WheelGoesToTheSceneWhenNoWindowTakesIt)
{
    // The high word is the wheel's movement and the low word the held buttons, here none. 120 is
    // one step of the wheel.
    frame->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(20, 20));
    EXPECT_EQ(CInputScene::log, (std::vector<std::string>{"wheel 120"}));
}

}  // namespace

namespace {

TEST_F(MainFrameTest, SystemReportLinesAreKeptAndFreed)
{
    const char16_t text[] = u"CPU: 8 cores";
    // The line must come from the process heap, because the frame takes it over with the message
    // and frees it. The test must not use or free it after sending. The size includes the closing
    // zero.
    auto* line = static_cast<char16_t*>(HeapAlloc(GetProcessHeap(), 0, sizeof(text)));
    ASSERT_NE(line, nullptr);
    std::copy(std::begin(text), std::end(text), line);
    EXPECT_EQ(frame->SendMessage(CMMORPGBaseMainFrame::WM_SYSTEM_REPORT, 0, reinterpret_cast<LPARAM>(line)), 0);
    ASSERT_EQ(app->GetReportLines().GetSize(), 1);
    EXPECT_TRUE(app->GetReportLines()[0] == CString(u"CPU: 8 cores"));
    // The ignored private messages answer 0 and change nothing.
    EXPECT_EQ(frame->SendMessage(CMMORPGBaseMainFrame::WM_WEB_IGNORED, 1, 2), 0);
    EXPECT_EQ(frame->SendMessage(CMMORPGBaseMainFrame::WM_PRIVATE_IGNORED, 1, 2), 0);
    EXPECT_EQ(app->GetReportLines().GetSize(), 1);
}

// The GM report window as the command controller keeps it: it records the
// report results it hears.
class CReportWindow : public CNeutralCommandWindow {
public:
    // The command controller owns the window, so the results are kept outside it by reference. The
    // vector has to live until the controller has let the window go.
    explicit CReportWindow(std::vector<int>& results) : m_results(results) {}
    int GetWindowId() const override { return 30119; }
    const char* GetWindowClassName() const override { return "CGMReportWindow"; }
    BOOL IsOnScreen() const override { return TRUE; }
    void DestroyWindow() override {}
    void OnSystemReportResult(int result) override { m_results.push_back(result); }

private:
    std::vector<int>& m_results;
};

TEST_F(MainFrameTest, SystemReportEndTellsTheGmReportWindowAndSetsTheFinishedFlag)
{
    // The collector posts its lines and then its end notice (1) to the
    // frame; 2 says a line could not be allocated.
    const auto postLine = [&](const char16_t* text) {
        // Counts the closing zero and two bytes for a character: "CPU: 8 cores" has 12 characters,
        // so 26 bytes are allocated and 13 units copied.
        const std::size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
        auto* line = static_cast<char16_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
        std::copy(text, text + bytes / sizeof(char16_t), line);
        frame->SendMessage(CMMORPGBaseMainFrame::WM_SYSTEM_REPORT, 0, reinterpret_cast<LPARAM>(line));
    };
    std::vector<int> results;
    // Without a GM report window the end is still recorded.
    EXPECT_FALSE(app->IsSystemReportFinished());
    postLine(u"CPU: 8 cores");
    frame->SendMessage(CMMORPGBaseMainFrame::WM_SYSTEM_REPORT, 1, 0);
    EXPECT_TRUE(app->IsSystemReportFinished());
    EXPECT_EQ(app->GetReportLines().GetSize(), 1);

    GetCommandController()->RegisterWindow(std::make_unique<CReportWindow>(results));
    // The end is sent again now that there is a window to hear it. An end notice of 1 reaches the
    // window as 1, while the 2 sent further down reaches it as 0.
    frame->SendMessage(CMMORPGBaseMainFrame::WM_SYSTEM_REPORT, 1, 0);
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(app->GetReportLines().GetSize(), 1);  // success keeps the lines
    // A failure tells the window 0 and empties the lines.
    postLine(u"GPU: none");
    ASSERT_EQ(app->GetReportLines().GetSize(), 2);
    frame->SendMessage(CMMORPGBaseMainFrame::WM_SYSTEM_REPORT, 2, 0);
    EXPECT_EQ(results, (std::vector<int>{1, 0}));
    EXPECT_EQ(app->GetReportLines().GetSize(), 0);
    // Finished means that the collector has ended, not that it succeeded, so the flag stays set
    // after a failure.
    EXPECT_TRUE(app->IsSystemReportFinished());
    // The window refers to the results vector of this test, so it is closed before that vector
    // goes away.
    GetCommandController()->CloseCommandWindows();
}

TEST_F(MainFrameTest, FullScreenDeactivationMinimisesAndMutes)
{
    // The sound is muted in either mode when the application loses its place in front. Minimising
    // is for full screen only, which is why the same message is sent twice.
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(GetSoundSystem().IsMuted());
    EXPECT_FALSE(frame->IsIconic());  // windowed: stays
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_FALSE(GetSoundSystem().IsMuted());

    CGameMainFrame::SetWindowSettings(1, 800, 600, -1, -1);
    frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(frame->IsIconic());
    // The frame is restored before it is activated again, so it does not stay minimised after this
    // test.
    frame->ShowWindow(SW_RESTORE);
    frame->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
}

TEST_F(MainFrameTest, LoadedFrameSitsWhereThePlacementRulePutsIt)
{
    RECT work{}, window{};
    // The work area is read from the system, so the test holds for whatever screen it runs on.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    frame->GetWindowRect(&window);
    // Loaded from the stored client rectangle of the settings at start-up.
    RECT stored = CGameMainFrame::GetWindowRectSetting();
    // The rule gets the outer size of the real window, borders included, since the outer window is
    // what has to fit into the work area.
    const POINT at = PlaceFrameInWorkArea(work, stored, window.right - window.left, window.bottom - window.top);
    EXPECT_EQ(window.left, at.x);
    EXPECT_EQ(window.top, at.y);
}

}  // namespace

namespace {

TEST_F(MainFrameTest, QueuedKeyReachesTheShortcutsThroughTheMessagePump)
{
    // Ctrl+Shift+N: the picture with name plates.
    keytest::HoldKey(app.get(), frame, VK_CONTROL, true);
    keytest::HoldKey(app.get(), frame, VK_SHIFT, true);
    // Emptied after the modifiers are held, so the check at the end concerns the letter alone.
    CInputScene::log.clear();
    // Posted and not sent: only a queued message passes through the pump and its translation step,
    // where the shortcuts are looked up.
    ASSERT_TRUE(frame->PostMessage(WM_KEYDOWN, 'N', 1));
    app->PumpMessage();
    EXPECT_TRUE(frame->IsScreenshotRequested());
    EXPECT_EQ(frame->GetScreenshotOption(1), 1);
    // The shortcut ended the message: the scene never saw the key.
    EXPECT_TRUE(CInputScene::log.empty());
    keytest::HoldKey(app.get(), frame, VK_SHIFT, false);
    keytest::HoldKey(app.get(), frame, VK_CONTROL, false);
}

}  // namespace

namespace {

TEST_F(MainFrameTest, ChatModeKeys)
{
    CChatWindow* chat = frame->GetChatWindow();
    struct {
        int action;
        BOOL company;
        int from, expected;
        const char16_t* input;
    } cases[] = {
        {SHORTCUT_CHAT_SAY, FALSE, 6, 0, u""},
        {SHORTCUT_CHAT_PARTY, FALSE, 0, 1, u""},
        {SHORTCUT_CHAT_COMPANY, TRUE, 0, 5, u""},
        {SHORTCUT_CHAT_COMPANY, FALSE, 1, 1, u""},
        {SHORTCUT_CHAT_NSHOUT, FALSE, 5, 0, u"/nshout "},
        {SHORTCUT_CHAT_ROOM_FIRST + 1, FALSE, 1, 1, u""},  // no room 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Clears what the previous row left in the input, such as the shout command, before the
        // row's own starting mode is set.
        chat->Reset();
        chat->SetChatMode(c.from, CString(u"someone"));
        services.company = c.company;
        // The key counts as handled even where the mode stays as it was, as for the company key
        // without a company or the key of a room that does not exist.
        EXPECT_EQ(frame->RunShortcutAction(c.action), 1);
        EXPECT_EQ(chat->GetChatMode(), c.expected);
        EXPECT_TRUE(chat->GetMessageText() == CString(c.input));
    }
    // The emotion key opens the emotion menu while the emotion button is
    // shown and enabled.
    chat->Reset();
    CChatMenu& emotions = chat->GetMenu(CChatWindow::ID_EMOTION_MENU);
    // The key follows the button's state: with the button disabled the same key must leave the
    // menu closed.
    chat->GetEmotionButton().EnableWindow(FALSE);
    frame->RunShortcutAction(SHORTCUT_CHAT_INPUT);
    EXPECT_FALSE(emotions.IsOpen());
    chat->GetEmotionButton().EnableWindow(TRUE);
    frame->RunShortcutAction(SHORTCUT_CHAT_INPUT);
    EXPECT_TRUE(emotions.IsOpen());
    // Sends the chat window the notice that a popup menu gives when it hides, which is what makes
    // it count as closed.
    chat->OnCommand(CChatWindow::ID_EMOTION_MENU, CPopupMenu::CODE_HIDDEN, 0);
    EXPECT_FALSE(emotions.IsOpen());
}

}  // namespace

namespace {

TEST_F(MainFrameTest, CursorByPlaceAndMovie)
{
    // The null cursor expected inside the window hides the system's own, so the test first makes
    // sure that the game's cursors are loaded.
    ASSERT_TRUE(GetCursorManager().IsLoaded());
    POINT inside{10, 10};
    // SetCursorPos works in screen positions, so the point inside the client area has to be
    // converted first.
    frame->ClientToScreen(&inside);
    RECT window{};
    frame->GetWindowRect(&window);
    const POINT outside{window.right + 20, window.top + 10};
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    struct Case {
        const char* name;
        POINT at;
        BOOL movie;
        HCURSOR expected;
    } cases[] = {
        {"inside", inside, FALSE, nullptr},
        {"inside over a movie", inside, TRUE, app->GetAppCursor()},
        {"outside", outside, FALSE, arrow},
        {"outside while a movie plays", outside, TRUE, arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->SetMoviePlaying(c.movie);
        SetCursorPos(c.at.x, c.at.y);
        // A cross is none of the expected cursors, so each row, the null one included, passes only
        // if the call really changed the cursor.
        SetCursor(LoadCursorA(nullptr, IDC_CROSS));
        EXPECT_EQ(frame->OnFrameSetCursor(), 1);
        EXPECT_EQ(GetCursor(), c.expected);
    }
    app->SetMoviePlaying(FALSE);
}

}  // namespace
namespace {

// The lookup over the fixed bindings, the function-key slots and the
// priority groups, with the keyboard's modifiers as the queue reports them.
TEST_F(MainFrameTest, KeysGiveShortcutIdsByBindingsSlotsAndPriority)
{
    CShortcutKeys& keys = GetShortcutKeys();
    // Without the one-key flag the plain letters do nothing.
    GetClientFlags().Set(CShortcutKeys::FLAG_ONE_KEY, FALSE);
    for (UINT letter : {'C', 'X', 'I', 'O', 'V', 'B', 'N', 'M', 'Q', 'D', 'E', 'Z', 'S', 'F', 'R'})
        EXPECT_EQ(keys.OnKeyDown(letter), 0) << char(letter);

    // Slot 0 belongs to F1. It is set to 20 for the whole test, so that the cases below show what
    // comes before it.
    keys.SetSlot(0, 20);
    EXPECT_EQ(keys.OnKeyDown(VK_F1), 20);  // the slot before the F1 bindings
    CShortcutHudScene scene;
    CSkillPanel* panel = OpenSkillPanel(scene, app->GetSkillHolders());
    ASSERT_NE(panel, nullptr);
    // Three states of one panel are tried with the same key: with its slots shown F1 gives 48,
    // while it waits for them 41, and the slot's own 20 needs the panel closed.
    panel->SetMode(CSkillPanel::MODE_SLOTS);
    EXPECT_EQ(keys.OnKeyDown(VK_F1), 48);  // the skill panel's slot wins
    panel->SetMode(CSkillPanel::MODE_SLOTS_WAITING);
    EXPECT_EQ(keys.OnKeyDown(VK_F1), 41);  // beside the open panel only F9 to F12 slots count
    panel->SetMode(CSkillPanel::MODE_STRIP);
    GetOperationManager().CloseAll(&scene);
    // The lookup asks the application's own sea battle and not the recorder, so a battle is
    // started here. It is cleared again so that the cases with Ctrl are not affected by it.
    app->GetSeaBattle().Start(1, 1);
    EXPECT_EQ(keys.OnKeyDown(VK_F1), 41);  // the sea battle's first action
    app->GetSeaBattle().Clear();

    struct Case {
        UINT key;
        BOOL up;
        int id;
    };
    // Slot 0 still holds 20, yet F1 with Ctrl gives 0: the slots count without the modifier only.
    // The digit and its number-pad key share one id, print screen answers on release alone and L
    // on the press alone.
    keytest::HoldKey(app.get(), frame, VK_CONTROL, true);
    for (const Case& c :
         {Case{VK_F1, FALSE, 0}, Case{'1', FALSE, 62}, Case{VK_NUMPAD1, FALSE, 62}, Case{VK_SNAPSHOT, FALSE, 0},
          Case{VK_SNAPSHOT, TRUE, 13}, Case{'L', FALSE, 40}, Case{'L', TRUE, 0}})
        EXPECT_EQ(c.up ? keys.OnKeyUp(c.key) : keys.OnKeyDown(c.key), c.id) << c.key << " up " << c.up;
    keytest::HoldKey(app.get(), frame, VK_CONTROL, false);
    // The key table is shared by the client, so the slot is emptied again.
    keys.SetSlot(0, 0);
}

}  // namespace
