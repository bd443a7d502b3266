/*
 * Keeps the tree of windows and each window's geometry, visibility and enabling. Siblings form a
 * chain from the bottom to the top of the stacking order, and a child's rectangle is relative to
 * its parent's client area. Windows enter and leave through the manager singleton, which also
 * holds the active window, the capture and the mouse tracking. Showing and enabling each use two
 * bits, a window's own setting and the result after its ancestors, so a parent's change can be
 * undone without losing the children's settings. Frame drags run as filters that end in
 * SetWindowRect.
 */
#include "ui/dxwindow.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/windowmanager.h"
#include "user/winuser.h"

IMPLEMENT_DYNAMIC(CDxWindow, CObject)

namespace {

// Walks along sibling and first-child chains stop after this many steps.
constexpr int kMaxChainSteps = 1000;

constexpr SFrameMetrics kNoFrame = {0, 0, 0, 0, 0};

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

int ClampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// What a move or resize by the mouse keeps between messages.
struct SFrameDrag {
    POINT last;
    DWORD edges;
};
static_assert(sizeof(SFrameDrag) <= sizeof(SDxTrackingRecord::data));

// The point clamped into the area a window may be dragged in: its parent's
// client area, or the screen for a top-level window.
POINT ClampDragPoint(const CDxWindow* window, POINT p)
{
    RECT area{};
    if (window->IsChild() && window->GetParent())
        window->GetParent()->GetClientScreenRect(&area);
    else
        CDxWindowManager::GetInstance().GetDesktopRect(&area);
    // The right and bottom edges are exclusive, hence the minus one. The max keeps the upper bound
    // from falling below the lower one for an empty area, which std::clamp does not allow.
    p.x = std::clamp<LONG>(p.x, area.left, std::max(area.left, area.right - 1));
    p.y = std::clamp<LONG>(p.y, area.top, std::max(area.top, area.bottom - 1));
    return p;
}

int MoveFilter(CDxWindow* window, SDxTrackingRecord* record)
{
    // Answers 1 for messages it does not use and after each mouse move, and 0 once the final
    // position is applied at the button's release.
    if (record->message != WM_MOUSEMOVE && record->message != WM_LBUTTONUP) return 1;
    SFrameDrag drag;
    std::memcpy(&drag, record->data, sizeof(drag));
    const POINT p = ClampDragPoint(window, record->point);
    RECT rect = window->GetRect();
    // Only the step since the last message is added, so the window keeps its distance to the
    // mouse: last at (100, 50) and now at (108, 47) shifts it by 8 and -3.
    OffsetRect(&rect, p.x - drag.last.x, p.y - drag.last.y);
    drag.last = p;
    std::memcpy(record->data, &drag, sizeof(drag));
    window->SetWindowRect(rect);
    return record->message == WM_LBUTTONUP ? 0 : 1;
}

// One edge pair of a resize: moves the low edge (left, top) or the high edge
// (right, bottom) by delta within the size limits; answers the movement
// actually applied.
int ResizeAxis(LONG& low, LONG& high, bool lowGrabbed, bool highGrabbed, int delta, int minimum, int maximum)
{
    // With low 100, high 300, minimum 80 and delta 150 on the low edge, moved is 250 and the size
    // would be 50, so moved falls back to 220 and 120 is answered. The opposite edge stays put.
    // The sums are 64-bit because a maximum of 0x7FFFFFFF added to a positive coordinate would
    // overflow an int.
    if (lowGrabbed) {
        std::int64_t moved = static_cast<std::int64_t>(low) + delta;
        const std::int64_t size = static_cast<std::int64_t>(high) - moved;
        if (size < minimum) moved = static_cast<std::int64_t>(high) - minimum;
        if (size > maximum) moved = static_cast<std::int64_t>(high) - maximum;
        const int applied = ClampToInt(moved - low);
        low = ClampToInt(moved);
        return applied;
    }
    if (highGrabbed) {
        std::int64_t moved = static_cast<std::int64_t>(high) + delta;
        moved = std::clamp<std::int64_t>(moved, static_cast<std::int64_t>(low) + minimum,
                                         static_cast<std::int64_t>(low) + maximum);
        const int applied = ClampToInt(moved - high);
        high = ClampToInt(moved);
        return applied;
    }
    return 0;
}

int ResizeFilter(CDxWindow* window, SDxTrackingRecord* record)
{
    if (record->message != WM_MOUSEMOVE && record->message != WM_LBUTTONUP) return 1;
    SFrameDrag drag;
    std::memcpy(&drag, record->data, sizeof(drag));
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    window->GetSizeLimits(&minWidth, &minHeight, &maxWidth, &maxHeight);
    const POINT p = ClampDragPoint(window, record->point);
    const DWORD edges = window->GetResizableEdges() & drag.edges;
    RECT rect = window->GetRect();
    // The last point advances only by what was applied. Once a limit stops the edge, the mouse has
    // to come back to it before the edge follows again; advancing by the whole delta would let the
    // two drift apart.
    drag.last.x += ResizeAxis(rect.left, rect.right, edges & CDxWindow::EDGE_LEFT, edges & CDxWindow::EDGE_RIGHT,
                              p.x - drag.last.x, minWidth, maxWidth);
    drag.last.y += ResizeAxis(rect.top, rect.bottom, edges & CDxWindow::EDGE_TOP, edges & CDxWindow::EDGE_BOTTOM,
                              p.y - drag.last.y, minHeight, maxHeight);
    std::memcpy(record->data, &drag, sizeof(drag));
    window->SetWindowRect(rect);
    return record->message == WM_LBUTTONUP ? 0 : 1;
}

}  // namespace

