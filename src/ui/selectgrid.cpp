/*
 * Lays items of one size out in a grid that scrolls vertically in a child window, and turns mouse
 * and keys into commands posted to the parent. Changes to the items or the view mostly just set
 * m_bDirty; the next OnUpdate gives every item its cell and builds parts for the visible ones.
 * Cells are in content coordinates, and the draw list's origin is the scroll position, so hit
 * tests add the origin first. The selection is an index, while the hovered and pressed items are
 * raw pointers that have to be dropped before an item goes.
 */
#include "ui/selectgrid.h"

#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CSelectGridChild, CItemViewWindow)

// ---- Items -------------------------------------------------------------------------

BOOL CSelectGridItem::HitTestPart(POINT content)
{
    for (int i = 0; i < m_parts.GetCount(); ++i) {
        const SPrim& part = m_parts.GetPrim(i);
        if (!part.primitive || !(part.flags & CItemParts::PART_HITTEST)) continue;
        RECT r = part.primitive->GetRect();
        if (PtInRect(&r, content)) return TRUE;
        if (part.flags & CItemParts::PART_MOVES) {
            // Select moves these parts by 2, so their resting place is tried too. A part at 10..42
            // lies at 12..44 while pressed; a mouse at 11 still hits it, and the item does not
            // flicker between pressed and released at its edge.
            OffsetRect(&r, -2, -2);
            if (PtInRect(&r, content)) return TRUE;
        }
    }
    return FALSE;
}

void CSelectGridItem::Select()
{
    // The shift is relative: a second call without Deselect in between would move the parts 2
    // pixels further. That is why the mouse handlers ask IsShownSelected first.
    m_parts.OffsetFlagged(CItemParts::PART_MOVES, 2, 2);
    m_dwFlags |= FLAG_SELECTED;
}

void CSelectGridItem::Deselect()
{
    m_parts.OffsetFlagged(CItemParts::PART_MOVES, -2, -2);
    m_dwFlags &= ~FLAG_SELECTED;
}

// ---- Set-up --------------------------------------------------------------------------

CSelectGridChild::CSelectGridChild(int itemWidth, int itemHeight, int frameWidth, int frameHeight)
    : m_nItemWidth(itemWidth), m_nItemHeight(itemHeight), m_nFrameWidth(frameWidth), m_nFrameHeight(frameHeight)
{}

// Called in this body because the object is still a CSelectGridChild here; in a base destructor
// virtual calls would no longer reach the overrides of this class.
CSelectGridChild::~CSelectGridChild() { EndFromDestructor(); }

BOOL CSelectGridChild::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

void CSelectGridChild::SetLayout(int top, int bottom, int left, int right, int hspace, int vspace, int inflation)
{
    // The values are only stored. Neither m_bDirty nor the scroll range changes, so cells already
    // placed stay where they are until something else asks for a layout.
    m_nTopMargin = top;
    m_nBottomMargin = bottom;
    m_nLeftMargin = left;
    m_nRightMargin = right;
    m_nHSpace = hspace;
    m_nVSpace = vspace;
    m_nInflation = inflation;
}

void CSelectGridChild::Notify(int code, DWORD value)
{
    // The command is queued, not handled at once, so it can outlast the item whose user data it
    // carries; ForgetItem deals with that.
    if (m_pParent) m_pParent->PostCommand(m_nId, code, static_cast<int>(value));
}

// ---- Items ---------------------------------------------------------------------------

void CSelectGridChild::AddItem(CSelectGridItem* item)
{
    if (!item) return;
    // The vector holds smart pointers and takes the item over here; callers must not delete it,
    // and erase or clear ends its stay.
    m_items.emplace_back(item);
    ItemAdded();
    m_bDirty = 1;
}

void CSelectGridChild::ForgetItem(CSelectGridItem* item)
{
    // Commands still in the queue name the item by its user data; they are withdrawn so that the
    // parent does not act on an item that is gone.
    if (m_pParent)
        CDxWindowManager::GetInstance().RemoveQueuedCommands(m_pParent, m_nId, static_cast<int>(item->GetUserData()));
    item->RemoveParts();
}

