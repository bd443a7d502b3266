// The application's message loop with its idle counts, and frame windows
// receiving their messages through the class library's handlers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "test_support.h"
#include "user/backend.h"
#include "win32/msgbox.h"
#include "win32/profile.h"

namespace {

// Idles until count 3 like the game does, and asks the test what to do then.
class CountingApp : public CWinApp {
public:
    CountingApp() : CWinApp("Counting") {}
    std::vector<LONG> counts;
    int cycles = 0;
    // Number of idle cycles, each counting 0 to 3, after which the application quits.
    int quitAfter = 2;
    bool gameLikePump = false;

    // A cycle ends at count 3. The last one posts WM_QUIT with code 7; an earlier one posts a
    // message that wakes the blocking pump and starts the count again at 0. With the game's pump
    // nothing is posted, as that pump restarts the count itself.
    BOOL OnIdle(LONG lCount) override
    {
        counts.push_back(lCount);
        if (lCount == 3) {
            if (++cycles >= quitAfter)
                PostQuitMessage(7);
            else if (!gameLikePump)
                PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);
        }
        // A false result ends the idle work, so counts 0, 1 and 2 ask for more and 3 doesn't.
        return lCount < 3;
    }

    // The game's pump: never blocks; with nothing waiting it marks an idle
    // pass (message 0) and sleeps a millisecond.
    BOOL PumpMessage() override
    {
        if (!gameLikePump) return CWinApp::PumpMessage();
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Message 0 passes IsIdleMessage as news, so Run starts counting from 0 again although
            // nothing was retrieved.
            m_msgCur.message = 0;
            SleepEx(1, TRUE);
            return TRUE;
        }
        return CWinApp::PumpMessage();
    }
};

TEST(WinAppLoop, IdleCountsRestartAfterEachMessageAndRunEndsWithTheQuitCode)
{
    testsupport::FakeClock clock(100);
    {
        CountingApp app;
        EXPECT_EQ(app.Run(), 7);
        EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2, 3, 0, 1, 2, 3}));
    }
    {
        CountingApp app;
        app.gameLikePump = true;
        app.quitAfter = 3;
        EXPECT_EQ(app.Run(), 7);
        EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
        // Three cycles have two gaps, so the clock goes from 100 to 102. After the third cycle
        // WM_QUIT is waiting, so the pump doesn't sleep again.
        EXPECT_EQ(clock.Now(), 102u) << "one 1 ms idle sleep between cycles";
    }
    platform::ResetWindowManagerForTests();
}

TEST(WinAppLoop, MessagesThatAreNoNewsDoNotRestartIdling)
{
    CountingApp app;
    // The order of the rows matters, because a mouse move is compared with the position of the one
    // before: 5,5 is news, 5,5 again isn't, and 6,5 is.
    struct Case {
        UINT message;
        POINT pt;
        BOOL idle;
    } cases[] = {
        {WM_MOUSEMOVE, {5, 5}, TRUE}, {WM_MOUSEMOVE, {5, 5}, FALSE},  // same place again
        {WM_MOUSEMOVE, {6, 5}, TRUE}, {WM_PAINT, {}, FALSE},         {WM_SYSTIMER, {}, FALSE},
        {WM_TIMER, {}, TRUE},         {WM_KEYDOWN, {}, TRUE},        {0, {}, TRUE},  // the game's idle pass
    };
    for (const Case& c : cases) {
        MSG m{};
        m.message = c.message;
        m.pt = c.pt;
        EXPECT_EQ(app.IsIdleMessage(&m), c.idle) << std::hex << c.message;
    }
    // The base idle work: count 0 asks for more, count 1 is the last.
    CWinApp plain("plain");
    EXPECT_TRUE(plain.OnIdle(0));
    EXPECT_FALSE(plain.OnIdle(1));
}

class ModalApp : public CWinApp {
public:
    std::vector<UINT_PTR> filtered;
    // Takes one timer number and leaves the rest to the base class. TRUE means that the message is
    // used up and the modal loop must not dispatch it.
    BOOL ProcessMessageFilter(int code, LPMSG msg) override
    {
        if (msg->message == WM_TIMER && msg->wParam == 20030114) {
            filtered.push_back(msg->wParam);
            return TRUE;
        }
        return CWinApp::ProcessMessageFilter(code, msg);
    }
};

TEST(WinAppLoop, ModalLoopMessagesReachTheApplicationsFilter)
{
    // Constructing the application object is enough for CallMsgFilter to reach it; the test
    // installs no hook of its own.
    ModalApp app;
    MSG m{};
    m.message = WM_TIMER;
    m.wParam = 20030114;
    EXPECT_TRUE(CallMsgFilterA(&m, MSGF_MENU));
    m.wParam = 1;
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_MENU));
    EXPECT_EQ(app.filtered, (std::vector<UINT_PTR>{20030114}));
}