// Only compared, never followed: no window lives at these addresses.
CDxWindow* const CDxWindow::BOTTOM = reinterpret_cast<CDxWindow*>(std::uintptr_t{1});
CDxWindow* const CDxWindow::TOP = reinterpret_cast<CDxWindow*>(std::uintptr_t{2});

CDxWindow::CDxWindow() = default;

CDxWindow::~CDxWindow()
{
    // Virtual calls made from here no longer reach a derived class, so an OnDestroy override runs
    // only if the window was destroyed before destruction got this far. The root window is never
    // destroyed this way.
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
}

CDxWindow* GetTopLevelParent(const CDxWindow* window)
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    const CDxWindow* root = manager.GetRootWindow();
    for (int i = 0; window && i < kMaxChainSteps; ++i) {
        // The answer is null for the root, for a child that hangs directly under it and for a
        // child without a parent; a top-level window answers itself.
        if (window == root) return nullptr;
        if (!window->IsChild()) return const_cast<CDxWindow*>(window);
        window = window->GetParent();
    }
    return nullptr;
}

namespace {

// Room for the descendants of a window is made once for most windows, at
// the first one found, instead of growing one by one.
constexpr std::size_t kDescendantRoom = 16;
void CollectChild(std::vector<CDxWindow*>& list, CDxWindow* child)
{
    if (list.empty()) list.reserve(kDescendantRoom);
    list.push_back(child);
}

}  // namespace

std::vector<CDxWindow*> GetChildWindows(CDxWindow* window)
{
    // Lists the whole subtree of child windows, not just the direct children, each before its own
    // children. It is a copy of the pointers, so handlers called from it may relink windows
    // without disturbing the loop, but must not delete one still to come.
    std::vector<CDxWindow*> list;
    window->ForEachChild(
        [](CDxWindow* child, void* data) {
            CollectChild(*static_cast<std::vector<CDxWindow*>*>(data), child);
            return 1;
        },
        &list);
    return list;
}

// ---------------------------------------------------------------------------
// Creation and destruction

