// The window manager of the game's own windows: the root window standing for
// the screen, the handles of all windows, the z-order of top-level windows,
// the active, focus, capture, hover and last input windows, the modal list,
// the mouse tracking hook and the queue of window notifications. The main
// frame gives it every mouse, wheel, character and key message first; what
// it does not consume goes on to the game world.
#pragma once

#include <memory>
#include <vector>

#include "common/currentcontext.h"
#include "engine3d/device/device.h"
#include "mfc/collections.h"
#include "ui/detailtips.h"
#include "ui/dxwindow.h"
#include "win32/windef.h"

// Lists of window handles lent to the walks of a frame and given back
// emptied, keeping their room, so that a steady frame allocates none. Walks
// nest when a handler starts another; each holds a list of its own for as
// long as it walks, and lists are given back in the order opposite to their
// taking.
class CHandleListPool {
public:
    class CLease {
    public:
        explicit CLease(CHandleListPool& pool) : m_pool(pool), m_list(pool.Take()) {}
        ~CLease() { m_pool.Give(); }
        CLease(const CLease&) = delete;
        CLease& operator=(const CLease&) = delete;
        std::vector<UINT>& operator*() const { return m_list; }
        std::vector<UINT>* operator->() const { return &m_list; }

    private:
        CHandleListPool& m_pool;
        std::vector<UINT>& m_list;
    };
    // Lists lent now.
    std::size_t GetLent() const { return m_lent; }

private:
    std::vector<UINT>& Take();
    void Give();

    std::vector<std::unique_ptr<std::vector<UINT>>> m_lists;
    std::size_t m_lent = 0;
};

// A queued notification: the target window's handle, control id, code, value.
struct CDxMessage {
    UINT handle;
    int id;
    int code;
    int value;
};

// The message being filtered while a window tracks the mouse.
struct SDxTrackingRecord {
    UINT message;
    UINT flags;
    short delta;
    POINT point;
    BYTE data[40];  // given when tracking starts; belongs to the filter
};

// The application owns the window manager; GetInstance answers the current
// one (common/currentcontext.h), so a test builds its own. A manager starts
// with no window pointers and no tracking hook, and destroys the windows
// still in its tree when it ends.
class CRyDrawLink;

class CDxWindowManager : public CCurrentContext<CDxWindowManager> {
public:
    CDxWindowManager();
    static CDxWindowManager& GetInstance() { return Current(); }
    virtual ~CDxWindowManager();

    // Clears active, focus, capture, hover and last input window, the
    // tracking hook, the z-order and the modal list; last frame time = now.
    void Reset();
    // Destroys every window, frees the queue, then resets.
    void DestroyAll();
    void SetScreenSize(int width, int height);
    int GetScreenWidth() const { return m_root.m_rcWindow.right; }
    int GetScreenHeight() const { return m_root.m_rcWindow.bottom; }
    // Moves top-level windows that left the screen back into it.
    void PullWindowsIntoScreen();

    // Entry points of the main frame (points in its client area). Each
    // answers nonzero when the window system consumed the message.
    int OnLButtonDblClk(UINT flags, POINT point);
    int OnLButtonDown(UINT flags, POINT point);
    int OnLButtonUp(UINT flags, POINT point);
    int OnRButtonDblClk(UINT flags, POINT point);
    int OnRButtonDown(UINT flags, POINT point);
    int OnRButtonUp(UINT flags, POINT point);
    int OnMButtonDown(UINT flags, POINT point);
    int OnMButtonUp(UINT flags, POINT point);
    int OnMouseMove(UINT flags, POINT point);
    int OnMouseWheel(UINT flags, int delta, POINT point);
    // Key flags: the high word of the key message's second parameter.
    int OnChar(UINT ch, UINT repeat, UINT flags);
    int OnKeyDown(UINT key, UINT repeat, UINT flags);
    int OnKeyUp(UINT key, UINT repeat, UINT flags);
    // The frame step: queued notifications, hover, tracking, timers, updates.
    void Update();
    // Draws every shown window from the bottom of the z-order up.
    void Draw();
    void OnActivateApp(int active);

    CDxWindow* GetActiveTopWindow() const { return m_pActive; }
    CDxWindow* GetFocusWindow() const { return m_pFocus; }
    CDxWindow* GetCaptureWindow() const { return m_pCapture; }
    CDxWindow* GetHoverWindow() const { return m_pHover; }
    CDxWindow* GetLastInputWindow() const { return m_pLastInput; }
    CDxWindow* GetTrackingWindow() const { return m_pTracking; }
    // The head of the modal list, or null.
    CDxWindow* GetModalWindow() const;
    CDxWindow* GetRootWindow() { return &m_root; }
    void GetDesktopRect(RECT* rect) const { *rect = m_root.m_rcWindow; }
    // The registered window with that handle, or null.
    CDxWindow* FromHandle(UINT handle) const;
    // The top-level windows, bottom first.
    int GetZOrderCount() const { return static_cast<int>(m_zOrder.GetCount()); }
    CDxWindow* GetZOrderWindow(int index) const;
    int GetQueuedCount() const { return static_cast<int>(m_queue.GetCount()); }
    // The window under a point as the mouse would find it, activating nothing.
    CDxWindow* GetWindowAtPoint(POINT point);

