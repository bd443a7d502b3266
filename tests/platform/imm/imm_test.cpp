// The input-method stand-in: contexts, composition parts, candidate lists
// and notifications with the scripted backend, and SDL2's text editing
// events under the offscreen driver becoming IME messages.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "backend/backend.h"
#include "imm/imm.h"
#include "test_support.h"
#include "user/sdl_backend.h"

namespace {

// One message as the window procedure got it. The strings are copied on arrival because the
// context does not keep them: after a completed composition ReadString gives an empty result,
// while the entry still holds "abcd".
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::u16string comp, result;
};
std::vector<Seen> g_seen;

// Asks for the size first and then fetches the text. Sizes are in bytes, so "abcd" reports 8 and
// the string gets 4 units.
std::u16string ReadString(HIMC himc, DWORD index)
{
    const LONG size = ImmGetCompositionStringW(himc, index, nullptr, 0);
    // The size stays signed until this test, so that a negative error code ends here as an empty
    // string and is not cast to a huge length.
    if (size <= 0) return {};
    std::u16string s(static_cast<size_t>(size) / 2, u'\0');
    ImmGetCompositionStringW(himc, index, s.data(), static_cast<DWORD>(size));
    return s;
}

// Composition messages stop here with 0, while the other recorded kinds still go on to
// DefWindowProcA.
LRESULT ImeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The start, end and composition messages have consecutive numbers, so this range takes in
    // WM_IME_ENDCOMPOSITION as well.
    if (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION) {
        const HIMC himc = ImmGetContext(hwnd);
        g_seen.push_back({message, wParam, lParam, ReadString(himc, GCS_COMPSTR), ReadString(himc, GCS_RESULTSTR)});
        return 0;
    }
    if (message == WM_IME_NOTIFY || message == WM_CHAR || message == WM_IME_SETCONTEXT || message == WM_INPUTLANGCHANGE)
        g_seen.push_back({message, wParam, lParam, {}, {}});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives each test a fresh window whose procedure is ImeProc and an empty record. Tests clear
// g_seen again before each step whose messages they compare.
class ImmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetImmForTests();
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = ImeProc;
        wc.lpszClassName = "ImmTest";
        RegisterClassExA(&wc);
        hwnd_ = CreateWindowExA(0, "ImmTest", "t", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        // Messages recorded while the window was being created do not belong to the test.
        g_seen.clear();
    }
    void TearDown() override
    {
        DestroyWindow(hwnd_);
        platform::ResetImmForTests();
        platform::ResetWindowManagerForTests();
    }
    // Dispatches what is queued for any window of the thread. The guard stops after 1000 messages,
    // so a window that keeps posting to itself cannot hang the test.
    static void Pump()
    {
        MSG msg;
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Pumps first, so posted messages are listed along with those sent directly. It does not clear
    // g_seen, and callers go on to index the same entries.
    std::vector<UINT> Messages() const
    {
        Pump();
        std::vector<UINT> out;
        for (const Seen& s : g_seen) out.push_back(s.message);
        return out;
    }

    HWND hwnd_ = nullptr;
};