BOOL CDxWindow::Create(const RECT& rect, int mode, DWORD style, int id, CDxWindow* parent)
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    // A window created again leaves its old place first.
    if (HasParentOrChild()) Destroy();
    // 1.
    m_pPrev = m_pNext = m_pFirstChildOwner = m_pFirstChild = nullptr;
    m_pParent = parent ? parent : manager.GetRootWindow();
    m_nMode = mode;
    m_nId = id;
    // The state starts at zero, so the window stays hidden until ShowWindow, and a state set
    // before Create is lost.
    m_dwState = 0;
    // 2.
    if (style & STYLE_MOVABLE)
        style |= STYLE_CAPTION | STYLE_BORDER;
    else if (style & (STYLE_RESIZABLE | STYLE_CAPTION))
        style |= STYLE_BORDER;
    // A move starts from the caption and a resize from the border, so those styles bring the frame
    // parts their hit tests demand. This has to be settled before ComputeClientArea reads the
    // style.
    m_dwStyle = style;
    // 3.
    m_rcWindow = rect;
    ComputeClientArea();
    // 4.
    manager.Register(this);
    // 5.
    OnCreate();
    OnSize(1, 1);
    // 6.
    if (m_dwStyle & STYLE_MODAL) manager.PushModalWindow(this);
    if ((m_dwStyle & STYLE_FOCUSABLE) && !m_pFocusChild) m_pFocusChild = this;
    return TRUE;
}

void CDxWindow::Destroy()
{
    if (!HasParentOrChild()) return;
    CDxWindowManager::GetInstance().DestroyWindow(this);
}

void CDxWindow::OnDestroy()
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    // Takes the window out of the sibling chain. When it was the first child, the next sibling
    // takes over both the parent's m_pFirstChild and the m_pFirstChildOwner link. The window's own
    // children are not touched here. An override has to call this version, or the neighbours keep
    // pointing at the window.
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    if (m_pParent && m_pParent->m_pFirstChild == this) {
        m_pParent->m_pFirstChild = m_pNext;
        if (m_pNext) m_pNext->m_pFirstChildOwner = m_pParent;
    }
    m_pPrev = m_pNext = m_pFirstChildOwner = nullptr;
    m_pParent = nullptr;
    if (this != manager.GetRootWindow()) manager.Forget(this);
}

int CDxWindow::Close(int byUser)
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    if (this == manager.GetRootWindow()) return 0;
    // A child does not close by itself: the request climbs from parent to parent up to the
    // top-level window, which is destroyed. A child directly under the root answers 1 and nothing
    // is destroyed.
    if (IsChild()) {
        if (m_pParent && m_pParent != manager.GetRootWindow()) return m_pParent->Close(byUser);
        return 1;
    }
    Destroy();
    return 1;
}

// ---------------------------------------------------------------------------
// Tree

CDxWindow* CDxWindow::GetDlgItem(int id) const
{
    // Looks at direct children only; with duplicate ids the lowest in the stacking order wins, as
    // the chain starts at the bottom.
    CDxWindow* child = m_pFirstChild;
    for (int i = 0; child && i < kMaxChainSteps; ++i, child = child->m_pNext)
        if (child->IsChild() && child->m_nId == id) return child;
    return nullptr;
}

BOOL CDxWindow::IsDescendant(const CDxWindow* window) const
{
    if (!window || window == this) return FALSE;
    const CDxWindow* p = window;
    for (int i = 0; p && i < kMaxChainSteps; ++i) {
        // The climb ends at a top-level window, so whatever lies above one does not count it or
        // its controls as descendants.
        if (!p->IsChild()) return FALSE;
        p = p->m_pParent;
        if (p == this) return TRUE;
    }
    return FALSE;
}

BOOL CDxWindow::IsActive() const
{
    CDxWindow* top = GetTopLevelParent(this);
    return top && top == CDxWindowManager::GetInstance().GetActiveTopWindow();
}

BOOL CDxWindow::IsBelow(const CDxWindow* sibling) const
{
    if (!sibling || sibling == this) return FALSE;
    const CDxWindow* w = m_pNext;
    for (int i = 0; w && i < kMaxChainSteps; ++i, w = w->m_pNext)
        if (w == sibling) return TRUE;
    return FALSE;
}