void CSelectGridChild::RemoveItem(CSelectGridItem* item)
{
    SettleView();
    const int index = IndexOf(item);
    if (index < 0) return;
    // Must come before the erase: m_pHovered and m_pPressed may point at this item, and
    // CancelHover still calls into the pressed one.
    CancelHover();
    ForgetItem(item);
    m_items.erase(m_items.begin() + index);
    UpdateScrollBars();
    m_bDirty = 1;
}

int CSelectGridChild::RemoveItemByData(DWORD data)
{
    CSelectGridItem* item = FindItemByData(m_items, data);
    if (item) RemoveItem(item);
    return item ? 1 : 0;
}

void CSelectGridChild::RemoveAllItems()
{
    SettleView();
    DropAllItems();
    UpdateScrollBars();
}

// Leaves the scroll bar and the view alone, so that OnDestroy can use it as well; RemoveAllItems
// updates them afterwards.
void CSelectGridChild::DropAllItems()
{
    CancelHover();
    for (const auto& item : m_items) ForgetItem(item.get());
    m_items.clear();
    m_bDirty = 1;
}

// ---- Queries ---------------------------------------------------------------------------

CSelectGridItem* CSelectGridChild::GetItemAt(int index) const { return ItemAtIndex(m_items, index); }

int CSelectGridChild::IndexOf(const CSelectGridItem* item) const { return IndexOfItem(m_items, item); }

BOOL CSelectGridChild::HitTestItem(CSelectGridItem* item, POINT client)
{
    SettleView();
    if (!item || !m_pItemList) return FALSE;
    // The cell and the part rectangles are in content coordinates: with the view scrolled down by
    // 100, client y 30 is content y 130.
    const POINT content = m_pItemList->AddOrigin(client);
    const RECT& cell = item->GetCell();
    return PtInRect(&cell, content) && item->HitTestPart(content);
}

CSelectGridItem* CSelectGridChild::ItemFromPoint(POINT client)
{
    for (const auto& item : m_items)
        if (HitTestItem(item.get(), client)) return item.get();
    return nullptr;
}

void CSelectGridChild::GetItemRectByData(RECT* out, DWORD data) const
{
    SettleView();
    *out = RECT{0, 0, 0, 0};
    const CSelectGridItem* item = FindItemByData(m_items, data);
    // Unknown data or a missing draw list leaves the empty rectangle set above.
    if (item && m_pItemList) *out = m_pItemList->LocalToScreenRect(item->GetCell());
}

int CSelectGridChild::GetColumnCount() const
{
    SettleView();
    const RECT view = m_pItemList ? m_pItemList->GetScreenRect() : m_rcClient;
    const int step = m_nItemWidth + m_nHSpace;
    // Each column is counted with its gap, the last one too. With a left margin of 4, items 32
    // wide and gaps of 4, a view of 200 gives 196 / 36 = 5 columns, but a view of 180 gives 176 /
    // 36 = 4. The divisor is kept at 1 or more, and so is the result, because callers divide by
    // it.
    const int columns = (static_cast<int>(view.right - view.left) - m_nLeftMargin) / (step < 1 ? 1 : step);
    return columns < 1 ? 1 : columns;
}

int CSelectGridChild::GetRowCount() const
{
    // Counts the rows that fit into the view, not those the items fill; the column-first order
    // uses it as the length of a column.
    SettleView();
    const RECT view = m_pItemList ? m_pItemList->GetScreenRect() : m_rcClient;
    const int step = m_nItemHeight + m_nVSpace;
    const int rows = (static_cast<int>(view.bottom - view.top) - m_nTopMargin) / (step < 1 ? 1 : step);
    return rows < 1 ? 1 : rows;
}

// Index 7 is cell (3, 1) with 4 columns, and (2, 1) when filled column first with 3 rows. The
// index must not be negative, since it is converted to unsigned; the callers here pass the index
// of an existing item.
POINT CSelectGridChild::IndexToCell(int index)
{
    const unsigned i = static_cast<unsigned>(index);
    if (IsColumnFirst()) {
        const unsigned rows = static_cast<unsigned>(GetRowCount());
        return POINT{static_cast<LONG>(i / rows), static_cast<LONG>(i % rows)};
    }
    const unsigned columns = static_cast<unsigned>(GetColumnCount());
    return POINT{static_cast<LONG>(i % columns), static_cast<LONG>(i / columns)};
}

