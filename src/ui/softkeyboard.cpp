/*
 * Builds a mouse-driven keyboard window and the button-like field that displays its text.
 * CRySoftwareKeyboardDlg::Create stores the mask, prompt and starting text, then OnCreate draws
 * the prompt, lays out the keys and places the input box. Each key is a button whose command id
 * encodes its character; OnCommand decodes it, edits m_text and calls RefreshText. OK and Close
 * only hide the window and post 1 or 0 to the parent, which can then read the text with GetText.
 * The shift state lives in the window manager and is shared by the keyboards.
 */
#include "ui/softkeyboard.h"

#include <algorithm>

#include "win32/crt_rand.h"
#include "data/formatmsg.h"
#include "draw2d/fontmanager.h"
#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRySoftwareKeyboardDlg, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CRySoftwareKeyboardInput, CRyButton)

namespace {

constexpr DWORD kKeyboardStyle = 0xD0;
constexpr DWORD kKeyStyle = 0x100000;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr int kRows = 7;

// The rows in display order; a value below 0x100 is a character key.
struct SKeyRow {
    const char* chars;
    int commands[2];
};
// A 0 in the command pair means no key. The first row, for example, gets ten digit keys and then
// backspace, eleven in all.
constexpr SKeyRow kKeyRows[kRows] = {
    {"1234567890", {CRySoftwareKeyboardDlg::ID_BACKSPACE, 0}},
    {"qwertyuiop", {0, 0}},
    {"asdfghjkl", {CRySoftwareKeyboardDlg::ID_OK, 0}},
    {"zxcvbnm", {CRySoftwareKeyboardDlg::ID_SHIFT, CRySoftwareKeyboardDlg::ID_CLOSE}},
    {"!@#$%&*()", {0, 0}},
    {"-_=+[]\\", {0, 0}},
    {";',<.>/?", {0, 0}},
};

// Returns a reference into the window manager, so ToggleShift can write through it and the state
// outlives a single keyboard.
BOOL& Shift() { return CDxWindowManager::GetInstance().SoftKeyboardShift(); }

BOOL IsDigit(int c) { return c >= '0' && c <= '9'; }
// Covers the printable ASCII codes except the digits (48 to 57) and the space. Digits are tested
// apart because shift never changes their caption.
BOOL IsCharKey(int c) { return (c >= 33 && c <= 47) || (c >= 58 && c <= 126); }
BOOL IsLower(int c) { return c >= 'a' && c <= 'z'; }
// Shift affects lower-case letters only: 'q' (113) becomes 113 - 97 + 65 = 81, 'Q'. Symbols have
// keys of their own and pass through unchanged.
WCHAR Shifted(int c) { return static_cast<WCHAR>(Shift() && IsLower(c) ? c - 'a' + 'A' : c); }

std::u16string KeyCaption(int id)
{
    switch (id) {
    case CRySoftwareKeyboardDlg::ID_BACKSPACE: return FormatGameMessage(29001);
    case CRySoftwareKeyboardDlg::ID_OK: return FormatGameMessage(29002);
    case CRySoftwareKeyboardDlg::ID_SHIFT: return FormatGameMessage(Shift() ? 29003 : 29004);
    case CRySoftwareKeyboardDlg::ID_CLOSE: return FormatGameMessage(29005);
    default: return std::u16string(1, Shifted(id - CRySoftwareKeyboardDlg::ID_CHAR));
    }
}

SIZE Measure(const std::u16string& text)
{
    RECT r{};
    GetFontManager().MeasureText(text.c_str(), &r, 0, -1, 0);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The text or one asterisk per character.
std::u16string Shown(const std::u16string& text, BOOL mask) { return mask ? std::u16string(text.size(), u'*') : text; }

}  // namespace

// ---------------------------------------------------------------------------
// Keyboard

CRySoftwareKeyboardDlg::~CRySoftwareKeyboardDlg()
{
    // Destroyed here, while the members of this class still exist. The root window is left alone.
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
}

BOOL CRySoftwareKeyboardDlg::IsShiftOn() { return Shift(); }

BOOL CRySoftwareKeyboardDlg::Create(int id, BOOL mask, const WCHAR* prompt, const WCHAR* initial, CDxWindow* parent)
{
    // These members are set before the window is created because OnCreate reads them. A starting
    // text longer than MAX_TEXT is cut to its first 20 characters. The 32 x 32 rectangle is only a
    // placeholder; BuildKeys sets the real size and position.
    m_bMask = mask;
    m_text = initial ? initial : u"";
    if (m_text.size() > MAX_TEXT) m_text.resize(MAX_TEXT);
    m_prompt = prompt ? prompt : u"";
    return CDxWindow::Create(RECT{0, 0, 32, 32}, MODE_TOP, kKeyboardStyle, id, parent);
}

void CRySoftwareKeyboardDlg::BuildFrame() { SetFrameBrush(9, kWhite); }

void CRySoftwareKeyboardDlg::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    m_rcPrompt = RECT{};
    if (list && !m_prompt.empty())
        if (CImageFont* text = list->AddText(m_prompt.c_str(), 8, 8, 2, kWhite, 0)) m_rcPrompt = text->GetRect();
    // The order matters: the keys start below the measured prompt, and the input box needs the
    // client width that BuildKeys sets. With a prompt 16 high the box spans 28 to 52 and the first
    // key row starts at 56.
    BuildKeys();
    const LONG promptHeight = m_rcPrompt.bottom - m_rcPrompt.top;
    const LONG width = m_rcClient.right - m_rcClient.left;
    m_rcInput = RECT{8, promptHeight + 12, width - 8, promptHeight + 36};
    if (list)
        if (CWindowBrush* field = list->AddWindowBrushInRect(1, m_rcInput, 1, kWhite)) field->SetFollowSize(FALSE);
    RefreshText();
}

