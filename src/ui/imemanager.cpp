/*
 * Connects the Windows input method (IMM) to the game and draws its candidate list in the game's
 * own window. CImeManager passes each IME message first to CImeContext, which copies composition
 * parts and candidates out of the IME into its own buffers, and then to the current terminal.
 * CImeCandidateWindow takes those candidates through CopyFrom, holds one page of them in two draw
 * lists, and sends clicks back as IMM notifications or simulated keys. Its setters only mark it
 * dirty: Refresh brings the drawn items up to date, and Draw draws them as they stand.
 */
#include "ui/imemanager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "draw2d/drawprimitive.h"
#include "draw2d/imagefont.h"
#include "ui/windowmanager.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"

namespace {

// The three layout constants are compared with the whole 32-bit layout value, so another layout of
// the same language does not match.
constexpr DWORD kLayoutCandidatePages9 = 0xE00E0804;
constexpr DWORD kLayoutPagingAlways = 0xE0010804;
constexpr DWORD kLayoutNoClauses = 0xE0040804;

}  // namespace

// ---------------------------------------------------------------------------
// Context

const DWORD CImeContext::kPartFlags[PART_COUNT] = {
    GCS_COMPSTR,        GCS_COMPREADSTR,  GCS_RESULTSTR,        GCS_RESULTREADSTR, GCS_COMPCLAUSE,
    GCS_COMPREADCLAUSE, GCS_RESULTCLAUSE, GCS_RESULTREADCLAUSE, GCS_COMPATTR,      GCS_COMPREADATTR};

// The layout handle of the calling thread, cut to 32 bits so that it compares equal to the
// constants above when handles are 64 bits wide.
DWORD CImeContext::GetLayout() { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(0))); }

void CImeContext::ReadProperty() { m_dwProperty = ImmGetProperty(GetKeyboardLayout(0), IGP_PROPERTY); }

// Creates the context of its own even in MODE_OFF, because SetMode associates it later without
// creating anything. The context the window had before is kept in both cases for Release to put
// back.
int CImeContext::Create(HWND window, DWORD mode)
{
    m_hWnd = window;
    m_hOwn = ImmCreateContext();
    if (mode & MODE_OFF) {
        m_hPrevious = ImmAssociateContext(window, nullptr);
        m_dwProperty = 0;
    } else {
        m_hPrevious = ImmAssociateContext(window, m_hOwn);
        ReadProperty();
    }
    m_dwMode = mode;
    return 1;
}

// Gives the window its earlier context back before destroying the own one, so the window is not
// left with a destroyed handle. With m_hWnd null afterwards, SetMode only stores its value and
// HandleMessage just answers 1.
void CImeContext::Release()
{
    if (m_hWnd) ImmAssociateContext(m_hWnd, m_hPrevious);
    if (m_hOwn) ImmDestroyContext(m_hOwn);
    m_hWnd = nullptr;
    m_hOwn = m_hPrevious = nullptr;
    m_dwProperty = 0;
    EmptyParts();
    m_candidates.clear();
}

