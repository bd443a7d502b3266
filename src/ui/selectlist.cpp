/*
 * Keeps a column of rows in content coordinates and scrolls it by moving the origin of one draw
 * list. Adding or removing a row changes m_rows and m_rcContent; UpdateScrollBars then fits the
 * bars and the view to that content, and ApplyOrigin copies the bar positions into the list and
 * raises m_bDirty. The next OnUpdate builds the parts of the rows that meet the view and removes
 * those of the others. A press starts on the hovered row and counts if it is released there, after
 * which the parent hears of it by a posted command. Methods that read positions call SettleView
 * first, because a fill can leave the layout waiting.
 */
#include "ui/selectlist.h"

#include <algorithm>

#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CListBaseChild, CItemViewWindow)

// ---- Set-up --------------------------------------------------------------------------------

CListBaseChild::CListBaseChild(int rowHeight) : m_nRowHeight(rowHeight) {}

// Runs while the rows, bars and marks are still alive as members. Virtual calls made from here
// reach the overrides of this class, not those of a derived one.
CListBaseChild::~CListBaseChild() { EndFromDestructor(); }

BOOL CListBaseChild::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

BOOL CListBaseChild::CreateEx(const RECT& rect, DWORD style, int id, CDxWindow* parent, int spacing, int inflation)
{
    // The one spacing also serves as left and top margin: 6 puts the first row at (6, 6) and
    // leaves 6 between rows.
    return CreateEx3(rect, style, id, parent, spacing, spacing, spacing, inflation);
}

BOOL CListBaseChild::CreateEx2(const RECT& rect, DWORD style, int id, CDxWindow* parent, int left, int top, int spacing)
{
    return CreateEx3(rect, style, id, parent, left, top, spacing, 4);
}

BOOL CListBaseChild::CreateEx3(const RECT& rect, DWORD style, int id, CDxWindow* parent, int left, int top, int spacing,
                               int inflation)
{
    // Set before Create, so that whatever creation runs already works with these margins and this
    // spacing.
    m_nLeftMargin = left;
    m_nTopMargin = top;
    m_nSpacing = spacing;
    m_nInflation = inflation;
    return Create(rect, style, id, parent);
}

void CListBaseChild::Notify(int code, DWORD value)
{
    if (m_pParent) m_pParent->PostCommand(m_nId, code, static_cast<int>(value));
}

// ---- Rows ---------------------------------------------------------------------------------

void CListBaseChild::AddItem(CSelectListItem* row, int width)
{
    if (!row) return;
    // The list owns the row from here on and deletes it when it is removed. PlaceLastRow counts on
    // the row being in m_rows already.
    m_rows.emplace_back(row);
    PlaceLastRow(width);
    ItemAdded();
    m_bDirty = 1;
}

void CListBaseChild::ForgetRow(CSelectListItem* row)
{
    // Notifications carry the row's user data as their value, so those still queued are withdrawn
    // by it before the row goes. Rows that share the same user data share this withdrawal too.
    if (m_pParent)
        CDxWindowManager::GetInstance().RemoveQueuedCommands(m_pParent, m_nId, static_cast<int>(row->GetUserData()));
    row->RemoveParts();
}

void CListBaseChild::DeleteRowAt(int index)
{
    // The index must be valid; both callers check it. The parts are removed before erase deletes
    // the row, and the layout then closes the gap before the bars are measured against the shorter
    // content.
    SettleView();
    ForgetRow(m_rows[static_cast<std::size_t>(index)].get());
    m_rows.erase(m_rows.begin() + index);
    LayoutRows();
    UpdateScrollBars();
    ResetHover();
    m_bDirty = 1;
}

void CListBaseChild::RemoveItem(CSelectListItem* row)
{
    const int index = IndexOf(row);
    if (index < 0) return;
    // Done while the row still exists, since cancelling may call Deselect on it.
    CancelHover();
    DeleteRowAt(index);
}

int CListBaseChild::RemoveItemByData(DWORD data)
{
    CSelectListItem* row = FindItemByData(m_rows, data);
    if (row) RemoveItem(row);
    return row ? 1 : 0;
}

void CListBaseChild::RemoveItemAt(int index)
{
    if (IsValidIndex(index)) DeleteRowAt(index);
}