BOOL CDxWindow::MoveAbove(CDxWindow* sibling)
{
    if (!m_pParent || sibling == this) return FALSE;
    CDxWindow* parent = m_pParent;
    // The markers are recognised before anything reads sibling->m_pParent, because they are not
    // addresses of real windows.
    const bool marker = sibling == BOTTOM || sibling == TOP;
    if (!marker && (!sibling || sibling->m_pParent != parent)) return FALSE;
    // Collect the list, take this window out and put it back at its place.
    std::vector<CDxWindow*> list;
    CDxWindow* w = parent->m_pFirstChild;
    for (int i = 0; w && i < kMaxChainSteps; ++i, w = w->m_pNext)
        if (w != this) list.push_back(w);
    if (sibling == BOTTOM)
        list.insert(list.begin(), this);
    else if (sibling == TOP)
        list.push_back(this);
    else
        list.insert(std::find(list.begin(), list.end(), sibling) + 1, this);
    // The links are rewritten from the list. With siblings A, B, C, A->MoveAbove(B) first collects
    // B, C and then makes it B, A, C; B becomes the first child and alone carries
    // m_pFirstChildOwner.
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->m_pPrev = i > 0 ? list[i - 1] : nullptr;
        list[i]->m_pNext = i + 1 < list.size() ? list[i + 1] : nullptr;
        list[i]->m_pFirstChildOwner = i == 0 ? parent : nullptr;
    }
    parent->m_pFirstChild = list.front();
    return TRUE;
}

void CDxWindow::ForEachChild(ChildFunction function, void* data)
{
    // Pre-order: a child, then its children, then its next siblings.
    int steps = 0;
    auto walk = [&](auto& self, CDxWindow* first) -> void {
        // The step budget is shared by the whole walk, so siblings linked in a ring cannot hang
        // it. m_pNext is read after the call, so the function must leave the links of the window
        // it is given intact.
        for (CDxWindow* c = first; c && steps < kMaxChainSteps * kMaxChainSteps; c = c->m_pNext, ++steps) {
            if (!c->IsChild()) continue;
            // An answer of 0 skips this child's subtree; its siblings are still visited. Top-level
            // windows in the chain are passed over with all they hold.
            if (function(c, data)) self(self, c->m_pFirstChild);
        }
    };
    walk(walk, m_pFirstChild);
}

void CDxWindow::ForEachChildReverse(ChildFunction function, void* data)
{
    // Post-order over the first-child and next-sibling links: the first
    // child's walk, then the next sibling's walk, then the window itself.
    // The function is called as the walk goes (its one caller collects
    // handles), so it must not change the window tree.
    int steps = 0;
    // For children A and B, where A holds C, the calls come as C, B, A. The depth grows with each
    // sibling as well as each level, since both links are followed by recursion.
    auto walk = [&](auto& self, CDxWindow* w, int depth) -> void {
        if (!w || depth >= 2 * kMaxChainSteps || ++steps > kMaxChainSteps * kMaxChainSteps) return;
        if (w->IsChild()) self(self, w->m_pFirstChild, depth + 1);
        self(self, w->m_pNext, depth + 1);
        if (w->IsChild()) function(w, data);
    };
    walk(walk, m_pFirstChild, 0);
}

// ---------------------------------------------------------------------------
// Geometry

void CDxWindow::ComputeClientArea()
{
    // The client rectangle starts at 0, 0 and m_ptClientOffset places it inside the window. With a
    // border of 4 by 4 and a caption of 20, a 200 by 100 window gets a client area of 192 by 72 at
    // offset 4, 24.
    const SFrameMetrics& m = GetFrameMetrics();
    const bool border = m_dwStyle & STYLE_BORDER;
    const bool caption = m_dwStyle & STYLE_CAPTION;
    const int width = m_rcWindow.right - m_rcWindow.left;
    const int height = m_rcWindow.bottom - m_rcWindow.top;
    m_rcClient = {0, 0, width - (border ? 2 * m.borderWidth : 0),
                  height - (border ? 2 * m.borderHeight : 0) - (caption ? m.captionHeight : 0)};
    m_ptClientOffset = {border ? m.borderWidth : 0, (border ? m.borderHeight : 0) + (caption ? m.captionHeight : 0)};
}

