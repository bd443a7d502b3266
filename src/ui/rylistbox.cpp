/*
 * Keeps the text rows in a vector and shows them through an item list that holds text and brush
 * primitives for the rows in view. Changes to rows, selection, size or scroll position set
 * m_bDirty, and the next OnUpdate builds, moves or removes primitives to match. UpdateScrollBars
 * derives both bars and the view from the row count and the widest text, and ApplyOrigin copies
 * the bar positions into the list's origin. Clicks and keys select through SetSel, which can post
 * the change to the parent. While m_pItemList is null, layout and hit testing return early.
 */
#include "ui/rylistbox.h"

#include <algorithm>

#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRyListBox, CItemViewWindow)

CRyListBox::~CRyListBox() { EndFromDestructor(); }

BOOL CRyListBox::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, int spacing)
{
    m_nCount = 0;
    m_nSelection = -1;
    m_bDirty = 1;
    // Set before the window is created, because OnCreate takes the vertical bar's step from it.
    m_nSpacing = spacing;
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

void CRyListBox::Notify(int code, int value)
{
    // Without a parent the notification is dropped; m_nId tells the parent which child sent it.
    if (m_pParent) m_pParent->PostCommand(m_nId, code, value);
}

// ---- Rows -----------------------------------------------------------------------------------

void CRyListBox::AddString(const WCHAR* text, D3DCOLOR colour, DWORD data)
{
    auto row = std::make_unique<CRyListItem>();
    row->data = data;
    row->colour = colour;
    row->text = text ? text : u"";
    // Measured once and kept, so WidestText compares stored numbers instead of measuring the rows
    // again.
    row->textWidth = MeasureTextWidth(row->text.GetString());
    m_rows.push_back(std::move(row));
    // m_nCount mirrors m_rows.size(). The bounds checks and the content height read the count, so
    // it has to be right before UpdateScrollBars runs.
    m_nCount = static_cast<int>(m_rows.size());
    UpdateScrollBars();
    m_bDirty = 1;
}

// Takes a row's primitives out of the item list and forgets them, while the row itself stays. A
// null textPrimitive is what makes OnUpdate build the row again once it is in view.
void CRyListBox::RemoveRowPrimitives(CRyListItem& row)
{
    if (m_pItemList) {
        if (row.textPrimitive) m_pItemList->Remove(row.textPrimitive, TRUE);
        if (row.brush) m_pItemList->Remove(row.brush, TRUE);
    }
    row.textPrimitive = nullptr;
    row.brush = nullptr;
}

void CRyListBox::SetString(int index, const WCHAR* text)
{
    CRyListItem* row = GetRow(index);
    if (!row) return;
    // The old primitive was built from the old text, so it goes first and OnUpdate makes a new
    // one.
    RemoveRowPrimitives(*row);
    row->text = text ? text : u"";
    row->textWidth = MeasureTextWidth(row->text.GetString());
    m_bDirty = 1;
}

int CRyListBox::DeleteString(int index)
{
    // As unsigned, a negative index becomes a huge number, so one comparison rejects both -1 and
    // an index past the end. A rejected index deletes nothing and the current count is returned.
    if (static_cast<unsigned>(index) < static_cast<unsigned>(m_nCount)) {
        // The row holds raw pointers to its primitives, so they leave the list before the row is
        // erased; afterwards nothing would point to them.
        RemoveRowPrimitives(*m_rows[static_cast<std::size_t>(index)]);
        m_rows.erase(m_rows.begin() + index);
        // The selection and the anchor stay with their rows.
        if (m_nSelection == index)
            m_nSelection = -1;
        else if (m_nSelection > index)
            --m_nSelection;
        if (m_nAnchor == index)
            m_nAnchor = -1;
        else if (m_nAnchor > index)
            --m_nAnchor;
        m_nCount = static_cast<int>(m_rows.size());
    }
    UpdateScrollBars();
    m_bDirty = 1;
    return m_nCount;
}

void CRyListBox::ResetContent()
{
    while (m_nCount > 0) DeleteString(0);
    UpdateScrollBars();
    m_bDirty = 1;
}

// Returns null for an index outside the list. The row belongs to m_rows, so the pointer ends with
// the row.
CRyListItem* CRyListBox::GetRow(int index) const
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(m_nCount)
               ? m_rows[static_cast<std::size_t>(index)].get()
               : nullptr;
}