void CListBaseChild::RemoveAllItems()
{
    SettleView();
    DropAllRows();
    UpdateScrollBars();
}

void CListBaseChild::DropAllRows()
{
    // Cancelling needs the pressed row alive, so it comes before the rows are deleted. The bars
    // are left alone here, which lets OnDestroy use this method too.
    CancelHover();
    ResetHover();
    for (const auto& row : m_rows) ForgetRow(row.get());
    m_rows.clear();
    LayoutRows();
    m_bDirty = 1;
}

// ---- Queries ---------------------------------------------------------------------------------

CSelectListItem* CListBaseChild::GetItemAt(int index) const { return ItemAtIndex(m_rows, index); }

int CListBaseChild::IndexOf(const CSelectListItem* row) const { return IndexOfItem(m_rows, row); }

// The band is as wide as the content and not just as the row, so a point to the right of a short
// row still hits it.
RECT CListBaseChild::RowBand(const CSelectListItem* row) const
{
    const RECT& r = row->GetRect();
    return RECT{r.left, r.top, r.left + (m_rcContent.right - m_rcContent.left), r.top + m_nRowHeight};
}

BOOL CListBaseChild::HitTestItem(CSelectListItem* row, POINT client)
{
    SettleView();
    if (!row || !m_pItemList) return FALSE;
    POINT screen = client;
    ClientToScreen(&screen);
    // The view is tested in screen coordinates before the band is tested in content coordinates.
    // Without the first test a point on a scroll bar could hit a row lying scrolled beneath it.
    const RECT view = m_pItemList->GetScreenRect();
    if (!PtInRect(&view, screen)) return FALSE;
    const RECT band = RowBand(row);
    return PtInRect(&band, m_pItemList->AddOrigin(client));
}

CSelectListItem* CListBaseChild::ItemFromPoint(POINT client)
{
    SettleView();
    if (!m_pItemList) return nullptr;
    POINT screen = client;
    ClientToScreen(&screen);
    const RECT view = m_pItemList->GetScreenRect();
    if (!PtInRect(&view, screen)) return nullptr;
    const POINT content = m_pItemList->AddOrigin(client);
    // Bands leave the spacing between rows free, so a point in such a gap gives null.
    for (const auto& row : m_rows) {
        const RECT band = RowBand(row.get());
        if (PtInRect(&band, content)) return row.get();
    }
    return nullptr;
}

void CListBaseChild::GetItemRectByData(RECT* out, DWORD data) const
{
    SettleView();
    *out = RECT{0, 0, 0, 0};
    const CSelectListItem* row = FindItemByData(m_rows, data);
    if (row && m_pItemList) *out = m_pItemList->LocalToScreenRect(row->GetRect());
}

RECT CListBaseChild::GetMarkRect(int index) const
{
    // With row height 20 and the default margins and spacing of 8, index 2 starts at 8 + 2 * 28 =
    // 64 and ends at 84. An inflation of 4 widens that to 60..88, and sideways 4 - 8 = -4 pulls
    // both content edges in by 4, so the mark stands 4 outside the row's left edge.
    RECT r{m_rcContent.left, m_nTopMargin + index * (m_nRowHeight + m_nSpacing), m_rcContent.right, 0};
    r.bottom = r.top + m_nRowHeight;
    InflateRect(&r, m_nInflation - m_nLeftMargin, m_nInflation);
    return r;
}

// ---- Selection -------------------------------------------------------------------------------

void CListBaseChild::SetCurSel(int index)
{
    if (!IsSelectable() || IsInactiveList()) return;
    // An index out of range becomes -1, no selection: 7 in a list of 5 rows clears it. The parent
    // is not notified here; the mouse and key handlers do that themselves.
    m_nSelection = index != -1 && static_cast<unsigned>(index) < static_cast<unsigned>(GetCount()) ? index : -1;
    UpdateSelectionMark();
}

void CListBaseChild::UpdateSelectionMark()
{
    if (!m_pItemList || m_selectBrush.GetOwner() != m_pItemList) return;
    // As unsigned, -1 is larger than any count, so one comparison rejects both no selection and an
    // index past the end.
    const BOOL valid = static_cast<unsigned>(m_nSelection) < static_cast<unsigned>(GetCount());
    if (valid) m_selectBrush.SetRect(GetMarkRect(m_nSelection));
    m_selectBrush.SetVisible(valid);
}

