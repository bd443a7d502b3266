/*
 * Shows skills in two ways: as freely placed items on a plane that scrolls sideways, and as rows
 * of a list. Adding, removing, resizing and scrolling set a dirty flag; the next OnUpdate then
 * places the items, building draw primitives for those that meet the view and dropping them from
 * the rest. A mouse press starts from the item that OnHoverChange stored, is followed by
 * OnMouseMove and ends in OnLButtonUp or CancelPress. Both skill children keep their own copy of
 * the array, and their items point into it, so the items must go before the array is replaced.
 */
#include "windows/common/skilldisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "draw2d/fontmanager.h"
#include "draw2d/uitables.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/texttips.h"
#include "settings/options.h"
#include "ui/screenoverlays.h"
#include "user/winuser.h"

IMPLEMENT_DYNAMIC(CSelectDisplayChild, CItemViewWindow)
IMPLEMENT_DYNAMIC(CDisplaySkillChild, CSelectDisplayChild)
IMPLEMENT_DYNAMIC(CListSkillChild, CListBaseChild)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr int kBarHeight = 16;

// Formats one or two numbers into at most 31 characters; snprintf cuts off longer text. Each char
// is widened on its own, which is right for ASCII only. A format that uses just the first number
// ignores the second.
CString Printf(const char* format, int a, int b = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return CString(std::u16string(text, text + std::strlen(text)).c_str());
}

// A null result means either that there is no game core or that the table has no such skill;
// callers treat both alike.
const CDataSkill* FindSkillRecord(DWORD skillId)
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->m_tables.m_skills.Find(skillId) : nullptr;
}

}  // namespace

CString SkillTableName(DWORD skillId)
{
    const CDataSkill* record = FindSkillRecord(skillId);
    return record ? record->GetName() : CString();
}

// ---- Items -----------------------------------------------------------------------------------------

CSelectDisplayItem::CSelectDisplayItem(const RECT& rect, SIZE frame)
    : m_rcPlaced(rect), m_extent{rect.right - rect.left, rect.bottom - rect.top},
      m_frame(frame), m_base{rect.left, rect.top}
{}

// Only records the rectangle and the list. An override that compares the new list with m_pList
// must do so before it calls this.
void CSelectDisplayItem::Place(const RECT& placed, CRyDrawLink* list)
{
    m_rcPlaced = placed;
    m_pList = list;
}

BOOL CSelectDisplayItem::GetScreenRect(RECT* out) const
{
    // A skill item keeps its list after RemoveParts, so one scrolled out of view still yields a
    // rectangle.
    if (!m_pList) return FALSE;
    *out = m_pList->LocalToScreenRect(m_rcPlaced);
    return TRUE;
}

// The erase destroys the item, so the caller's pointer is dead afterwards. A pointer that is not
// in the list is left alone and not deleted.
void CSelectDisplayItemList::DeleteItem(CSelectDisplayItem* item)
{
    const int index = IndexOf(item);
    if (index < 0) return;
    // The parts go while the object is still whole: RemoveParts is pure virtual in the base class,
    // so the base destructor could not do this.
    item->RemoveParts();
    m_items.erase(m_items.begin() + index);
}

void CSelectDisplayItemList::DeleteAll()
{
    for (const auto& item : m_items) item->RemoveParts();
    m_items.clear();
}

CSelectDisplayItem* CSelectDisplayItemList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[std::size_t(index)].get() : nullptr;
}

// With duplicate data the earliest item wins.
CSelectDisplayItem* CSelectDisplayItemList::FindByData(DWORD data) const
{
    for (const auto& item : m_items)
        if (item->GetData() == data) return item.get();
    return nullptr;
}

int CSelectDisplayItemList::IndexOf(const CSelectDisplayItem* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item) return int(i);
    return -1;
}

// ---- The free-layout child ---------------------------------------------------------------------------

CSelectDisplayChild::~CSelectDisplayChild() { EndFromDestructor(); }