// A frame like the game's: its own class, a fixed style, private messages.
class TestFrame : public CFrameWnd {
public:
    // Points into the running fixture, so SetUp must set it before a frame is created: OnCreate
    // and OnDestroy write through it unchecked.
    static std::vector<UINT>* log;
    // Constructions less destructions. Frames delete themselves, so this count is how a test sees
    // that it happened without touching the freed object.
    static int alive;
    TestFrame() { ++alive; }
    ~TestFrame() override { --alive; }

    // Runs the base class first and then overwrites the class and style, so the style passed to
    // LoadFrame has no say in the result.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override
    {
        if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
        cs.lpszClass = "Ryvalt Test MainFrame";
        cs.style = 0x00CA8000;
        return TRUE;
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == 0x8401) {
            auto* line = reinterpret_cast<char*>(lParam);
            // The string copies the text, so the sender's array can be freed right after. The
            // message carries ownership, and the array must come from new[].
            lines.push_back(line);
            delete[] line;
            *pResult = 0;
            return TRUE;
        }
        return CFrameWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    // Shortcut keys are taken before translation, as the game's frame does.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) {
            ++shortcuts;
            // TRUE keeps the key from being both translated and dispatched, so neither OnKeyDown
            // nor OnChar sees it.
            return TRUE;
        }
        return CFrameWnd::PreTranslateMessage(pMsg);
    }
    int shortcuts = 0;
    std::vector<UINT> chars;
    void OnChar(UINT nChar, UINT, UINT) override { chars.push_back(nChar); }
    std::vector<std::string> lines;
    std::vector<UINT> keys;
    std::vector<CSize> sizes;

protected:
    int OnCreate(LPCREATESTRUCTA cs) override
    {
        log->push_back(WM_CREATE);
        return CFrameWnd::OnCreate(cs);
    }
    // Adds three entries for each key, in the order of the parameters, so one press compares as a
    // triple.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        keys.push_back(nChar);
        keys.push_back(nRepCnt);
        keys.push_back(nFlags);
    }
    void OnSize(UINT nType, int cx, int cy) override
    {
        sizes.push_back(CSize(cx, cy));
        CFrameWnd::OnSize(nType, cx, cy);
    }
    void OnDestroy() override
    {
        log->push_back(WM_DESTROY);
        CFrameWnd::OnDestroy();
    }
};
std::vector<UINT>* TestFrame::log = nullptr;
int TestFrame::alive = 0;

class WinAppFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestFrame::log = &log_;
        WNDCLASSEXA wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxWndProc;
        wc.lpszClassName = "Ryvalt Test MainFrame";
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    void TearDown() override
    {
        // A test's handler captures that test's local variables by reference, so it must not
        // outlive the test.
        platform::SetMessageBoxHandler({});
        platform::ResetWindowManagerForTests();
    }
    // Follows the class library's loop: the application, and through it the frame, may take a
    // message before it is translated and dispatched.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!app_.PreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    std::vector<UINT> log_;
    CWinApp app_{"Ryvalt Online"};
};

