// The edit box with the IME stand-in's scripted backend, on the recording
// device: typing and its limits, keys, the composition inline with its
// clause colours, the drawn candidate list, the IME switched by focus, and
// the clipboard.
#include "../../platform/d3d9/gl_fixture.h"
#include "backend/backend.h"
#include "draw2d/fontmanager.h"
#include "imm/imm.h"
#include "settings/options.h"
#include "ui/ryeditbox.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "window_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CFramedWindow;

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CImeManager::GetInstance().HandleMessage(message, wParam, &lParam)) return 0;
    if (message == WM_IME_CHAR) ADD_FAILURE() << "WM_IME_CHAR reached the default procedure";
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class COwner : public CFramedWindow {
public:
    void OnCommand(int id, int code, int) override { codes.push_back({id, code}); }
    int OnLButtonDown(UINT, POINT) override { return ++presses, 1; }
    std::vector<std::pair<int, int>> codes;
    int presses = 0;
};

class EditBoxTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        platform::ResetImmForTests();
        change_ = std::make_unique<platform::ScopedBackendChange>([this](platform::Backend& b) { b.ime = &ime_; });
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "EditBoxFrame";
        RegisterClassExA(&wc);
        hwnd_ = CreateWindowExA(0, "EditBoxFrame", "f", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        frame_.m_hWnd = hwnd_;
        app_.m_pMainWnd = &frame_;
        SetFocus(hwnd_);
        CImeManager::GetInstance().Create(hwnd_);
        ASSERT_TRUE(owner_.Create(RECT{100, 100, 500, 400}, CDxWindow::MODE_TOP, 0, 7, nullptr));
        owner_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        TakeQueuedSoundIds();
    }
    void TearDown() override
    {
        owner_.Destroy();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        CImeManager::GetInstance().Destroy();
        app_.m_pMainWnd = nullptr;
        frame_.m_hWnd = nullptr;
        DestroyWindow(hwnd_);
        change_.reset();
        platform::ResetImmForTests();
        RyBaseWindowTest::TearDown();
    }
    std::unique_ptr<CRyEditBox> MakeBox(DWORD style, int maxLength = 64, RECT rect = RECT{10, 10, 210, 40})
    {
        auto box = std::make_unique<CRyEditBox>(maxLength);
        EXPECT_TRUE(box->Create(rect, style | CDxWindow::STYLE_FOCUSABLE, 5, &owner_));
        box->ShowWindow(CDxWindow::SHOW_ACTIVATE);
        box->SetFocus();
        Pump();
        return box;
    }
    static void Pump()
    {
        MSG msg;
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    void Type(const char16_t* text)
    {
        for (const char16_t* p = text; *p; ++p) windows_.OnChar(*p, 1, 0);
    }
    // Keys held as the key messages leave them.
    void Hold(UINT vk, bool down)
    {
        platform::InputKey(vk, platform::ScanCodeOfVirtualKey(vk, nullptr), false, down, false);
        Pump();
    }
    void Key(UINT vk)
    {
        windows_.OnKeyDown(vk, 1, 0);
        windows_.Update();  // the frame tick that allows the next editing key
    }
    std::vector<int> Codes()
    {
        windows_.Update();
        std::vector<int> out;
        for (auto& [id, code] : owner_.codes) out.push_back(code);
        owner_.codes.clear();
        return out;
    }
    HIMC Context() { return CImeManager::GetInstance().GetContext().GetOwnContext(); }

    platform::CScriptedImeBackend ime_;
    std::unique_ptr<platform::ScopedBackendChange> change_;
    CWinApp app_{"EditBoxTest"};
    CWnd frame_;
    HWND hwnd_ = nullptr;
    COwner owner_;
};