BOOL CSelectDisplayChild::CreateChild(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

void CSelectDisplayChild::Notify(int code, DWORD value)
{
    if (m_pParent) m_pParent->PostCommand(m_nId, code, int(value));
}

// The parent's message is only queued, while the OnHoverItem hook runs at once, so a tip opens or
// closes before the parent hears of the change.
void CSelectDisplayChild::NotifyHover(CSelectDisplayItem* item)
{
    Notify(CODE_HOVER, item ? item->GetData() : 0);
    OnHoverItem(item);
}

void CSelectDisplayChild::AddItem(CSelectDisplayItem* item)
{
    if (!item) return;
    m_items.Add(item);
    UpdateScrollBars();
    // UpdateScrollBars returns early while there is no content list, so the flag is set here too.
    m_bDirty = TRUE;
}

void CSelectDisplayChild::RemoveItem(CSelectDisplayItem* item)
{
    if (IndexOf(item) < 0) return;
    // The hovered and pressed pointers may name this item, so they are cleared before it is
    // deleted.
    CancelPress();
    m_items.DeleteItem(item);
    UpdateScrollBars();
    m_bDirty = TRUE;
}

int CSelectDisplayChild::RemoveItemByData(DWORD data)
{
    CSelectDisplayItem* item = m_items.FindByData(data);
    if (!item) return 0;
    RemoveItem(item);
    return 1;
}

void CSelectDisplayChild::RemoveAllItems()
{
    // As in RemoveItem, no hover or press pointer may outlive the items.
    CancelPress();
    m_items.DeleteAll();
    UpdateScrollBars();
    m_bDirty = TRUE;
}

// Works in content coordinates, so the list's origin is added to the client point first. The
// item's own HitTest can then narrow its rectangle: a skill item is 44 high but answers only in
// its top 28.
BOOL CSelectDisplayChild::IsPointOnItem(const CSelectDisplayItem* item, POINT client) const
{
    if (!item || !m_pItemList) return FALSE;
    const POINT content = m_pItemList->AddOrigin(client);
    const RECT& r = item->GetRect();
    return PtInRect(&r, content) && item->HitTest(content);
}

// Where items overlap, the one added first is found.
CSelectDisplayItem* CSelectDisplayChild::ItemAtPoint(POINT client) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (IsPointOnItem(m_items.GetAt(i), client)) return m_items.GetAt(i);
    return nullptr;
}

// Gives an all-zero rectangle when no item has the data or the content list does not exist yet.
RECT CSelectDisplayChild::GetItemScreenRect(DWORD data) const
{
    const CSelectDisplayItem* item = m_items.FindByData(data);
    RECT r{0, 0, 0, 0};
    if (item && m_pItemList) r = m_pItemList->LocalToScreenRect(item->GetRect());
    return r;
}

int CSelectDisplayChild::GetContentWidth() const
{
    if (GetCount() == 0) return 0;
    int right = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const CSelectDisplayItem* item = m_items.GetAt(i);
        // Base and extent never include the margins, whereas the placed rectangle does after
        // OnUpdate; using that one would count the left margin twice. An item at x 100, 24 wide,
        // with margins of 8 gives 124 + 16 = 140.
        right = std::max(right, int(item->GetBase().x + item->GetExtent().cx));
    }
    return right + m_nLeft + m_nRight;
}

// The items move at the next OnUpdate; the scroll range takes in new side margins at the next
// UpdateScrollBars.
void CSelectDisplayChild::SetMargins(int top, int bottom, int left, int right, int inflate)
{
    m_nTop = top;
    m_nBottom = bottom;
    m_nLeft = left;
    m_nRight = right;
    m_nInflate = inflate;
    m_bDirty = TRUE;
}

// ---- Frames ------------------------------------------------------------------------------------

RECT CSelectDisplayChild::FrameRect(const CSelectDisplayItem& item) const
{
    // Starts from the unscrolled base, so the frame stays right for an item out of view. Base (10,
    // 20), frame 24 by 28, margins 8 and inflate 4 give {10, 20, 34, 48}, then {18, 28, 42, 56},
    // then {14, 24, 46, 60}, and after the last shift {16, 26, 48, 62}.
    const POINT base = item.GetBase();
    const SIZE frame = item.GetFrameSize();
    RECT r{base.x, base.y, base.x + frame.cx, base.y + frame.cy};
    OffsetRect(&r, m_nLeft, m_nTop);
    InflateRect(&r, m_nInflate, m_nInflate);
    // The same 2 pixels by which CDisplaySkillItem shifts its frame sprite.
    OffsetRect(&r, 2, 2);
    return r;
}

// The frame shows only while the pressed item is also the hovered one. Nothing happens unless the
// brush belongs to the current content list.
void CSelectDisplayChild::UpdatePressFrame()
{
    if (m_pressFrame.GetOwner() != m_pItemList || !m_pItemList) return;
    if (m_pPressed) m_pressFrame.SetRect(FrameRect(*m_pPressed));
    m_pressFrame.SetVisible(m_pPressed && m_pPressed == m_pHovered);
}

void CSelectDisplayChild::UpdateCursorFrame()
{
    if (m_cursorFrame.GetOwner() != m_pItemList || !m_pItemList) return;
    CSelectDisplayItem* cursor = GetCursorItem();
    if (cursor) m_cursorFrame.SetRect(FrameRect(*cursor));
    m_cursorFrame.SetVisible(cursor != nullptr);
}

// ---- Layout --------------------------------------------------------------------------------------