void CListBaseChild::UpdatePressMark()
{
    if (!m_pItemList || m_pressBrush.GetOwner() != m_pItemList) return;
    if (m_pPressed) m_pressBrush.SetRect(GetMarkRect(IndexOf(m_pPressed)));
    // The mark needs the pressed row to be the hovered one as well; a null m_pPressed hides it.
    m_pressBrush.SetVisible(m_pPressed && m_pPressed == m_pHovered);
}

void CListBaseChild::ApplyOrigin()
{
    if (!m_pItemList) return;
    // A bar that does not exist counts as position 0, so content that fits again returns to its
    // start. Other rows may meet the view afterwards, hence the dirty flag.
    const int x = m_hscroll.HasParentOrChild() ? m_hscroll.GetPos() : 0;
    const int y = m_vscroll.HasParentOrChild() ? m_vscroll.GetPos() : 0;
    m_pItemList->SetOriginXY(x, y);
    m_bDirty = 1;
}

void CListBaseChild::EnsureVisible()
{
    SettleView();
    CSelectListItem* row = GetSelectedItem();
    if (!IsSelectable() || !row || !m_pItemList) return;
    const RECT view = m_pItemList->GetOriginRect();
    const LONG top = row->GetRect().top, bottom = top + m_nRowHeight;
    int delta = 0;
    // Scrolls just far enough to show the row plus the top margin. For a view of 100..200 and a
    // margin of 8, a row at 190..210 gives 210 + 8 - 200 = 18 down, and one starting at 64 gives
    // 64 - 8 - 100 = -44. A row fully in view leaves the position alone.
    if (top < view.top)
        delta = top - m_nTopMargin - view.top;
    else if (bottom > view.bottom)
        delta = bottom + m_nTopMargin - view.bottom;
    else
        return;
    if (m_vscroll.HasParentOrChild()) m_vscroll.SetScrollPos(m_vscroll.GetPos() + delta);
    ApplyOrigin();
}

void CListBaseChild::GetViewState(SChildViewState* state) const
{
    SettleView();
    state->vertical = m_vscroll.HasParentOrChild() ? m_vscroll.GetPos() : 0;
    state->horizontal = m_hscroll.HasParentOrChild() ? m_hscroll.GetPos() : 0;
    state->selection = IsSelectable() ? m_nSelection : -1;
}

void CListBaseChild::SetViewState(const SChildViewState& state)
{
    // Settled first, so that the bars fit the new content before the old positions are put back.
    SettleView();
    if (m_vscroll.HasParentOrChild()) m_vscroll.SetScrollPos(state.vertical);
    if (m_hscroll.HasParentOrChild()) m_hscroll.SetScrollPos(state.horizontal);
    if (m_vscroll.HasParentOrChild()) ApplyOrigin();
    if (IsSelectable()) SetCurSel(state.selection);
}

// ---- Layout -------------------------------------------------------------------------------------

void CListBaseChild::PlaceLastRow(int width)
{
    // The rows above keep their places: the new one goes below them and
    // the content grows by it, as a layout of all the rows would place it.
    const int count = GetCount();
    // With row height 20, top margin 8 and spacing 8, the third row starts at 8 + 2 * 28 = 64 and
    // the content becomes 2 * 8 + 3 * 20 + 16 = 92 high. LayoutRows must keep to the same
    // arithmetic, or rows would jump at the next removal.
    const LONG y = m_nTopMargin + static_cast<LONG>(count - 1) * (m_nRowHeight + m_nSpacing);
    m_rows.back()->SetRect(RECT{m_nLeftMargin, y, m_nLeftMargin + width, y + m_nRowHeight});
    // The first row starts the width afresh; later rows can only widen the content.
    const LONG contentWidth = count == 1 ? 0 : m_rcContent.right - m_rcContent.left;
    m_rcContent = RECT{0, 0, std::max<LONG>(contentWidth, width + 2 * m_nLeftMargin),
                       m_nSpacing * (count - 1) + m_nRowHeight * count + 2 * m_nTopMargin};
}