TEST_F(EditBoxTest, TypingInsertsAtTheCaretWithinTheLimitsOfTheBox)
{
    auto box = MakeBox(0, 5);
    box->SetText(u"abcde");
    box->SetCaret(2, FALSE);
    Codes();
    Type(u"x");
    EXPECT_EQ(box->GetText(), u"abxcd");
    EXPECT_EQ(box->GetCaret(), 3);
    EXPECT_EQ(Codes(), (std::vector<int>{CRyEditBox::CODE_CHANGED}));
    // Codes from 0x80 on are not typed (U+0141 is not "A").
    windows_.OnChar(0x141, 1, 0);
    EXPECT_EQ(box->GetText(), u"abxcd");
    box->Destroy();

    auto digits = MakeBox(CRyEditBox::STYLE_DIGITS);
    Type(u"1-2");
    EXPECT_EQ(digits->GetText(), u"12");
    digits->SetCaret(0, FALSE);
    Type(u"-");
    EXPECT_EQ(digits->GetText(), u"-12");
    digits->SetText(u"");
    digits->InsertText(u"-1-2", 4);  // a paste at index 0
    EXPECT_EQ(digits->GetText(), u"-1-2");
    digits->Destroy();

    // Enter: nothing in an empty single-line box, code 1 and sound 1536 with
    // text, a line feed in a multi-line box.
    auto single = MakeBox(0);
    Codes();
    windows_.OnChar(13, 1, 0);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(QueuedSounds().empty());
    Type(u"a\r");
    EXPECT_EQ(Codes(), (std::vector<int>{CRyEditBox::CODE_CHANGED, CRyEditBox::CODE_ENTER}));
    ASSERT_EQ(QueuedSounds().size(), 1u);
    EXPECT_EQ(QueuedSounds()[0].id, 1536);
    single->Destroy();
    auto multi = MakeBox(CRyEditBox::STYLE_MULTILINE, 64, RECT{10, 10, 210, 110});
    Type(u"a\rb");
    EXPECT_EQ(multi->GetText(), u"a\nb");
    EXPECT_GT(multi->GetCells()[2].rect.top, multi->GetCells()[0].rect.top);
    multi->Destroy();
    // A number past the 32-bit range saturates.
    auto number = MakeBox(0);
    number->SetText(u"99999999999");
    BOOL empty = TRUE;
    EXPECT_EQ(number->GetNumber(&empty), INT_MAX);
    EXPECT_FALSE(empty);
    number->SetText(u"-99999999999");
    EXPECT_EQ(number->GetNumber(&empty), INT_MIN);
    number->Destroy();
}

// A multi-line box wraps per character, not at word boundaries: after the
// cell whose right edge + 16 passes the text area's width (the client width
// less the scroll bar's 16 and the margin of 4 on both sides), the next cell
// begins the next row at x 0, a space as well as any other; the text keeps
// every character.
TEST_F(EditBoxTest, AMultiLineBoxWrapsPerCharacterAndKeepsASpaceThatBeginsARow)
{
    const LONG area = 200 - 16 - 2 * 4;
    const LONG a = GetFontManager().GetCharSize(u'a').cx;
    ASSERT_GT(a, 0);
    // The fewest a's after which the row is full.
    std::size_t full = 1;
    while (LONG(full) * a + 16 <= area) ++full;
    const std::u16string text = std::u16string(full, u'a') + u" the tour";
    auto box = MakeBox(CRyEditBox::STYLE_MULTILINE, 64, RECT{10, 10, 210, 110});
    box->SetText(text.c_str());
    EXPECT_EQ(box->GetText(), text);
    const auto& cells = box->GetCells();
    ASSERT_EQ(cells.size(), text.size());
    EXPECT_EQ(cells[full - 1].rect.top, cells[0].rect.top);
    EXPECT_EQ(cells[full - 1].rect.right, LONG(full) * a);
    EXPECT_EQ(cells[full].code, WORD{u' '});
    EXPECT_EQ(cells[full].rect.left, 0);
    EXPECT_EQ(cells[full].rect.top, cells[0].rect.bottom + 4);
    EXPECT_EQ(cells[full + 1].rect.top, cells[full].rect.top);
    box->Destroy();
}

TEST_F(EditBoxTest, KeysEditOncePerFrameAndSelectWithShift)
{
    auto box = MakeBox(0);
    box->SetText(u"abcdef");
    // Two Backspaces within one frame delete one character.
    windows_.OnKeyDown(VK_BACK, 1, 0);
    windows_.OnKeyDown(VK_BACK, 1, 0);
    EXPECT_EQ(box->GetText(), u"abcde");
    windows_.Update();
    box->SetCaret(3, FALSE);
    Hold(VK_SHIFT, true);
    Key(VK_LEFT);
    Key(VK_LEFT);
    Hold(VK_SHIFT, false);
    EXPECT_EQ(box->GetCaret(), 1);
    EXPECT_EQ(box->GetAnchor(), 3);
    Type(u"z");
    EXPECT_EQ(box->GetText(), u"azde");
    // Ctrl+Delete removes the rest and tells nobody.
    Codes();
    Hold(VK_CONTROL, true);
    Key(VK_DELETE);
    Hold(VK_CONTROL, false);
    EXPECT_EQ(box->GetText(), u"az");
    EXPECT_TRUE(Codes().empty());
    // Set text drops tabs and carriage returns, and line feeds when single-line.
    box->SetText(u"a\tb\r\nc");
    EXPECT_EQ(box->GetText(), u"abc");
    box->Destroy();
    auto multi = MakeBox(CRyEditBox::STYLE_MULTILINE, 64, RECT{10, 10, 210, 110});
    multi->SetText(u"a\tb\r\nc");
    EXPECT_EQ(multi->GetText(), u"ab\nc");
    // Home and End keep to the caret's row; Up goes to the row above.
    Key(VK_HOME);
    EXPECT_EQ(multi->GetCaret(), 3);
    Key(VK_UP);
    EXPECT_EQ(multi->GetCaret(), 0);
    Key(VK_END);
    EXPECT_EQ(multi->GetCaret(), 2);
    multi->Destroy();
}