void CSelectDisplayChild::PlaceContentList()
{
    RECT screen;
    GetClientScreenRect(&screen);
    if (m_scroll.HasParentOrChild()) {
        // The bar covers the bottom 16 pixels: a client area 200 high leaves 184 for the items.
        // One lower than 16 is clamped to an empty list, not an inverted rectangle.
        screen.bottom -= kBarHeight;
        if (screen.bottom < screen.top) screen.bottom = screen.top;
    }
    m_pItemList->SetScreenRect(screen);
}

void CSelectDisplayChild::UpdateScrollBars()
{
    if (!m_pItemList) return;
    PlaceContentList();
    if (m_scroll.HasParentOrChild()) {
        const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
        m_scroll.SetWindowRect(RECT{0, ch - kBarHeight, cw, ch});
        m_scroll.SetRange(GetContentWidth(), int(cw));
    }
    // The origin is read after the bar has its new range, so the view follows whatever position
    // the bar then holds. Without a bar the position is 0.
    m_pItemList->SetOriginXY(GetScrollPos(), 0);
    m_bDirty = TRUE;
}

void CSelectDisplayChild::OnUpdate(DWORD ms)
{
    CItemViewWindow::OnUpdate(ms);
    if (!m_bDirty || !m_pItemList) return;
    const RECT view = m_pItemList->GetOriginRect();
    CSelectDisplayItem* cursor = GetCursorItem();
    for (int i = 0; i < GetCount(); ++i) {
        CSelectDisplayItem* item = m_items.GetAt(i);
        const POINT base = item->GetBase();
        const SIZE extent = item->GetExtent();
        // Margins are added here and not stored in the base, so repeated layouts do not add up.
        // Base (10, 20) with extent 24 by 44 and margins of 8 gives {18, 28, 42, 72}.
        const RECT r{base.x + m_nLeft, base.y + m_nTop, base.x + extent.cx + m_nLeft, base.y + extent.cy + m_nTop};
        RECT meet;
        // IntersectRect fails on an empty overlap, so an item that merely touches the edge of the
        // view gets no parts.
        if (IntersectRect(&meet, &r, &view)) {
            item->Place(r, m_pItemList);
            // Place puts the parts at their unpressed offsets, whether it builds or moves them, so
            // the cursor item has to be shifted into its selected look again.
            if (IsCursorMode() && item == cursor) item->Select();
        } else {
            // Items out of view still need a current rectangle, because FindTarget and
            // ScrollToCursor read it to move the cursor to them.
            item->SetRect(r);
            item->RemoveParts();
        }
    }
    if (m_scroll.HasParentOrChild()) m_pItemList->SetOriginXY(GetScrollPos(), 0);
    m_bDirty = FALSE;
}

void CSelectDisplayChild::CreateScrollBar()
{
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    MakeScrollBar(m_scroll, RECT{0, ch - kBarHeight, cw, ch}, SCROLL_ID, SScrollInfo{0, 0, 0, m_nLineStep});
}

void CSelectDisplayChild::OnCreate()
{
    RECT screen;
    GetClientScreenRect(&screen);
    // The style is tested here, not the bar, because the bar is created only at the end of this
    // method.
    if (m_dwStyle & STYLE_SCROLL) screen.bottom -= kBarHeight;
    if (screen.bottom < screen.top) screen.bottom = screen.top;
    m_pItemList = NewWindowList(screen);
    CItemViewWindow::OnCreate();
    for (CSelectWordFrameBrush* frame : {&m_cursorFrame, &m_pressFrame}) {
        m_pItemList->Insert(frame, 10);
        // A first rectangle only; UpdateCursorFrame and UpdatePressFrame set the real one before
        // they show a frame.
        frame->SetRect(RECT{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top});
        frame->SetColour(kFrameColour);
        frame->SetVisible(FALSE);
    }
    // The bar starts with an empty range; the UpdateScrollBars call that follows gives it the
    // content width.
    if (m_dwStyle & STYLE_SCROLL) CreateScrollBar();
    UpdateScrollBars();
}

void CSelectDisplayChild::BuildFrame()
{
    if (!(m_dwStyle & STYLE_NO_BACKGROUND)) AddViewFrame();
}

void CSelectDisplayChild::OnDraw() { CItemViewWindow::OnDraw(); }

void CSelectDisplayChild::OnSize(int moved, int resized)
{
    UpdateScrollBars();
    if (resized) m_bDirty = TRUE;
    CItemViewWindow::OnSize(moved, resized);
}

void CSelectDisplayChild::OnMove(int moved, int resized)
{
    CItemViewWindow::OnMove(moved, resized);
    PlaceItemList(moved, FALSE, m_scroll.HasParentOrChild());
}