const WCHAR* CRyListBox::GetText(int index) const
{
    const CRyListItem* row = GetRow(index);
    return row ? row->text.GetString() : nullptr;
}

// A result of 0 can mean a missing row or a row whose value is 0; IsValidIndex tells them apart.
DWORD CRyListBox::GetItemData(int index) const
{
    const CRyListItem* row = GetRow(index);
    return row ? row->data : 0;
}

void CRyListBox::SetItemData(int index, DWORD data)
{
    if (CRyListItem* row = GetRow(index)) row->data = data;
}

RECT CRyListBox::GetRowRect(int index) const
{
    // A gap of m_nSpacing lies above each row. With spacing 4 the pitch is 20, so row 0 covers 4
    // to 20 and row 2 covers 44 to 60, in content coordinates.
    const LONG top = m_nSpacing + index * (m_nSpacing + ROW_HEIGHT);
    return RECT{0, top, GetContentRect().right, top + ROW_HEIGHT};
}

RECT CRyListBox::GetContentRect() const
{
    const LONG width = std::max<LONG>(0, m_rcClient.right - m_rcClient.left - SCROLL_WIDTH);
    // One leading gap plus one pitch per row: 3 rows with spacing 4 give 4 + 20 * 3 = 64. The
    // bottom also serves as the range of the vertical bar.
    return RECT{0, 0, width, m_nSpacing + (m_nSpacing + ROW_HEIGHT) * m_nCount};
}

int CRyListBox::WidestText() const
{
    int widest = 0;
    for (const auto& row : m_rows) widest = std::max(widest, row->textWidth);
    return widest;
}

// ---- Selection ---------------------------------------------------------------------------------

BOOL CRyListBox::IsSelected(int index) const
{
    if (IsMultiple()) {
        const CRyListItem* row = GetRow(index);
        return row && row->selected;
    }
    // Without the second test an index of -1 would count as selected while there is no selection.
    return index == m_nSelection && m_nSelection != -1;
}

int CRyListBox::GetSelCount() const
{
    if (!IsMultiple()) return m_nSelection != -1 ? 1 : 0;
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const auto& r) { return r->selected; }));
}

void CRyListBox::SelectRow(int index)
{
    if (CRyListItem* row = GetRow(index)) {
        row->selected = TRUE;
        m_bDirty = 1;
    }
}

void CRyListBox::DeselectRow(int index)
{
    if (CRyListItem* row = GetRow(index)) {
        row->selected = FALSE;
        m_bDirty = 1;
    }
}

void CRyListBox::DeselectAll()
{
    for (const auto& row : m_rows) row->selected = FALSE;
    m_bDirty = 1;
}

// Moves m_nSelection and sets the flag of the new row. A single selection list clears the other
// flags whatever clearOthers says; in a multiple list the flags hold the set and m_nSelection is
// the row set last.
void CRyListBox::SetSel(int index, BOOL clearOthers, BOOL notify)
{
    if (!IsMultiple() || clearOthers) DeselectAll();
    // An index outside the list becomes -1. With row 2 current in a list of 5, SetSel(7, TRUE,
    // TRUE) ends at -1 and posts CODE_SELECT with -1.
    if (!IsValidIndex(index)) index = -1;
    const int previous = m_nSelection;
    m_nSelection = index;
    if (index != -1) SelectRow(index);
    m_bDirty = 1;
    if (notify && previous != index) Notify(CODE_SELECT, index);
}

// Takes the first row with this value and selects it without a notification. Returns 0 and leaves
// the selection alone if no row has it.
int CRyListBox::SelectByData(DWORD data)
{
    for (int i = 0; i < m_nCount; ++i) {
        if (m_rows[static_cast<std::size_t>(i)]->data == data) {
            SetSel(i, TRUE, FALSE);
            return 1;
        }
    }
    return 0;
}