TEST_F(EditBoxTest, ACompositionShowsInlineInItsClauseColoursAndItsResultIsInsertedOnce)
{
    auto box = MakeBox(0);
    ASSERT_EQ(ImmGetContext(hwnd_), Context());
    ASSERT_TRUE(ImmGetOpenStatus(Context()));
    Type(u"ab");
    platform::SImeComposition c;
    c.text = u"xyzw";
    c.clauses = {0, 2, 4};
    c.attributes = {ATTR_CONVERTED, ATTR_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED};
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    ASSERT_EQ(box->GetCompositionLength(), 4);
    EXPECT_EQ(box->GetCompositionStart(), 2);
    const std::vector<CEditUCS2>& cells = box->GetCompositionCells();
    EXPECT_EQ(CRyEditBox::TextColour(cells[0]), 0xFFFFFFFFu);
    EXPECT_EQ(CRyEditBox::BackColour(cells[0]), 0xFF404040u);
    EXPECT_EQ(CRyEditBox::TextColour(cells[2]), 0xFFFFFFFFu);
    EXPECT_EQ(CRyEditBox::BackColour(cells[2]), 0xFF308090u);
    // The candidate list opens at the target clause's last character.
    const RECT last = box->GetTextList()->LocalToScreenRect(cells[3].rect);
    EXPECT_EQ(box->GetImePoint().x, last.left);
    EXPECT_EQ(box->GetImePoint().y, last.bottom);
    // Drawn: the backgrounds of the two clauses and the composition text.
    box->OnUpdate(16);
    int tiles = 0;
    CRyDrawLink* list = box->GetTextList();
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
        tiles += p->GetId() == 0x80000001u && dynamic_cast<CFlatTile*>(p) != nullptr;
    EXPECT_EQ(tiles, 2);
    // A clause table reaching past the string is cut to it.
    c.clauses = {0, 2, 400};
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    EXPECT_EQ(box->GetCompositionLength(), 4);
    // The result goes in once, nothing comes as a character.
    Codes();
    ASSERT_TRUE(platform::ImeFeedResult(hwnd_, u"\u4E2D"));
    Pump();
    EXPECT_EQ(box->GetText(), u"ab\u4E2D");
    EXPECT_FALSE(box->IsComposing());
    EXPECT_EQ(Codes(), (std::vector<int>{CRyEditBox::CODE_CHANGED}));
    EXPECT_EQ(SendMessageA(hwnd_, WM_IME_CHAR, 0x4E2D, 0), 0);
    // Korean: every update posts code 0 and the length counts the composition.
    ime_.SetLayout(reinterpret_cast<HKL>(0x04120412));
    platform::SImeComposition k;
    k.text = u"\uD55C";
    for (int update = 0; update < 2; ++update) {
        ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, k));
        EXPECT_EQ(Codes(), (std::vector<int>{CRyEditBox::CODE_CHANGED}));
    }
    EXPECT_EQ(box->GetLength(), 4);
    box->Destroy();
}