const SFrameMetrics& CDxWindow::GetFrameMetrics() { return kNoFrame; }

POINT CDxWindow::GetScreenTopLeft() const
{
    POINT p{m_rcWindow.left, m_rcWindow.top};
    const CDxWindow* w = this;
    // Each step adds the parent's corner and client offset, because a child's rectangle counts
    // from the parent's client origin. A top-level rectangle is already in screen coordinates, so
    // the climb ends there.
    for (int i = 0; w->IsChild() && w->m_pParent && i < kMaxChainSteps; ++i) {
        const CDxWindow* parent = w->m_pParent;
        p.x += parent->m_rcWindow.left + parent->m_ptClientOffset.x;
        p.y += parent->m_rcWindow.top + parent->m_ptClientOffset.y;
        w = parent;
    }
    return p;
}

void CDxWindow::GetWindowRect(RECT* rect) const
{
    const POINT p = GetScreenTopLeft();
    *rect = {p.x, p.y, p.x + (m_rcWindow.right - m_rcWindow.left), p.y + (m_rcWindow.bottom - m_rcWindow.top)};
}

void CDxWindow::GetClientScreenRect(RECT* rect) const
{
    const POINT p = GetScreenTopLeft();
    *rect = m_rcClient;
    OffsetRect(rect, p.x + m_ptClientOffset.x, p.y + m_ptClientOffset.y);
}

void CDxWindow::ClientToScreen(POINT* point) const
{
    const POINT p = GetScreenTopLeft();
    point->x += p.x + m_ptClientOffset.x;
    point->y += p.y + m_ptClientOffset.y;
}

void CDxWindow::ScreenToClient(POINT* point) const
{
    const POINT p = GetScreenTopLeft();
    point->x -= p.x + m_ptClientOffset.x;
    point->y -= p.y + m_ptClientOffset.y;
}

void CDxWindow::ScreenToWindow(POINT* point) const
{
    const POINT p = GetScreenTopLeft();
    point->x -= p.x;
    point->y -= p.y;
}

RECT CDxWindow::GetCutWindowRect() const
{
    RECT r{};
    GetWindowRect(&r);
    if (IsChild() && m_pParent) {
        RECT parent{};
        m_pParent->GetClientScreenRect(&parent);
        r = Intersect(r, parent);
    }
    return r;
}

int CDxWindow::HitTest(POINT screen, int nonClientOnly)
{
    if (!Contains(GetCutWindowRect(), screen)) return 0;
    if (nonClientOnly) return HitTestClient(screen) ? 0 : 1;
    return 1;
}

int CDxWindow::HitTestClient(POINT screen)
{
    RECT r{};
    GetClientScreenRect(&r);
    if (IsChild() && m_pParent) {
        RECT parent{};
        m_pParent->GetClientScreenRect(&parent);
        r = Intersect(r, parent);
    }
    return Contains(r, screen) ? 1 : 0;
}

int CDxWindow::HitTestCaption(POINT screen)
{
    if (!(m_dwStyle & STYLE_CAPTION)) return 0;
    const SFrameMetrics& m = GetFrameMetrics();
    RECT r = GetCutWindowRect();
    // Skips the top border only; at this height the side borders count as caption.
    if (m_dwStyle & STYLE_BORDER) r.top += m.borderHeight;
    r.bottom = r.top + m.captionHeight;
    return Contains(r, screen) ? 1 : 0;
}