void CRyListBox::SetSelState(int index, BOOL on)
{
    if (on)
        SetSel(index, FALSE, FALSE);
    else
        DeselectRow(index);
}

void CRyListBox::ApplyOrigin()
{
    if (!m_pItemList) return;
    // A bar that does not exist counts as position 0, so the view returns to the left edge once
    // the horizontal bar is destroyed.
    const int x = m_hscroll.HasParentOrChild() ? m_hscroll.GetPos() : 0;
    const int y = m_vscroll.HasParentOrChild() ? m_vscroll.GetPos() : 0;
    m_pItemList->SetOriginXY(x, y);
}

// Scrolls just far enough to show the current row with its gap. With spacing 4, a view of 0 to 100
// and row 5 at 104 to 120, delta is 120 + 4 - 100 = 24.
void CRyListBox::EnsureVisible()
{
    if (m_nSelection == -1 || !m_pItemList) return;
    const RECT view = m_pItemList->GetOriginRect();
    const RECT row = GetRowRect(m_nSelection);
    int delta = 0;
    if (row.top < view.top)
        delta = row.top - m_nSpacing - view.top;
    else if (row.bottom > view.bottom)
        delta = row.bottom + m_nSpacing - view.bottom;
    else
        return;
    // SetScrollPos clamps the position but does not call OnVScroll, so the origin and the dirty
    // flag are handled here.
    if (m_vscroll.HasParentOrChild()) m_vscroll.SetScrollPos(m_vscroll.GetPos() + delta);
    ApplyOrigin();
    m_bDirty = 1;
}

int CRyListBox::RowFromPoint(POINT client) const
{
    if (!m_pItemList) return -1;
    POINT p = m_pItemList->AddOrigin(client);
    p.y -= m_nSpacing;
    const RECT content = GetContentRect();
    if (!PtInRect(&content, p) || p.y < 0) return -1;
    const int pitch = m_nSpacing + ROW_HEIGHT;
    // The leading gap is already taken off, so the quotient is the row and the remainder the place
    // in its pitch. With spacing 4, a content y of 45 gives 41, row 1 past 2 * 20, thus row 2; a y
    // of 41 gives 37, remainder 17, which is the gap below row 1 and returns -1.
    const int index = p.y / pitch;
    return index < m_nCount && p.y % pitch < ROW_HEIGHT ? index : -1;
}

// ---- Layout ----------------------------------------------------------------------------------------

void CRyListBox::UpdateScrollBars()
{
    if (!m_pItemList) return;
    RECT v;
    GetClientScreenRect(&v);
    // The strip of the vertical bar comes off first, as the remaining width decides on the
    // horizontal bar. With spacing 4 and a widest text of 200, 208 is needed, so a view 184 wide
    // gets a bar with range 208 and page 184.
    v.right = std::max(v.left, v.right - SCROLL_WIDTH);
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    const int wide = WidestText() + 2 * m_nSpacing;
    if (v.right - v.left < wide) {
        v.bottom = std::max(v.top, v.bottom - SCROLL_WIDTH);
        MakeScrollBar(m_hscroll, RECT{0, ch - SCROLL_WIDTH, cw - SCROLL_WIDTH, ch}, HSCROLL_ID,
                      SScrollInfo{wide, static_cast<int>(v.right - v.left), 0, 16});
    } else if (m_hscroll.HasParentOrChild()) {
        m_hscroll.Destroy();
    }
    m_pItemList->SetScreenRect(v);
    // The horizontal bar is settled by now, so the vertical bar gets its final length and page.
    if (m_vscroll.HasParentOrChild()) {
        m_vscroll.SetWindowRect(RECT{cw - SCROLL_WIDTH, 0, cw, m_hscroll.HasParentOrChild() ? ch - SCROLL_WIDTH : ch});
        m_vscroll.SetRange(GetContentRect().bottom, v.bottom - v.top);
    }
    // SetRange may have lowered the position, for instance after rows were deleted, so the origin
    // is copied last.
    ApplyOrigin();
}