void CSelectDisplayChild::OnHScroll(int id)
{
    if (id != SCROLL_ID || !m_pItemList) return;
    m_pItemList->SetOriginXY(GetScrollPos(), 0);
    // Moving the origin alone would leave items that scroll into view without parts, so a new
    // layout is asked for.
    m_bDirty = TRUE;
}

void CSelectDisplayChild::OnDestroy()
{
    // The items go first, while the content list is still there, since RemoveParts calls into it.
    RemoveAllItems();
    CItemViewWindow::OnDestroy();
}

void CSelectDisplayChild::ReleaseDrawLinks() { CItemViewWindow::ReleaseDrawLinks(); }

// ---- Mouse ---------------------------------------------------------------------------------------

void CSelectDisplayChild::OnHoverChange(int over)
{
    if (GetCount() == 0) return;
    CSelectDisplayItem* hovered = nullptr;
    if (over == 1) {
        POINT p = GetCursorManager().GetClientPosition();
        ScreenToClient(&p);
        hovered = ItemAtPoint(p);
    }
    // Stored even during a press, because UpdatePressFrame compares it with the pressed item.
    m_pHovered = hovered;
    // No hover messages go out while an item is pressed. Otherwise OnHover runs on every call over
    // an item, but the parent is told only when the item changes.
    if (!m_pPressed) {
        if (hovered) {
            hovered->OnHover();
            if (hovered != m_pPrevHovered) NotifyHover(hovered);
        } else if (m_pPrevHovered) {
            NotifyHover(nullptr);
        }
    }
    m_pPrevHovered = hovered;
}

int CSelectDisplayChild::OnLButtonDown(UINT, POINT point)
{
    // A press needs an earlier OnHoverChange to have set the hovered item. That item may be out of
    // date by now, so the point is tested against it again. In cursor mode the item already under
    // the cursor cannot be pressed.
    CSelectDisplayItem* item = m_pHovered;
    if (!item || IsLocked() || item->IsDisabled() || !IsPointOnItem(item, point) ||
        (IsCursorMode() && IsCursorItem(item)))
        return 1;
    const BOOL changed = m_pPressed != item;
    m_pPressed = item;
    // With the capture, the moves and the release arrive here even when the mouse leaves the
    // window.
    SetCapture();
    if (item->IsSelected()) return 1;
    if (changed) PlaySoundEffect(1536, 0);
    item->Select();
    UpdatePressFrame();
    return 1;
}

// The second press of a quick pair arrives here, so cursor mode treats it as a normal press;
// otherwise it is swallowed.
int CSelectDisplayChild::OnLButtonDblClk(UINT flags, POINT point)
{
    if (IsCursorMode() && !IsLocked()) return OnLButtonDown(flags, point);
    return 1;
}

// Dragging off the pressed item takes back its selected look and dragging onto it restores it,
// while m_pPressed stays set. The IsSelected tests keep each change to one call per crossing.
int CSelectDisplayChild::OnMouseMove(UINT, POINT point)
{
    if (!m_pPressed) return 1;
    if (ItemAtPoint(point) == m_pPressed) {
        if (!m_pPressed->IsSelected()) {
            m_pPressed->Select();
            m_pressFrame.SetVisible(TRUE);
        }
    } else if (m_pPressed->IsSelected()) {
        m_pPressed->Deselect();
        m_pressFrame.SetVisible(FALSE);
    }
    return 1;
}

int CSelectDisplayChild::OnLButtonUp(UINT, POINT point)
{
    if (!m_pPressed || IsLocked()) return 1;
    CSelectDisplayItem* pressed = m_pPressed;
    // In click mode the selection lasts only as long as the press; in cursor mode it stays and
    // marks the cursor item.
    if (!IsCursorMode() && pressed->IsSelected()) pressed->Deselect();
    if (IsPointOnItem(pressed, point) && m_pParent) {
        if (IsCursorMode()) {
            // The old item must be fetched and deselected before SetCursor, as GetCursorItem reads
            // the index that SetCursor changes.
            CSelectDisplayItem* old = GetCursorItem();
            if (old && old != pressed && old->IsSelected()) old->Deselect();
            SetCursor(IndexOf(pressed));
            Notify(CODE_CURSOR, pressed->GetData());
        } else {
            Notify(CODE_CLICK, pressed->GetData());
        }
    }
    // Cleared before UpdatePressFrame, which then hides the frame. A release off the item ends the
    // press in the same way but sends no message.
    m_pPressed = nullptr;
    UpdatePressFrame();
    ReleaseCapture();
    return 1;
}