void CRySoftwareKeyboardDlg::BuildKeys()
{
    // Removing the old keys first allows the layout to be built again without doubling them.
    DestroyOwnedWindows();
    const LONG top = (m_rcPrompt.bottom - m_rcPrompt.top) + 40;
    LONG widest = 0;
    for (int r = 0; r < kRows; ++r) {
        const LONG y = top + 28 * r;
        // Each row is indented 4 pixels more than the one above plus 0 to 3 at random, so row 3
        // starts at 12 to 15 before the 8 pixel margin.
        LONG x = 4 * r + crt_rand() % 4;
        std::vector<int> ids;
        for (const char* c = kKeyRows[r].chars; *c; ++c) ids.push_back(ID_CHAR + static_cast<unsigned char>(*c));
        for (int command : kKeyRows[r].commands)
            if (command) ids.push_back(command);
        for (int id : ids) {
            const std::u16string caption = KeyCaption(id);
            // Keys grow with their caption but are at least 24 wide. The gap after each key is 4
            // to 27 pixels, so keys of one row never overlap.
            const LONG w = std::max<LONG>(Measure(caption).cx, 24);
            const SButtonRow row{RECT{x + 8, y, x + w + 8, y + 24}, id, kKeyStyle, caption.c_str()};
            AddButtons(&row, 1);
            widest = std::max(widest, x + w);
            x += w + 4 + crt_rand() % 24;
        }
    }
    const LONG promptWidth = m_rcPrompt.right - m_rcPrompt.left;
    // widest leaves out the 8 pixel left margin, so adding 16 covers both sides: 300 gives a
    // window 316 wide.
    const LONG width = std::max({widest, LONG{176}, promptWidth}) + 16;
    // The seventh row ends at top + 6 * 28 + 24 = top + 192, which leaves 8 pixels below it.
    const LONG height = top + 200;
    RECT screen;
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    const LONG sw = screen.right - screen.left, sh = screen.bottom - screen.top;
    // The lower bound of 1 keeps the modulus from being zero or negative when the keyboard does
    // not fit the screen. For a width of 316 on a 1024 wide screen, x falls in 0 to 707; y starts
    // at 80 or lower down.
    const LONG x = crt_rand() % std::max<LONG>(sw - width, 1);
    const LONG y = 80 + crt_rand() % std::max<LONG>(sh - height - 80, 1);
    SetWindowRect(RECT{x, y, x + width, y + height});
}