// Brings the primitives in line with the rows. One pass from the last row up moves what exists and
// collects the rows that need text or a brush change; the two loops after it do that work.
void CRyListBox::OnUpdate(DWORD ms)
{
    CItemViewWindow::OnUpdate(ms);
    if (!m_bDirty || !m_pItemList) return;
    const RECT view = m_pItemList->GetOriginRect();
    const RECT content = GetContentRect();
    const int rowWidth = std::max<int>(WidestText(), content.right - content.left - 2 * m_nSpacing);
    const int x = m_nSpacing;
    std::vector<SItemMake> made, checked;
    int y = content.bottom - m_nSpacing - ROW_HEIGHT;
    for (int i = m_nCount - 1; i >= 0; --i, y -= m_nSpacing + ROW_HEIGHT) {
        CRyListItem& row = *m_rows[static_cast<std::size_t>(i)];
        const RECT r{x, y, x + rowWidth, y + ROW_HEIGHT};
        RECT meet;
        // Rows outside the view give up their primitives, so the number of primitives follows the
        // view height and not the row count.
        if (!IntersectRect(&meet, &r, &view)) {
            RemoveRowPrimitives(row);
            continue;
        }
        if (!row.textPrimitive) {
            made.push_back({&row, x, y});
            continue;
        }
        row.textPrimitive->MoveTo(x, y);
        RECT band = r;
        InflateRect(&band, 2, 2);
        if (row.brush) row.brush->SetRect(band);
        // A flag without a brush, or a brush without a flag, needs work; otherwise the row is
        // already right.
        if ((row.brush != nullptr) != (row.selected != FALSE)) checked.push_back({&row, x, y});
    }
    const auto band = [&](const SItemMake& m) {
        RECT r{m.x, m.y, m.x + rowWidth, m.y + ROW_HEIGHT};
        InflateRect(&r, 2, 2);
        return r;
    };
    for (const SItemMake& m : made) {
        m.row->textPrimitive = AddRowText(m.row->text.GetString(), m.row->colour, m.x, m.y);
        if (m.row->selected) m.row->brush = AddSelectionBrush(band(m));
    }
    for (const SItemMake& m : checked) {
        if (m.row->selected && !m.row->brush) {
            m.row->brush = AddSelectionBrush(band(m));
        } else if (!m.row->selected && m.row->brush) {
            m_pItemList->Remove(m.row->brush, TRUE);
            m.row->brush = nullptr;
        }
    }
    m_bDirty = 0;
}

CSelectWordBrush* CRyListBox::AddSelectionBrush(const RECT& rect)
{
    auto* brush = new CSelectWordBrush;
    brush->AddRef();
    m_pItemList->Insert(brush, 1);
    brush->SetRectColour(rect, m_selectionColour);
    return brush;
}

CImageFont* CRyListBox::AddRowText(const WCHAR* text, D3DCOLOR colour, int x, int y)
{
    return m_pItemList->AddText(text, x, y, 2, colour, -1);
}

// ---- Mouse and keys ------------------------------------------------------------------------------------

int CRyListBox::OnLButtonDown(UINT flags, POINT point)
{
    const int index = RowFromPoint(point);
    if (index == -1) return 1;
    if (IsMultiple() && (flags & MK_CONTROL)) {
        if (IsSelected(index))
            DeselectRow(index);
        else
            SetSel(index, FALSE, TRUE);
        PlaySoundEffect(1536, 0);
        m_nAnchor = index;
        return 1;
    }
    // Selects from the anchor to the clicked row, which is set last and so becomes the current
    // one. With anchor 5 and a click on 2, rows 5, 4 and 3 are set, then 2. The anchor stays, so
    // the next Shift click starts from the same row.
    if (IsMultiple() && (flags & MK_SHIFT) && m_nAnchor != -1) {
        DeselectAll();
        const int step = index > m_nAnchor ? 1 : -1;
        for (int row = m_nAnchor; row != index; row += step)
            if (!IsSelected(row)) SetSel(row, FALSE, TRUE);
        PlaySoundEffect(1536, 0);
        SetSel(index, FALSE, TRUE);
        return 1;
    }
    if (index != m_nSelection) PlaySoundEffect(1536, 0);
    SetSel(index, TRUE, TRUE);
    m_nAnchor = index;
    return 1;
}