void CListBaseChild::LayoutRows()
{
    const int count = GetCount();
    LONG width = 0;
    LONG y = m_nTopMargin;
    // Rows keep their own width and height and only change place. The step is the fixed row height
    // plus spacing, whatever height a row's rectangle has.
    for (const auto& row : m_rows) {
        const RECT& r = row->GetRect();
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        row->SetRect(RECT{m_nLeftMargin, y, m_nLeftMargin + w, y + h});
        width = std::max<LONG>(width, w + 2 * m_nLeftMargin);
        y += m_nRowHeight + m_nSpacing;
    }
    // The max keeps an empty list from subtracting a spacing; its content is just the two top
    // margins high.
    m_rcContent = RECT{0, 0, width, m_nSpacing * std::max(count - 1, 0) + m_nRowHeight * count + 2 * m_nTopMargin};
}

void CListBaseChild::UpdateScrollBars()
{
    m_bViewPending = 0;
    if (!m_pItemList) return;
    RECT v;
    GetClientScreenRect(&v);
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    const LONG contentHeight = m_rcContent.bottom - m_rcContent.top;
    const LONG contentWidth = m_rcContent.right - m_rcContent.left;
    const int vstep = m_nRowHeight + m_nSpacing;
    // Vertical.
    if (v.bottom - v.top < contentHeight) {
        // An existing bar hands its position on, so a new layout does not throw the user back to
        // the top.
        const int position = m_vscroll.HasParentOrChild() ? m_vscroll.GetPos() : 0;
        // The strip is taken off before the horizontal test, since the vertical bar itself can
        // make the content too wide.
        v.right -= SCROLL_WIDTH;
        MakeScrollBar(m_vscroll, RECT{cw - SCROLL_WIDTH, 0, cw, ch}, VSCROLL_ID,
                      SScrollInfo{contentHeight, v.bottom - v.top, position, vstep});
    } else if (m_vscroll.HasParentOrChild()) {
        // With this style the bar stays although the content fits, and its strip is still kept out
        // of the view.
        if (m_dwStyle & STYLE_KEEP_VSCROLL)
            v.right -= SCROLL_WIDTH;
        else
            m_vscroll.Destroy();
    }
    // Horizontal; its height can make the vertical bar necessary.
    if (v.right - v.left < contentWidth) {
        const int position = m_hscroll.HasParentOrChild() ? m_hscroll.GetPos() : 0;
        v.bottom -= SCROLL_WIDTH;
        MakeScrollBar(m_hscroll, RECT{0, ch - SCROLL_WIDTH, cw, ch}, HSCROLL_ID,
                      SScrollInfo{contentWidth, v.right - v.left, position, 16});
        // The horizontal bar has just taken height. Content 5 shorter than the view fitted before,
        // but no longer does once the bar takes more than 5, so the vertical bar is added now, at
        // the top.
        if (!m_vscroll.HasParentOrChild() && v.bottom - v.top < contentHeight) {
            MakeScrollBar(m_vscroll, RECT{cw - SCROLL_WIDTH, 0, cw, ch}, VSCROLL_ID,
                          SScrollInfo{contentHeight, v.bottom - v.top, 0, vstep});
            v.right -= SCROLL_WIDTH;
        }
    } else if (m_hscroll.HasParentOrChild()) {
        m_hscroll.Destroy();
    }
    // A window smaller than the strips gets an empty view, not an inverted one.
    if (v.right < v.left) v.right = v.left;
    if (v.bottom < v.top) v.bottom = v.top;
    m_pItemList->SetScreenRect(v);
    // Both bars were placed at full length. With two of them each gives up the shared corner, and
    // the ranges are set again because the second bar shrank the view after the first was
    // measured.
    if (m_vscroll.HasParentOrChild() && m_hscroll.HasParentOrChild()) {
        m_vscroll.SetWindowRect(RECT{cw - SCROLL_WIDTH, 0, cw, ch - SCROLL_WIDTH});
        m_vscroll.SetRange(contentHeight, v.bottom - v.top);
        m_hscroll.SetWindowRect(RECT{0, ch - SCROLL_WIDTH, cw - SCROLL_WIDTH, ch});
        m_hscroll.SetRange(contentWidth, v.right - v.left);
    }
    // Comes last, because bars may have appeared, gone or changed position above.
    ApplyOrigin();
}