TEST_F(EditBoxTest, TheCandidateBoxShowsAPageAndTakesTheMouse)
{
    auto box = MakeBox(0, 64, RECT{10, 500, 210, 530});
    platform::SImeComposition c;
    c.text = u"ka";
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    platform::SImeCandidates cand;
    for (int i = 0; i < 25; ++i) cand.items.push_back(i == 0 ? u"abcde" : i == 1 ? u"abcd" : u"q");
    cand.pageSize = 30;
    ASSERT_TRUE(platform::ImeFeedCandidates(hwnd_, cand));
    Pump();
    CImeCandidateWindow* box2 = box->GetCandidateWindow();
    ASSERT_NE(box2, nullptr);
    EXPECT_EQ(box2->GetPageSize(), 20);
    EXPECT_EQ(std::u16string(box2->GetItem(0)), u"abcd\u2026");
    EXPECT_EQ(std::u16string(box2->GetItem(1)), u"abcd");
    // Opened near the bottom: it ends 20 pixels above the point.
    EXPECT_EQ(box2->GetRect().bottom, box->GetImePoint().y - 20);
    box->OnTimer(16);
    EXPECT_EQ(box2->GetShownRows(), 20);
    EXPECT_TRUE(box2->IsHighlightShown());
    // Row 12 is chosen by index, not by a key.
    const RECT r = box2->GetRect();
    windows_.OnLButtonDown(MK_LBUTTON, POINT{r.left + 30, r.top + 8 + 18 * 12 + 4});
    windows_.OnLButtonUp(0, POINT{r.left + 30, r.top + 8 + 18 * 12 + 4});
    Pump();
    ASSERT_FALSE(ime_.notifies.empty());
    EXPECT_EQ(ime_.notifies.back().action, DWORD{NI_SELECTCANDIDATESTR});
    EXPECT_EQ(ime_.notifies.back().value, 12u);
    EXPECT_TRUE(ime_.keys.empty());
    // Row 2 types its number key.
    windows_.OnLButtonDown(MK_LBUTTON, POINT{r.left + 30, r.top + 8 + 18 * 2 + 4});
    ASSERT_EQ(ime_.keys.size(), 2u);
    EXPECT_EQ(ime_.keys[0].vk, 0x33);
    windows_.OnLButtonUp(0, POINT{r.left + 30, r.top + 8 + 18 * 2 + 4});
    // A press outside cancels the composition and reaches no window.
    const int presses = owner_.presses;
    EXPECT_EQ(windows_.OnLButtonDown(MK_LBUTTON, POINT{150, 150}), 1);
    Pump();
    EXPECT_EQ(owner_.presses, presses);
    EXPECT_FALSE(platform::ImeIsComposing(Context()));
    EXPECT_EQ(box->GetCandidateWindow(), nullptr);
    EXPECT_EQ(windows_.GetTrackingWindow(), nullptr);
    // A page size of 0 gives one row.
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    cand.pageSize = 0;
    ASSERT_TRUE(platform::ImeFeedCandidates(hwnd_, cand));
    Pump();
    ASSERT_NE(box->GetCandidateWindow(), nullptr);
    EXPECT_EQ(box->GetCandidateWindow()->GetPageSize(), 1);
    // Korean: no highlight.
    ime_.SetLayout(reinterpret_cast<HKL>(0x04120412));
    box->GetCandidateWindow()->SetCandidates(3, 0, 0, 0);
    box->OnTimer(16);
    EXPECT_FALSE(box->GetCandidateWindow()->IsHighlightShown());
    box->Destroy();
}

TEST_F(EditBoxTest, FocusSwitchesTheImeForBoxesThatAllowIt)
{
    auto box = MakeBox(0);
    const HIMC own = Context();
    EXPECT_EQ(ImmGetContext(hwnd_), own);
    EXPECT_TRUE(ImmGetOpenStatus(own));
    auto other = MakeBox(CRyEditBox::STYLE_PASSWORD, 64, RECT{10, 50, 210, 80});
    // The password box keeps the IME off.
    EXPECT_EQ(ImmGetContext(hwnd_), nullptr);
    EXPECT_FALSE(ImmGetOpenStatus(own));
    EXPECT_EQ(CImeManager::GetInstance().GetContext().GetMode(), DWORD{CImeContext::MODE_OFF});
    // Back: reopened as it was open when it lost the focus.
    box->SetFocus();
    EXPECT_TRUE(ImmGetOpenStatus(own));
    ImmSetOpenStatus(own, FALSE);
    other->SetFocus();
    box->SetFocus();
    EXPECT_FALSE(ImmGetOpenStatus(own));
    for (DWORD style : {CRyEditBox::STYLE_DIGITS, CRyEditBox::STYLE_NO_IME, CRyEditBox::STYLE_READONLY}) {
        auto plain = MakeBox(style, 64, RECT{10, 90, 210, 120});
        EXPECT_EQ(ImmGetContext(hwnd_), nullptr) << std::hex << style;
        plain->Destroy();
    }
    // Full screen: the status window closes while active.
    CImeManager::GetInstance().OnActivateApp(TRUE, FALSE);
    EXPECT_EQ(ime_.statusWindowOpen, 0);
    CImeManager::GetInstance().OnActivateApp(FALSE, FALSE);
    EXPECT_EQ(ime_.statusWindowOpen, 1);
    other->Destroy();
    box->Destroy();
}