// Walks one window through association, open status, conversion modes and the default IME window,
// with the scripted backend standing behind the calls.
TEST_F(ImmTest, ContextsCarryOpenStatusConversionAndAssociation)
{
    platform::CScriptedImeBackend script;
    script.SetLayout(reinterpret_cast<HKL>(0xE0010804));
    // The script is declared before the change and so is destroyed after it; the backend holds a
    // bare pointer to it.
    platform::ScopedBackendChange change([&](platform::Backend& b) { b.ime = &script; });
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0)), 0xE0010804u);
    EXPECT_EQ(ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY), DWORD{IME_PROP_AT_CARET | IME_PROP_UNICODE});
    const HIMC a = ImmCreateContext(), b = ImmCreateContext();
    // Each association returns the context it replaces, so the three calls give null, a and b in
    // turn.
    EXPECT_EQ(ImmAssociateContext(hwnd_, a), nullptr);
    EXPECT_EQ(ImmAssociateContext(hwnd_, b), a);
    EXPECT_EQ(ImmAssociateContext(hwnd_, nullptr), b);
    EXPECT_EQ(ImmGetContext(hwnd_), nullptr);
    // With a associated again but still closed, the refused feed below is due to the open status
    // and not to a missing context.
    ImmAssociateContext(hwnd_, a);
    EXPECT_FALSE(ImmGetOpenStatus(a));
    // Without an open context nothing is the input method's.
    EXPECT_FALSE(platform::ImeFeedResult(hwnd_, u"x"));
    EXPECT_TRUE(ImmSetOpenStatus(a, TRUE));
    EXPECT_TRUE(ImmGetOpenStatus(a));
    // The 8 is the sentence mode. It must come back in its own variable, apart from the conversion
    // mode.
    EXPECT_TRUE(ImmSetConversionStatus(a, IME_CMODE_NATIVE, 8));
    DWORD conversion = 0, sentence = 0;
    EXPECT_TRUE(ImmGetConversionStatus(a, &conversion, &sentence));
    EXPECT_EQ(conversion, DWORD{IME_CMODE_NATIVE});
    EXPECT_EQ(sentence, 8u);
    // The default IME window passes WM_IME_CONTROL to the input method.
    SendMessageA(ImmGetDefaultIMEWnd(hwnd_), WM_IME_CONTROL, IMC_CLOSESTATUSWINDOW, 0);
    // Both directions are checked, since a field that merely kept its starting value would fail
    // one of them.
    EXPECT_EQ(script.statusWindowOpen, 0);
    SendMessageA(ImmGetDefaultIMEWnd(hwnd_), WM_IME_CONTROL, IMC_OPENSTATUSWINDOW, 0);
    EXPECT_EQ(script.statusWindowOpen, 1);
    BOOL show = FALSE;
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETSHOWIMEUI, 0, &show, 0));
    EXPECT_TRUE(show);
    // Injected keys are seen by the backend.
    keybd_event(VK_NEXT, 0, 0, 0);
    ASSERT_EQ(script.keys.size(), 1u);
    EXPECT_EQ(script.keys[0].vk, VK_NEXT);
    EXPECT_TRUE(ImmDestroyContext(a));
    EXPECT_TRUE(ImmDestroyContext(b));
    // A destroyed handle yields a negative error code instead of a size, which ReadString would
    // turn into an empty string.
    EXPECT_EQ(ImmGetCompositionStringW(a, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
}

// Follows one composition from feeding through candidate selection to completion, then a second
// one to its cancelling. The later steps depend on the state left by the earlier ones.
TEST_F(ImmTest, CompositionsResultsAndCandidatesReachTheWindowAsImeMessages)
{
    platform::CScriptedImeBackend script;
    platform::ScopedBackendChange change([&](platform::Backend& b) { b.ime = &script; });
    const HIMC himc = ImmCreateContext();
    ImmAssociateContext(hwnd_, himc);
    ImmSetOpenStatus(himc, TRUE);
    // Whatever association and opening have queued is delivered and dropped before the first
    // comparison.
    Pump();
    g_seen.clear();
    platform::SImeComposition c;
    c.text = u"abcd";
    // Clauses are start offsets closed by the text length: 0, 2, 4 means "ab" and "cd". Attributes
    // go one to a character, so "cd" is the target clause and the cursor stands before it.
    c.clauses = {0, 2, 4};
    c.attributes = {ATTR_CONVERTED, ATTR_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED};
    c.cursor = 2;
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
    EXPECT_EQ(g_seen[1].lParam, LPARAM{GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPCLAUSE | GCS_COMPATTR});
    EXPECT_EQ(g_seen[1].comp, u"abcd");
    DWORD clauses[3] = {};
    // The return value counts bytes: three DWORD offsets make 12.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPCLAUSE, clauses, sizeof clauses), 12);
    EXPECT_EQ(clauses[1], 2u);
    // For the cursor the return value is the position itself, not a size, and no buffer is needed.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_CURSORPOS, nullptr, 0), 2);
    // A short buffer takes what fits.
    BYTE attr[2] = {};
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPATTR, attr, 2), 2);
    // Candidates: opened, then changed by a selection.
    platform::SImeCandidates cand;
    cand.items = {u"x", u"yy", u"zzz"};
    // With two items to a page, "zzz" at index 2 begins the second page, which is why dwPageStart
    // becomes 2 after the selection.
    cand.pageSize = 2;
    g_seen.clear();
    ASSERT_TRUE(platform::ImeFeedCandidates(hwnd_, cand));
    EXPECT_TRUE(ImmNotifyIME(himc, NI_SELECTCANDIDATESTR, 0, 2));
    Pump();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].wParam, WPARAM{IMN_OPENCANDIDATE});
    EXPECT_EQ(g_seen[1].wParam, WPARAM{IMN_CHANGECANDIDATE});
    const DWORD size = ImmGetCandidateListW(himc, 0, nullptr, 0);
    std::vector<BYTE> buffer(size);
    auto* list = reinterpret_cast<CANDIDATELIST*>(buffer.data());
    ASSERT_EQ(ImmGetCandidateListW(himc, 0, list, size), size);
    EXPECT_EQ(list->dwCount, 3u);
    EXPECT_EQ(list->dwSelection, 2u);
    EXPECT_EQ(list->dwPageStart, 2u);
    DWORD third = 0;
    // The third offset lies 8 bytes into dwOffset, which is declared with a single element, so it
    // is copied out by address. Offsets count from the start of the structure.
    std::memcpy(&third, buffer.data() + offsetof(CANDIDATELIST, dwOffset) + 8, 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data() + third)), u"zzz");
    ASSERT_EQ(script.notifies.size(), 1u);
    EXPECT_EQ(script.notifies[0].action, DWORD{NI_SELECTCANDIDATESTR});
    // Completing turns the composition into the result and ends it.
    g_seen.clear();
    EXPECT_TRUE(ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    // The candidates' close is posted: it arrives after the result.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION, WM_IME_NOTIFY}));
    EXPECT_EQ(g_seen[0].result, u"abcd");
    EXPECT_TRUE(g_seen[0].lParam & GCS_RESULTSTR);
    EXPECT_FALSE(platform::ImeIsComposing(himc));
    EXPECT_EQ(ReadString(himc, GCS_RESULTSTR), u"");
    // Cancelling a composition ends it without a result.
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    // No pump is needed before clearing: the feed has already delivered its start and composition
    // messages, or they would turn up in the list below.
    g_seen.clear();
    ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_IME_ENDCOMPOSITION}));
    ImmDestroyContext(himc);
}