void CListBaseChild::OnUpdate(DWORD ms)
{
    SettleView();
    CItemViewWindow::OnUpdate(ms);
    if (!m_bDirty || !m_pItemList) return;
    const RECT view = m_pItemList->GetOriginRect();
    for (const auto& row : m_rows) {
        RECT meet;
        const RECT r = row->GetRect();
        // Rows that merely touch the edge of the view do not intersect it and hold no parts. The
        // test takes the row's own rectangle, not its band.
        if (IntersectRect(&meet, &r, &view))
            row->BuildParts(r, m_pItemList);
        else
            row->RemoveParts();
    }
    m_bDirty = 0;
}

// ---- Hover and mouse ----------------------------------------------------------------------------

void CListBaseChild::CancelHover()
{
    if (m_pPressed) {
        // The row is deselected while the pointer is still held; the pointer is cleared before
        // UpdatePressMark, which hides the mark because of it.
        if (m_pPressed->IsShownPressed()) m_pPressed->Deselect();
        ReleaseCapture();
        m_pPressed = nullptr;
        UpdatePressMark();
    }
    if (m_pHovered) NotifyItem(CODE_HOVER, nullptr);
    m_pHovered = m_pPrevHovered = nullptr;
}

void CListBaseChild::ResetHover()
{
    // Only drops the pointers, without touching the rows or telling the parent, so it may run
    // after a row was deleted.
    m_pHovered = m_pPrevHovered = m_pPressed = nullptr;
    UpdatePressMark();
}

void CListBaseChild::NotifyItem(int code, CSelectListItem* row)
{
    Notify(code, row ? row->GetUserData() : 0);
    OnHoverItem(row);
}

void CListBaseChild::OnHoverChange(int over)
{
    SettleView();
    // Hover waits while the list is dirty, until OnUpdate has built the parts for the current
    // origin.
    if (!m_rows.empty() && !m_bDirty) StepItemHover(*this, m_pHovered, m_pPrevHovered, over, CODE_HOVER);
}

int CListBaseChild::OnLButtonDown(UINT, POINT point)
{
    CSelectListItem* row = m_pHovered;
    // The point is tested again because the hovered row may no longer lie under it. Pressing the
    // row already selected does nothing, so it is not reported a second time.
    if (IsInactiveList() || !row || row->IsDisabled() || !HitTestItem(row, point) ||
        (IsSelectable() && row == GetSelectedItem()))
        return 1;
    const BOOL changed = m_pPressed != row;
    m_pPressed = row;
    SetCapture();
    if (row->IsShownPressed()) return 1;
    if (changed) PlaySoundEffect(1536, 0);
    row->Select();
    UpdatePressMark();
    return 1;
}

int CListBaseChild::OnMouseMove(UINT, POINT point)
{
    if (IsInactiveList() || !m_pPressed) return 1;
    // Leaving the row only shows it released; m_pPressed and the capture stay, so moving back
    // presses it again and the release decides.
    if (ItemFromPoint(point) == m_pPressed) {
        if (!m_pPressed->IsShownPressed()) m_pPressed->Select();
    } else if (m_pPressed->IsShownPressed()) {
        m_pPressed->Deselect();
    }
    return 1;
}

int CListBaseChild::OnLButtonUp(UINT, POINT point)
{
    if (IsInactiveList() || !m_pPressed) return 1;
    CSelectListItem* pressed = m_pPressed;
    // A release outside the row ends the press without selection or notification.
    const BOOL inside = HitTestItem(pressed, point);
    if (pressed->IsShownPressed()) pressed->Deselect();
    if (inside && m_pParent) {
        if (IsSelectable()) {
            SetCurSel(IndexOf(pressed));
            Notify(CODE_SELECT, pressed->GetUserData());
        } else {
            Notify(CODE_CLICK, pressed->GetUserData());
        }
    }
    m_pPressed = nullptr;
    m_pressBrush.SetVisible(FALSE);
    ReleaseCapture();
    return 1;
}