// Ends press and hover with no click or cursor message. The removal methods rely on it to drop all
// three item pointers.
void CSelectDisplayChild::CancelPress()
{
    if (m_pPressed) {
        // In cursor mode the cursor item keeps its selection, since that look belongs to the
        // cursor and not to the press.
        if (m_pPressed->IsSelected() && !(IsCursorMode() && IsCursorItem(m_pPressed))) m_pPressed->Deselect();
        m_pPressed = nullptr;
        UpdatePressFrame();
        ReleaseCapture();
    }
    // Sent only when an item was hovered, so a repeated call sends nothing.
    if (m_pHovered) NotifyHover(nullptr);
    m_pHovered = m_pPrevHovered = m_pPressed = nullptr;
}

// ---- Cursor --------------------------------------------------------------------------------------

void CSelectDisplayChild::SetCursor(int index)
{
    // -1 is ignored, so a failed IndexOf leaves the cursor alone. Other negatives become huge as
    // unsigned and land on the last item: with 10 items both 12 and -2 give 9. Selection and
    // messages are left to the caller.
    if (index == -1 || GetCount() == 0) return;
    const unsigned last = unsigned(GetCount() - 1);
    m_nCursor = unsigned(index) > last ? int(last) : index;
    UpdateCursorFrame();
}

int CSelectDisplayChild::PickStartItem() const
{
    int best = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const RECT& r = m_items.GetAt(i)->GetRect();
        if (best < 0) {
            best = i;
            continue;
        }
        const RECT& b = m_items.GetAt(best)->GetRect();
        // With (left, bottom) pairs of (50, 100), (20, 100) and (20, 60), index 1 is picked.
        if (r.bottom > b.bottom || (r.bottom == b.bottom && r.left < b.left)) best = i;
    }
    return best;
}

int CSelectDisplayChild::FindTarget(int direction) const
{
    // The direction must be one of the four enum values, as it indexes the neighbour array
    // unchecked. Without a cursor item the current index is returned, which MoveCursor takes as no
    // move.
    const CSelectDisplayItem* current = GetCursorItem();
    if (!current) return m_nCursor;
    const int neighbour = current->GetNeighbours()[direction];
    // A valid explicit neighbour overrides the geometry; the default of -1 falls through to the
    // search.
    if (IsValidIndex(neighbour)) return neighbour;
    const RECT& c = current->GetRect();
    const BOOL vertical = direction == CSelectDisplayItem::UP || direction == CSelectDisplayItem::DOWN;
    // The edge compared along the direction, and whether the nearest is the
    // largest edge below the current one (Up, Left) or the smallest above
    // it (Down, Right).
    auto edge = [vertical](const RECT& r) { return vertical ? r.bottom : r.left; };
    const BOOL towardsSmaller = direction == CSelectDisplayItem::UP || direction == CSelectDisplayItem::LEFT;
    int nearest = -1, wrap = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const RECT& r = m_items.GetAt(i)->GetRect();
        // Only items with exactly the same left edge form a column, and only those with the same
        // bottom edge form a row; one pixel off puts an item out of reach.
        if (vertical ? r.left != c.left : r.bottom != c.bottom) continue;
        const LONG e = edge(r);
        const BOOL onSide = towardsSmaller ? e < edge(c) : e > edge(c);
        if (onSide) {
            const LONG best = nearest >= 0 ? edge(m_items.GetAt(nearest)->GetRect()) : 0;
            if (nearest < 0 || (towardsSmaller ? e > best : e < best)) nearest = i;
        }
        // The wrap target: the far end of the column or row (the current
        // item included, so a lone item stays).
        const LONG far = wrap >= 0 ? edge(m_items.GetAt(wrap)->GetRect()) : 0;
        if (wrap < 0 || (towardsSmaller ? e > far : e < far)) wrap = i;
    }
    // In a column with bottoms 50, 100 and 150, Up from 150 finds 100. Up from 50 finds nothing
    // smaller and wraps to 150, the largest; Down from 150 wraps to 50.
    return nearest >= 0 ? nearest : wrap;
}

void CSelectDisplayChild::MoveCursor(int direction)
{
    const int old = m_nCursor;
    const int target = FindTarget(direction);
    // A lone item is its own target, so the key then causes no sound, scroll or message.
    if (target == old || !IsValidIndex(target)) return;
    if (CSelectDisplayItem* previous = GetCursorItem(); previous && previous->IsSelected()) previous->Deselect();
    SetCursor(target);
    CSelectDisplayItem* item = GetCursorItem();
    if (item && !item->IsSelected()) item->Select();
    ScrollToCursor();
    if (item) Notify(CODE_CURSOR, item->GetData());
}