int CDxWindow::HitTestBorder(POINT screen)
{
    // The non-client test drops points of the client area. A corner gives two bits, such as
    // EDGE_LEFT with EDGE_TOP, and a caption point away from the border gives 0.
    if (!(m_dwStyle & STYLE_BORDER) || !HitTest(screen, 1)) return 0;
    const SFrameMetrics& m = GetFrameMetrics();
    const RECT r = GetCutWindowRect();
    int edges = 0;
    if (screen.x < r.left + m.borderWidth)
        edges = EDGE_LEFT;
    else if (screen.x >= r.right - m.borderWidth)
        edges = EDGE_RIGHT;
    if (screen.y < r.top + m.borderHeight)
        edges |= EDGE_TOP;
    else if (screen.y >= r.bottom - m.borderHeight)
        edges |= EDGE_BOTTOM;
    return edges;
}

int CDxWindow::HitTestClientPoint(POINT client)
{
    ClientToScreen(&client);
    return HitTestClient(client);
}

void CDxWindow::GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight)
{
    // The limits are for the whole window, frame included: a smallest client width of 100 with a
    // border of 4 gives a minimum of 108.
    const SFrameMetrics& m = GetFrameMetrics();
    const bool border = m_dwStyle & STYLE_BORDER;
    *maxWidth = 0x7FFFFFFF;
    *maxHeight = 0x7FFFFFFF;
    *minWidth = m.minClientWidth + (border ? 2 * m.borderWidth : 0);
    *minHeight =
        m.minClientHeight + (border ? 2 * m.borderHeight : 0) + ((m_dwStyle & STYLE_CAPTION) ? m.captionHeight : 0);
}

void CDxWindow::SetWindowRect(const RECT& rect)
{
    // 1.
    const RECT old = m_rcWindow;
    RECT r = rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    // 2.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    GetSizeLimits(&minWidth, &minHeight, &maxWidth, &maxHeight);
    const std::int64_t width = static_cast<std::int64_t>(r.right) - r.left;
    const std::int64_t height = static_cast<std::int64_t>(r.bottom) - r.top;
    // A size outside the limits is corrected at the right and bottom edges, with left and top
    // held: 300..340 with a minimum of 80 becomes 300..380. The 64-bit widths keep far-apart
    // coordinates from overflowing.
    if (width < minWidth) r.right = ClampToInt(static_cast<std::int64_t>(r.left) + minWidth);
    if (width > maxWidth) r.right = ClampToInt(static_cast<std::int64_t>(r.left) + maxWidth);
    if (height < minHeight) r.bottom = ClampToInt(static_cast<std::int64_t>(r.top) + minHeight);
    if (height > maxHeight) r.bottom = ClampToInt(static_cast<std::int64_t>(r.top) + maxHeight);
    // 3.
    m_rcWindow = r;
    // The client area has to match the new rectangle before OnSize runs, since an override may lay
    // out by it.
    ComputeClientArea();
    // 4.
    const int moved = r.left != old.left || r.top != old.top;
    const int resized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
    // Called even when nothing changed, with both flags 0. The descendants then get the same flags
    // through OnMove; their rectangles are relative to the parent and need no update.
    OnSize(moved, resized);
    struct Flags {
        int moved, resized;
    } flags{moved, resized};
    ForEachChild(
        [](CDxWindow* child, void* data) {
            const auto* f = static_cast<Flags*>(data);
            child->OnMove(f->moved, f->resized);
            return 1;
        },
        &flags);
}

void CDxWindow::MoveWindow(int x, int y, int width, int height) { SetWindowRect({x, y, x + width, y + height}); }

void CDxWindow::SetResizableEdges(DWORD edges, BOOL on)
{
    if (on)
        m_dwEdges |= edges;
    else
        m_dwEdges &= ~edges;
}

// ---------------------------------------------------------------------------
// Show, enable, activate

BOOL CDxWindow::AncestorsVisible() const
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    // The window's own bits are not looked at. A top-level window skips the loop and answers TRUE;
    // a climb that is still at a child when the step limit is reached answers FALSE.
    const CDxWindow* w = this;
    for (int i = 0; w->IsChild() && i < kMaxChainSteps; ++i) {
        const CDxWindow* parent = w->m_pParent;
        // The root window is never shown.
        if (!parent || parent == manager.GetRootWindow()) return FALSE;
        if (!parent->HasParentOrChild() || !(parent->m_dwState & STATE_VISIBLE)) return FALSE;
        w = parent;
    }
    return !w->IsChild();
}