RECT CSelectGridChild::GetFrameRect(int index)
{
    const POINT cell = IndexToCell(index);
    RECT r;
    r.left = m_nLeftMargin + cell.x * (m_nItemWidth + m_nHSpace);
    r.top = m_nTopMargin + cell.y * (m_nItemHeight + m_nVSpace);
    r.right = r.left + m_nFrameWidth;
    r.bottom = r.top + m_nFrameHeight;
    InflateRect(&r, m_nInflation, m_nInflation);
    // The same 2 pixels by which Select moves the parts, so the frame surrounds the pressed
    // position. With margins of 4, items and frame of 32, gaps of 4 and an inflation of 2, cell
    // (2, 1) starts at (76, 40), grows to 74..110 across and ends at 76..112.
    OffsetRect(&r, 2, 2);
    return r;
}

// ---- Selection ---------------------------------------------------------------------------

void CSelectGridChild::SetCurSel(int index)
{
    // -1 is ignored, so it does not clear a selection. Any other index outside the items, a
    // negative one included, becomes the last item through the unsigned comparison below. Only the
    // index and the frame change here; shifting the parts and telling the parent are left to the
    // caller.
    if (index == -1 || !IsSelectable() || m_items.empty()) return;
    const unsigned last = static_cast<unsigned>(GetCount() - 1);
    m_nSelection = static_cast<unsigned>(index) > last ? static_cast<int>(last) : index;
    UpdateSelectionMark();
}

void CSelectGridChild::UpdateSelectionMark()
{
    // The frame belongs to the draw list only after OnCreate has inserted it; until then just the
    // index is kept.
    if (m_selectFrame.GetOwner() != m_pItemList || !m_pItemList) return;
    // As unsigned, a negative index is larger than any count, so one comparison covers both ends
    // and the empty grid.
    const BOOL valid = static_cast<unsigned>(m_nSelection) < static_cast<unsigned>(GetCount());
    if (valid) m_selectFrame.SetRect(GetFrameRect(m_nSelection));
    m_selectFrame.SetVisible(valid);
}

void CSelectGridChild::UpdatePressMark()
{
    if (m_pressFrame.GetOwner() != m_pItemList || !m_pItemList) return;
    if (m_pPressed) m_pressFrame.SetRect(GetFrameRect(IndexOf(m_pPressed)));
    // The frame shows only while the mouse is over the pressed item; with nothing pressed it is
    // hidden.
    m_pressFrame.SetVisible(m_pPressed && m_pPressed == m_pHovered);
}

void CSelectGridChild::EnsureVisible()
{
    SettleView();
    CSelectGridItem* item = GetSelectedItem();
    if (!IsSelectable() || !item || !m_pItemList) return;
    // Works from the cells the last layout stored. With a view of 0..100, a bottom margin of 4 and
    // a cell from 80 to 112, delta is 112 + 4 - 100 = 16. An item that is wholly visible changes
    // nothing and asks for no layout.
    const RECT view = m_pItemList->GetOriginRect();
    const LONG top = item->GetCell().top;
    const LONG bottom = top + m_nItemHeight;
    int delta = 0;
    if (top < view.top)
        delta = top - m_nTopMargin - view.top;
    else if (bottom > view.bottom)
        delta = bottom + m_nBottomMargin - view.bottom;
    else
        return;
    if (m_scroll.HasParentOrChild()) m_scroll.SetScrollPos(m_scroll.GetPos() + delta);
    // Read back from ScrollPos rather than worked out from delta, so the list and the bar keep the
    // same position.
    m_pItemList->SetOriginXY(0, ScrollPos());
    m_bDirty = 1;
}

void CSelectGridChild::GetViewState(SChildViewState* state) const
{
    SettleView();
    state->vertical = ScrollPos();
    state->horizontal = 0;
    // A grid without selection stores -1, which SetCurSel ignores when the state is restored.
    state->selection = IsSelectable() ? m_nSelection : -1;
}