int CListBaseChild::OnLButtonDblClk(UINT, POINT point)
{
    CSelectListItem* row = m_pHovered;
    if (IsInactiveList() || !row || row->IsDisabled() || !HitTestItem(row, point) || !m_pParent) return 1;
    PlaySoundEffect(1536, 0);
    // A selectable list posts CODE_SELECT before CODE_DOUBLE_CLICK; other lists post just the
    // latter.
    if (IsSelectable()) {
        SetCurSel(IndexOf(row));
        Notify(CODE_SELECT, row->GetUserData());
    }
    Notify(CODE_DOUBLE_CLICK, row->GetUserData());
    return 1;
}

// ---- Keys ------------------------------------------------------------------------------------------

int CListBaseChild::MoveSelUp(int selection, int) { return selection > 0 ? selection - 1 : selection; }

// From -1, no selection, Down goes to row 0 of a filled list, while Up stays at -1. Neither wraps
// at the ends.
int CListBaseChild::MoveSelDown(int selection, int count) { return selection < count - 1 ? selection + 1 : selection; }

void CListBaseChild::MoveSelection(int (*move)(int, int))
{
    const int moved = move(m_nSelection, GetCount());
    // At either end nothing moves, so holding the key posts no further notifications.
    if (moved == m_nSelection) return;
    SetCurSel(moved);
    EnsureVisible();
    if (CSelectListItem* row = GetSelectedItem()) Notify(CODE_SELECT, row->GetUserData());
}

int CListBaseChild::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!IsSelectable() || IsInactiveList() || m_rows.empty()) return 1;
    switch (key) {
    case VK_RETURN:
        if (repeat == 1 && !(flags & 0x4000) && IsValidIndex(m_nSelection)) {
            SetCurSel(m_nSelection);
            if (CSelectListItem* row = GetSelectedItem(); row && m_pParent) {
                PlaySoundEffect(1536, 0);
                Notify(CODE_ENTER, row->GetUserData());
            }
        }
        break;
    case VK_UP: MoveSelection(&CListBaseChild::MoveSelUp); break;
    case VK_DOWN: MoveSelection(&CListBaseChild::MoveSelDown); break;
    default: break;
    }
    return 1;
}

// ---- Life cycle --------------------------------------------------------------------------------------

void CListBaseChild::CreateScrollBar()
{
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    MakeScrollBar(m_vscroll, RECT{cw - SCROLL_WIDTH, 0, cw, ch}, VSCROLL_ID,
                  SScrollInfo{0, 0, 0, m_nRowHeight + m_nSpacing});
}

void CListBaseChild::OnCreate()
{
    m_pItemList = MakeClientList(*this);
    CItemViewWindow::OnCreate();
    // The marks lie in the item list and so scroll with the rows. They stay hidden until an update
    // gives them a rectangle.
    for (CSelectWordBrush* brush : {&m_selectBrush, &m_pressBrush}) {
        m_pItemList->Insert(brush, 5);
        brush->SetColour(kMarkColour);
        brush->SetVisible(FALSE);
    }
    InsertShade();
    // The kept bar must exist before UpdateScrollBars, which reserves its strip only when it finds
    // one.
    if (m_dwStyle & STYLE_KEEP_VSCROLL) CreateScrollBar();
    UpdateScrollBars();
}

void CListBaseChild::BuildFrame() { AddViewFrame(); }

void CListBaseChild::OnSize(int moved, int resized)
{
    UpdateScrollBars();
    CItemViewWindow::OnSize(moved, resized);
}

void CListBaseChild::OnMove(int moved, int resized)
{
    SettleView();
    CItemViewWindow::OnMove(moved, resized);
    PlaceItemList(moved, m_vscroll.HasParentOrChild(), m_hscroll.HasParentOrChild());
}

void CListBaseChild::OnVScroll(int id)
{
    SettleView();
    if (id == VSCROLL_ID) ApplyOrigin();
}

void CListBaseChild::OnHScroll(int id)
{
    SettleView();
    if (id == HSCROLL_ID) ApplyOrigin();
}

void CListBaseChild::OnDestroy()
{
    // The rows go; the bars and the view are not set again for a window
    // that is going (its bars went before it, its draw list goes with it).
    m_bViewPending = 0;
    DropAllRows();
    CItemViewWindow::OnDestroy();
}