int CRyListBox::OnLButtonDblClk(UINT, POINT point)
{
    const int index = RowFromPoint(point);
    if (!IsValidIndex(index)) return 1;
    // Selecting first puts a CODE_SELECT, if the row changed, ahead of the double click code,
    // which carries no index itself.
    SetSel(index, TRUE, TRUE);
    if (m_pParent) {
        PlaySoundEffect(1536, 0);
        Notify(CODE_DOUBLE_CLICK, 0);
    }
    return 1;
}

int CRyListBox::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (m_nSelection == -1) return 1;
    switch (key) {
    case VK_RETURN:
        // 0x4000 is the previous key state bit of the Windows key flags, so holding Enter down
        // does not repeat the notification.
        if (repeat == 1 && !(flags & 0x4000) && IsValidIndex(m_nSelection)) {
            SetSel(m_nSelection, TRUE, TRUE);
            if (m_pParent) {
                PlaySoundEffect(1536, 0);
                Notify(CODE_ENTER, 0);
            }
        }
        break;
    case VK_UP:
        if (m_nSelection > 0) {
            SetSel(m_nSelection - 1, TRUE, TRUE);
            EnsureVisible();
        }
        break;
    case VK_DOWN:
        if (m_nSelection < m_nCount - 1) {
            SetSel(m_nSelection + 1, TRUE, TRUE);
            EnsureVisible();
        }
        break;
    default: break;
    }
    return 1;
}

// ---- Life cycle ------------------------------------------------------------------------------------------

void CRyListBox::OnCreate()
{
    m_pItemList = MakeClientList(*this);
    CItemViewWindow::OnCreate();
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    // Created without a range, which UpdateScrollBars below fills in; the step is one row pitch,
    // so an arrow moves by one row.
    MakeScrollBar(m_vscroll, RECT{cw - SCROLL_WIDTH, 0, cw, ch}, VSCROLL_ID,
                  SScrollInfo{0, 0, 0, m_nSpacing + ROW_HEIGHT});
    UpdateScrollBars();
}

void CRyListBox::BuildFrame() { AddViewFrame(); }

void CRyListBox::OnSize(int moved, int resized)
{
    CItemViewWindow::OnSize(moved, resized);
    UpdateScrollBars();
    m_bDirty = 1;
}

void CRyListBox::OnMove(int moved, int resized)
{
    CItemViewWindow::OnMove(moved, resized);
    PlaceItemList(moved, m_vscroll.HasParentOrChild(), m_hscroll.HasParentOrChild());
}

// Called by the bar after its position changed. The new origin moves the view, and the dirty flag
// lets OnUpdate build the rows that came into it.
void CRyListBox::OnVScroll(int id)
{
    if (id != VSCROLL_ID) return;
    ApplyOrigin();
    m_bDirty = 1;
}

void CRyListBox::OnHScroll(int id)
{
    if (id != HSCROLL_ID) return;
    ApplyOrigin();
    m_bDirty = 1;
}

void CRyListBox::OnDestroy()
{
    CItemViewWindow::OnDestroy();
    m_rows.clear();
    // GetRow checks against the count alone, so the count has to drop together with the rows.
    m_nCount = 0;
}

void CRyListBox::ReleaseDrawLinks()
{
    // The list goes with every primitive of the rows.
    for (const auto& row : m_rows) {
        // With the pointers cleared, a later DeleteString or OnUpdate does not touch a primitive
        // that is gone.
        row->textPrimitive = nullptr;
        row->brush = nullptr;
    }
    CItemViewWindow::ReleaseDrawLinks();
}