void CSelectGridChild::SetViewState(const SChildViewState& state)
{
    SettleView();
    if (m_scroll.HasParentOrChild()) m_scroll.SetScrollPos(state.vertical);
    if (m_pItemList) m_pItemList->SetOriginXY(0, ScrollPos());
    if (IsSelectable()) SetCurSel(state.selection);
    m_bDirty = 1;
}

// ---- Layout ---------------------------------------------------------------------------

void CSelectGridChild::UpdateScrollBars()
{
    // Cleared first because GetColumnCount below calls SettleView, and this update must not count
    // as pending by then.
    m_bViewPending = 0;
    if (!m_pItemList) return;
    const int columns = GetColumnCount();
    const int count = GetCount();
    // Rounds up: 11 items in 4 columns take 14 / 4 = 3 rows. With items 32 high, gaps of 4 and
    // margins of 4 the content is 3 * 32 + 2 * 4 + 8 = 112 high.
    const int rows = (count + columns - 1) / columns;
    const int height = rows * m_nItemHeight + (rows - 1) * m_nVSpace + m_nTopMargin + m_nBottomMargin;
    RECT screen;
    GetClientScreenRect(&screen);
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    if (m_scroll.HasParentOrChild()) {
        screen.right -= SCROLL_WIDTH;
        // A window narrower than the bar would otherwise give a rectangle with its right edge
        // before its left.
        if (screen.right < screen.left) screen.right = screen.left;
        m_pItemList->SetScreenRect(screen);
        // The bar is placed in client coordinates, the draw list above in screen coordinates.
        m_scroll.SetWindowRect(RECT{cw - SCROLL_WIDTH, 0, cw, ch});
        m_scroll.SetRange(height, ch);
    } else {
        m_pItemList->SetScreenRect(screen);
    }
    // Set again after the range, since the position may differ under the new one.
    m_pItemList->SetOriginXY(0, ScrollPos());
}

void CSelectGridChild::OnUpdate(DWORD ms)
{
    SettleView();
    CItemViewWindow::OnUpdate(ms);
    if (!m_bDirty || !m_pItemList) return;
    const RECT view = m_pItemList->GetOriginRect();
    CSelectGridItem* selected = GetSelectedItem();
    const BOOL columnFirst = IsColumnFirst() != 0;
    // Items per line, a line being a column in column-first order. It is at least 1, so the
    // remainder in the loop is defined.
    const int per = columnFirst ? GetRowCount() : GetColumnCount();
    LONG x = m_nLeftMargin, y = m_nTopMargin;
    int done = 0;
    for (const auto& item : m_items) {
        const RECT cell{x, y, x + m_nItemWidth, y + m_nItemHeight};
        RECT meet;
        // Only cells that overlap the view get parts. With 3 items per row, a width of 32 and gaps
        // and margins of 4, x runs 4, 40, 76 and returns to 4 as y moves on by a row.
        if (IntersectRect(&meet, &cell, &view)) {
            item->BuildParts(cell, m_pItemList);
            // The parts were built for the unshifted cell, so the selected item is moved into its
            // pressed position again.
            if (IsSelectable() && item.get() == selected) item->Select();
        } else {
            // Items outside the view still need their cell: EnsureVisible and GetItemRectByData
            // read it.
            item->SetCell(cell);
            item->RemoveParts();
        }
        ++done;
        const BOOL wrap = done % per == 0;
        if (!columnFirst) {
            if (wrap) {
                x = m_nLeftMargin;
                y += m_nItemHeight + m_nVSpace;
            } else {
                x += m_nItemWidth + m_nHSpace;
            }
        } else if (wrap) {
            x += m_nItemWidth + m_nHSpace;
            y = m_nTopMargin;
        } else {
            y += m_nItemHeight + m_nVSpace;
        }
    }
    // The frame follows the layout (and hides for an index past the items).
    UpdateSelectionMark();
    m_bDirty = 0;
}

// ---- Hover and mouse ---------------------------------------------------------------------