void CImeContext::SetMode(DWORD mode)
{
    // Stored even without a window, but a later Create replaces it with its own mode argument.
    m_dwMode = mode;
    if (!m_hWnd) return;
    if (mode & MODE_OFF) {
        // The candidate list and the composition are ended while the context is still associated
        // with the window; after the next call the window has no input context.
        ImmNotifyIME(m_hOwn, NI_CLOSECANDIDATE, 0, 0);
        ImmNotifyIME(m_hOwn, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        ImmAssociateContext(m_hWnd, nullptr);
        m_dwProperty = 0;
    } else {
        ImmAssociateContext(m_hWnd, m_hOwn);
        ReadProperty();
    }
}

BOOL CImeContext::GetOpenStatus() const { return m_hOwn ? ImmGetOpenStatus(m_hOwn) : FALSE; }

// On a Korean keyboard, opening means setting the conversion mode to 1 or 0 and not the open
// status. The sentence mode is read first only so that it can be written back unchanged.
void CImeContext::SetOpenStatus(BOOL open)
{
    if (!m_hOwn) return;
    if (IsKoreanKeyboard()) {
        DWORD conversion = 0, sentence = 0;
        ImmGetConversionStatus(m_hOwn, &conversion, &sentence);
        ImmSetConversionStatus(m_hOwn, open ? 1 : 0, sentence);
    } else {
        ImmSetOpenStatus(m_hOwn, open);
    }
}

// Without a context this answers FALSE and leaves both outputs untouched, so callers should
// initialise them.
BOOL CImeContext::GetConversionStatus(DWORD* conversion, DWORD* sentence) const
{
    return m_hOwn ? ImmGetConversionStatus(m_hOwn, conversion, sentence) : FALSE;
}

BOOL CImeContext::NotifyIME(DWORD action, DWORD index, DWORD value)
{
    return m_hOwn ? ImmNotifyIME(m_hOwn, action, index, value) : FALSE;
}

// Points straight into m_candidates: the result becomes invalid with the next ReadCandidates,
// IMN_CLOSECANDIDATE or Release. Null when the buffer is too small for the list header, which
// includes the state with no list open.
const CANDIDATELIST* CImeContext::GetCandidateList() const
{
    return m_candidates.size() >= sizeof(CANDIDATELIST) ? reinterpret_cast<const CANDIDATELIST*>(m_candidates.data())
                                                        : nullptr;
}

std::vector<std::u16string> CImeContext::GetCandidates() const
{
    std::vector<std::u16string> out;
    const CANDIDATELIST* list = GetCandidateList();
    if (!list) return out;
    // Offsets and texts are checked against what was read: a candidate whose
    // text does not lie inside the list is dropped.
    const std::size_t size = std::min<std::size_t>(m_candidates.size(), list->dwSize);
    const std::size_t offsets = offsetof(CANDIDATELIST, dwOffset);
    // The offsets follow six DWORDs, so they start at byte 24: a list of 124 bytes has room for at
    // most (124 - 24) / 4 = 25 of them, whatever dwCount says.
    const std::size_t count = std::min<std::size_t>(list->dwCount, (size - offsets) / 4);
    for (std::size_t i = 0; i < count; ++i) {
        DWORD at = 0;
        // Copied with memcpy, as the byte buffer promises no alignment for the type being read.
        std::memcpy(&at, m_candidates.data() + offsets + 4 * i, 4);
        if (at < offsets || at >= size || at % 2) continue;
        std::u16string text;
        std::size_t p = at;
        for (; p + 1 < size; p += 2) {
            char16_t unit;
            std::memcpy(&unit, m_candidates.data() + p, 2);
            if (!unit) break;
            text.push_back(unit);
        }
        if (p + 1 >= size) continue;  // no terminator inside the list
        out.push_back(std::move(text));
    }
    return out;
}

void CImeContext::EmptyParts()
{
    for (auto& part : m_parts) part.clear();
}

// Brings all parts in line with one composition message. A part whose bit is missing from flags is
// emptied, so flags of 0 empties them all. The others are read with two calls, the first asking
// for the size in bytes and the second for the data.
void CImeContext::ReadParts(DWORD flags)
{
    const bool skipClauses = GetLayout() == kLayoutNoClauses;
    for (int i = 0; i < PART_COUNT; ++i) {
        std::vector<BYTE>& part = m_parts[static_cast<std::size_t>(i)];
        // Relies on kPartFlags and the PART_ values having the same order, with the four strings
        // first. Only these get a terminator.
        const bool text = i <= PART_RESULTREADSTR;
        if (!(flags & kPartFlags[i])) {
            part.clear();
            continue;
        }
        // On this layout clauses and attributes are not asked for, and a flagged one keeps the
        // content it had.
        if (!text && skipClauses) continue;
        part.clear();
        const LONG size = ImmGetCompositionStringW(m_hOwn, kPartFlags[i], nullptr, 0);
        if (size <= 0) continue;
        // The IME returns strings without a terminator, so two zero bytes are added behind them.
        // Three units give a size of 6 and a part of 8 bytes; the second call is told 6 and leaves
        // the terminator alone.
        part.assign(static_cast<std::size_t>(size) + (text ? 2 : 0), 0);
        const LONG read = ImmGetCompositionStringW(m_hOwn, kPartFlags[i], part.data(), static_cast<DWORD>(size));
        if (read < 0) {
            part.clear();
            continue;
        }
        // Only what was read counts (and the two zero bytes of a string).
        part.resize(static_cast<std::size_t>(std::min(read, size)) + (text ? 2 : 0));
    }
}

// Keeps a copy of candidate list 0. If either call answers 0 the buffer ends up empty, and
// GetCandidateList then returns null.
void CImeContext::ReadCandidates()
{
    m_candidates.clear();
    const DWORD size = ImmGetCandidateListW(m_hOwn, 0, nullptr, 0);
    if (size == 0) return;
    m_candidates.assign(size, 0);
    const DWORD read = ImmGetCandidateListW(m_hOwn, 0, reinterpret_cast<CANDIDATELIST*>(m_candidates.data()), size);
    if (read == 0) m_candidates.clear();
}

// For the string parts only, since the others carry no terminator. An empty string comes back as
// null and not as "". The pointer holds until the part is read or emptied again.
const WCHAR* CImeContext::GetPartString(int part) const
{
    const std::vector<BYTE>& p = m_parts[static_cast<std::size_t>(part)];
    if (p.size() < 4) return nullptr;  // one unit and the terminator at least
    return reinterpret_cast<const WCHAR*>(p.data());
}

// Length in units without the terminator: a part of 8 bytes holding three units and the terminator
// gives 3. A zero inside the text ends the count early.
int CImeContext::GetPartLength(int part) const
{
    const WCHAR* s = GetPartString(part);
    if (!s) return 0;
    const std::size_t units = m_parts[static_cast<std::size_t>(part)].size() / 2;
    std::size_t n = 0;
    while (n < units && s[n]) ++n;
    return static_cast<int>(n);
}

// Reads the n-th DWORD of a part, as the clause parts store them. Index 2 needs at least 12 bytes.
// An index out of range gives 0, which a caller cannot tell from a stored 0.
DWORD CImeContext::GetPartDword(int part, int n) const
{
    const std::vector<BYTE>& p = m_parts[static_cast<std::size_t>(part)];
    if (n < 0 || static_cast<std::size_t>(n) * 4 + 4 > p.size()) return 0;
    DWORD v;
    std::memcpy(&v, p.data() + static_cast<std::size_t>(n) * 4, 4);
    return v;
}

BYTE CImeContext::GetPartByte(int part, int n) const
{
    const std::vector<BYTE>& p = m_parts[static_cast<std::size_t>(part)];
    return n >= 0 && static_cast<std::size_t>(n) < p.size() ? p[static_cast<std::size_t>(n)] : 0;
}

// Updates the stored copies from one IME message. For the start, change and end of a composition
// the answer depends only on MODE_SYSTEM_COMPOSITION, and for the opening, change and position of
// candidates only on MODE_SYSTEM_CANDIDATES. The copies are updated whatever the answer is.
int CImeContext::HandleMessage(UINT message, WPARAM wParam, LPARAM* lParam)
{
    if (!m_hWnd) return 1;
    switch (message) {
    case WM_INPUTLANGCHANGE: {
        ReadProperty();
        if (!ImmGetContext(m_hWnd)) return 0;
        CANDIDATEFORM form{0, CFS_CANDIDATEPOS, m_candidatePos, {0, 0, 0, 0}};
        ImmSetCandidateWindow(m_hOwn, &form);
        return 1;
    }
    case WM_IME_STARTCOMPOSITION: {
        COMPOSITIONFORM form{CFS_POINT, m_compositionPos, {0, 0, 0, 0}};
        ImmSetCompositionWindow(m_hOwn, &form);
        return (m_dwMode & MODE_SYSTEM_COMPOSITION) ? 1 : 0;
    }
    case WM_IME_COMPOSITION:
        // For this message lParam carries the GCS_ bits of what changed, the same bits kPartFlags
        // lists.
        ReadParts(static_cast<DWORD>(*lParam));
        return (m_dwMode & MODE_SYSTEM_COMPOSITION) ? 1 : 0;
    case WM_IME_ENDCOMPOSITION: EmptyParts(); return (m_dwMode & MODE_SYSTEM_COMPOSITION) ? 1 : 0;
    case WM_IME_SETCONTEXT:
        // Clears the top two and the lowest four display bits when the window gains the context.
        // The change is made through the pointer, so the caller and the terminal both see the
        // reduced value.
        if (wParam) *lParam = static_cast<LPARAM>(static_cast<DWORD>(*lParam) & 0x3FFFFFF0u);
        ImmNotifyIME(m_hOwn, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        return 1;
    case WM_IME_NOTIFY:
        switch (wParam) {
        case IMN_OPENCANDIDATE:
        case IMN_CHANGECANDIDATE: ReadCandidates(); return (m_dwMode & MODE_SYSTEM_CANDIDATES) ? 1 : 0;
        case IMN_CLOSECANDIDATE: m_candidates.clear(); return 1;
        case IMN_SETCANDIDATEPOS: return (m_dwMode & MODE_SYSTEM_CANDIDATES) ? 1 : 0;
        default: return 1;
        }
    case WM_IME_CHAR: return 0;
    default: return 1;
    }
}

// ---------------------------------------------------------------------------
// Manager

CImeManager& CImeManager::GetInstance() { return Current(); }

// The current terminal follows the default only while the two are the same, which includes both
// being null. A terminal chosen through SetTerminal stays in place.
void CImeManager::RegisterDefaultTerminal(CRyIMETerminal* terminal)
{
    const bool wasDefault = m_pTerminal == m_pDefaultTerminal;
    m_pDefaultTerminal = terminal;
    if (wasDefault) m_pTerminal = terminal;
}

// Does nothing unless this terminal is the registered default, so a late call from a replaced one
// cannot remove its successor. The current terminal is cleared too if it was the same object, so
// no pointer to it stays behind.
void CImeManager::UnregisterDefaultTerminal(CRyIMETerminal* terminal)
{
    if (!terminal || m_pDefaultTerminal != terminal) return;
    if (m_pTerminal == terminal) m_pTerminal = nullptr;
    m_pDefaultTerminal = nullptr;
}

// Starts with the IME off: the window accepts no composition until the context's SetMode is called
// without MODE_OFF.
void CImeManager::Create(HWND mainWindow)
{
    if (!m_pTerminal) m_pTerminal = GetDefaultTerminal();
    m_bCreated = m_context.Create(mainWindow, CImeContext::MODE_OFF);
}

void CImeManager::Destroy()
{
    if (m_bCreated) m_context.Release();
    m_bCreated = FALSE;
    m_pTerminal = GetDefaultTerminal();
}

void CImeManager::SetTerminal(CRyIMETerminal* terminal) { m_pTerminal = terminal ? terminal : GetDefaultTerminal(); }

int CImeManager::HandleMessage(UINT message, WPARAM wParam, LPARAM* lParam)
{
    // The context goes first, so that a terminal reading parts or candidates in OnImeMessage finds
    // those of this very message, and gets lParam as the context may have changed it.
    const int answer = m_context.HandleMessage(message, wParam, lParam);
    if (!m_pTerminal) m_pTerminal = GetDefaultTerminal();
    if (m_pTerminal) m_pTerminal->OnImeMessage(message, wParam, *lParam);
    return answer;
}

// Going active in full screen saves the user's setting for the IME status window and closes that
// window. Any other change, such as leaving the application, opens it again, but only if the saved
// setting was on.
void CImeManager::OnActivateApp(BOOL active, BOOL windowed)
{
    const HWND window = m_context.GetWindow();
    if (!window) return;
    const HWND ime = ImmGetDefaultIMEWnd(window);
    if (active && !windowed) {
        // Stays FALSE if the query fails, and then the status window is not reopened later.
        BOOL show = FALSE;
        SystemParametersInfoA(SPI_GETSHOWIMEUI, 0, &show, 0);
        m_bShowImeUi = show;
        SendMessageA(ime, WM_IME_CONTROL, IMC_CLOSESTATUSWINDOW, 0);
    } else if (m_bShowImeUi) {
        SendMessageA(ime, WM_IME_CONTROL, IMC_OPENSTATUSWINDOW, 0);
    }
}

// ---------------------------------------------------------------------------
// Candidate window

CImeCandidateWindow::CImeCandidateWindow() = default;

CImeCandidateWindow::~CImeCandidateWindow() { Close(); }

CImeCandidateWindow* CImeCandidateWindow::GetCurrent() { return Find(); }

// Sizes, places and builds the box. The page size comes from the candidate list the context holds
// now, so that list must have been read before; without one a single row is assumed. SetCandidates
// divides by this page size, so Open comes first.
void CImeCandidateWindow::Open(int x, int y, CDxWindow* owner)
{
    m_pOwner = owner;
    const CANDIDATELIST* list = CImeManager::GetInstance().GetContext().GetCandidateList();
    int page = list ? static_cast<int>(std::min<DWORD>(list->dwPageSize, MAX_ROWS)) : 1;
    const int least = CImeContext::GetLayout() == kLayoutCandidatePages9 ? 9 : 1;
    // At least one row even if the IME reports a page size of 0, since the page size is used as a
    // divisor.
    m_nPageSize = std::clamp(page, least, static_cast<int>(MAX_ROWS));
    m_rect = RECT{x, y, x + WIDTH, y + ROW_HEIGHT * m_nPageSize + 34};
    RECT screen;
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    const LONG height = m_rect.bottom - m_rect.top;
    // Flips the box above the requested point when it would leave the screen at the bottom. With y
    // = 700, a height of 200 and a screen bottom of 768 it moves up by 220 to 480..680, ending 20
    // pixels above y.
    if (m_rect.bottom > screen.bottom) OffsetRect(&m_rect, 0, -(height + 20));
    if (m_rect.right > screen.right)
        OffsetRect(&m_rect, screen.right - m_rect.right, 0);
    else if (m_rect.left < screen.left)
        OffsetRect(&m_rect, screen.left - m_rect.left, 0);
    Build();
    m_bDirty = TRUE;
}

// Rebuilds both draw lists from nothing. Every one of the MAX_ROWS rows gets its text items here,
// with placeholder text; Refresh later fills and shows the rows in use.
void CImeCandidateWindow::Build()
{
    Close();
    CRestoreManager* restore = GetRestoreManager();
    m_pWindowList = std::make_unique<CRyDrawLink>();
    m_pWindowList->SetScreenRect(m_rect);
    m_pWindowList->SetOrigin(nullptr);
    m_pItemList = std::make_unique<CRyDrawLink>();
    // Starts 24 to the right of and 8 below the box and is 80 wide. OnLButtonDown and Update
    // repeat these numbers for their hit tests, so they must change together.
    m_pItemList->SetScreenRect(RECT{m_rect.left + 24, m_rect.top + 8, m_rect.left + 104, m_rect.top + 328});
    m_pItemList->SetOrigin(nullptr);
    if (restore) {
        restore->Register(m_pWindowList.get());
        restore->Register(m_pItemList.get());
    }
    const int h = m_rect.bottom - m_rect.top;
    CRyDrawLink& w = *m_pWindowList;
    w.AddSprite(587, 0, 0, 0, 0xFFFFFFFF);
    if (CSprite* middle = w.AddSprite(588, 0, 8, 0, 0xFFFFFFFF)) {
        const SIZE size = GetGraphicSize(588);
        // The middle piece is stretched to fill the gap between the top piece and the bottom one:
        // from 8 to 8 + (h - 36) = h - 28, exactly where the bottom piece starts.
        middle->SetRect(RECT{0, 8, size.cx, 8 + std::max(h - 36, 0)});
    }
    w.AddSprite(589, 0, h - 28, 0, 0xFFFFFFFF);
    for (int row = 0; row < MAX_ROWS; ++row) {
        WCHAR number[8];
        char ascii[8];
        std::snprintf(ascii, sizeof ascii, "%2d", row + 1);
        for (int i = 0; i < 8; ++i) number[i] = static_cast<WCHAR>(ascii[i]);
        // The number is placed 8 lower than the text of its row because the item list itself
        // already starts 8 below the box; both end up on the same height.
        m_pNumbers[row] = w.AddText(number, 3, 8 + ROW_HEIGHT * row, 2, 0xFF000000, -1);
        m_pTexts[row] = m_pItemList->AddText(u"/", 0, ROW_HEIGHT * row, 2, 0xFF000000, -1);
    }
    auto* highlight = new CSelectWordBrush;
    highlight->AddRef();
    m_pItemList->Insert(highlight, 1);
    highlight->SetRectColour(RECT{0, 0, 80, 16}, 0xFF40BBA9);
    m_pHighlight = highlight;
    m_pPage = w.AddText(u"xx/xx", 0, h - 20, 2, 0xFF000000, -1);
    // First index: previous or next button. Second index: normal or pressed picture. Both pictures
    // lie on the same spot and only one of them is shown.
    const DWORD graphics[2][2] = {{483, 484}, {486, 487}};
    const int xs[2] = {22, 90};
    for (int b = 0; b < 2; ++b)
        for (int s = 0; s < 2; ++s) {
            m_pButtons[b][s] = w.AddSprite(graphics[b][s], xs[b], h - 20, 1, 0xFFFFFFFF);
            if (m_pButtons[b][s]) m_pButtons[b][s]->SetVisible(s == 0);
        }
}

void CImeCandidateWindow::SetCandidates(int count, int selection, int, int)
{
    count = std::max(count, 0);
    // With an unchanged count the old texts stay until SetItem overwrites them; a new count
    // empties them all.
    if (count != m_nCount) {
        m_items.assign(static_cast<std::size_t>(count), std::array<WCHAR, 6>{});
        m_nCount = count;
    }
    m_nSelection = std::clamp(selection, 0, std::max(count - 1, 0));
    // The page shown is the one holding the selection.
    m_nFirst = m_nPageSize * (m_nSelection / m_nPageSize);
    m_bDirty = TRUE;
}

void CImeCandidateWindow::SetItem(int index, const WCHAR* text)
{
    if (index < 0 || index >= m_nCount || !text) return;
    std::array<WCHAR, 6>& item = m_items[static_cast<std::size_t>(index)];
    item.fill(0);
    // At most five units are copied, so the sixth stays zero and always terminates the text.
    for (int i = 0; i < 5 && text[i]; ++i) item[static_cast<std::size_t>(i)] = text[i];
    m_bDirty = TRUE;
}

const WCHAR* CImeCandidateWindow::GetItem(int index) const
{
    return index >= 0 && index < m_nCount ? m_items[static_cast<std::size_t>(index)].data() : nullptr;
}

void CImeCandidateWindow::CopyFrom(const CImeContext& context)
{
    const CANDIDATELIST* list = context.GetCandidateList();
    if (!list) return;
    const std::vector<std::u16string> items = context.GetCandidates();
    SetCandidates(static_cast<int>(items.size()), static_cast<int>(list->dwSelection),
                  static_cast<int>(list->dwPageStart), static_cast<int>(list->dwPageSize));
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::u16string shown = items[i];
        // Longer texts are cut to four units and an ellipsis, which is just what SetItem can hold.
        // Five units already count as too long: "abcde" is shown as "abcd" and the ellipsis.
        if (shown.size() >= 5) shown = shown.substr(0, 4) + u"\u2026";
        SetItem(static_cast<int>(i), shown.c_str());
    }
}

// Counts the rows visible since the last Refresh, so a change still marked dirty is not included;
// 0 once the box is closed.
int CImeCandidateWindow::GetShownRows() const
{
    int shown = 0;
    for (const CImageFont* text : m_pTexts)
        if (text && text->IsVisible()) ++shown;
    return shown;
}

// Hides every row first, then shows those the page has: with 23 candidates and a first index of
// 18, a page of 9 shows only five rows.
void CImeCandidateWindow::Refresh()
{
    if (!m_bDirty || !m_pWindowList) return;
    for (int row = 0; row < MAX_ROWS; ++row) {
        m_pTexts[row]->SetVisible(FALSE);
        m_pNumbers[row]->SetVisible(FALSE);
    }
    m_pHighlight->SetVisible(FALSE);
    for (int row = 0; row < m_nPageSize && m_nFirst + row < m_nCount; ++row) {
        m_pTexts[row]->SetTextKeepPosition(GetItem(m_nFirst + row), -1);
        m_pTexts[row]->SetVisible(TRUE);
        m_pNumbers[row]->SetVisible(TRUE);
        // On a Korean keyboard the selected row is not highlighted.
        if (m_nFirst + row == m_nSelection && !CImeContext::IsKoreanKeyboard()) {
            m_pHighlight->MoveTo(0, ROW_HEIGHT * row);
            m_pHighlight->SetVisible(TRUE);
        }
    }
    // 24 bytes hold two integers of 11 characters, the slash and the terminator.
    char ascii[24];
    std::snprintf(ascii, sizeof ascii, "%d/%d", m_nSelection + 1, m_nCount);
    WCHAR page[24] = {};
    for (int i = 0; ascii[i]; ++i) page[i] = static_cast<WCHAR>(ascii[i]);
    m_pPage->SetTextKeepPosition(page, -1);
    const RECT r = m_pPage->GetRect();
    // Right-aligns the counter so that it ends at x = 84, just before the next button at 90. Its
    // width has to be measured after the new text is set.
    m_pPage->MoveTo(84 - (r.right - r.left), (m_rect.bottom - m_rect.top) - 20);
    m_bDirty = FALSE;
}

void CImeCandidateWindow::Draw(C3DDevice* device)
{
    if (!device || !m_pWindowList) return;
    m_pWindowList->Draw(device);
    m_pItemList->Draw(device);
}

// Frees the draw lists but keeps the candidates, the selection and the rectangle, which is why
// Build can call it first. Calling it twice does no harm, as an absent list is skipped.
void CImeCandidateWindow::Close()
{
    CRestoreManager* restore = GetRestoreManager();
    for (std::unique_ptr<CRyDrawLink>* list : {&m_pWindowList, &m_pItemList}) {
        if (!*list) continue;
        (*list)->RemoveAll(TRUE);
        // The restore manager was given the bare pointer, so the list is taken off it before being
        // freed.
        if (restore) restore->Unregister(list->get());
        list->reset();
    }
    // These pointers refer to items of the lists just emptied; the null values are what
    // GetShownRows and the button code test for.
    std::fill(std::begin(m_pTexts), std::end(m_pTexts), nullptr);
    std::fill(std::begin(m_pNumbers), std::end(m_pNumbers), nullptr);
    m_pPage = nullptr;
    m_pHighlight = nullptr;
    for (auto& pair : m_pButtons) pair[0] = pair[1] = nullptr;
}

// The button's place on the screen. It repeats the offsets 22, 90 and 20 from the bottom that
// Build uses for the pictures.
RECT CImeCandidateWindow::ButtonRect(int which) const
{
    const SIZE size = GetGraphicSize(which == 0 ? 483 : 486);
    const LONG x = m_rect.left + (which == 0 ? 22 : 90), y = m_rect.bottom - 20;
    return RECT{x, y, x + size.cx, y + size.cy};
}

BOOL CImeCandidateWindow::PagingAllowed() const
{
    return m_nCount > m_nPageSize || CImeContext::GetLayout() == kLayoutPagingAlways;
}

// Converts the cursor to the main frame's client area, the coordinates m_rect is in. Without a
// frame window the point stays in desktop coordinates.
POINT CImeCandidateWindow::CursorPoint() const
{
    POINT p{};
    GetCursorPos(&p);
    if (CWnd* frame = AfxGetMainWnd(); frame && frame->m_hWnd) ::ScreenToClient(frame->m_hWnd, &p);
    return p;
}

// Japanese keyboards are paged by selecting a candidate directly; for the others a Page Up or Page
// Down press is simulated and the IME turns the page itself.
void CImeCandidateWindow::PageStep(int direction)
{
    CImeContext& context = CImeManager::GetInstance().GetContext();
    if (CImeContext::IsJapaneseKeyboard()) {
        const int pages = (m_nCount + m_nPageSize - 1) / m_nPageSize;
        if (pages <= 1) return;
        const int current = m_nSelection / m_nPageSize;
        // Adding pages keeps the value from going negative, so a step back from page 0 of 3 gives
        // (0 - 1 + 3) % 3 = 2.
        const int next = (current + direction + pages) % pages;
        const int within = m_nSelection - current * m_nPageSize;
        // Keeps the row within the page where it can. With 23 candidates, 9 a page and selection
        // 13, the next page gives 18 + 4 = 22, the last candidate; from selection 17 it would be
        // 26 and is cut to 22.
        const int index = std::min({next * m_nPageSize + within, next * m_nPageSize + m_nPageSize - 1, m_nCount - 1});
        context.NotifyIME(NI_SELECTCANDIDATESTR, 0, static_cast<DWORD>(index));
    } else {
        keybd_event(static_cast<BYTE>(direction < 0 ? VK_PRIOR : VK_NEXT), 0, 0, 0);
    }
}

// A press outside the box cancels the composition and closes the list. Inside, it picks a row or
// starts paging, and m_nPointer remembers which of these OnLButtonUp and Update have to continue.
int CImeCandidateWindow::OnLButtonDown(POINT p)
{
    CImeContext& context = CImeManager::GetInstance().GetContext();
    if (!PtInRect(&m_rect, p)) {
        context.NotifyIME(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        context.NotifyIME(NI_CLOSECANDIDATE, 0, 0);
        return 1;
    }
    const RECT area{m_rect.left + 24, m_rect.top + 8, m_rect.left + 104, m_rect.top + 8 + ROW_HEIGHT * m_nPageSize};
    if (PtInRect(&area, p)) {
        const int row = (p.y - area.top) / ROW_HEIGHT;
        if (row < m_nPageSize && m_nFirst + row < m_nCount) {
            m_nPointer = POINTER_LIST;
            if (CImeContext::IsJapaneseKeyboard() || row >= 10) {
                // Rows after the tenth have no number key: they are chosen
                // directly.
                context.NotifyIME(NI_SELECTCANDIDATESTR, 0, static_cast<DWORD>(m_nFirst + row));
            } else {
                // Row 0 types '1', row 8 types '9' and row 9 types '0', the key for the tenth
                // entry.
                const BYTE key = static_cast<BYTE>(row == 9 ? 0x30 : 0x31 + row);
                keybd_event(key, 0, 0, 0);
                keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
            }
        }
        return 1;
    }
    if (!PagingAllowed()) return 1;
    for (int which = 0; which < 2; ++which) {
        const RECT button = ButtonRect(which);
        if (!PtInRect(&button, p)) continue;
        // The button index is itself the pointer state, which Update uses again as an index into
        // m_pButtons.
        m_nPointer = which;
        if (m_pButtons[which][0]) m_pButtons[which][0]->SetVisible(FALSE);
        if (m_pButtons[which][1]) m_pButtons[which][1]->SetVisible(TRUE);
        // The press turns one page at once; counting from 0 makes the first repeat in Update come
        // 16 counted frames later.
        m_nFrames = 0;
        PageStep(which == 0 ? -1 : 1);
        break;
    }
    return 1;
}

int CImeCandidateWindow::OnLButtonUp(POINT)
{
    CImeContext& context = CImeManager::GetInstance().GetContext();
    if (m_nPointer == POINTER_PREVIOUS || m_nPointer == POINTER_NEXT) {
        if (CImeContext::IsChineseKeyboard()) {
            if (m_nPointer == POINTER_PREVIOUS) keybd_event(VK_PRIOR, 0, KEYEVENTF_KEYUP, 0);
            keybd_event(VK_NEXT, 0, KEYEVENTF_KEYUP, 0);
        }
        for (auto& pair : m_pButtons) {
            if (pair[0]) pair[0]->SetVisible(TRUE);
            if (pair[1]) pair[1]->SetVisible(FALSE);
        }
    } else if (m_nPointer == POINTER_LIST && CImeContext::IsJapaneseKeyboard()) {
        m_nPointer = POINTER_IDLE;
        context.NotifyIME(NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        return 1;
    }
    m_nPointer = POINTER_IDLE;
    return 1;
}

// Continues a held press, once per call: it repeats paging over a button, or lets the selection
// follow the cursor over the list on a Japanese keyboard.
void CImeCandidateWindow::Update()
{
    const POINT cursor = CursorPoint();
    if (m_nPointer == POINTER_PREVIOUS || m_nPointer == POINTER_NEXT) {
        const RECT button = ButtonRect(m_nPointer);
        const bool over = PtInRect(&button, cursor);
        if (m_pButtons[m_nPointer][0]) m_pButtons[m_nPointer][0]->SetVisible(!over);
        if (m_pButtons[m_nPointer][1]) m_pButtons[m_nPointer][1]->SetVisible(over);
        // Frames are counted only while the cursor is over the button. Moving off pauses the
        // repeat and shows the normal picture, without resetting the count.
        if (over && ++m_nFrames % 16 == 0) PageStep(m_nPointer == POINTER_PREVIOUS ? -1 : 1);
    } else if (m_nPointer == POINTER_LIST && CImeContext::IsJapaneseKeyboard()) {
        const int top = m_rect.top + 8;
        // The test against top is needed before the division, which rounds towards zero and would
        // take a point slightly above the list for row 0.
        if (cursor.x >= m_rect.left + 24 && cursor.x < m_rect.left + 104 && cursor.y >= top) {
            const int row = (cursor.y - top) / ROW_HEIGHT;
            // A row that is already selected is not reported again, so a resting cursor does not
            // notify the IME on every call.
            if (row < m_nPageSize && m_nFirst + row < m_nCount && m_nFirst + row != m_nSelection)
                CImeManager::GetInstance().GetContext().NotifyIME(NI_SELECTCANDIDATESTR, 0,
                                                                  static_cast<DWORD>(m_nFirst + row));
        }
    }
}

// Passes the owner's mouse messages to the box while the owner tracks the mouse; messages for
// another window are ignored. It answers 1 in every case, so the box itself does not end the
// tracking.
int CImeCandidateWindow::TrackingFilter(CDxWindow* window, SDxTrackingRecord* record)
{
    CImeCandidateWindow* box = GetCurrent();
    if (!box || !window || box->GetOwner() != window) return 1;
    // The second press of a quick pair arrives as a double click, so it has to count as a press or
    // fast clicks would be lost.
    if (record->message == WM_LBUTTONDOWN || record->message == WM_LBUTTONDBLCLK)
        box->OnLButtonDown(record->point);
    else if (record->message == WM_LBUTTONUP)
        box->OnLButtonUp(record->point);
    return 1;
}

void DrawImeCandidateWindow(C3DDevice& device)
{
    if (CImeCandidateWindow* box = CImeCandidateWindow::GetCurrent()) box->Draw(&device);
}