// Returns FALSE and leaves the text alone once it holds MAX_TEXT characters.
BOOL CRySoftwareKeyboardDlg::AppendChar(WCHAR c)
{
    if (m_text.size() >= MAX_TEXT) return FALSE;
    m_text.push_back(c);
    RefreshText();
    return TRUE;
}

// Replaces the drawn text, found by its id, with a new one centred in the input box. A text 60
// wide in a box from 8 to 308 starts at 8 + (300 - 60) / 2 = 128. Empty text leaves just the box.
void CRySoftwareKeyboardDlg::RefreshText()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(kTextId, TRUE);
    if (m_text.empty()) return;
    const std::u16string shown = Shown(m_text, m_bMask);
    const SIZE size = Measure(shown);
    const LONG x = m_rcInput.left + (m_rcInput.right - m_rcInput.left - size.cx) / 2;
    const LONG y = m_rcInput.top + (m_rcInput.bottom - m_rcInput.top - size.cy) / 2;
    if (CImageFont* text = list->AddText(shown.c_str(), x, y, 2, kWhite, 0)) text->SetId(kTextId);
}

// Changes captions on the existing buttons instead of calling BuildKeys, which would draw new
// random positions. Only character keys other than digits and the shift key itself depend on the
// shift state.
void CRySoftwareKeyboardDlg::RelabelKeys()
{
    for (int i = 0; i < GetOwnedCount(); ++i) {
        auto* key = dynamic_cast<CRyButton*>(GetOwnedWindow(i));
        if (!key || !key->HasParentOrChild()) continue;
        const int id = key->GetId();
        if (id == ID_SHIFT || (id >= ID_CHAR && IsCharKey(id - ID_CHAR))) key->SetCaption(KeyCaption(id).c_str());
    }
}

void CRySoftwareKeyboardDlg::ToggleShift()
{
    Shift() = !Shift();
    RelabelKeys();
}

int CRySoftwareKeyboardDlg::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == KEY_SHIFT_TOGGLE) ToggleShift();
    return 1;
}

void CRySoftwareKeyboardDlg::OnCommand(int id, int code, int)
{
    // Character ids start above the command ids, so this test separates the two groups. Id 40113
    // gives 113, 'q', stored as 'Q' while shift is on; codes that belong to no key are dropped.
    if (id >= ID_CHAR) {
        const int c = id - ID_CHAR;
        if (code == 0 && (IsDigit(c) || IsCharKey(c))) AppendChar(Shifted(c));
        return;
    }
    switch (id) {
    case ID_BACKSPACE:
        if (!m_text.empty()) {
            m_text.pop_back();
            RefreshText();
        }
        break;
    case ID_OK:
        ShowWindow(SHOW_HIDE);
        if (m_pParent) m_pParent->PostCommand(m_nId, 1, 0);
        break;
    case ID_SHIFT: ToggleShift(); break;
    case ID_CLOSE: Close(0); break;
    default: break;
    }
}