// Scrolls just far enough to show the item with its inflated frame, and does nothing if both side
// edges are in view. With inflate 4, a left edge of 40 against a view starting at 100 gives 40 - 4
// - 100 = -64.
void CSelectDisplayChild::ScrollToCursor()
{
    CSelectDisplayItem* item = GetCursorItem();
    if (!item || !m_pItemList) return;
    const RECT view = m_pItemList->GetOriginRect();
    const LONG l = item->GetRect().left, r = item->GetRect().right;
    int delta = 0;
    if (l < view.left) {
        delta = int(l - m_nInflate - view.left);
        // Placed rectangles include the margin, so a left edge equal to m_nLeft means the first
        // column; the margin is then brought into view as well.
        if (l == m_nLeft) delta -= m_nLeft;
    } else if (r > view.right) {
        delta = int(r + m_nInflate - view.right);
        if (m_scroll.HasParentOrChild() && r + m_nRight == m_scroll.GetRange()) delta += m_nRight;
    } else {
        return;
    }
    if (m_scroll.HasParentOrChild()) m_scroll.SetScrollPos(m_scroll.GetPos() + delta);
    m_pItemList->SetOriginXY(GetScrollPos(), 0);
    m_bDirty = TRUE;
}

int CSelectDisplayChild::OnKeyDown(UINT key, UINT, UINT)
{
    // The keys only move an existing cursor; SetCursor must have placed it first.
    if (!IsCursorMode() || IsLocked() || GetCount() == 0 || !GetCursorItem()) return 1;
    switch (key) {
    case VK_LEFT: MoveCursor(CSelectDisplayItem::LEFT); break;
    case VK_UP: MoveCursor(CSelectDisplayItem::UP); break;
    case VK_RIGHT: MoveCursor(CSelectDisplayItem::RIGHT); break;
    case VK_DOWN: MoveCursor(CSelectDisplayItem::DOWN); break;
    default: break;
    }
    return 1;
}

// ---- Skill tree ----------------------------------------------------------------------------------

CDisplaySkillItem::CDisplaySkillItem(const RECT& rect, const CSkillInfoItem* skill, int kind)
    : CSelectDisplayItem(rect, SIZE{24, 28}), m_pSkill(skill), m_nKind(kind)
{}

void CDisplaySkillItem::RemoveParts()
{
    for (CDrawPrimitive*& part : m_parts) {
        if (part && m_pList) m_pList->Remove(part, TRUE);
        // A null slot makes a second call harmless and tells Place that the parts must be built
        // anew.
        part = nullptr;
    }
}

void CDisplaySkillItem::Place(const RECT& placed, CRyDrawLink* list)
{
    const BOOL built = std::any_of(std::begin(m_parts), std::end(m_parts), [](auto* p) { return p != nullptr; });
    // Parts already in this list are moved, not rebuilt. MoveTo uses the stored offsets, so a
    // selected item's icon returns to its unpressed place.
    if (built && list == m_pList) {
        for (int k = 0; k < PART_COUNT; ++k)
            if (m_parts[k]) m_parts[k]->MoveTo(placed.left + m_offsets[k].x, placed.top + m_offsets[k].y);
    } else if (list) {
        const LONG x = placed.left, y = placed.top;
        const int kindGraphic = GetSkillKindGraphic(m_nKind);
        // The mark sits below the icon, and 32 pixels to the left for kind 2: an item placed at
        // (100, 50) then has it at (68, 80).
        const POINT kindOffset{m_nKind == 2 ? -32 : 0, 30};
        m_offsets[PART_FRAME] = POINT{2, 2};
        m_parts[PART_FRAME] = list->AddSprite(594, x + 2, y + 2, 7, kWhite);
        m_offsets[PART_ICON] = POINT{0, 0};
        m_parts[PART_ICON] = list->AddStill(0, 0, m_pSkill->m_dwSkillId, x, y, 7, kWhite);
        m_offsets[PART_KIND] = kindOffset;
        // A negative graphic means the kind has no mark, and the part stays null.
        if (kindGraphic >= 0)
            m_parts[PART_KIND] = list->AddSprite(DWORD(kindGraphic), x + kindOffset.x, y + kindOffset.y, 7, kWhite);
        m_offsets[PART_OVERLAY] = POINT{0, 0};
        if (m_pSkill->m_byA == 0) m_parts[PART_OVERLAY] = list->AddSprite(597, x, y, 7, kWhite);
        // Both marks share one place and are tested separately, so an item can hold both; a list
        // row shows at most one.
        m_offsets[PART_MARK1] = m_offsets[PART_MARK2] = POINT{14, -6};
        if (m_pSkill->m_dwG) m_parts[PART_MARK1] = list->AddSprite(209, x + 14, y - 6, 11, kWhite);
        if (m_pSkill->m_dwH) m_parts[PART_MARK2] = list->AddSprite(210, x + 14, y - 6, 11, kWhite);
    }
    // Comes last because the test above needs the previous list.
    CSelectDisplayItem::Place(placed, list);
}