    int ActivateTopWindow(CDxWindow* window, int active);
    int SetFocusWindow(CDxWindow* window);
    int BringWindowToTop(CDxWindow* window);
    void PushModalWindow(CDxWindow* window);
    void StartTracking(CDxWindow* window, DxTrackingFilter filter, DxTrackingStep step, const void* data);
    void EndTracking(CDxWindow* window);
    // Removes every queued notification for the window with that control id
    // and value, whatever its code.
    void RemoveQueuedCommands(CDxWindow* window, int id, int value);
    // Drops the focus, capture, tracking and hover a hidden window holds.
    void ReleaseWindowInput(CDxWindow* window);

    // The last handle given; the next window gets the one after it.
    void SetHandleCounter(UINT last) { m_nHandleCounter = last; }

    // The device the windows draw their lists on (null: they draw nothing).
    void SetDrawDevice(C3DDevice* device) { m_pDrawDevice = device; }
    C3DDevice* GetDrawDevice() const { return m_pDrawDevice; }
    // The detail-tip manager, told when a window that may own a tip goes.
    void SetDetailTipCloser(IDetailTipCloser* closer) { m_pTipCloser = closer; }
    IDetailTipCloser* GetDetailTipCloser() const { return m_pTipCloser; }

    // The screen lists of the tooltip and the input-method indicator (null
    // until made), kept for the overlay functions.
    CRyDrawLink*& TooltipOverlay() { return m_pTooltipOverlay; }
    CRyDrawLink*& ImeIndicatorOverlay() { return m_pImeIndicator; }
    // The next key handed to a window that may own a tip: 1 to 0x7FFFFFFF,
    // wrapping to 1.
    DWORD NextTipOwnerKey()
    {
        m_dwTipOwnerKey = NextTipOwnerSerial(m_dwTipOwnerKey);
        return m_dwTipOwnerKey;
    }
    // The soft keyboard's shift state (kept while the keyboard closes).
    BOOL& SoftKeyboardShift() { return m_bSoftKeyboardShift; }

private:
    friend class CDxWindow;

    void ClearState();
    // Handles of the z-order windows, from the top or from the bottom, into
    // `handles`.
    void ZOrderHandles(BOOL topFirst, std::vector<UINT>& handles) const;
    void Register(CDxWindow* window);
    void DestroyWindow(CDxWindow* window);
    // Drops the window from the z-order and every pointer, without notices.
    void Forget(CDxWindow* window);
    void Post(CDxWindow* window, int id, int code, int value);
    void SetCapture(CDxWindow* window) { m_pCapture = window; }
    BOOL IsModalShown() const;

    CDxWindow* FindInTop(CDxWindow* top, POINT point);
    CDxWindow* FindTarget(POINT point, BOOL activate);
    int RouteMouse(UINT message, UINT flags, POINT point);
    int Track(UINT message, UINT flags, short delta, POINT point);
    int OfferWheel(CDxWindow* window, UINT flags, int delta, POINT point, CDxWindow* skip);
    CDxWindow* GetKeyTarget() const;
    int CloseByEscape();
    int StepFocus();

    CDxWindow m_root;
    C3DDevice* m_pDrawDevice = nullptr;
    IDetailTipCloser* m_pTipCloser = nullptr;
    CDxWindow* m_pActive = nullptr;
    CDxWindow* m_pFocus = nullptr;
    CDxWindow* m_pCapture = nullptr;
    CDxWindow* m_pHover = nullptr;
    CDxWindow* m_pLastInput = nullptr;
    DWORD m_dwLastFrameTime = 0;
    CDxWindow* m_pTracking = nullptr;
    DxTrackingFilter m_pfnTrackingFilter = nullptr;
    DxTrackingStep m_pfnTrackingStep = nullptr;
    SDxTrackingRecord m_tracking = {};
    CTypedPtrList<CPtrList, CDxWindow*> m_modal;
    CTypedPtrList<CPtrList, CDxWindow*> m_zOrder;  // head = bottom, tail = top
    CTypedPtrList<CPtrList, CDxMessage*> m_queue;
    CMap<UINT, UINT, CDxWindow*, CDxWindow*&> m_handles;
    UINT m_nHandleCounter = 1;
    CRyDrawLink* m_pTooltipOverlay = nullptr;
    CRyDrawLink* m_pImeIndicator = nullptr;
    DWORD m_dwTipOwnerKey = 0;
    BOOL m_bSoftKeyboardShift = FALSE;
    CHandleListPool m_handleLists;
};
