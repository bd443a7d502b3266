/*
 * Owns the tree of screen windows under one root and routes mouse, wheel, keys, timers and drawing
 * to them. Registration links a window to its parent and files it under a handle; windows that are
 * not children also enter a z-order list whose head is the bottom and whose tail is the top. Input
 * passes through a chain of claims (tracking, capture, a shown modal window, then focus, the
 * active window or the z-order) before a window's handler is called. Since handlers may destroy
 * windows, the frame passes work on lists of handles and look each one up again just before use.
 * Update delivers queued notices first, then hover, tracking, timers and updates, and Draw paints
 * from the bottom up.
 */
#include "ui/windowmanager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/tern/tern_log.h"
#include "ui/rybasewindow.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "win32/timeapi.h"

namespace {

// Bounds the walks along sibling, child and parent links, so a chain that loops back on itself
// ends the walk instead of hanging the program.
constexpr int kMaxChainSteps = 1000;

// Windows are named by handle while handlers run, so that a window destroyed
// by an earlier handler of the same pass is skipped.
using Handles = std::vector<UINT>;

// Callback for the two child walks below. The cast is unchecked, so `list` must point at a
// Handles.
int AddHandle(CDxWindow* child, void* list)
{
    static_cast<Handles*>(list)->push_back(child->GetHandle());
    return 1;
}

// The handles of the window's descendants, drawing order or its reverse,
// into `list`.
Handles& DescendantHandles(CDxWindow* window, Handles& list)
{
    list.clear();
    window->ForEachChild(AddHandle, &list);
    return list;
}

// The caller's list is emptied, refilled and returned, so the call can stand directly in a
// range-for while one buffer serves window after window.
Handles& ReverseDescendantHandles(CDxWindow* window, Handles& list)
{
    list.clear();
    window->ForEachChildReverse(AddHandle, &list);
    return list;
}

// Accepts null, so the result of FromHandle can be passed straight in: a window that has gone
// counts as not shown.
bool IsShownAndLinked(const CDxWindow* w) { return w && w->IsWindowVisible(); }

// Takes the point by value, so the caller's copy stays in frame coordinates and can be converted
// again for the next window.
POINT ToClient(const CDxWindow* w, POINT p)
{
    w->ScreenToClient(&p);
    return p;
}

// Worked in 64 bits because a product of two LONG sides can overflow: 50000 by 50000 is
// 2,500,000,000, more than a LONG holds. An empty or inverted rectangle counts as 0, not as a
// negative or falsely positive area.
std::int64_t Area(const RECT& r)
{
    const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
    const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
    return w > 0 && h > 0 ? w * h : 0;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: with a.right =
// 100 and b.left = 100 the test is 100 < 100, which fails.
bool Overlaps(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The mouse position in the main frame's client area.
POINT CursorInClient()
{
    POINT p{};
    GetCursorPos(&p);
    // With no main frame window yet, the point stays in screen coordinates.
    if (CWnd* frame = AfxGetMainWnd(); frame && frame->m_hWnd) ::ScreenToClient(frame->m_hWnd, &p);
    return p;
}

}  // namespace

// The clock starts here so that the first Update measures the time since construction and not
// since the system started.
CDxWindowManager::CDxWindowManager()
{
    m_root.m_nMode = CDxWindow::MODE_TOP;
    m_dwLastFrameTime = timeGetTime();
}

CDxWindowManager::~CDxWindowManager()
{
    // The tree goes before the queue is emptied: handlers run during destruction may still post
    // notices, and DestroyWindow itself searches the queue.
    DestroyWindow(&m_root);
    while (!m_queue.IsEmpty()) delete m_queue.RemoveHead();
    // The screen overlays it keeps end with it.
    DeleteWindowList(m_pTooltipOverlay);
    DeleteWindowList(m_pImeIndicator);
}

// Drops the input state without calling a handler: no window hears of lost focus, hover or
// tracking. Use ReleaseWindowInput or EndTracking where the window must be told.
void CDxWindowManager::ClearState()
{
    m_pActive = m_pFocus = m_pCapture = m_pHover = m_pLastInput = nullptr;
    m_pTracking = nullptr;
    m_pfnTrackingFilter = nullptr;
    m_pfnTrackingStep = nullptr;
    m_tracking = {};
}

// Forgets the order and the input state but destroys no window and leaves the handle map and the
// queue alone; DestroyAll deals with those before calling it. The handle counter runs on, so a
// handle kept from before does not soon name a new window.
void CDxWindowManager::Reset()
{
    ClearState();
    m_zOrder.RemoveAll();
    m_modal.RemoveAll();
    m_dwLastFrameTime = timeGetTime();
}

void CDxWindowManager::DestroyAll()
{
    // A root without links has nothing to destroy, so a repeated call only empties the queue and
    // resets the state.
    if (m_root.HasParentOrChild()) DestroyWindow(&m_root);
    while (!m_queue.IsEmpty()) delete m_queue.RemoveHead();
    Reset();
}

// The head is the window pushed last. When it is removed, the one pushed before it becomes the
// modal window again.
CDxWindow* CDxWindowManager::GetModalWindow() const { return m_modal.IsEmpty() ? nullptr : m_modal.GetHead(); }

BOOL CDxWindowManager::IsModalShown() const
{
    const CDxWindow* modal = GetModalWindow();
    return modal && modal->IsWindowVisible();
}

// Gives null for handle 0 and for a destroyed window, whose key DestroyWindow removes before it
// calls the window's handlers. This is what lets a pass over stored handles skip windows that went
// during the pass.
CDxWindow* CDxWindowManager::FromHandle(UINT handle) const
{
    CDxWindow* window = nullptr;
    return handle != 0 && m_handles.Lookup(handle, window) ? window : nullptr;
}

// Lends lists in stack order and adds one only when all are out: with two lists and m_lent at 2, a
// third is made. The lists sit behind unique_ptr so that growing m_lists during a nested pass does
// not move a list an outer pass is still reading.
std::vector<UINT>& CHandleListPool::Take()
{
    if (m_lent == m_lists.size()) m_lists.push_back(std::make_unique<std::vector<UINT>>());
    std::vector<UINT>& list = *m_lists[m_lent++];
    list.clear();
    return list;
}

// Takes back the list lent last, so loans must end in the reverse of the order they were taken.
// Clearing keeps the vector's storage for the next loan.
void CHandleListPool::Give()
{
    if (m_lent > 0) m_lists[--m_lent]->clear();
}

// The z-order list runs from bottom to top, so drawing order is a plain copy and topFirst needs
// the reversal. The result is a snapshot: raising a window afterwards does not disturb a loop over
// it.
void CDxWindowManager::ZOrderHandles(BOOL topFirst, std::vector<UINT>& handles) const
{
    handles.clear();
    for (POSITION pos = m_zOrder.GetHeadPosition(); pos;) handles.push_back(m_zOrder.GetNext(pos)->m_nHandle);
    if (topFirst) std::reverse(handles.begin(), handles.end());
}

// Index 0 is the bottommost window. An index past the end finds no position and gives null.
CDxWindow* CDxWindowManager::GetZOrderWindow(int index) const
{
    POSITION pos = m_zOrder.FindIndex(index);
    return pos ? m_zOrder.GetAt(pos) : nullptr;
}

// ---------------------------------------------------------------------------
// Registration and destruction

void CDxWindowManager::Register(CDxWindow* window)
{
    // Handle 0 is never given.
    if (++m_nHandleCounter == 0) m_nHandleCounter = 1;
    window->m_nHandle = m_nHandleCounter;
    m_handles[window->m_nHandle] = window;
    // m_pParent must be set before registration, since it is used here without a test.
    CDxWindow* parent = window->m_pParent;
    // Only the first child is tied to the parent by m_pFirstChildOwner; later ones hang on their
    // siblings and go at the end of the chain.
    if (!parent->m_pFirstChild) {
        parent->m_pFirstChild = window;
        window->m_pFirstChildOwner = parent;
    } else {
        CDxWindow* last = parent->m_pFirstChild;
        for (int i = 0; last->m_pNext && i < kMaxChainSteps; ++i) last = last->m_pNext;
        last->m_pNext = window;
        window->m_pPrev = last;
    }
    // Children are left out of the z-order list. They are reached through their top-level window
    // in the passes and hit tests.
    if (!window->IsChild()) BringWindowToTop(window);
}

void CDxWindowManager::DestroyWindow(CDxWindow* window)
{
    // A window of the screen's (not a control) going is said, as its
    // opening is: what a script waits for before the next order.
    if (!window->IsChild() && window->GetId() != 0) tern_log("Note: window %d closed\n", window->GetId());
    // 1. The notices still queued for the window go with it: the handle
    // they name may be given again once the counter wraps.
    if (window->m_nHandle != 0) {
        // GetNext moves `pos` on before the entry is removed, so the walk survives taking out the
        // entry it has just read.
        for (POSITION pos = m_queue.GetHeadPosition(); pos;) {
            POSITION here = pos;
            CDxMessage* queued = m_queue.GetNext(pos);
            if (queued->handle != window->m_nHandle) continue;
            m_queue.RemoveAt(here);
            delete queued;
        }
        // The handle goes before any handler of this window runs, so a pass in progress, or a
        // nested one started by a handler, no longer finds the window.
        m_handles.RemoveKey(window->m_nHandle);
        window->m_nHandle = 0;
    }
    // 2. Descendants first, the deepest first-child chains first.
    while (CDxWindow* first = window->m_pFirstChild) {
        // Each turn destroys one leaf and then looks again from the top, because the handlers may
        // have changed the tree. With child A holding A1, A1 goes first and A on the next turn.
        // The leaf is read again after its destruction, so its OnDestroy must not free the object.
        CDxWindow* leaf = first;
        for (int i = 0; leaf->m_pFirstChild && i < kMaxChainSteps; ++i) leaf = leaf->m_pFirstChild;
        DestroyWindow(leaf);
        // A class that keeps its links past OnDestroy still leaves the tree.
        if (leaf->m_pParent) leaf->CDxWindow::OnDestroy();
    }
    // 3.
    if (POSITION pos = m_modal.Find(window)) m_modal.RemoveAt(pos);
    // 4.
    if (m_pCapture == window) m_pCapture = nullptr;
    // 5.
    if (m_pTracking == window) EndTracking(window);
    // 6.
    if (m_pActive == window) window->Activate(0);
    // 7.
    if (m_pHover == window) {
        // Cleared before the call, so that the handler, and anything it calls, no longer sees this
        // window as hovered.
        m_pHover = nullptr;
        window->OnMouseLeave();
    }
    // 8.
    if (window->IsChild()) {
        // Climbs to the nearest ancestor that is not itself a child, the one that remembers a
        // focus child, and makes it forget this window. Otherwise activating that ancestor later
        // would hand the focus to a destroyed window.
        CDxWindow* p = window->m_pParent;
        for (int i = 0; p && p != &m_root && p->IsChild() && i < kMaxChainSteps; ++i) p = p->m_pParent;
        if (p && p != &m_root && p->m_pFocusChild == window) p->m_pFocusChild = nullptr;
    } else if (window->m_pFocusChild == window) {
        window->m_pFocusChild = nullptr;
    }
    // 9.
    if (m_pFocus == window) {
        m_pFocus = m_pLastInput = nullptr;
        window->OnKillFocus();
    }
    if (m_pLastInput == window) m_pLastInput = nullptr;
    // 10.
    window->OnDestroy();
}

// Removes the window from the z-order, the modal list and the input state without calling a
// handler, unlike DestroyWindow. The handle map and the queue are not touched.
void CDxWindowManager::Forget(CDxWindow* window)
{
    if (POSITION pos = m_zOrder.Find(window)) m_zOrder.RemoveAt(pos);
    if (POSITION pos = m_modal.Find(window)) m_modal.RemoveAt(pos);
    if (m_pActive == window) m_pActive = nullptr;
    if (m_pFocus == window) m_pFocus = nullptr;
    if (m_pCapture == window) m_pCapture = nullptr;
    if (m_pLastInput == window) m_pLastInput = nullptr;
    if (m_pHover == window) m_pHover = nullptr;
    if (m_pTracking == window) {
        m_pTracking = nullptr;
        m_pfnTrackingFilter = nullptr;
        m_pfnTrackingStep = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Z-order, activation, focus, tracking

int CDxWindowManager::BringWindowToTop(CDxWindow* window)
{
    // Taken out first and put back at its new place, so a window is never listed twice. The result
    // is 1 when the window is new to the list and 0 when it was only moved.
    POSITION pos = m_zOrder.Find(window);
    const int added = pos ? 0 : 1;
    if (pos) m_zOrder.RemoveAt(pos);
    const DWORD style = window->m_dwStyle;
    // Tested first, so a window with both styles goes to the bottom.
    if (style & CDxWindow::STYLE_BOTTOMMOST) {
        m_zOrder.AddHead(window);
    } else if (style & CDxWindow::STYLE_TOPMOST) {
        m_zOrder.AddTail(window);
    } else {
        // Above every normal window, below all top-most ones.
        POSITION at = m_zOrder.GetTailPosition();
        // Walks down from the top to the first window that is not top-most and inserts above it.
        // Raising A in the order A, B, T, with T top-most, leaves B, T; T is passed over, and the
        // result is B, A, T.
        while (at) {
            POSITION here = at;
            if (!(m_zOrder.GetPrev(at)->m_dwStyle & CDxWindow::STYLE_TOPMOST)) {
                m_zOrder.InsertAfter(here, window);
                return added;
            }
        }
        // The list is empty or holds only top-most windows, so the place below them all is the
        // head.
        m_zOrder.AddHead(window);
    }
    return added;
}

void CDxWindowManager::PushModalWindow(CDxWindow* window)
{
    // A window pushed again moves to the front instead of being listed twice, so the single
    // removal in DestroyWindow or Forget is enough.
    if (POSITION pos = m_modal.Find(window)) m_modal.RemoveAt(pos);
    m_modal.AddHead(window);
}

int CDxWindowManager::ActivateTopWindow(CDxWindow* window, int active)
{
    if (active) {
        // The old window is deactivated through its own Activate before the new one is recorded.
        // m_pActive must then be set before the remembered focus child is restored, because
        // SetFocusWindow gives the focus only inside the active window.
        if (m_pActive) m_pActive->Activate(0);
        m_pActive = window;
        if (window && window->m_pFocusChild) SetFocusWindow(window->m_pFocusChild);
        return 1;
    }
    // Deactivating a window that is not the active one changes nothing and returns 0.
    if (!window || window != m_pActive) return 0;
    // Focus and hover leave with the window they lie in. Its m_pFocusChild is kept, so the same
    // control gets the focus back on the next activation.
    if (m_pFocus && GetTopLevelParent(m_pFocus) == window) {
        CDxWindow* focus = m_pFocus;
        m_pFocus = m_pLastInput = nullptr;
        focus->OnKillFocus();
    }
    if (m_pHover && GetTopLevelParent(m_pHover) == window) {
        CDxWindow* hover = m_pHover;
        m_pHover = nullptr;
        hover->OnMouseLeave();
    }
    m_pActive = nullptr;
    return 1;
}

int CDxWindowManager::SetFocusWindow(CDxWindow* window)
{
    // 1.
    if (window && !(window->m_dwStyle & CDxWindow::STYLE_FOCUSABLE)) return 0;
    // Kept for the result, which reports any change of focus. Moving from a field of the active
    // window to one in an inactive window takes the focus from the first and gives it to none, and
    // that still returns 1.
    CDxWindow* const before = m_pFocus;
    // 2.
    if (m_pFocus && m_pFocus != window) {
        // Cleared before the handler runs, which may itself set a new focus; m_pFocus is therefore
        // read again in the next step.
        CDxWindow* old = m_pFocus;
        m_pFocus = nullptr;
        old->OnKillFocus();
    }
    // 3.
    if (window && window != m_pFocus) {
        if (CDxWindow* top = GetTopLevelParent(window)) {
            // Remembered even when the top-level window is inactive or the control is hidden, so
            // that ActivateTopWindow can try it later.
            top->m_pFocusChild = window;
            if (top == m_pActive && window->IsWindowVisible()) {
                m_pFocus = window;
                window->OnSetFocus();
            }
        }
    }
    // 4.
    m_pLastInput = m_pFocus;
    return m_pFocus != before;
}

void CDxWindowManager::StartTracking(CDxWindow* window, DxTrackingFilter filter, DxTrackingStep step, const void* data)
{
    // Another window's tracking is ended with notice. The same window starting again just replaces
    // its functions and gets no OnTrackingEnd.
    if (m_pTracking && m_pTracking != window) EndTracking(m_pTracking);
    m_pTracking = window;
    m_pfnTrackingFilter = filter;
    m_pfnTrackingStep = step;
    // `data` must supply as many bytes as m_tracking.data holds, whatever the caller's own
    // structure needs. With null, the bytes of the previous tracking stay in place.
    if (data) std::memcpy(m_tracking.data, data, sizeof(m_tracking.data));
}

void CDxWindowManager::EndTracking(CDxWindow* window)
{
    // Null ends the tracking of whichever window has it; a window that is not the one tracking is
    // ignored.
    if (!m_pTracking || (window && window != m_pTracking)) return;
    // The state is copied and cleared before the call, so OnTrackingEnd may start a new tracking
    // without its being wiped afterwards. The filter is passed on to tell the window which
    // tracking has ended.
    CDxWindow* tracking = m_pTracking;
    const DxTrackingFilter filter = m_pfnTrackingFilter;
    m_pTracking = nullptr;
    m_pfnTrackingFilter = nullptr;
    m_pfnTrackingStep = nullptr;
    tracking->OnTrackingEnd(filter);
}

// Takes the window out of the input state while it stays in the tree, the z-order and the modal
// list. Handlers are called after the pointer they concern is cleared, as in DestroyWindow.
void CDxWindowManager::ReleaseWindowInput(CDxWindow* window)
{
    if (m_pFocus == window) {
        m_pFocus = m_pLastInput = nullptr;
        window->OnKillFocus();
    }
    if (m_pCapture == window) m_pCapture = nullptr;
    if (m_pTracking == window) EndTracking(window);
    if (m_pHover == window) {
        m_pHover = nullptr;
        window->OnMouseLeave();
    }
}

// ---------------------------------------------------------------------------
// Notifications

void CDxWindowManager::Post(CDxWindow* window, int id, int code, int value)
{
    const CDxMessage message{window->m_nHandle, id, code, value};
    // An identical notice still waiting is not queued again: two equal posts before the next
    // Update give one OnCommand, while a different value gives two. The compare is by bytes, so a
    // change to CDxMessage must not bring in padding.
    for (POSITION pos = m_queue.GetHeadPosition(); pos;) {
        const CDxMessage* queued = m_queue.GetNext(pos);
        if (std::memcmp(queued, &message, sizeof(message)) == 0) return;
    }
    m_queue.AddTail(new CDxMessage(message));
}

// The code is not compared, so notices with the same id and value go whatever their code.
void CDxWindowManager::RemoveQueuedCommands(CDxWindow* window, int id, int value)
{
    for (POSITION pos = m_queue.GetHeadPosition(); pos;) {
        POSITION here = pos;
        CDxMessage* queued = m_queue.GetNext(pos);
        if (queued->handle == window->m_nHandle && queued->id == id && queued->value == value) {
            m_queue.RemoveAt(here);
            delete queued;
        }
    }
}

// ---------------------------------------------------------------------------
// Finding the window under the mouse

CDxWindow* CDxWindowManager::FindInTop(CDxWindow* top, POINT point)
{
    // 1.
    if (!IsShownAndLinked(top)) return nullptr;
    // A miss on the top-level window does not end the search, since some children may be hit
    // outside it.
    const int hit = top->HitTest(point, 0);
    CDxWindow* found = hit ? top : nullptr;
    // 2. The topmost drawn child first.
    const CHandleListPool::CLease children(m_handleLists);
    DescendantHandles(top, *children);
    for (auto it = children->rbegin(); it != children->rend(); ++it) {
        CDxWindow* child = FromHandle(*it);
        if (!IsShownAndLinked(child)) continue;
        // A child must take input at this point, or what lies behind it is tried instead. When the
        // top-level window itself was missed, only children that need no parent hit, or have
        // STYLE_HIT_OUTSIDE_PARENT, still count.
        const bool candidate =
            child->IsInputEnabled(ToClient(child, point)) &&
            (hit || !child->NeedsParentHit() || (child->m_dwStyle & CDxWindow::STYLE_HIT_OUTSIDE_PARENT));
        if (candidate && child->HitTest(point, 0)) {
            found = child;
            break;
        }
    }
    // 3. A window without input lets the mouse through to what lies below.
    if (found && !found->IsInputEnabled(ToClient(found, point))) return nullptr;
    return found;
}

// Asks the windows from the top down; the first that yields a hit wins. Capture and modal windows
// play no part here, unlike in FindTarget.
CDxWindow* CDxWindowManager::GetWindowAtPoint(POINT point)
{
    for (POSITION pos = m_zOrder.GetTailPosition(); pos;)
        if (CDxWindow* found = FindInTop(m_zOrder.GetPrev(pos), point)) return found;
    return nullptr;
}

// Picks the window for a mouse message: the capture first, then a shown modal window, and only
// then the others. A press searches all top-level windows and may change activation and focus;
// other messages reach only the active window. A disabled capture window gives null and does not
// pass the message on.
CDxWindow* CDxWindowManager::FindTarget(POINT point, BOOL activate)
{
    // 1.
    if (m_zOrder.IsEmpty()) return nullptr;
    // 2.
    if (m_pCapture) return m_pCapture->IsWindowEnabled() ? m_pCapture : nullptr;
    // 3.
    if (CDxWindow* modal = GetModalWindow(); modal && modal->IsWindowVisible()) {
        CDxWindow* found = FindInTop(modal, point);
        // A point outside the modal window still goes to it, which keeps the windows underneath
        // from getting the message.
        if (!found) return modal;
        if (activate) {
            // Activation comes first, because SetFocusWindow gives the focus only within the
            // active window.
            if (modal != m_pActive) modal->SetActiveWindow();
            SetFocusWindow(found);
        }
        return found;
    }
    // 4.
    if (activate) {
        const CHandleListPool::CLease tops(m_handleLists);
        ZOrderHandles(TRUE, *tops);
        for (UINT handle : *tops) {
            CDxWindow* top = FromHandle(handle);
            if (!top) continue;
            CDxWindow* found = FindInTop(top, point);
            if (!found) continue;
            // A disabled window is returned without being activated, so the press stops there and
            // does not fall through to a window below.
            if (!top->IsWindowEnabled()) return found;
            if (top != m_pActive) top->SetActiveWindow();
            if (found->IsWindowEnabled()) SetFocusWindow(found);
            return found;
        }
        // A press that hits no window takes the activation away from the current one.
        if (m_pActive) m_pActive->Activate(0);
        return nullptr;
    }
    // 5.
    return m_pActive ? FindInTop(m_pActive, point) : nullptr;
}

// ---------------------------------------------------------------------------
// Mouse routing

int CDxWindowManager::Track(UINT message, UINT flags, short delta, POINT point)
{
    if (!m_pTracking) return 0;
    // The position and buttons are refreshed even if the filter then ends the tracking.
    // m_pfnTrackingStep gets the same record in Update, so it works from the last mouse message.
    m_tracking.message = message;
    m_tracking.flags = flags;
    m_tracking.delta = delta;
    m_tracking.point = point;
    if (!m_pfnTrackingFilter || !m_pfnTrackingFilter(m_pTracking, &m_tracking)) EndTracking(m_pTracking);
    // Gives 0 when this message ended the tracking, so RouteMouse goes on to deliver it normally:
    // a button release that stops a drag also reaches the window under it.
    return m_pTracking ? 1 : 0;
}

int CDxWindowManager::RouteMouse(UINT message, UINT flags, POINT point)
{
    // 1.
    if (Track(message, flags, 0, point)) return 1;
    // Double clicks count as presses because Windows sends them in place of the second
    // button-down.
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                       message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
    const bool move = message == WM_MOUSEMOVE;
    // 2.
    CDxWindow* target = FindTarget(point, press);
    // 3.
    if (!target) return IsModalShown() ? 1 : 0;
    // 4.
    if ((message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN) && target->BeginFrameDrag(point)) return 1;
    // 5.
    if (!move) {
        // A window that takes no input at this point leaves the message unhandled, while a
        // disabled one swallows it. Moves skip both tests, so a disabled window can still receive
        // OnMouseMove.
        if (!target->IsInputEnabled(ToClient(target, point))) return 0;
        if (!target->IsWindowEnabled()) return 1;
    }
    // 6.
    if (message == WM_RBUTTONDOWN && !m_pCapture) {
        // A right press closes the target if it allows that, and otherwise its top-level window. A
        // target that refuses to close gets the press as an ordinary one, whereas the top-level
        // window's answer is ignored and the press counts as handled.
        const bool closable = target->m_dwStyle & CDxWindow::STYLE_CLOSE_BY_USER;
        if (closable && target->IsWindowEnabled()) {
            if (target->Close(1)) return 1;
        } else {
            CDxWindow* top = GetTopLevelParent(target);
            if (top && top != target && (top->m_dwStyle & CDxWindow::STYLE_CLOSE_BY_USER) && top->IsWindowEnabled()) {
                top->Close(1);
                return 1;
            }
        }
    }
    // 7.
    if (!move) m_pLastInput = target;
    // 8.
    const bool client = target == m_pCapture || target == GetModalWindow() || target->HitTestClient(point);
    // The capture and modal windows get client coordinates even for points outside their client
    // area, so their handlers must expect negative or oversized values. Others get window
    // coordinates and the Nc handler when the point lies on the frame.
    POINT p = point;
    if (client)
        target->ScreenToClient(&p);
    else
        target->ScreenToWindow(&p);
    switch (message) {
    case WM_LBUTTONDBLCLK: return client ? target->OnLButtonDblClk(flags, p) : target->OnNcLButtonDblClk(flags, p);
    case WM_LBUTTONDOWN: return client ? target->OnLButtonDown(flags, p) : target->OnNcLButtonDown(flags, p);
    case WM_LBUTTONUP: return client ? target->OnLButtonUp(flags, p) : target->OnNcLButtonUp(flags, p);
    case WM_RBUTTONDBLCLK: return client ? target->OnRButtonDblClk(flags, p) : target->OnNcRButtonDblClk(flags, p);
    case WM_RBUTTONDOWN: return client ? target->OnRButtonDown(flags, p) : target->OnNcRButtonDown(flags, p);
    case WM_RBUTTONUP: return client ? target->OnRButtonUp(flags, p) : target->OnNcRButtonUp(flags, p);
    case WM_MBUTTONDOWN: return client ? target->OnMButtonDown(flags, p) : target->OnNcMButtonDown(flags, p);
    case WM_MBUTTONUP: return client ? target->OnMButtonUp(flags, p) : target->OnNcMButtonUp(flags, p);
    // WM_MOUSEMOVE is the one message passed in by the callers below that has no case of its own.
    default: return client ? target->OnMouseMove(flags, p) : target->OnNcMouseMove(flags, p);
    }
}

int CDxWindowManager::OnLButtonDblClk(UINT flags, POINT point) { return RouteMouse(WM_LBUTTONDBLCLK, flags, point); }
int CDxWindowManager::OnLButtonDown(UINT flags, POINT point) { return RouteMouse(WM_LBUTTONDOWN, flags, point); }
int CDxWindowManager::OnLButtonUp(UINT flags, POINT point) { return RouteMouse(WM_LBUTTONUP, flags, point); }
int CDxWindowManager::OnRButtonDblClk(UINT flags, POINT point) { return RouteMouse(WM_RBUTTONDBLCLK, flags, point); }
int CDxWindowManager::OnRButtonDown(UINT flags, POINT point) { return RouteMouse(WM_RBUTTONDOWN, flags, point); }
int CDxWindowManager::OnRButtonUp(UINT flags, POINT point) { return RouteMouse(WM_RBUTTONUP, flags, point); }
int CDxWindowManager::OnMButtonDown(UINT flags, POINT point) { return RouteMouse(WM_MBUTTONDOWN, flags, point); }
int CDxWindowManager::OnMButtonUp(UINT flags, POINT point) { return RouteMouse(WM_MBUTTONUP, flags, point); }
int CDxWindowManager::OnMouseMove(UINT flags, POINT point) { return RouteMouse(WM_MOUSEMOVE, flags, point); }

// Offers the wheel to the window first and then to its child windows, until one returns nonzero.
// `skip` and its descendants are left out, as they were asked in an earlier round. The point is
// handed on in frame coordinates, not converted for the receiver.
int CDxWindowManager::OfferWheel(CDxWindow* window, UINT flags, int delta, POINT point, CDxWindow* skip)
{
    std::vector<CDxWindow*> offered{window};
    for (CDxWindow* child : GetChildWindows(window))
        if (child != skip && !(skip && skip->IsDescendant(child))) offered.push_back(child);
    for (CDxWindow* w : offered) {
        if (w->IsInputEnabled(ToClient(w, point)) && w->IsWindowEnabled() && w->OnMouseWheel(flags, delta, point))
            return 1;
    }
    return 0;
}

int CDxWindowManager::OnMouseWheel(UINT flags, int delta, POINT point)
{
    if (Track(WM_MOUSEWHEEL, flags, static_cast<short>(delta), point)) return 1;
    // The wheel goes to a window in use and not to the one under the mouse: the capture, else the
    // last window clicked or focused, else the active one.
    CDxWindow* w = m_pCapture ? m_pCapture : m_pLastInput ? m_pLastInput : m_pActive;
    if (!w) return 0;
    if (OfferWheel(w, flags, delta, point, nullptr)) return 1;
    // Then the top-level window, without asking W's part again.
    if (w->IsChild())
        if (CDxWindow* top = GetTopLevelParent(w)) return OfferWheel(top, flags, delta, point, w);
    return 0;
}

// ---------------------------------------------------------------------------
// Keys

CDxWindow* CDxWindowManager::GetKeyTarget() const
{
    // An unusable capture is passed over, but a focus window is chosen whatever its state and only
    // then tested. A hidden or disabled focus window therefore gives null, and the modal window is
    // not tried in its place.
    auto usable = [](const CDxWindow* w) { return w && w->IsWindowVisible() && w->IsWindowEnabled(); };
    CDxWindow* target = nullptr;
    if (usable(m_pCapture))
        target = m_pCapture;
    else if (m_pFocus)
        target = m_pFocus;
    else if (usable(GetModalWindow()))
        target = GetModalWindow();
    return usable(target) ? target : nullptr;
}

int CDxWindowManager::OnChar(UINT ch, UINT repeat, UINT flags)
{
    CDxWindow* target = GetKeyTarget();
    return target ? target->OnChar(ch, repeat, flags) : 0;
}

int CDxWindowManager::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    CDxWindow* target = GetKeyTarget();
    return target ? target->OnKeyUp(key, repeat, flags) : 0;
}

int CDxWindowManager::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // True only for the first message of a key press: bit 0x4000 is the Win32 flag for a key that
    // was already down. Holding Escape therefore closes one window and not a whole stack, and a
    // held Tab does not run through the controls.
    const bool fresh = repeat == 1 && !(flags & 0x4000);
    // 1.
    if (key == VK_ESCAPE && fresh && CloseByEscape()) return 1;
    // 2.
    if (key == VK_TAB && fresh && m_pFocus && StepFocus()) return 1;
    // 3.
    CDxWindow* target = GetKeyTarget();
    return target ? target->OnKeyDown(key, repeat, flags) : 0;
}

int CDxWindowManager::CloseByEscape()
{
    // 1.
    CDxWindow* window = GetKeyTarget();
    // With no window for keys the active one is asked, and only without that does the z-order
    // decide.
    if (!window) window = m_pActive;
    if (!window) {
        // The topmost shown window, unless a window without input lies over it.
        std::vector<RECT> passThrough;
        // Goes down from the top, collecting the shown windows without input until the first that
        // has input. That one alone is judged and the loop ends, so a window further down is not
        // closed in its place.
        for (POSITION pos = m_zOrder.GetTailPosition(); pos;) {
            CDxWindow* w = m_zOrder.GetPrev(pos);
            if (!w->IsWindowVisible()) continue;
            RECT r{};
            w->GetWindowRect(&r);
            if (w->m_dwStyle & CDxWindow::STYLE_NO_INPUT) {
                passThrough.push_back(r);
                continue;
            }
            // A window at 150,50 to 300,200 under an inputless one at 0,0 to 200,100 overlaps it
            // between x 150 and 200, so Escape leaves it open.
            const bool covered = std::any_of(passThrough.begin(), passThrough.end(),
                                             [&](const RECT& over) { return Overlaps(r, over); });
            if (w != &m_root && (w->m_dwStyle & CDxWindow::STYLE_CLOSE_BY_USER) && w->IsWindowEnabled() && !covered)
                window = w;
            break;
        }
        if (!window) return 0;
    }
    // 2.
    if (m_pCapture) return 0;
    // 3.
    if ((window->m_dwStyle & CDxWindow::STYLE_CLOSE_BY_USER) && window->IsWindowEnabled() && window->Close(1)) return 1;
    // Reached when the window cannot be closed by the user or refused. Its top-level window is
    // asked instead, and the key counts as handled whatever that Close returns.
    CDxWindow* top = GetTopLevelParent(window);
    if (top && top != window && (top->m_dwStyle & CDxWindow::STYLE_CLOSE_BY_USER) && top->IsWindowEnabled()) {
        top->Close(1);
        return 1;
    }
    return 0;
}

int CDxWindowManager::StepFocus()
{
    CDxWindow* top = GetTopLevelParent(m_pFocus);
    if (!top) return 0;
    const std::vector<CDxWindow*> list = GetChildWindows(top);
    if (list.empty()) return 0;
    const auto at = std::find(list.begin(), list.end(), m_pFocus);
    // With focus at index 3 of 4, the steps try 0, 1, 2 and finally 3 itself. A focus window that
    // is not in the list starts from 0, so index 1 is tried first and index 0 last.
    const std::size_t start = at == list.end() ? 0 : static_cast<std::size_t>(at - list.begin());
    for (std::size_t i = 1; i <= list.size(); ++i) {
        CDxWindow* w = list[(start + i) % list.size()];
        // If the search comes round to the control that already has the focus, SetFocusWindow
        // returns 0 and Tab goes on to the key target as an ordinary key.
        if (w->IsChild() && (w->m_dwStyle & CDxWindow::STYLE_FOCUSABLE) && w->IsWindowVisible())
            return SetFocusWindow(w);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Frame step and drawing

void CDxWindowManager::Update()
{
    // 1. Notifications, including those posted while delivering.
    while (!m_queue.IsEmpty()) {
        // Taken off the queue before delivery, so a handler may post the same notice again, or
        // destroy the window and have its notices purged, without touching this one.
        CDxMessage* message = m_queue.RemoveHead();
        if (CDxWindow* window = FromHandle(message->handle))
            window->OnCommand(message->id, message->code, message->value);
        delete message;
    }
    // 2. Hover.
    const POINT cursor = CursorInClient();
    CDxWindow* found = GetWindowAtPoint(cursor);
    // The handle is kept because OnMouseLeave below may destroy the window just found; looking it
    // up again then gives null.
    const UINT foundHandle = found ? found->m_nHandle : 0;
    if (found != m_pHover) {
        if (CDxWindow* old = m_pHover) {
            m_pHover = nullptr;
            old->OnMouseLeave();
        }
        found = FromHandle(foundHandle);
        // A window that is not active does not become the hover window. m_pHover then stays null,
        // so the test is made again on the next frame.
        if (found && found->IsActive()) {
            m_pHover = found;
            found->OnMouseEnter();
        }
    }
    const CHandleListPool::CLease tops(m_handleLists);
    const CHandleListPool::CLease children(m_handleLists);
    ZOrderHandles(TRUE, *tops);
    for (UINT handle : *tops) {
        CDxWindow* top = FromHandle(handle);
        if (!IsShownAndLinked(top)) continue;
        // Sent on every frame to the shown windows, not only on a change. It follows the hit
        // alone, so an inactive window under the mouse gets 1 although it had no OnMouseEnter.
        top->OnHoverChange(handle == foundHandle ? 1 : 0);
        for (UINT child : ReverseDescendantHandles(top, *children)) {
            CDxWindow* w = FromHandle(child);
            if (IsShownAndLinked(w)) w->OnHoverChange(child == foundHandle ? 1 : 0);
        }
    }
    // 3.
    if (m_pTracking && m_pfnTrackingStep) m_pfnTrackingStep(m_pTracking, &m_tracking);
    // 4.
    const DWORD elapsed = timeGetTime() - m_dwLastFrameTime;
    // 5. Timers, shown or hidden alike.
    ZOrderHandles(TRUE, *tops);
    // The order is taken afresh for each stage, so windows opened or raised by earlier handlers
    // are included. The elapsed time was fixed before this loop, so timers and updates of one
    // frame get the same value.
    for (UINT handle : *tops) {
        CDxWindow* top = FromHandle(handle);
        if (!top) continue;
        for (UINT child : ReverseDescendantHandles(top, *children))
            if (CDxWindow* w = FromHandle(child)) w->OnTimer(elapsed);
        // Looked up again because a child's timer may have destroyed the top-level window.
        if ((top = FromHandle(handle))) top->OnTimer(elapsed);
    }
    // 6. Updates from the bottom up.
    ZOrderHandles(FALSE, *tops);
    for (UINT handle : *tops) {
        CDxWindow* top = FromHandle(handle);
        // Hidden windows get no OnUpdate, though their timers have run.
        if (!IsShownAndLinked(top)) continue;
        top->OnUpdate(elapsed);
        for (UINT child : DescendantHandles(top, *children)) {
            CDxWindow* w = FromHandle(child);
            if (IsShownAndLinked(w)) w->OnUpdate(elapsed);
        }
    }
    // 7.
    m_dwLastFrameTime = timeGetTime();
}

// A window is drawn before its descendants and lower windows before higher ones, so later drawing
// covers earlier. FindInTop reads the same child order backwards, which makes the child drawn last
// the first to be hit.
void CDxWindowManager::Draw()
{
    const CHandleListPool::CLease tops(m_handleLists);
    const CHandleListPool::CLease children(m_handleLists);
    ZOrderHandles(FALSE, *tops);
    for (UINT handle : *tops) {
        CDxWindow* top = FromHandle(handle);
        if (!IsShownAndLinked(top)) continue;
        top->OnDraw();
        for (UINT child : DescendantHandles(top, *children)) {
            CDxWindow* w = FromHandle(child);
            if (IsShownAndLinked(w)) w->OnDraw();
        }
    }
}

void CDxWindowManager::OnActivateApp(int active)
{
    if (!active) {
        // The capture is dropped without notice, while the tracking window hears of its end
        // through OnTrackingEnd.
        m_pCapture = nullptr;
        EndTracking(nullptr);
    }
    if (CDxWindow* window = m_pActive) {
        const CHandleListPool::CLease children(m_handleLists);
        // The list is made before the window's own handler runs, since that handler may change or
        // destroy the tree. Only the active window and its descendants are told.
        DescendantHandles(window, *children);
        window->OnActivateApp(active);
        for (UINT child : *children)
            if (CDxWindow* w = FromHandle(child)) w->OnActivateApp(active);
    }
}

// ---------------------------------------------------------------------------
// Screen size

void CDxWindowManager::SetScreenSize(int width, int height)
{
    const RECT size{0, 0, width, height};
    // An unchanged size returns early, so windows are not laid out again for nothing.
    if (EqualRect(&m_root.m_rcWindow, &size) && EqualRect(&m_root.m_rcClient, &size)) return;
    // The root gets its new size before the windows are told, so that their handlers can measure
    // against it.
    m_root.m_rcWindow = size;
    m_root.m_rcClient = size;
    const CHandleListPool::CLease tops(m_handleLists);
    ZOrderHandles(TRUE, *tops);
    for (UINT handle : *tops)
        if (CDxWindow* w = FromHandle(handle)) w->OnScreenSizeChange();
}

void CDxWindowManager::PullWindowsIntoScreen()
{
    // Taken from the handle map, so hidden windows are included. The handles are gathered first
    // because moving a window runs code that could change the map during the walk.
    std::vector<UINT> handles;
    for (POSITION pos = m_handles.GetStartPosition(); pos;) {
        UINT handle = 0;
        CDxWindow* window = nullptr;
        m_handles.GetNextAssoc(pos, handle, window);
        if (window != &m_root && !window->IsChild()) handles.push_back(handle);
    }
    // The root's rectangle is the screen, so after a change of size SetScreenSize must come first.
    const RECT screen = m_root.m_rcWindow;
    for (UINT handle : handles) {
        CDxWindow* window = FromHandle(handle);
        if (!window) continue;
        RECT r{};
        window->GetWindowRect(&r);
        // 1.
        RECT visible{};
        // A movable window may stay partly outside while more than half of it shows. Of 200 by
        // 100, area 20000, a visible 120 by 100 stays, but 100 by 100 is exactly half and is
        // pulled in. Windows that are not movable are always pulled in.
        IntersectRect(&visible, &r, &screen);
        if ((window->m_dwStyle & CDxWindow::STYLE_MOVABLE) && Area(visible) > Area(r) / 2) continue;
        // 2.
        auto shift = [](LONG low, LONG high, LONG screenLow, LONG screenHigh) -> LONG {
            // Shifts along one axis by the least that brings the window inside. On a screen of 0
            // to 800, 700 to 900 moves by -100 and -50 to 150 by 50. A window at least as long as
            // the screen cannot gain by moving and stays. The lengths are compared in 64 bits so
            // the subtraction cannot overflow.
            if (static_cast<std::int64_t>(high) - low >= static_cast<std::int64_t>(screenHigh) - screenLow) return 0;
            if (high > screenHigh) return screenHigh - high;
            if (low < screenLow) return screenLow - low;
            return 0;
        };
        // The axes are independent, so a window too wide for the screen can still be moved
        // vertically. The size is kept.
        const LONG dx = shift(r.left, r.right, screen.left, screen.right);
        const LONG dy = shift(r.top, r.bottom, screen.top, screen.bottom);
        // 3.
        window->MoveWindow(r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top);
    }
}
