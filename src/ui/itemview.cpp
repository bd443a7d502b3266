/*
 * Manages the draw list that holds a window's items: its clip, its rectangle, its frame and shade,
 * and its turn in drawing. OnDraw paints the base window, then DrawUnderItems, then the items, so
 * items cover both. Layout steps return early while the list is null, and losing activation leads
 * to CancelHover.
 */
#include "ui/itemview.h"

#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CItemViewWindow, CRyBaseWindow)

RECT GetTopLevelClientRect(const CDxWindow* window)
{
    const CDxWindow* top = window;
    while (top->IsChild() && top->GetParent()) top = top->GetParent();
    RECT clip;
    top->GetClientScreenRect(&clip);
    return clip;
}

CItemViewWindow::~CItemViewWindow() { EndFromDestructor(); }

CRyDrawLink* CItemViewWindow::MakeClientList(const CDxWindow& window)
{
    RECT screen;
    window.GetClientScreenRect(&screen);
    return NewWindowList(screen);
}

void CItemViewWindow::AddViewFrame()
{
    if (!m_pItemList) return;
    const RECT r{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top};
    m_pItemList->AddWindowBrushInRect(0, r, 0, 0xFFFFFFFF);
}

void CItemViewWindow::InsertShade()
{
    if (!m_pItemList) return;
    m_pItemList->Insert(&m_shade, 15);
    m_shade.SetRectColour(m_pItemList->GetOriginRect(), kShadeColour);
    m_shade.SetFollowSize(TRUE);
    m_shade.SetFollowOrigin(TRUE);
    // The starting state is read here because OnEnable only reports later changes.
    m_shade.SetVisible(!IsWindowEnabled());
}

void CItemViewWindow::OnEnable(int enabled)
{
    CRyBaseWindow::OnEnable(enabled);
    // The shade is optional; the owner test leaves it alone unless InsertShade put it in this
    // list.
    if (m_pItemList && m_shade.GetOwner() == m_pItemList) m_shade.SetVisible(!enabled);
}

void CItemViewWindow::PlaceItemList(int moved, BOOL rightBar, BOOL bottomBar)
{
    if (!m_pItemList) return;
    // The clip is refreshed even when moved is 0, as it depends on the ancestor, not on this
    // window's own rectangle.
    m_pItemList->SetClipRect(GetTopLevelClientRect(this));
    if (!moved) return;
    RECT r;
    GetClientScreenRect(&r);
    if (rightBar) r.right -= SCROLL_WIDTH;
    if (bottomBar) r.bottom -= SCROLL_WIDTH;
    // A client area 10 wide less a 16 wide bar would give a width of -6; it becomes 0 instead.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    m_pItemList->SetScreenRect(r);
}

void CItemViewWindow::MakeScrollBar(CRyScroll& bar, const RECT& rect, int id, const SScrollInfo& info)
{
    if (bar.HasParentOrChild()) bar.Destroy();
    bar.Create(rect, id, &info, this);
    bar.SetRepeatDividers(4, 4);
    bar.ShowWindow(SHOW_NOACTIVATE);
}

void CItemViewWindow::DrawList(CRyDrawLink* list)
{
    C3DDevice* device = CDxWindowManager::GetInstance().GetDrawDevice();
    if (device && list) list->Draw(device);
}

void CItemViewWindow::OnDraw()
{
    CRyBaseWindow::OnDraw();
    DrawUnderItems();
    DrawList(m_pItemList);
}

void CItemViewWindow::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    DeleteWindowList(m_pItemList);
}

void CItemViewWindow::OnActivate(int active)
{
    CRyBaseWindow::OnActivate(active);
    if (!active) CancelHover();
}

void CItemViewWindow::OnActivateApp(int active)
{
    CRyBaseWindow::OnActivateApp(active);
    if (!active) CancelHover();
}