namespace {

void ActivateDescendants(CDxWindow* window, int active)
{
    for (CDxWindow* child : GetChildWindows(window)) child->OnActivate(active);
}

}  // namespace

int CDxWindow::ShowWindow(int code)
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    if (code == SHOW_ACTIVATE || code == SHOW_NOACTIVATE) {
        // STATE_SHOWN records what was asked of this window, STATE_VISIBLE whether its ancestors
        // let it be seen. A child shown under a hidden parent gets only the first and answers 1;
        // showing the parent later completes it.
        m_dwState |= STATE_SHOWN;
        if (!IsChild() || AncestorsVisible())
            m_dwState |= STATE_VISIBLE;
        else
            m_dwState &= ~STATE_VISIBLE;
        // Children that are shown themselves become visible with this window;
        // under a window that stays invisible they stay invisible too.
        if (m_dwState & STATE_VISIBLE) {
            std::vector<CDxWindow*> shown;
            ForEachChild(
                [](CDxWindow* child, void* data) {
                    if (child->m_dwState & STATE_SHOWN) {
                        child->m_dwState |= STATE_VISIBLE;
                        CollectChild(*static_cast<std::vector<CDxWindow*>*>(data), child);
                        return 1;
                    }
                    child->m_dwState &= ~STATE_VISIBLE;
                    return 0;
                },
                &shown);
            for (CDxWindow* child : shown) child->OnShow(code);
        }
        if (!HasParentOrChild()) return 0;
        if (!(m_dwState & STATE_VISIBLE)) return 1;
        OnShow(code);
        if (code != SHOW_ACTIVATE) return 1;
        if (!IsChild()) {
            manager.ActivateTopWindow(this, 1);
            if (!(m_dwStyle & (STYLE_TOPMOST | STYLE_BOTTOMMOST))) manager.BringWindowToTop(this);
            OnActivate(1);
            ActivateDescendants(this, 1);
        } else if (CDxWindow* top = GetTopLevelParent(this)) {
            CDxWindow* focus = top->m_pFocusChild;
            // The focus returns only if the remembered control is this child or lies inside it,
            // and only while its top-level window is the active one.
            if (top == manager.GetActiveTopWindow() && focus && (focus == this || IsDescendant(focus)))
                manager.SetFocusWindow(focus);
        }
        return 1;
    }
    if (code != SHOW_HIDE) return 0;
    m_dwState &= ~(STATE_SHOWN | STATE_VISIBLE);
    if (!IsChild()) {
        if (manager.GetActiveTopWindow() == this) manager.ActivateTopWindow(this, 0);
        OnActivate(0);
        ActivateDescendants(this, 0);
    }
    manager.ReleaseWindowInput(this);
    for (CDxWindow* child : GetChildWindows(this)) {
        // Only the visible bit goes; STATE_SHOWN stays, so the next show of the window brings back
        // the same children.
        child->m_dwState &= ~STATE_VISIBLE;
        manager.ReleaseWindowInput(child);
        child->OnShow(SHOW_HIDE);
    }
    OnShow(SHOW_HIDE);
    return 1;
}

void CDxWindow::EnableWindow(int enable)
{
    if (enable) {
        m_dwState &= ~(STATE_DISABLED | STATE_INACTIVE);
        // Enabling under an inactive parent clears the window's own STATE_DISABLED but leaves
        // STATE_INACTIVE, and the children are then not touched until the parent is enabled.
        if (IsChild() && (!m_pParent || !m_pParent->HasParentOrChild() || (m_pParent->m_dwState & STATE_INACTIVE)))
            m_dwState |= STATE_INACTIVE;
    } else {
        m_dwState |= STATE_DISABLED | STATE_INACTIVE;
    }
    std::vector<CDxWindow*> changed;
    if (!enable) {
        changed = GetChildWindows(this);
        // Children get STATE_INACTIVE without STATE_DISABLED, and enabling tells them apart by
        // that: of A, which was disabled itself, and B, which was not, only B comes back with the
        // parent.
        for (CDxWindow* child : changed) child->m_dwState |= STATE_INACTIVE;
    } else if (!(m_dwState & STATE_INACTIVE)) {
        // Children disabled themselves keep their state with their subtree.
        ForEachChild(
            [](CDxWindow* child, void* data) {
                if (child->m_dwState & STATE_DISABLED) return 0;
                child->m_dwState &= ~STATE_INACTIVE;
                static_cast<std::vector<CDxWindow*>*>(data)->push_back(child);
                return 1;
            },
            &changed);
    }
    for (CDxWindow* child : changed) child->OnEnable(enable ? 1 : 0);
    OnEnable(enable ? 1 : 0);
}