// Drives the same window procedure from SDL's event queue. Editing and Text only push events; they
// become window messages when Pump runs.
class ImmSdlTest : public ImmTest {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver already set in the environment. The variable has to
        // be set before the backend starts SDL.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        ASSERT_TRUE(platform::StartSdlBackend(&error)) << error;
        ImmTest::SetUp();
        // The base fixture's window is not visible. It is replaced by a visible one that takes the
        // focus and whose SDL window the events are addressed to.
        DestroyWindow(hwnd_);
        hwnd_ = CreateWindowExA(0, "ImmTest", "t", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        SetFocus(hwnd_);
        sdl_ = platform::SdlWindowOf(hwnd_);
        ASSERT_NE(sdl_, nullptr);
        Pump();
        g_seen.clear();
    }
    void TearDown() override
    {
        // The window goes first, while SDL is still running.
        ImmTest::TearDown();
        platform::StopSdlBackend();
    }
    // The start value counts characters, not UTF-8 bytes. Text longer than the event's fixed array
    // is cut by the copy, so long text needs SDL_TEXTEDITING_EXT.
    void Editing(const char* utf8, int start)
    {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        e.edit.windowID = SDL_GetWindowID(sdl_);
        SDL_strlcpy(e.edit.text, utf8, sizeof(e.edit.text));
        e.edit.start = start;
        SDL_PushEvent(&e);
    }
    void Text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(sdl_);
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }

    // Looked up from hwnd_ and not destroyed by the fixture itself.
    SDL_Window* sdl_ = nullptr;
};

// Sends the same kinds of event first without a context and then with an open one, where they
// become composition messages and a result.
TEST_F(ImmSdlTest, TextEditingComposesAndTextInputCommitsOnlyWhileAnOpenContextIsAssociated)
{
    platform::ScopedBackendChange change([](platform::Backend& b) { b.ime = &platform::GetSdlImeBackend(); });
    // No context: typed text is plain WM_CHAR, composition goes nowhere.
    Editing("k", 1);
    Text("a");
    Pump();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CHAR}));
    const HIMC himc = ImmCreateContext();
    ImmAssociateContext(hwnd_, himc);
    ImmSetOpenStatus(himc, TRUE);
    Pump();
    g_seen.clear();
    Editing("\xE3\x85\x8E", 1);  // one Hangul letter, caret after it
    Pump();
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
    EXPECT_EQ(g_seen[1].comp, u"\u314E");
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_CURSORPOS, nullptr, 0), 1);
    DWORD clauses[2] = {};
    // Starts as 9, so that finding ATTR_INPUT, which is 0, proves the byte was written.
    BYTE attr = 9;
    // The SDL event carries no clauses, yet one covering the whole text is reported: offsets 0 and
    // 1, two DWORDs, 8 bytes.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPCLAUSE, clauses, sizeof clauses), 8);
    EXPECT_EQ(clauses[1], 1u);
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPATTR, &attr, 1), 1);
    EXPECT_EQ(attr, BYTE{ATTR_INPUT});
    g_seen.clear();
    Text("\xED\x95\x9C");
    Pump();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    EXPECT_EQ(g_seen[0].result, u"\uD55C");
    // A composition longer than the short event's buffer comes whole.
    std::string longText;
    for (int i = 0; i < 20; ++i) longText += "\xE3\x81\x8B";  // 60 bytes of kana
    SDL_Event ext{};
    ext.type = SDL_TEXTEDITING_EXT;
    ext.editExt.windowID = SDL_GetWindowID(sdl_);
    // The text of an extended event is separate heap memory that its receiver releases with
    // SDL_free, so it must come from SDL's allocator.
    ext.editExt.text = SDL_strdup(longText.c_str());
    ext.editExt.start = 20;
    SDL_PushEvent(&ext);
    // Clearing after the push loses nothing, because the event is still waiting in the queue.
    g_seen.clear();
    Pump();
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().comp, std::u16string(20, u'\u304B'));
    // An empty edit ends a composition.
    Editing("x", 1);
    Pump();
    g_seen.clear();
    Editing("", 0);
    Pump();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_IME_ENDCOMPOSITION}));
    ImmDestroyContext(himc);
}

}  // namespace