int CRySoftwareKeyboardDlg::Close(int byUser)
{
    if (byUser) PlaySoundEffect(1537, 0);
    if (m_pParent) {
        ShowWindow(SHOW_HIDE);
        m_pParent->PostCommand(m_nId, 0, 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Input field

CRySoftwareKeyboardInput::~CRySoftwareKeyboardInput()
{
    // Destroyed here, while the brushes' references are still this class's.
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseFace();
}

BOOL CRySoftwareKeyboardInput::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    // The base button gets an empty caption; the text is drawn by RefreshText, and BuildCaption is
    // overridden to do nothing.
    m_text.clear();
    return CRyButton::Create(m_text.c_str(), rect, style, id, parent);
}

// Null counts as empty text. Without a draw list the text is only stored, and OnCreate draws it
// later.
void CRySoftwareKeyboardInput::SetText(const WCHAR* text)
{
    m_text = text ? text : u"";
    RefreshText();
}

int CRySoftwareKeyboardInput::GetText(std::u16string* out) const
{
    if (out) *out = m_text;
    return static_cast<int>(m_text.size());
}

void CRySoftwareKeyboardInput::BuildFace()
{
    // A highlight pointer that is already set means the face exists, so a second call adds no
    // further brushes until ReleaseFace has cleared it.
    if (!m_pList || m_pHighlight) return;
    auto* highlight = new CWindowBrush;
    auto* panel = new CWindowBrush;
    for (CWindowBrush* brush : {highlight, panel}) {
        brush->AddRef();  // the list's
        brush->AddRef();  // the button's
        m_pList->Insert(brush, 0);
        brush->SetFollowSize(FALSE);
    }
    highlight->SetVisible(FALSE);
    m_pHighlight = highlight;
    m_pPanel = panel;
    // Must come after the pointers are stored, since Layout skips a brush whose pointer is null.
    Layout();
}

void CRySoftwareKeyboardInput::ReleaseFace()
{
    // The button's references; the list's go with the list.
    if (m_pHighlight) m_pHighlight->Release();
    if (m_pPanel) m_pPanel->Release();
    // Cleared so that a repeated call does not release the same references twice, and so that
    // BuildFace can run again.
    m_pHighlight = nullptr;
    m_pPanel = nullptr;
    CRyButton::ReleaseFace();
}

void CRySoftwareKeyboardInput::Layout()
{
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    if (m_pHighlight) m_pHighlight->Setup(3, RECT{0, 0, w, h}, 0xFF0BD2AA);
    // The panel is inset by 4 on each side: a 100 x 24 field gets a panel from (4, 4) to (96, 20),
    // with the highlight brush covering the whole field.
    if (m_pPanel) m_pPanel->Setup(1, RECT{4, 4, w - 4, h - 4}, kWhite);
}

// Unlike the keyboard's own box, the text starts at a fixed 8 pixels from the left and is centred
// only vertically.
void CRySoftwareKeyboardInput::RefreshText()
{
    if (!m_pList) return;
    m_pList->RemoveById(kTextId, TRUE);
    if (m_text.empty()) return;
    const std::u16string shown = Shown(m_text, (m_dwStyle & STYLE_MASKED) != 0);
    const LONG h = m_rcClient.bottom - m_rcClient.top;
    const LONG y = (h - Measure(shown).cy) / 2;
    if (CImageFont* text = m_pList->AddText(shown.c_str(), 8, y, 2, kWhite, 0)) text->SetId(kTextId);
}

void CRySoftwareKeyboardInput::ShowHighlight(BOOL on)
{
    if (m_pHighlight) m_pHighlight->SetVisible(on);
}

int CRySoftwareKeyboardInput::OnMouseEnter()
{
    ShowHighlight(TRUE);
    return CRyButton::OnMouseEnter();
}

int CRySoftwareKeyboardInput::OnMouseLeave()
{
    ShowHighlight(FALSE);
    return CRyButton::OnMouseLeave();
}

void CRySoftwareKeyboardInput::OnPushed()
{
    ShowHighlight(TRUE);
    CRyButton::OnPushed();
}

void CRySoftwareKeyboardInput::OnReleased()
{
    ShowHighlight(FALSE);
    CRyButton::OnReleased();
}

void CRySoftwareKeyboardInput::OnCreate()
{
    CRyButton::OnCreate();
    RefreshText();
}

void CRySoftwareKeyboardInput::OnSize(int moved, int resized)
{
    // Brushes and text are both placed from the client rectangle, so both are redone after a size
    // change.
    CRyButton::OnSize(moved, resized);
    Layout();
    RefreshText();
}