void CSelectGridChild::CancelHover()
{
    if (m_pPressed) {
        if (m_pPressed->IsShownSelected()) m_pPressed->Deselect();
        m_pPressed = nullptr;
        m_pressFrame.SetVisible(FALSE);
        // Capture was taken in OnLButtonDown along with m_pPressed, so it is given back only when
        // an item was pressed.
        ReleaseCapture();
    }
    // Tells the parent and OnHoverItem that no item is hovered any more, but only if one was.
    if (m_pHovered) NotifyItem(CODE_HOVER, nullptr);
    m_pHovered = m_pPrevHovered = m_pPressed = nullptr;
}

void CSelectGridChild::NotifyItem(int code, CSelectGridItem* item)
{
    // No item is reported as 0, so an item whose user data is 0 looks the same to the parent. The
    // parent's command is queued, while OnHoverItem runs at once.
    Notify(code, item ? item->GetUserData() : 0);
    OnHoverItem(item);
}

void CSelectGridChild::OnHoverChange(int over)
{
    SettleView();
    if (!m_items.empty()) StepItemHover(*this, m_pHovered, m_pPrevHovered, over, CODE_HOVER);
}

void CSelectGridChild::PlayClickSound()
{
    int sound = 1536;
    // The style tested first wins when both are set.
    if (m_dwStyle & STYLE_SOUND_1557)
        sound = 1557;
    else if (m_dwStyle & STYLE_SOUND_1556)
        sound = 1556;
    PlaySoundEffect(sound, 0);
}

int CSelectGridChild::OnLButtonDown(UINT, POINT point)
{
    CSelectGridItem* item = m_pHovered;
    // A disabled item can still be pressed in a selectable grid, where OnLButtonUp selects it;
    // elsewhere it ignores the button. Pressing the current selection does nothing.
    if (!item || IsReadOnly() || (item->IsDisabled() && !IsSelectable()) || !HitTestItem(item, point) ||
        (IsSelectable() && item == GetSelectedItem()))
        return 1;
    const BOOL changed = m_pPressed != item;
    m_pPressed = item;
    SetCapture();
    // Already in the pressed position; another Select would shift it twice.
    if (item->IsShownSelected()) return 1;
    if (changed) PlayClickSound();
    item->Select();
    UpdatePressMark();
    return 1;
}

int CSelectGridChild::OnMouseMove(UINT, POINT point)
{
    if (!m_pPressed) return 1;
    // Leaving the pressed item releases it only in looks. m_pPressed stays, so coming back with
    // the button held presses it again, and the button going up outside does nothing to the
    // selection.
    if (ItemFromPoint(point) == m_pPressed) {
        if (!m_pPressed->IsShownSelected()) {
            m_pPressed->Select();
            m_pressFrame.SetVisible(TRUE);
        }
    } else if (m_pPressed->IsShownSelected()) {
        m_pPressed->Deselect();
        m_pressFrame.SetVisible(FALSE);
    }
    return 1;
}

int CSelectGridChild::OnLButtonUp(UINT, POINT point)
{
    if (!m_pPressed || IsReadOnly()) return 1;
    CSelectGridItem* pressed = m_pPressed;
    // Asked before Deselect, which moves the very parts the hit test looks at.
    const BOOL inside = HitTestItem(pressed, point);
    // A plain grid lets the item spring back; in a selectable grid the pressed position stays as
    // the sign of the selection.
    if (!IsSelectable() && pressed->IsShownSelected()) pressed->Deselect();
    if (inside && m_pParent) {
        if (IsSelectable()) {
            // Fetched before SetCurSel replaces the index, or the old item would stay in its
            // pressed position.
            CSelectGridItem* previous = GetSelectedItem();
            if (previous && previous != pressed && previous->IsShownSelected()) previous->Deselect();
            SetCurSel(IndexOf(pressed));
            Notify(CODE_SELECT, pressed->GetUserData());
        } else if (!pressed->IsDisabled()) {
            Notify(CODE_CLICK, pressed->GetUserData());
        }
    }
    // Must be cleared before UpdatePressMark, which then hides the frame.
    m_pPressed = nullptr;
    UpdatePressMark();
    ReleaseCapture();
    EnsureVisible();
    return 1;
}