BOOL CDisplaySkillItem::HitTest(POINT content) const
{
    // The placed rectangle is 44 high, so the kind mark at y + 30 counts when visibility is
    // tested, but only the top 24 by 28 take the mouse.
    const RECT r{m_rcPlaced.left, m_rcPlaced.top, m_rcPlaced.left + 24, m_rcPlaced.top + 28};
    return PtInRect(&r, content);
}

// Shifts the icon and its overlay only, so they seem to sink into the frame, which stays put.
void CDisplaySkillItem::MoveFaces(int d)
{
    for (int k : {int(PART_ICON), int(PART_OVERLAY)})
        if (m_parts[k]) m_parts[k]->Offset(d, d);
}

// Each call shifts by 2 more, so call it only on an unselected item or right after Place has reset
// the parts.
void CDisplaySkillItem::Select()
{
    MoveFaces(2);
    CSelectDisplayItem::Select();
}

void CDisplaySkillItem::Deselect()
{
    MoveFaces(-2);
    CSelectDisplayItem::Deselect();
}

CDisplaySkillChild::~CDisplaySkillChild() { EndFromDestructor(); }

void CDisplaySkillChild::SetSkills(const CSkillInfoItemArray& skills, int scrollPos)
{
    // The old items point into m_skills, so they are removed before the assignment below replaces
    // it.
    RemoveAllItems();
    m_skills = skills;
    BuildItems();
    // AddItem has already brought the range up to date for the new items, so the clamp uses the
    // right limit. The next call moves the view to this position.
    if (CRyScrollH* bar = GetScrollBar()) bar->SetScrollPos(std::min(scrollPos, bar->GetRange()));
    UpdateScrollBars();
}

void CDisplaySkillChild::BuildItems()
{
    for (INT_PTR i = 0; i < m_skills.GetSize(); ++i) {
        const CSkillInfoItem& skill = m_skills.GetAt(i);
        // A skill the table lacks has no place in the tree.
        const CDataSkill* record = FindSkillRecord(skill.m_dwSkillId);
        if (!record) continue;
        const LONG sx = record->m_c, sy = record->m_d;
        auto* item = new CDisplaySkillItem(RECT{sx, sy, sx + 24, sy + 44}, &skill, record->m_e);
        // This is the index in the array, not among the items. If the second of three skills has
        // no record, the two items carry 0 and 2.
        item->SetData(DWORD(i));
        AddItem(item);
    }
}

const CSkillInfoItem* CDisplaySkillChild::GetCursorSkill() const
{
    // The cast yields null for a null cursor item too, so one test covers both cases.
    const auto* item = dynamic_cast<const CDisplaySkillItem*>(GetCursorItem());
    return item ? &item->GetSkill() : nullptr;
}

void CDisplaySkillChild::OnHoverItem(CSelectDisplayItem* item)
{
    RECT screen{};
    auto* skill = dynamic_cast<CDisplaySkillItem*>(item);
    // Leaving all items, or hovering one that was never placed, closes this child's tip.
    if (!skill || !skill->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    // Cuts the 44 pixel height to 30, so the tip is placed against the icon's area and not the
    // kind mark below it.
    screen.bottom -= 14;
    GetDetailInfoManager().OpenDetailInfo(
        DETAIL_INFO_STRING_EX, screen, STextTipData(SkillTableName(skill->GetSkill().m_dwSkillId)), GetTipOwnerSlot());
}

// ---- Skill rows ----------------------------------------------------------------------------------

namespace {

// The order fixes the part numbers used in BuildParts. RowWidth repeats the 292 and 6 of the last
// entry, so change them together.
constexpr SPartDef kRowParts[] = {{0, 0, 0},   {14, -6, 0}, {14, -6, 0}, {28, 6, 0},
                                  {188, 6, 0}, {228, 6, 0}, {292, 6, 0}};

// With m_byB at 0 the number stands alone, padded to two places; otherwise a message combines both
// values.
CString RankText(const CSkillInfoItem& skill)
{
    if (skill.m_byB == 0) return Printf("%2d", skill.m_byA);
    CParamDigit rank(skill.m_byA);
    CParamDigit bonus(skill.m_byB);
    return CString(FormatGameMessage(9038, &rank, &bonus));
}

CString ExperienceText(const CSkillInfoItem& skill)
{
    // Once m_byA reaches m_byE a fixed message replaces the figures. Below that, 50 and 200 give "
    // 50/  200", padded so that the rows line up.
    if (skill.m_byA < skill.m_byE) return Printf("%5d/%5d", skill.m_wC, skill.m_wD);
    return CString(FormatGameMessage(9056));
}

// Marks a primitive for CListSkillItem::OnHover and returns it, so the call can wrap the one that
// creates it; null passes through.
template <class P>
P* Tag(P* primitive, DWORD id, DWORD user)
{
    if (primitive) {
        primitive->SetId(id);
        primitive->SetUserValue(user);
    }
    return primitive;
}

}  // namespace

CListSkillItem::CListSkillItem(CListSkillChild& owner, const CSkillInfoItem* skill) : m_owner(owner), m_pSkill(skill)
{
    // The count must match the entries of kRowParts.
    SetPrims(kRowParts, 7);
}

void CListSkillItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // A true result from Place means there is nothing to build, so the work below is skipped.
    if (Place(rect, list)) return;
    ClearPrims();
    const CSkillInfoItem& s = *m_pSkill;
    POINT at;
    GetPrimPos(&at, 0);
    GetPrim(0).primitive = list->AddStillAt(0, 0, s.m_dwSkillId, at, 12, kWhite);
    // m_dwG takes precedence: when both are set, only the first mark is drawn.
    if (s.m_dwG) {
        GetPrimPos(&at, 1);
        GetPrim(1).primitive = list->AddSpriteAt(209, at, 12, kWhite);
    } else if (s.m_dwH) {
        GetPrimPos(&at, 2);
        GetPrim(2).primitive = list->AddSpriteAt(210, at, 12, kWhite);
    }
    GetPrimPos(&at, 3);
    GetPrim(3).primitive = list->AddTextAt(SkillTableName(s.m_dwSkillId).GetString(), at, 10, kWhite, -1);
    // Picks the tip for the rank sprite and the rank text alike; the values are the cases of
    // PartTipText.
    const DWORD rankTip = s.m_byB > 0 ? 2 : 1;
    GetPrimPos(&at, 4);
    GetPrim(4).primitive = Tag(list->AddSpriteAt(118, at, 10, kWhite), ID_TIP, rankTip);
    GetPrimPos(&at, 5);
    GetPrim(5).primitive = Tag(list->AddTextAt(RankText(s).GetString(), at, 12, kWhite, -1), ID_TIP, rankTip);
    GetPrimPos(&at, 6);
    GetPrim(6).primitive = Tag(list->AddTextAt(ExperienceText(s).GetString(), at, 12, kWhite, -1), ID_TIP, 3);
}