TEST_F(EditBoxTest, TheClipboardCarriesBothFormatsAndPasteKeepsWhatTheBoxTakes)
{
    auto multi = MakeBox(CRyEditBox::STYLE_MULTILINE, 64, RECT{10, 10, 210, 110});
    multi->SetText(u"a\nb");
    multi->SetCaret(0, FALSE);
    multi->SetCaret(3, TRUE);
    ASSERT_TRUE(multi->Copy());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(ansi, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), u"a\r\nb");
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "a\r\nb");
    GlobalUnlock(wide);
    GlobalUnlock(ansi);
    CloseClipboard();
    multi->Destroy();
    // Paste into a single-line box: no tabs or returns, the first line only.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::u16string text = u"x\ty\r\nz";
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    auto single = MakeBox(0);
    single->OnImeMessage(WM_COMMAND, 0xE125, 0);
    EXPECT_EQ(single->GetText(), u"xy");
    // Copy is refused while a composition shows, also one at index 0.
    single->SetCaret(0, FALSE);
    single->SetCaret(2, TRUE);
    single->SetCaret(0, FALSE);
    platform::SImeComposition c;
    c.text = u"k";
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    EXPECT_EQ(single->GetCompositionStart(), 0);
    EXPECT_TRUE(single->IsComposing());
    single->SetCaret(2, TRUE);
    EXPECT_FALSE(single->Copy());
    single->Destroy();
}

// Real pixels from the OpenGL backend: the text in white and the two
// clauses of a composition on their backgrounds. RYO_PIXEL_DIR keeps the
// frame as a PNG.
class EditBoxPixelsTest : public EditBoxTest {
protected:
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.backend = "gl";
        return p;
    }
    void SetUp() override
    {
        EditBoxTest::SetUp();
        if (HasFatalFailure()) return;
        if (d3d9sim::BackendDescription(Device()) == "null") GTEST_SKIP() << "no OpenGL context can be made here";
    }
    static int Count(const d3d9test::Pixels& frame, const RECT& r, DWORD colour)
    {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) n += frame.at(static_cast<UINT>(x), static_cast<UINT>(y)) == colour;
        return n;
    }
};

TEST_F(EditBoxPixelsTest, TheCompositionShowsOnItsClauseColoursAfterTheText)
{
    auto box = MakeBox(CDxWindow::STYLE_BORDER, 64, RECT{20, 20, 300, 56});
    Type(u"Hello");
    platform::SImeComposition c;
    c.text = u"\u822A\u6D77\u65E5\u8A8C";
    c.clauses = {0, 2, 4};
    c.attributes = {ATTR_CONVERTED, ATTR_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED};
    ASSERT_TRUE(platform::ImeFeedComposition(hwnd_, c));
    box->OnUpdate(16);
    ASSERT_EQ(device_.BeginFrame(), 1);
    restore_.UpdateAll(&device_);
    StepFontCache();
    windows_.Draw();
    const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    d3d9test::KeepPng(frame, "ui_editbox_composition");
    device_.Present();
    const std::vector<CEditUCS2>& cells = box->GetCompositionCells();
    CRyDrawLink* list = box->GetTextList();
    RECT first = list->LocalToScreenRect(cells[0].rect), second = list->LocalToScreenRect(cells[2].rect);
    const RECT firstEnd = list->LocalToScreenRect(cells[1].rect), secondEnd = list->LocalToScreenRect(cells[3].rect);
    UnionRect(&first, &first, &firstEnd);
    UnionRect(&second, &second, &secondEnd);
    EXPECT_GT(Count(frame, first, 0xFF404040u), 20);
    EXPECT_GT(Count(frame, second, 0xFF308090u), 20);
    EXPECT_EQ(Count(frame, second, 0xFF404040u), 0);
    // The typed text in white before the composition.
    const RECT text = list->LocalToScreenRect(RECT{0, 0, cells[0].rect.left, 16});
    EXPECT_GT(Count(frame, text, 0xFFFFFFFFu), 20);
    box->Destroy();
}

}  // namespace