int CSelectGridChild::OnLButtonDblClk(UINT, POINT point)
{
    CSelectGridItem* item = m_pHovered;
    if (!item || IsReadOnly() || !m_pParent || item->IsDisabled() || !HitTestItem(item, point) ||
        !item->IsShownSelected())
        return 1;
    PlayClickSound();
    if (IsSelectable()) {
        SetCurSel(IndexOf(item));
        // In a selectable grid the parent gets the selection first and the double click after it,
        // even if the item was selected already.
        Notify(CODE_SELECT, item->GetUserData());
    }
    Notify(CODE_DOUBLE_CLICK, item->GetUserData());
    return 1;
}

// ---- Keys ---------------------------------------------------------------------------------

int CSelectGridChild::MoveSelUp(int s)
{
    const unsigned n = static_cast<unsigned>(GetCount()), u = static_cast<unsigned>(s);
    if (IsColumnFirst()) {
        const unsigned r = static_cast<unsigned>(GetRowCount());
        if (u % r != 0) return s - 1;
        const unsigned bottom = u + r - 1;
        return static_cast<int>(bottom < n - 1 ? bottom : n - 1);
    }
    const unsigned c = static_cast<unsigned>(GetColumnCount());
    if (u >= c) return s - static_cast<int>(c);
    // From the top row to the lowest item of the same column. With 11 items in 4 columns, 1 goes
    // to 1 + (9 / 4) * 4 = 9, and 3 goes to 3 + (7 / 4) * 4 = 7, as the last row has no fourth
    // item. Column first with 4 rows, 8 would go to 11 and is held at 10.
    return static_cast<int>(u + ((n - u - 1) / c) * c);
}

int CSelectGridChild::MoveSelDown(int s)
{
    const unsigned n = static_cast<unsigned>(GetCount()), u = static_cast<unsigned>(s);
    if (IsColumnFirst()) {
        const unsigned r = static_cast<unsigned>(GetRowCount());
        // The foot of a column and the last item both return to the top of their column: with 11
        // items in 4 rows, 3 goes to 0 and 10 goes to 8.
        if (u % r == r - 1 || u == n - 1) return static_cast<int>((u / r) * r);
        return s + 1;
    }
    const unsigned c = static_cast<unsigned>(GetColumnCount());
    if (u + c < n) return static_cast<int>(u + c);
    // No item below, so back to the top row: with 11 items in 4 columns, 7 goes to 3.
    return static_cast<int>(u % c);
}

int CSelectGridChild::MoveSelLeft(int s)
{
    const unsigned n = static_cast<unsigned>(GetCount()), u = static_cast<unsigned>(s);
    if (IsColumnFirst()) {
        const unsigned r = static_cast<unsigned>(GetRowCount());
        if (u / r != 0) return static_cast<int>(u - r);
        // Same row in the last column, or one column earlier if that is too short there. With 11
        // items in 4 rows, 1 goes to 9, while 3 gives 11, which is past the end and becomes 7.
        unsigned target = r * ((n - 1) / r) + u % r;
        if (target >= n) target -= r;
        return static_cast<int>(target);
    }
    const unsigned c = static_cast<unsigned>(GetColumnCount());
    if (u % c != 0) return s - 1;
    // From the start of a row to its end; in a short last row to the last item, so with 11 items
    // in 4 columns 8 goes to 10.
    const unsigned end = u + c - 1;
    return static_cast<int>(end < n - 1 ? end : n - 1);
}

int CSelectGridChild::MoveSelRight(int s)
{
    const unsigned n = static_cast<unsigned>(GetCount()), u = static_cast<unsigned>(s);
    if (IsColumnFirst()) {
        const unsigned r = static_cast<unsigned>(GetRowCount());
        // A single column has nowhere to go; the unchanged index makes MoveSelection stop without
        // a notice.
        if (n <= r) return s;
        const unsigned next = u + r;
        return static_cast<int>(next < n ? next : u % r);
    }
    const unsigned c = static_cast<unsigned>(GetColumnCount());
    if (u % c != c - 1 && u + 1 != n) return s + 1;
    // The end of a row, or the last item, returns to the start of its row: 10 goes to 10 - 10 % 4
    // = 8.
    return static_cast<int>(u - u % c);
}