CString CListSkillItem::PartTipText(DWORD user) const
{
    switch (user) {
    case 1: return CString(FormatGameMessage(9036));
    case 2: {
        CParamDigit bonus(m_pSkill->m_byB);
        return CString(FormatGameMessage(9037, &bonus));
    }
    case 3: return CString(FormatGameMessage(9054));
    default: return CString();
    }
}

void CListSkillItem::OnHover()
{
    CRyDrawLink* list = m_owner.GetItemList();
    if (!list) return;
    POINT p = GetCursorManager().GetClientPosition();
    // Asks the list which primitive is under the cursor, since the tip depends on the part and not
    // on the row. Parts that BuildParts did not tag, such as the icon and the name, show none.
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(p));
    if (!hit || !(hit->GetId() & ID_TIP)) return;
    const CString text = PartTipText(hit->GetUserValue());
    if (!text.IsEmpty()) ShowTooltip(hit->GetScreenRect(), text.GetString());
}

int CListSkillChild::RowWidth(const CSkillInfoItem& skill)
{
    // Measures the figures even when the row will show the message instead. A text measured from 0
    // to 150 ends at 442 after the shift; one of 100 ends at 392 and is raised to 416.
    const CString text = Printf("%5d/%5d", skill.m_wC, skill.m_wD);
    RECT r{};
    GetFontManager().MeasureText(text.GetString(), &r, 0, 0, 0);
    OffsetRect(&r, 292, 6);
    return std::max(int(r.right), int(MIN_ROW_WIDTH));
}

void CListSkillChild::SetSkills(const CSkillInfoItemArray& skills)
{
    CRyScrollV* bar = GetVScrollBar();
    // Read before the rows go, so that refreshing the skills keeps the user's place in the list.
    const int remembered = bar ? bar->GetPos() : 0;
    RemoveAllItems();
    m_skills = skills;
    for (INT_PTR i = 0; i < m_skills.GetSize(); ++i) {
        const CSkillInfoItem& skill = m_skills.GetAt(i);
        auto* row = new CListSkillItem(*this, &skill);
        row->SetUserData(DWORD(i));
        AddItem(row, RowWidth(skill));
    }
    // The bar is fetched again after the rows have changed, and the old position is clamped in
    // case the new list is shorter.
    if ((bar = GetVScrollBar())) bar->SetScrollPos(std::min(remembered, bar->GetRange()));
    UpdateScrollBars();
}

const CSkillInfoItem* CListSkillChild::SelectedSkill() const
{
    const auto* row = dynamic_cast<const CListSkillItem*>(GetSelectedItem());
    return row ? &row->GetSkill() : nullptr;
}