TEST_F(WinAppFrames, LoadedFrameGetsItsMessagesThroughHandlersAndDeletesItselfWhenClosed)
{
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->LoadFrame(128, 0x00CF8000 & ~0x8000u));
    // Being the main window is what makes closing this frame end the message loop, as checked at
    // the end of the test.
    app_.m_pMainWnd = frame;
    HWND h = frame->m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(h), frame);
    // LoadFrame was given 0x00CF0000, so 0x00CA8000 shows that PreCreateWindow had the last word.
    // WS_CLIPSIBLINGS is masked out because the system adds it to top-level windows.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & ~WS_CLIPSIBLINGS, 0x00CA8000u);
    EXPECT_EQ(log_, (std::vector<UINT>{WM_CREATE}));

    // A worker's heap line arrives and the frame frees it.
    char* line = new char[6];
    std::memcpy(line, "hello", 6);
    ASSERT_TRUE(PostMessageA(h, 0x8401, 0, reinterpret_cast<LPARAM>(line)));
    // The handler gets lParam in two halves: the low word 1 as the repeat count and the high word
    // 0x4001 as the flags.
    PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0x40010001);
    PostMessageA(h, WM_KEYDOWN, VK_F5, 0x003F0001);
    PostMessageA(h, WM_IME_CHAR, 0xD55C, 1);
    Pump();
    EXPECT_EQ(frame->lines, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(frame->keys, (std::vector<UINT>{VK_ESCAPE, 1, 0x4001})) << "F5 never reaches the handler";
    EXPECT_EQ(frame->shortcuts, 1);
    EXPECT_EQ(frame->chars, (std::vector<UINT>{27, 0xD55C})) << "Escape's own character, then the committed one";
    MSG f5{};
    f5.hwnd = h;
    f5.message = WM_KEYDOWN;
    f5.wParam = VK_F5;
    EXPECT_TRUE(AfxPreTranslateMessage(&f5));

    // Losing the caption makes the client area the whole window.
    frame->SetWindowPos(&CWnd::wndBottom, 0, 0, 400, 300, SWP_NOACTIVATE);
    // Drops the sizes recorded by the move above, so that what follows counts only the effect of
    // the style change.
    frame->sizes.clear();
    EXPECT_TRUE(frame->ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED));
    ASSERT_EQ(frame->sizes.size(), 1u);
    EXPECT_EQ(frame->sizes[0], CSize(400, 300));
    // It is the only top-level window, so it is also the topmost one even after being placed at
    // the bottom.
    EXPECT_EQ(GetTopWindow(nullptr), h);

    // The greyed close item swallows the close command; enabled, it closes.
    frame->GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(h));
    frame->GetSystemMenu(FALSE)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    // The frame is deleted inside this call. From here on only the handle value, the static
    // members and the fixture's own objects may be used.
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(TestFrame::alive, 0) << "the frame deleted itself";
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
    EXPECT_EQ(log_, (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "closing the main window ends the loop";
}

TEST_F(WinAppFrames, RefusedCreationFailsLoadFrameAndWindowsWithoutObjectsGetTemporaryOnes)
{
    class Refusing : public TestFrame {
    protected:
        // A result of -1 from WM_CREATE makes the system abandon the window, so LoadFrame returns
        // FALSE. The frame is already deleted by then and must not be touched or deleted by the
        // test.
        int OnCreate(LPCREATESTRUCTA) override { return -1; }
    };
    auto* frame = new Refusing;
    EXPECT_FALSE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(TestFrame::alive, 0) << "a refused frame is deleted like a closed one";

    // Created directly and not through a CWnd, so no object of the class library belongs to it.
    HWND plain = CreateWindowExA(0, "Ryvalt Test MainFrame", "plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(plain, nullptr);
    // FromHandle makes a temporary object for such a window and returns the same one when asked
    // again, while FromHandlePermanent finds only windows with an object of their own and gives
    // null.
    CWnd* temp = CWnd::FromHandle(plain);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    EXPECT_EQ(CWnd::FromHandle(plain), temp);
    EXPECT_EQ(temp->m_hWnd, plain);
    DestroyWindow(plain);
}

TEST_F(WinAppFrames, AfxMessageBoxIsOwnedByTheMainWindowWithTheApplicationsCaption)
{
    std::vector<platform::MessageBoxRequest> shown;
    // Stands in for the dialog: it keeps a copy of each request and answers OK at once, so the
    // test doesn't wait for a user.
    platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW));
    app_.m_pMainWnd = frame;
    EXPECT_EQ(AfxMessageBox("Failed to initialize 3D-system(3)"), IDOK);
    EXPECT_EQ(AfxMessageBox("stop", MB_OK | MB_ICONHAND), IDOK);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, frame->m_hWnd);
    EXPECT_EQ(shown[0].caption, "Ryvalt Online");
    EXPECT_EQ(shown[0].text, "Failed to initialize 3D-system(3)");
    // The first call names no icon and gets the exclamation mark by default; the second keeps the
    // icon it asked for.
    EXPECT_EQ(shown[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(shown[1].type, MB_OK | MB_ICONHAND);
    frame->DestroyWindow();
    EXPECT_EQ(TestFrame::alive, 0);
}

}  // namespace

namespace {

TEST(WinAppProfile, ProfileMembersUseTheNamedSettingsFile)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "RyOnline.ini").string();
    CWinApp app("Ryvalt Online");
    app.SetProfileName(path.c_str());
    EXPECT_STREQ(app.m_pszProfileName, path.c_str());
    ASSERT_TRUE(app.WriteProfileInt("window", "width", 1024));
    ASSERT_TRUE(app.WriteProfileString("login", "prof", "abc"));
    // Starts with a zero byte and includes 0xFF, so the value comes back whole only if its length
    // is kept and no byte is taken for a terminator.
    const BYTE blob[] = {0x00, 0x1F, 0xFF};
    ASSERT_TRUE(app.WriteProfileBinary("Special", "Blob", const_cast<BYTE*>(blob), sizeof(blob)));

    // Section and key were written in lower case and are found in another case, as profile names
    // ignore case.
    EXPECT_EQ(GetProfileIntA("WINDOW", "Width", 0), 1024u) << "the kernel's profile sees the same file";
    EXPECT_EQ(app.GetProfileInt("window", "missing", 7), 7u);
    EXPECT_EQ(std::string(app.GetProfileString("login", "prof").GetString()), "abc");
    BYTE* data = nullptr;
    UINT size = 0;
    // On success the call allocates the buffer with new[] and the caller frees it with delete[].
    ASSERT_TRUE(app.GetProfileBinary("Special", "Blob", &data, &size));
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(data[1], 0x1F);
    delete[] data;
    // data still holds the address freed above, so the null check that follows shows that a failed
    // lookup resets the pointer.
    EXPECT_FALSE(app.GetProfileBinary("Special", "None", &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(testsupport::ReadFileBytes(path).size(), 0u);
    platform::SetProfileFile("");
}

}  // namespace