void CSelectGridChild::MoveSelection(int (CSelectGridChild::*move)(int))
{
    const int old = m_nSelection;
    const int moved = (this->*move)(old);
    if (moved == old) return;
    // The old item is released while its index is still known; after SetCurSel only the new one
    // can be reached through GetSelectedItem.
    if (CSelectGridItem* previous = GetItemAt(old); previous && previous->IsShownSelected()) previous->Deselect();
    SetCurSel(moved);
    CSelectGridItem* item = GetSelectedItem();
    if (item) item->Select();
    EnsureVisible();
    if (item) Notify(CODE_SELECT, item->GetUserData());
}

int CSelectGridChild::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The empty test also protects the moves, whose unsigned n - 1 would wrap around for no items.
    if (!IsSelectable() || IsReadOnly() || m_items.empty()) return 1;
    switch (key) {
    case VK_RETURN:
        if (repeat == 1 && !(flags & 0x4000) && IsValidIndex(m_nSelection)) {
            SetCurSel(m_nSelection);
            if (CSelectGridItem* item = GetSelectedItem()) Notify(CODE_ENTER, item->GetUserData());
        }
        break;
    case VK_LEFT: MoveSelection(&CSelectGridChild::MoveSelLeft); break;
    case VK_UP: MoveSelection(&CSelectGridChild::MoveSelUp); break;
    case VK_RIGHT: MoveSelection(&CSelectGridChild::MoveSelRight); break;
    case VK_DOWN: MoveSelection(&CSelectGridChild::MoveSelDown); break;
    default: break;
    }
    return 1;
}

// ---- Life cycle ------------------------------------------------------------------------------

void CSelectGridChild::CreateScrollBar()
{
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    MakeScrollBar(m_scroll, RECT{cw - SCROLL_WIDTH, 0, cw, ch}, SCROLL_ID,
                  SScrollInfo{0, 0, 0, m_nItemHeight + m_nVSpace});
}

void CSelectGridChild::OnCreate()
{
    // Made first, because the frames are inserted into it and UpdateScrollBars does nothing
    // without it.
    m_pItemList = MakeClientList(*this);
    CItemViewWindow::OnCreate();
    for (CSelectWordFrameBrush* frame : {&m_selectFrame, &m_pressFrame}) {
        m_pItemList->Insert(frame, 10);
        frame->SetColour(kFrameColour);
        frame->SetVisible(FALSE);
    }
    InsertShade();
    // The bar has to exist before UpdateScrollBars, which narrows the draw list and sets the range
    // only when it finds one.
    if (m_dwStyle & STYLE_SCROLL) CreateScrollBar();
    UpdateScrollBars();
}

void CSelectGridChild::BuildFrame()
{
    if (!(m_dwStyle & STYLE_NO_BACKGROUND)) AddViewFrame();
}

void CSelectGridChild::OnSize(int moved, int resized)
{
    UpdateScrollBars();
    // A mere move needs no new layout, since the cells are relative to the content and not to the
    // screen.
    if (resized) m_bDirty = 1;
    CItemViewWindow::OnSize(moved, resized);
}

void CSelectGridChild::OnMove(int moved, int resized)
{
    SettleView();
    CItemViewWindow::OnMove(moved, resized);
    PlaceItemList(moved, m_scroll.HasParentOrChild(), FALSE);
}

void CSelectGridChild::OnVScroll(int id)
{
    SettleView();
    if (id != SCROLL_ID || !m_pItemList) return;
    m_pItemList->SetOriginXY(0, ScrollPos());
    m_bDirty = 1;
}

void CSelectGridChild::OnDestroy()
{
    // The items go; the bar and the view are not set again for a window
    // that is going (its bar went before it, its draw list goes with it).
    m_bViewPending = 0;
    // Done before the base class call, so that the parts leave the draw list while it still
    // exists.
    DropAllItems();
    CItemViewWindow::OnDestroy();
}