int CDxWindow::Activate(int active)
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    if (IsChild()) {
        if (!active) return 0;
        CDxWindow* top = GetTopLevelParent(this);
        if (top && top == manager.GetActiveTopWindow()) {
            CDxWindow* focus = top->m_pFocusChild;
            if (focus && (focus == this || IsDescendant(focus))) manager.SetFocusWindow(focus);
        }
        return 1;
    }
    manager.ActivateTopWindow(this, active);
    if (active && !(m_dwStyle & (STYLE_TOPMOST | STYLE_BOTTOMMOST))) manager.BringWindowToTop(this);
    OnActivate(active);
    ActivateDescendants(this, active);
    return 1;
}

// ---------------------------------------------------------------------------
// Focus, capture, notifications

int CDxWindow::SetFocus() { return CDxWindowManager::GetInstance().SetFocusWindow(this); }

void CDxWindow::SetCapture()
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    if (CDxWindow* old = manager.GetCaptureWindow()) old->ReleaseCapture();
    manager.SetCapture(this);
}

void CDxWindow::ReleaseCapture()
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    // Only the holder can release, so a late call from another window does not take the capture
    // away.
    if (manager.GetCaptureWindow() == this) manager.SetCapture(nullptr);
}

BOOL CDxWindow::HasCapture() const { return CDxWindowManager::GetInstance().GetCaptureWindow() == this; }

void CDxWindow::PostCommand(int id, int code, int value)
{
    CDxWindowManager::GetInstance().Post(this, id, code, value);
}

int CDxWindow::BeginFrameDrag(POINT screen)
{
    CDxWindowManager& manager = CDxWindowManager::GetInstance();
    // StartTracking is given no length, so the buffer has the full size of the record's data, with
    // the unused tail zeroed.
    BYTE data[sizeof(SDxTrackingRecord::data)] = {};
    SFrameDrag drag{screen, 0};
    // The caption is asked first, so where it meets a side border a window that is both movable
    // and resizable moves.
    if ((m_dwStyle & STYLE_MOVABLE) && HitTestCaption(screen)) {
        std::memcpy(data, &drag, sizeof(drag));
        manager.StartTracking(this, MoveFilter, nullptr, data);
        return 1;
    }
    if (m_dwStyle & STYLE_RESIZABLE) {
        if (const int edges = HitTestBorder(screen)) {
            drag.edges = static_cast<DWORD>(edges);
            std::memcpy(data, &drag, sizeof(drag));
            manager.StartTracking(this, ResizeFilter, nullptr, data);
            return 1;
        }
    }
    return 0;
}

int CDxWindow::BeginEdgeDrag(POINT screen, DWORD edges)
{
    // The caller names the edges here instead of a border hit test. An edge missing from
    // GetResizableEdges still starts the tracking, but ResizeFilter masks it out and moves nothing
    // for it.
    if (!(m_dwStyle & STYLE_RESIZABLE) || edges == 0) return 0;
    BYTE data[sizeof(SDxTrackingRecord::data)] = {};
    const SFrameDrag drag{screen, edges};
    std::memcpy(data, &drag, sizeof(drag));
    CDxWindowManager::GetInstance().StartTracking(this, ResizeFilter, nullptr, data);
    return 1;
}
