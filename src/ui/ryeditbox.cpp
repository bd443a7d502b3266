/*
 * Keeps an editable text as a list of cells and draws it as a window with a caret, selection and
 * scrolling. Typing, paste, SetText and finished input-method text all pass through InsertText,
 * which changes the cells and has Layout give each one a rectangle. Caret position, hit testing
 * and scrolling are read from those rectangles, so a layout has to follow a change before they are
 * used. Edits and scrolling only set redraw flags; OnUpdate then rebuilds the draw objects and
 * OnDraw paints them. An unfinished composition stays in a second cell list, laid out from the
 * caret, and reaches the text only as a result string. Gaining focus makes the box the input
 * method's terminal, and losing it gives that up.
 */
#include "ui/ryeditbox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "draw2d/fontmanager.h"
#include "draw2d/imagefont.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "ui/windowmanager.h"
#include "win32/codepage.h"

IMPLEMENT_DYNAMIC(CRyEditBox, CRyBaseWindow)

namespace {

// A line feed is stored as a cell of its own, with zero width, and is the one form of line break
// kept in the text.
constexpr WORD kLineFeed = 10;
// Composition colours by the IME attribute (mod 6): text, background.
constexpr D3DCOLOR kCompositionText[6] = {0xFF80FFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF80FFFF, 0xFFFF8080, 0xFFFF8080};
constexpr D3DCOLOR kCompositionBack[6] = {0xFF308090, 0xFF308090, 0xFF404040, 0xFF008000, 0xFF2020C4, 0xFF2020C4};
// Compared with the low word of WM_COMMAND's wParam in OnImeMessage.
constexpr UINT kEditCopy = 0xE122, kEditCut = 0xE123, kEditPaste = 0xE125;

// The context belongs to the manager singleton and is shared by all boxes, which is why the small
// wrappers below test IsTerminal before they touch it.
CImeContext& Ime() { return CImeManager::GetInstance().GetContext(); }

// Strict comparisons mean that rectangles which only touch do not meet: rows 0..16 and 16..32 give
// 16 < 16. An empty rectangle meets nothing.
bool RectsMeet(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

// A negative maximum becomes 0, so the casts to size_t and the clamp ranges built on it stay
// valid.
CRyEditBox::CRyEditBox(int maxLength) : m_nMaxLength(std::max(maxLength, 0)) {}

CRyEditBox::~CRyEditBox()
{
    // A box still linked into the window tree is taken out here, while its own members still
    // exist.
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseDrawLinks();
    // The manager keeps a plain pointer to its terminal, which must not outlive the box.
    if (CImeManager::GetInstance().GetTerminal() == this) CImeManager::GetInstance().SetTerminal(nullptr);
}

BOOL CRyEditBox::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

// The low byte of the attribute picks the clause colour: 0x4001 gives entry 1. A selected cell has
// no composing bit in its attribute and so keeps white text.
D3DCOLOR CRyEditBox::TextColour(const CEditUCS2& cell)
{
    return (cell.textAttr & ATTR_COMPOSING) ? kCompositionText[(cell.textAttr & 0xFF) % 6] : 0xFFFFFFFF;
}

// Selection is tested before composition. The result 0 means no background, and Redraw adds no
// tile for it.
D3DCOLOR CRyEditBox::BackColour(const CEditUCS2& cell)
{
    if (cell.backAttr & ATTR_SELECTED) return 0xA0A0A040;
    if (cell.backAttr & ATTR_COMPOSING) return kCompositionBack[(cell.backAttr & 0xFF) % 6];
    return 0;
}

BOOL CRyEditBox::HasFocus() const { return CDxWindowManager::GetInstance().GetFocusWindow() == this; }

BOOL CRyEditBox::IsTerminal() const { return CImeManager::GetInstance().GetTerminal() == this; }

// A box without a parent drops the command.
void CRyEditBox::PostCommandToParent(int code)
{
    if (m_pParent) m_pParent->PostCommand(m_nId, code, 0);
}

// ---------------------------------------------------------------------------
// Layout

RECT CRyEditBox::TextArea() const
{
    RECT r;
    GetClientScreenRect(&r);
    // The right 16 pixels belong to the scroll bar that OnCreate makes. With a margin of 4, a
    // client 200 wide leaves 200 - 16 - 8 = 176 for text.
    if (IsMultiLine()) r.right -= 16;
    InflateRect(&r, -m_nMargin, -m_nMargin);
    return r;
}

int CRyEditBox::AreaWidth() const
{
    const RECT r = TextArea();
    return r.right - r.left;
}

// Places the cells left to right in list coordinates, 16 high. A multi-line box starts a new row
// after a line feed, or once fewer than 16 pixels remain. With a width of 176 and glyphs 8 wide,
// the 21st cell ends at 168, and 168 + 16 > 176 wraps. Later rows begin at x 0 whatever the start
// was, so a composition begun in mid-row continues at the left edge.
void CRyEditBox::Layout(std::vector<CEditUCS2>& cells, POINT start) const
{
    LONG x = start.x, y = start.y;
    const int width = AreaWidth();
    for (CEditUCS2& cell : cells) {
        const LONG w = cell.code == kLineFeed ? 0 : GetFontManager().GetCharSize(cell.code).cx;
        cell.rect = RECT{x, y, x + w, y + 16};
        x += w;
        if (IsMultiLine() && (cell.code == kLineFeed || x + 16 > width)) {
            x = 0;
            y = cell.rect.bottom + m_nMargin;
        }
    }
}

// Derives the caret from the right edge of the cell before it. An index of 0 or less gives the
// origin, and one past the end counts as the end.
POINT CRyEditBox::CaretPosition(int index) const
{
    if (index <= 0 || m_text.empty()) return POINT{0, 0};
    const CEditUCS2& prev = m_text[static_cast<std::size_t>(std::min<int>(index, static_cast<int>(m_text.size())) - 1)];
    // This has to be the same wrap test as in Layout, or the caret would stay at the end of a full
    // row while the next character appears on the row below.
    if (IsMultiLine() && (prev.code == kLineFeed || prev.rect.right + 16 > AreaWidth()))
        return POINT{0, prev.rect.bottom + m_nMargin};
    return POINT{prev.rect.right, prev.rect.top};
}

// Reads the cell rectangles, so LayoutText must have run since the last change of the text.
void CRyEditBox::PlaceCaret()
{
    const POINT p = CaretPosition(m_nCaret);
    m_caret.SetRect(RECT{p.x, p.y, p.x + 4, p.y + 16});
}

// Rewrites the attributes of every cell, so an empty selection clears all earlier marks. The range
// is half open: anchor 2 and caret 5 mark cells 2, 3 and 4.
void CRyEditBox::MarkSelection()
{
    const int from = SelectionStart(), to = SelectionEnd();
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const bool selected = static_cast<int>(i) >= from && static_cast<int>(i) < to;
        m_text[i].textAttr = m_text[i].backAttr = selected ? ATTR_SELECTED : 0;
    }
    m_dwEditFlags |= EDIT_REDRAW_TEXT;
}

// Groups laid-out cells into rows wherever the top edge changes, and adds one extra position for
// the end of the text with index cells.size(). There is at least one row and no row is empty,
// which callers rely on when they use front() and back().
std::vector<CImeEditGridRow> CRyEditBox::BuildRows(const std::vector<CEditUCS2>& cells) const
{
    std::vector<CImeEditGridRow> rows;
    if (cells.empty()) {
        rows.push_back(CImeEditGridRow{CEditCheck{}});
        return rows;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // At i = 0 the list of rows is still empty, so cells[i - 1] is not evaluated.
        if (rows.empty() || cells[i].rect.top != cells[i - 1].rect.top) rows.emplace_back();
        rows.back().push_back(CEditCheck{cells[i], static_cast<int>(i)});
    }
    // The end position.
    CEditCheck end;
    end.index = static_cast<int>(cells.size());
    const CEditUCS2& last = cells.back();
    // After a final line feed the end stands on a new row with no cell yet: a last row at 0..16
    // puts it at 20..36 with zero width.
    if (last.code == kLineFeed) {
        end.cell.rect = rows.back().front().cell.rect;
        OffsetRect(&end.cell.rect, 0, m_nMargin + 16);
        end.cell.rect.left = 0;
        end.cell.rect.right = 0;
        rows.push_back(CImeEditGridRow{end});
    } else {
        // The end position copies the last cell's size and sits just right of it, so a click there
        // finds the end of the text.
        end.cell.rect = last.rect;
        OffsetRect(&end.cell.rect, last.rect.right - last.rect.left, 0);
        rows.back().push_back(end);
    }
    return rows;
}

// Finds the text index for a point in list coordinates, or -1 when no row contains its y. Rows at
// 0..16 and 20..36 leave a gap, so y = 18 gives -1 and callers leave the caret where it is.
int CRyEditBox::IndexAt(POINT p) const
{
    for (const CImeEditGridRow& row : BuildRows(m_text)) {
        const RECT& first = row.front().cell.rect;
        if (p.y < first.top || p.y > first.bottom) continue;
        for (const CEditCheck& position : row)
            if (position.cell.rect.right > p.x) return position.index;
        // Right of all cells the row's last position is taken. On a row closed by a line feed that
        // is the index of the line feed, so the caret stays on this row.
        return row.back().index;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Editing

void CRyEditBox::SetText(const WCHAR* text)
{
    // A null or empty text just clears the box, and Clear posts no change command.
    Clear();
    for (const WCHAR* p = text; p && *p; ++p) {
        // Dropping the carriage return turns a CR LF pair into the single line feed used inside. A
        // single-line box drops the line feed as well and so joins the lines.
        if (*p == 9 || *p == 13 || (*p == kLineFeed && !IsMultiLine())) continue;
        // Going one character at a time moves the caret between calls, so the digit filter accepts
        // a minus only in front: "1-2" becomes "12" in a STYLE_DIGITS box. Each accepted character
        // posts its own change command.
        InsertText(p, 1);
    }
}

void CRyEditBox::SetNumber(int n)
{
    // Digits and the minus sign are ASCII, so widening each char gives the right UTF-16 unit.
    const std::string digits = std::to_string(n);
    const std::u16string text(digits.begin(), digits.end());
    SetText(text.c_str());
}

// Line breaks come out as single line feeds; only Copy adds carriage returns.
void CRyEditBox::GetText(std::u16string* out) const
{
    out->clear();
    for (const CEditUCS2& cell : m_text) out->push_back(cell.code);
}

std::u16string CRyEditBox::GetText() const
{
    std::u16string text;
    GetText(&text);
    return text;
}

// Reads an optional sign and then digits up to the first other character, so "12a" gives 12 and a
// lone "-" gives 0 with the flag false.
int CRyEditBox::GetNumber(BOOL* empty) const
{
    if (empty) *empty = m_text.empty();
    if (m_text.empty()) return 0;
    std::size_t i = 0;
    bool negative = false;
    if (m_text[0].code == '-' || m_text[0].code == '+') negative = m_text[i++].code == '-';
    std::int64_t value = 0;
    for (; i < m_text.size() && m_text[i].code >= '0' && m_text[i].code <= '9'; ++i) {
        value = value * 10 + (m_text[i].code - '0');
        // Stopping here keeps the 64-bit sum from overflowing on long input. The bound is INT_MAX
        // + 1 so that "-2147483648" is still read in full; larger values are clamped below.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// With a Korean keyboard the syllable being composed counts too, though it is not yet in the text.
// The sum can therefore exceed the number of cells.
int CRyEditBox::GetLength() const
{
    int length = static_cast<int>(m_text.size());
    if (CImeContext::IsKoreanKeyboard())
        length += std::min(Ime().GetPartLength(CImeContext::PART_COMPSTR), m_nMaxLength);
    return length;
}

void CRyEditBox::Clear()
{
    m_text.clear();
    m_composition.clear();
    m_nCaret = m_nAnchor = 0;
    m_nCompStart = -1;
    m_nCompLength = 0;
    m_bComposing = FALSE;
    m_dwEditFlags |= EDIT_REDRAW_TEXT | EDIT_REDRAW_COMPOSITION;
    // This only asks the input method to close its list. The window itself goes in
    // CloseCandidates, when IMN_CLOSECANDIDATE arrives.
    if (m_pCandidates) NotifyIme(NI_CLOSECANDIDATE, 0, 0);
    PlaceCaret();
}

// Filters the input, puts it in place of the selection, cuts the text to the maximum and leaves
// the caret behind what was inserted.
void CRyEditBox::InsertText(const WCHAR* text, int count)
{
    std::vector<WCHAR> kept;
    for (int i = 0; i < count && text; ++i) {
        const WCHAR c = text[i];
        if (m_dwStyle & STYLE_DIGITS) {
            // The caret does not move while filtering: a minus counts at 0.
            if (!((c >= '0' && c <= '9') || (c == '-' && m_nCaret == 0))) continue;
        }
        kept.push_back(c);
    }
    // When the filter rejects everything, the selection survives instead of being deleted for
    // nothing.
    if (kept.empty()) {
        ScrollToCaret();
        return;
    }
    const int start = SelectionStart();
    m_text.erase(m_text.begin() + start, m_text.begin() + SelectionEnd());
    std::vector<CEditUCS2> cells(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) cells[i].code = kept[i];
    m_text.insert(m_text.begin() + start, cells.begin(), cells.end());
    // Text beyond the maximum falls off the end.
    if (static_cast<int>(m_text.size()) > m_nMaxLength) m_text.resize(static_cast<std::size_t>(m_nMaxLength));
    // Both ends collapse to the start because the old indices may now lie past the end. The
    // rectangles are rebuilt before SetCaret, which places the caret from them and cuts the index
    // if the text was shortened.
    m_nCaret = m_nAnchor = start;
    LayoutText();
    Changed();
    m_dwEditFlags |= EDIT_REDRAW_TEXT;
    SetCaret(start + static_cast<int>(kept.size()), FALSE);
    m_nBlink = 0;
}

// With extend the anchor stays and the selection stretches to the new caret; without it both
// coincide and the selection ends.
void CRyEditBox::SetCaret(int index, BOOL extend)
{
    const int oldCaret = m_nCaret, oldAnchor = m_nAnchor;
    // Callers may pass an index out of range: the right arrow at the end of the text sends size +
    // 1.
    m_nCaret = std::clamp(index, 0, std::min(static_cast<int>(m_text.size()), m_nMaxLength));
    if (!extend) m_nAnchor = m_nCaret;
    if (m_nCaret != oldCaret || m_nAnchor != oldAnchor) MarkSelection();
    if (m_nCaret != oldCaret) PlaceCaret();
    m_nBlink = 0;
    // Runs even if the index did not change, so a caret that was scrolled away comes back into
    // view.
    ScrollToCaret();
}

// Posts no change command itself; DeleteChar compares sizes and does so for it. The caret ends at
// the start of the removed range, whichever end it was on.
void CRyEditBox::DeleteSelection()
{
    if (m_nCaret == m_nAnchor) return;
    const int start = SelectionStart();
    m_text.erase(m_text.begin() + start, m_text.begin() + SelectionEnd());
    m_nCaret = m_nAnchor = start;
    LayoutText();
    MarkSelection();
    PlaceCaret();
}

// A selection is removed as a whole whatever the direction. Otherwise the cell before the caret
// goes, or the one after it, and only then are the rectangles rebuilt.
void CRyEditBox::DeleteChar(BOOL backward)
{
    const std::size_t before = m_text.size();
    if (m_nCaret != m_nAnchor) {
        DeleteSelection();
    } else if (backward && m_nCaret > 0) {
        m_text.erase(m_text.begin() + (m_nCaret - 1));
        m_nCaret = m_nAnchor = m_nCaret - 1;
        LayoutText();
        MarkSelection();
        PlaceCaret();
    } else if (!backward && m_nCaret < static_cast<int>(m_text.size())) {
        m_text.erase(m_text.begin() + m_nCaret);
        LayoutText();
        MarkSelection();
    }
    ScrollToCaret();
    // Comparing sizes keeps a backspace at index 0, or a delete at the end, from posting a change.
    if (m_text.size() != before) Changed();
}

void CRyEditBox::DeleteToEnd()
{
    // Removing the selection first leaves the caret at its start, and the rest is cut from there:
    // "abcdef" with cells 1 and 2 selected becomes "a".
    if (m_nCaret != m_nAnchor) DeleteChar(TRUE);
    if (m_nCaret < static_cast<int>(m_text.size())) m_text.erase(m_text.begin() + m_nCaret, m_text.end());
    SetCaret(m_nCaret, FALSE);
    m_dwEditFlags |= EDIT_REDRAW_TEXT;
}

// Moves the list origin by the least amount that shows the point, down or up in a multi-line box
// and sideways in a single-line one. With a view 100 high at origin 0, a row at y 120 of height 16
// gives an origin of 36.
void CRyEditBox::ScrollToPoint(POINT p, int height)
{
    if (!m_pTextList) return;
    const RECT area = TextArea();
    const LONG vw = area.right - area.left, vh = area.bottom - area.top;
    POINT origin = m_pTextList->GetOrigin();
    const POINT before = origin;
    if (IsMultiLine()) {
        if (p.y < origin.y)
            origin.y = p.y;
        else if (p.y + height > origin.y + vh)
            origin.y = p.y + height - vh;
    } else {
        // Keeps 16 pixels visible on either side of the caret. In a view 200 wide, a caret at x
        // 250 gives an origin of 66.
        if (p.x - 16 < origin.x)
            origin.x = p.x < 17 ? 0 : p.x - 16;
        else if (p.x + 16 > origin.x + vw)
            origin.x = p.x + 16 - vw;
    }
    if (origin.x != before.x || origin.y != before.y) {
        m_pTextList->SetOrigin(&origin);
        // Redraw creates objects only for rows in view, so a new origin needs both lists rebuilt.
        m_dwEditFlags |= EDIT_REDRAW_TEXT | EDIT_REDRAW_COMPOSITION;
    }
}

void CRyEditBox::UpdateScrollBar(POINT caret)
{
    if (!IsMultiLine() || !m_scroll.HasParentOrChild() || !m_pTextList) return;
    const RECT area = TextArea();
    const LONG vh = area.bottom - area.top;
    // The caret can stand on a row without cells after a final line feed, and a composition can
    // reach below the text, so the content height covers all three.
    LONG content = caret.y + 16;
    if (!m_text.empty()) content = std::max(content, m_text.back().rect.bottom);
    if (!m_composition.empty()) content = std::max(content, m_composition.back().rect.bottom);
    // The range is at least the height of the view, also for a short text.
    m_scroll.SetRange(std::max(content, vh), vh);
    m_scroll.SetScrollPos(m_pTextList->GetOrigin().y);
}

void CRyEditBox::ScrollToCaret()
{
    const POINT caret = CaretPosition(m_nCaret);
    // The view scrolls first, since UpdateScrollBar copies the resulting origin into the bar.
    ScrollToPoint(caret, 16);
    UpdateScrollBar(caret);
}

// ---------------------------------------------------------------------------
// The input method

void CRyEditBox::OpenIme()
{
    // A box that is not the terminal must leave the shared context alone, so the call does nothing
    // there.
    if (IsTerminal()) Ime().SetOpenStatus(TRUE);
}

void CRyEditBox::CloseIme()
{
    if (IsTerminal()) Ime().SetOpenStatus(FALSE);
}

BOOL CRyEditBox::IsImeOpen() const { return IsTerminal() && Ime().GetOpenStatus(); }

void CRyEditBox::EnableIme()
{
    if (IsTerminal()) Ime().SetMode(0);
}

void CRyEditBox::DisableIme()
{
    if (IsTerminal()) Ime().SetMode(CImeContext::MODE_OFF);
}

BOOL CRyEditBox::NotifyIme(DWORD action, DWORD index, DWORD value)
{
    return IsTerminal() ? Ime().NotifyIME(action, index, value) : FALSE;
}

// Forgets the box's own copy of the composition without telling the input method anything.
void CRyEditBox::DropComposition()
{
    m_composition.clear();
    m_nCompStart = -1;
    m_nCompLength = 0;
    m_bComposing = FALSE;
    m_dwEditFlags |= EDIT_REDRAW_COMPOSITION;
}

// The window opens at the point last stored by UpdateComposition. StartTracking has to be matched
// by the EndTracking in CloseCandidates.
void CRyEditBox::OpenCandidates()
{
    if (m_pCandidates) return;
    m_pCandidates = std::make_unique<CImeCandidateWindow>();
    m_pCandidates->Open(m_ptIme.x, m_ptIme.y, this);
    CDxWindowManager::GetInstance().StartTracking(this, &CImeCandidateWindow::TrackingFilter, nullptr, nullptr);
}

void CRyEditBox::CloseCandidates()
{
    // Focus loss, release of the draw objects and the input method's own message all lead here, so
    // a second call must not end tracking again.
    if (!m_pCandidates) return;
    m_pCandidates.reset();
    CDxWindowManager::GetInstance().EndTracking(this);
}

// Rebuilds the composition cells from the context, colours them by clause, lays them out from the
// start index and picks the point where the candidate list will open.
void CRyEditBox::UpdateComposition()
{
    m_composition.clear();
    m_nCompLength = 0;
    const CImeContext& ime = Ime();
    const WCHAR* text = ime.GetPartString(CImeContext::PART_COMPSTR);
    // Without a string, or once composing has ended, the list stays empty and the redraw removes
    // what was shown.
    if (!text || !m_bComposing) {
        m_dwEditFlags |= EDIT_REDRAW_COMPOSITION;
        return;
    }
    const int length = ime.GetPartLength(CImeContext::PART_COMPSTR);
    m_nCompLength = std::min(length, m_nMaxLength);
    m_composition.resize(static_cast<std::size_t>(m_nCompLength));
    for (int i = 0; i < m_nCompLength; ++i) {
        m_composition[static_cast<std::size_t>(i)].code = text[i];
        m_composition[static_cast<std::size_t>(i)].textAttr = m_composition[static_cast<std::size_t>(i)].backAttr =
            ATTR_COMPOSING;
    }
    // Clauses as offsets into the string, each cut to it.
    const int clauses = ime.GetPartCount(CImeContext::PART_COMPCLAUSE);
    int target = -1, firstEnd = m_nCompLength;
    if (clauses >= 2) {
        for (int c = 0; c + 1 < clauses; ++c) {
            const int from = static_cast<int>(
                std::min<DWORD>(ime.GetPartDword(CImeContext::PART_COMPCLAUSE, c), static_cast<DWORD>(m_nCompLength)));
            const int to = static_cast<int>(std::min<DWORD>(ime.GetPartDword(CImeContext::PART_COMPCLAUSE, c + 1),
                                                            static_cast<DWORD>(m_nCompLength)));
            const BYTE attr = ime.GetPartByte(CImeContext::PART_COMPATTR, from);
            for (int i = from; i < to; ++i)
                m_composition[static_cast<std::size_t>(i)].textAttr =
                    m_composition[static_cast<std::size_t>(i)].backAttr = static_cast<WORD>(ATTR_COMPOSING + attr);
            if (c == 0) firstEnd = to;
            // The first clause being converted becomes the target. Requiring to > from keeps the
            // index to - 1 used below inside the list.
            if (target < 0 && (attr == ATTR_TARGET_CONVERTED || attr == ATTR_TARGET_NOTCONVERTED) && to > from)
                target = c;
        }
    }
    // GetLength includes the composition for this keyboard, so the length the parent sees may have
    // changed.
    if (CImeContext::IsKoreanKeyboard()) Changed();
    LayoutComposition();
    m_dwEditFlags |= EDIT_REDRAW_COMPOSITION;
    if (m_composition.empty()) return;
    const CEditUCS2* pointCell;
    // The target clause is scrolled to by its first cell and then its last, so the last one wins
    // if they do not both fit.
    if (target >= 0) {
        const int from = static_cast<int>(std::min<DWORD>(ime.GetPartDword(CImeContext::PART_COMPCLAUSE, target),
                                                          static_cast<DWORD>(m_nCompLength - 1)));
        const int to = static_cast<int>(std::min<DWORD>(ime.GetPartDword(CImeContext::PART_COMPCLAUSE, target + 1),
                                                        static_cast<DWORD>(m_nCompLength)));
        const CEditUCS2& first = m_composition[static_cast<std::size_t>(from)];
        const CEditUCS2& last = m_composition[static_cast<std::size_t>(to - 1)];
        ScrollToPoint(POINT{first.rect.left, first.rect.top}, 16);
        ScrollToPoint(POINT{last.rect.left, last.rect.top}, 16);
        pointCell = &last;
    } else {
        // If the first clause is empty firstEnd is 0, and max turns that into cell 0 instead of
        // index -1.
        const CEditUCS2& last = m_composition[static_cast<std::size_t>(std::max(firstEnd, 1) - 1)];
        ScrollToPoint(POINT{last.rect.right, last.rect.top}, 16);
        pointCell = &last;
    }
    if (m_pTextList) {
        // Taken after the scrolling above, because that may have moved the list's origin. The list
        // opens at the cell's lower left corner.
        const RECT screen = m_pTextList->LocalToScreenRect(pointCell->rect);
        m_ptIme = POINT{screen.left, screen.bottom};
    }
}

void CRyEditBox::OnImeMessage(UINT message, WPARAM wParam, LPARAM)
{
    CImeContext& ime = Ime();
    switch (message) {
    case WM_IME_STARTCOMPOSITION:
        m_nCompStart = m_nCaret;
        DeleteSelection();
        // DeleteSelection can move the caret: with anchor 2 and caret 5 it ends at 2, so the start
        // is read again.
        m_nCompStart = m_nCaret;
        m_bComposing = TRUE;
        UpdateComposition();
        break;
    case WM_IME_ENDCOMPOSITION:
        m_nCompStart = -1;
        m_bComposing = FALSE;
        UpdateComposition();
        break;
    case WM_IME_COMPOSITION: {
        // One message can carry a finished part and the composition that goes on after it. The
        // result goes in first, so that the caret read below is already behind it.
        if (const WCHAR* result = ime.GetPartString(CImeContext::PART_RESULTSTR)) {
            InsertText(result, ime.GetPartLength(CImeContext::PART_RESULTSTR));
            LayoutText();
        }
        if (ime.GetPartString(CImeContext::PART_COMPSTR)) {
            m_nCompStart = m_nCaret;
            m_bComposing = TRUE;
        } else {
            m_bComposing = FALSE;
        }
        LayoutText();
        m_dwEditFlags |= EDIT_REDRAW_TEXT | EDIT_REDRAW_COMPOSITION;
        UpdateComposition();
        break;
    }
    case WM_IME_NOTIFY:
        if (wParam == IMN_OPENCANDIDATE || wParam == IMN_CHANGECANDIDATE) {
            // Only the open message creates the window; a change refreshes one that already
            // exists.
            if (wParam == IMN_OPENCANDIDATE) OpenCandidates();
            if (m_pCandidates) m_pCandidates->CopyFrom(ime);
        } else if (wParam == IMN_CLOSECANDIDATE) {
            CloseCandidates();
        }
        break;
    case WM_COMMAND:
        // Never in the middle of a composition, also one at index 0.
        if (m_bComposing) break;
        if (LOWORD(wParam) == kEditCopy) {
            Copy();
        } else if (LOWORD(wParam) == kEditCut) {
            // Copy returns true only with a selection and an opened clipboard, so DeleteChar has a
            // selection to remove here and a failed copy loses no text. A read-only box still
            // copies.
            if (Copy() && !IsReadOnly()) DeleteChar(FALSE);
        } else if (LOWORD(wParam) == kEditPaste) {
            Paste();
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Clipboard

BOOL CRyEditBox::Copy()
{
    if (m_bComposing || m_nCaret == m_nAnchor) return FALSE;
    std::u16string text;
    for (int i = SelectionStart(); i < SelectionEnd(); ++i) {
        const WCHAR c = m_text[static_cast<std::size_t>(i)].code;
        // The clipboard formats expect CR LF, so "a", line feed, "b" is written as a, 13, 10, b.
        if (c == kLineFeed) text.push_back(13);
        text.push_back(c);
    }
    if (!OpenClipboard(nullptr)) return FALSE;
    EmptyClipboard();
    const SIZE_T wideBytes = (text.size() + 1) * 2;
    if (HGLOBAL wide = GlobalAlloc(GMEM_MOVEABLE, wideBytes)) {
        std::memcpy(GlobalLock(wide), text.c_str(), wideBytes);
        GlobalUnlock(wide);
        // After a successful call the system owns the memory, so it is not freed here.
        SetClipboardData(CF_UNICODETEXT, wide);
    }
    // The length is passed explicitly, so the size returned has no terminator; one extra byte is
    // allocated and zeroed below.
    const int ansiBytes =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (HGLOBAL ansi = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(ansiBytes) + 1)) {
        auto* out = static_cast<char*>(GlobalLock(ansi));
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out, ansiBytes, nullptr, nullptr);
        out[ansiBytes] = 0;
        GlobalUnlock(ansi);
        SetClipboardData(CF_TEXT, ansi);
    }
    CloseClipboard();
    return TRUE;
}

void CRyEditBox::Paste()
{
    if (IsReadOnly() || m_bComposing || !OpenClipboard(nullptr)) return;
    std::u16string text;
    if (HANDLE wide = GetClipboardData(CF_UNICODETEXT)) {
        const auto* p = static_cast<const WCHAR*>(GlobalLock(wide));
        // The block's size limits the loop in case the data has no terminator.
        const SIZE_T units = GlobalSize(wide) / 2;
        for (SIZE_T i = 0; p && i < units && p[i]; ++i) text.push_back(p[i]);
        GlobalUnlock(wide);
    } else if (HANDLE ansi = GetClipboardData(CF_TEXT)) {
        const auto* p = static_cast<const char*>(GlobalLock(ansi));
        const int bytes = p ? static_cast<int>(strnlen(p, GlobalSize(ansi))) : 0;
        const int units = MultiByteToWideChar(CP_ACP, 0, p, bytes, nullptr, 0);
        text.resize(static_cast<std::size_t>(std::max(units, 0)));
        if (units > 0) MultiByteToWideChar(CP_ACP, 0, p, bytes, text.data(), units);
        GlobalUnlock(ansi);
    }
    // The handles belong to the clipboard, so the text is copied out before it closes and the
    // handles are only unlocked.
    CloseClipboard();
    std::u16string kept;
    for (char16_t c : text) {
        if (c == 9 || c == 13) continue;
        // A single-line box takes the first line only: "ab", CR LF, "cd" pastes "ab", where
        // SetText would join them to "abcd".
        if (c == kLineFeed && !IsMultiLine()) break;
        kept.push_back(c);
    }
    if (!kept.empty()) InsertText(kept.c_str(), static_cast<int>(kept.size()));
}

// ---------------------------------------------------------------------------
// Keys and mouse

int CRyEditBox::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // After one handled key the rest go to the base class until OnTimer clears the flag, which
    // limits the box to one such key per timer call.
    if (m_dwEditFlags & EDIT_KEY_HANDLED) return CDxWindow::OnKeyDown(key, repeat, flags);
    const BOOL ctrl = IsControlKeyHeld(), shift = IsShiftKeyHeld();
    const int length = static_cast<int>(m_text.size());
    // Looks for the row by the caret's rectangle and not by its index, because the index after a
    // wrapped row's last cell is shown at the start of the next row.
    auto caretRow = [this]() {
        const RECT caret = m_caret.GetRect();
        for (const CImeEditGridRow& row : BuildRows(m_text))
            if (row.front().cell.rect.top <= caret.top && caret.top <= row.front().cell.rect.bottom) return row;
        return CImeEditGridRow{};
    };
    // -1 means no move. The left arrow at index 0 also yields it, so the caret and the selection
    // stay as they are.
    int target = -1;
    switch (key) {
    case VK_BACK:
        if (!IsReadOnly()) DeleteChar(TRUE);
        break;
    case VK_DELETE:
        if (!IsReadOnly()) {
            if (ctrl)
                DeleteToEnd();
            else
                DeleteChar(FALSE);
        }
        break;
    case VK_LEFT: target = ctrl ? 0 : m_nCaret - 1; break;
    case VK_RIGHT: target = ctrl ? length : m_nCaret + 1; break;
    case VK_HOME:
        if (!IsMultiLine() || ctrl) {
            target = 0;
        } else {
            const CImeEditGridRow row = caretRow();
            target = row.empty() ? 0 : row.front().index;
        }
        break;
    case VK_END:
        if (!IsMultiLine()) {
            target = length;
        } else {
            // The row's last position: the end of the text on the last row,
            // else before its line feed or before the last character of a
            // wrapped row.
            const std::vector<CImeEditGridRow> rows = BuildRows(m_text);
            const CImeEditGridRow row = ctrl ? rows.back() : caretRow();
            target = row.empty() ? length : row.back().index;
        }
        break;
    case VK_UP:
    case VK_DOWN:
        if (IsMultiLine()) {
            const RECT caret = m_caret.GetRect();
            // Rows are 20 apart with the margin of 4, so from a caret top of 20 these give y 4,
            // inside 0..16, and y 52, inside 40..56. Beyond the first or last row IndexAt returns
            // -1.
            target = IndexAt(POINT{caret.left, key == VK_UP ? caret.top - 16 : caret.top + 32});
            if (target < 0) break;
        } else {
            return 1;
        }
        break;
    default: return CDxWindow::OnKeyDown(key, repeat, flags);
    }
    if (target >= 0) SetCaret(target, shift);
    m_dwEditFlags |= EDIT_KEY_HANDLED;
    return 1;
}

int CRyEditBox::OnChar(UINT code, UINT repeat, UINT flags)
{
    if (IsReadOnly()) return 1;
    if (code == 13) {
        if (IsMultiLine()) {
            const WCHAR lf = kLineFeed;
            // The return key becomes the internal line feed and goes through the same filter and
            // length limit as other text.
            InsertText(&lf, 1);
        } else if (GetLength() >= 1) {
            PlaySoundEffect(1536, 0);
            PostCommandToParent(CODE_ENTER);
        }
        return 1;
    }
    // Only ASCII is typed here; other scripts arrive as the IME's result.
    if (code >= 0x20 && code < 0x7F) {
        const WCHAR c = static_cast<WCHAR>(code);
        InsertText(&c, 1);
        return 1;
    }
    return CDxWindow::OnChar(code, repeat, flags);
}

int CRyEditBox::OnLButtonDown(UINT flags, POINT point)
{
    if (m_pTextList) {
        const RECT area = TextArea();
        POINT screen = point;
        ClientToScreen(&screen);
        // Goes from client to screen coordinates, then relative to the text area, then adds the
        // scroll origin, because the cell rectangles are in list coordinates.
        const POINT local = m_pTextList->AddOrigin(POINT{screen.x - area.left, screen.y - area.top});
        const int index = IndexAt(local);
        if (index >= 0) SetCaret(index, (flags & MK_SHIFT) != 0);
    }
    // Selecting starts even when the point hit no row, and the capture keeps the moves coming
    // while the mouse is outside the box.
    m_dwEditFlags |= EDIT_SELECTING;
    SetCapture();
    return 1;
}

int CRyEditBox::OnMouseMove(UINT, POINT point)
{
    if (!(m_dwEditFlags & EDIT_SELECTING) || !m_pTextList) return 1;
    const RECT area = TextArea();
    POINT screen = point;
    ClientToScreen(&screen);
    const int index = IndexAt(m_pTextList->AddOrigin(POINT{screen.x - area.left, screen.y - area.top}));
    // Extending keeps the anchor set by the press, so the selection follows the mouse in both
    // directions.
    if (index >= 0) SetCaret(index, TRUE);
    return 1;
}

void CRyEditBox::ReleaseCapture()
{
    if (!(m_dwEditFlags & EDIT_SELECTING)) return;
    m_dwEditFlags &= ~EDIT_SELECTING;
    // The test leaves alone a capture that another window has taken meanwhile.
    if (HasCapture()) CDxWindow::ReleaseCapture();
}

int CRyEditBox::OnLButtonUp(UINT, POINT)
{
    ReleaseCapture();
    return 1;
}

void CRyEditBox::OnActivate(int active)
{
    // A drag must not go on after the window loses activation, since the button may be released
    // elsewhere.
    if (!active) ReleaseCapture();
}

void CRyEditBox::OnActivateApp(int active)
{
    if (!active) ReleaseCapture();
}

// ---------------------------------------------------------------------------
// Focus

void CRyEditBox::OnSetFocus()
{
    CImeManager::GetInstance().SetTerminal(this);
    // Closed first so that the state left by another window does not carry over. It is opened
    // again only if this box allows the input method and had it open when focus last left;
    // OnCreate sets that flag for the first time.
    Ime().SetOpenStatus(FALSE);
    m_caret.SetVisible(TRUE);
    m_nBlink = 0;
    if (m_dwEditFlags & EDIT_USES_IME) {
        Ime().SetMode(0);
        if (m_dwEditFlags & EDIT_REOPEN_IME) Ime().SetOpenStatus(TRUE);
    }
}

void CRyEditBox::OnKillFocus()
{
    DropComposition();
    CloseCandidates();
    m_caret.SetVisible(FALSE);
    m_nBlink = 0;
    // Another box may have become the terminal already, and its registration must stay.
    if (IsTerminal()) CImeManager::GetInstance().SetTerminal(nullptr);
    if (m_dwEditFlags & EDIT_USES_IME) {
        // Calls the context directly, since IsTerminal is now false and the wrappers would do
        // nothing. The open state is read before closing so that OnSetFocus can restore it.
        const BOOL open = Ime().GetOpenStatus();
        if (open)
            m_dwEditFlags |= EDIT_REOPEN_IME;
        else
            m_dwEditFlags &= ~EDIT_REOPEN_IME;
        if (open) Ime().SetOpenStatus(FALSE);
        Ime().SetMode(CImeContext::MODE_OFF);
    }
}

// ---------------------------------------------------------------------------
// Window events

void CRyEditBox::OnCreate()
{
    CRyBaseWindow::OnCreate();
    m_pTextList = NewWindowList(TextArea());
    m_caret.SetRectColour(RECT{0, 0, 4, 16}, 0xFFE0E080);
    m_caret.SetVisible(FALSE);
    m_pTextList->Insert(&m_caret, 2);
    // This empties the text, so a text has to be set after the window is created.
    Clear();
    PlaceCaret();
    if (IsMultiLine()) {
        const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
        const SScrollInfo info{0, 0, 0, 20};
        // The width matches what TextArea leaves free, and OnVScroll recognises the bar by the id
        // 13000.
        m_scroll.Create(RECT{cw - 16, 0, cw, ch}, 13000, &info, this);
        m_scroll.SetRepeatDividers(4, 4);
        m_scroll.ShowWindow(SHOW_NOACTIVATE);
    }
    // For these styles OnSetFocus and OnKillFocus leave the input method's mode alone.
    if (m_dwStyle & (STYLE_DIGITS | STYLE_NO_IME | STYLE_PASSWORD | STYLE_READONLY))
        m_dwEditFlags &= ~(EDIT_USES_IME | EDIT_REOPEN_IME);
    else
        m_dwEditFlags |= EDIT_USES_IME | EDIT_REOPEN_IME;
}

void CRyEditBox::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    if (m_pTextList) m_pTextList->SetScreenRect(TextArea());
    // A new width changes the wrapping. The text comes first because the composition starts at a
    // point derived from the text's rectangles.
    LayoutText();
    if (m_nCompStart >= 0) LayoutComposition();
    m_dwEditFlags |= EDIT_REDRAW_TEXT | EDIT_REDRAW_COMPOSITION;
}

void CRyEditBox::OnMove(int moved, int resized)
{
    CRyBaseWindow::OnMove(moved, resized);
    if (!m_pTextList) return;
    // With this style the text is clipped to the parent's client area. The cells need no new
    // layout, as their coordinates are relative to the list.
    if ((m_dwStyle & STYLE_HIT_OUTSIDE_PARENT) && m_pParent) {
        RECT clip;
        m_pParent->GetClientScreenRect(&clip);
        m_pTextList->SetClipRect(clip);
    }
    m_pTextList->SetScreenRect(TextArea());
    m_dwEditFlags |= EDIT_REDRAW_TEXT | EDIT_REDRAW_COMPOSITION;
}

void CRyEditBox::OnVScroll(int id)
{
    if (id != 13000 || !m_pTextList) return;
    // The reverse of UpdateScrollBar: here the bar's position becomes the origin, and the x part
    // is kept.
    POINT origin = m_pTextList->GetOrigin();
    origin.y = m_scroll.GetPos();
    m_pTextList->SetOrigin(&origin);
    m_dwEditFlags |= EDIT_REDRAW_TEXT | EDIT_REDRAW_COMPOSITION;
}

void CRyEditBox::BuildFrame() { SetFrameBrush(1, 0xFFFFFFFF); }

void CRyEditBox::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    DeleteWindowList(m_pTextList);
    CloseCandidates();
}

void CRyEditBox::OnDestroy()
{
    // The box gives up the input method and the mouse before the base class takes the window down.
    if (IsTerminal()) CImeManager::GetInstance().SetTerminal(nullptr);
    ReleaseCapture();
    CRyBaseWindow::OnDestroy();
}

void CRyEditBox::OnTimer(DWORD)
{
    if (!HasFocus()) return;
    m_dwEditFlags &= ~EDIT_KEY_HANDLED;
    if (m_pCandidates) {
        m_pCandidates->Update();
        // Tested again in case Update ended in CloseCandidates.
        if (m_pCandidates) m_pCandidates->Refresh();
    }
}

void CRyEditBox::OnUpdate(DWORD)
{
    if (HasFocus() && m_caret.GetOwner()) {
        // The counter runs from 0 to 32, one half sine wave. Step 16 is 90 degrees, and 400 is
        // clamped to 255; step 0 gives 0, raised to 128. The caret thus dims but does not vanish,
        // and resetting the counter restarts the cycle.
        if (++m_nBlink > 32) m_nBlink = 0;
        const double degrees = std::floor(m_nBlink * 180.0 / 32.0);
        const int alpha =
            std::clamp(static_cast<int>(400.0 * std::sin(degrees * 3.14159265358979323846 / 180.0)), 128, 255);
        m_caret.SetColour(static_cast<D3DCOLOR>(alpha) << 24 | 0xE0E080u);
    }
    if (!m_pTextList) return;
    if (m_dwEditFlags & EDIT_REDRAW_TEXT) {
        // The objects are found by id, so text and composition can be replaced independently while
        // the caret tile stays.
        m_pTextList->RemoveById(kTextId, TRUE);
        Redraw(m_text, kTextId, 3, 4);
        m_dwEditFlags &= ~EDIT_REDRAW_TEXT;
    }
    if (m_dwEditFlags & EDIT_REDRAW_COMPOSITION) {
        m_pTextList->RemoveById(kCompositionId, TRUE);
        if (m_bComposing) Redraw(m_composition, kCompositionId, 5, 6);
        m_dwEditFlags &= ~EDIT_REDRAW_COMPOSITION;
    }
}

// Makes one text object per visible row and one flat tile per run of equal background, all tagged
// with the id by which OnUpdate removes them.
void CRyEditBox::Redraw(const std::vector<CEditUCS2>& cells, DWORD id, UINT backLayer, UINT textLayer)
{
    if (cells.empty()) return;
    const RECT visible = m_pTextList->GetOriginRect();
    for (const CImeEditGridRow& row : BuildRows(cells)) {
        RECT bounds = row.front().cell.rect;
        std::u16string text;
        std::vector<D3DCOLOR> colours;
        for (const CEditCheck& position : row) {
            if (position.index >= static_cast<int>(cells.size())) continue;  // the end position
            UnionRect(&bounds, &bounds, &position.cell.rect);
            const WCHAR c = position.cell.code;
            if (c == kLineFeed || c == 0) continue;
            // Only the drawing is masked; the cell keeps the real character and its width. Text
            // and colours grow together, one entry per drawn character.
            text.push_back((m_dwStyle & STYLE_PASSWORD) ? u'*' : c);
            colours.push_back(TextColour(position.cell));
        }
        // A row holding just a line feed has zero width and meets nothing, so its top edge is
        // tested as well.
        if (!RectsMeet(bounds, visible) && !(bounds.top >= visible.top && bounds.top < visible.bottom)) continue;
        // Runs of one background colour.
        for (std::size_t i = 0; i < row.size();) {
            if (row[i].index >= static_cast<int>(cells.size())) break;
            const D3DCOLOR back = BackColour(row[i].cell);
            RECT run = row[i].cell.rect;
            std::size_t j = i + 1;
            // With cells 2, 3 and 4 selected in a row, this joins them into one tile. The end
            // position stops the run.
            for (; j < row.size() && row[j].index < static_cast<int>(cells.size()) && BackColour(row[j].cell) == back;
                 ++j)
                UnionRect(&run, &run, &row[j].cell.rect);
            if (back)
                if (CFlatTile* tile = m_pTextList->AddFlatTile(run, backLayer, back)) tile->SetId(id);
            i = j;
        }
        if (text.empty()) continue;
        CImageFont* font = m_pTextList->AddText(text.c_str(), bounds.left, bounds.top, textLayer, 0xFFFFFFFF, -1);
        if (!font) continue;
        font->SetId(id);
        // Colours are set glyph by glyph only if there is one glyph per character; otherwise the
        // first colour serves for the whole row.
        if (font->GetGlyphCount() == static_cast<int>(colours.size()))
            for (int g = 0; g < font->GetGlyphCount(); ++g)
                font->SetGlyphColour(g, colours[static_cast<std::size_t>(g)]);
        else
            font->SetColour(colours.front());
    }
}

void CRyEditBox::OnDraw()
{
    // The base class draws first, so the text lies on top of it.
    CRyBaseWindow::OnDraw();
    if (C3DDevice* device = CDxWindowManager::GetInstance().GetDrawDevice(); device && m_pTextList)
        m_pTextList->Draw(device);
}
