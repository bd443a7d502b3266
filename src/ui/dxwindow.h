// The root class of the game's own windows: every dialog, control and
// facility window is a CDxWindow drawn inside the main frame. A window holds
// its place in the window tree (parent, siblings, children), its rectangles,
// a style word and a state word, and receives the input and frame
// notifications the window manager dispatches through its virtual operations.
//
// Coordinates: the window system's screen is the main frame's client area.
// Rectangles are (left, top, right, bottom) with right and bottom exclusive.
#pragma once

#include <vector>

#include "mfc/object.h"
#include "win32/windef.h"

class CDxWindow;
struct SDxTrackingRecord;

// Sees every mouse message while a window tracks the mouse; 0 ends tracking.
using DxTrackingFilter = int (*)(CDxWindow* window, SDxTrackingRecord* record);
// Called once per frame step while tracking.
using DxTrackingStep = void (*)(CDxWindow* window, SDxTrackingRecord* record);

// The frame description of a window class.
struct SFrameMetrics {
    int captionHeight;
    int borderWidth;
    int borderHeight;
    int minClientWidth;
    int minClientHeight;
};

class CDxWindow : public CObject {
    DECLARE_DYNAMIC(CDxWindow)
public:
    // Style bits common to all windows (the high half belongs to the class).
    enum : DWORD {
        STYLE_MOVABLE = 0x1,
        STYLE_RESIZABLE = 0x2,
        STYLE_CAPTION = 0x4,
        STYLE_BORDER = 0x8,
        STYLE_CLOSE_BY_USER = 0x10,  // right click and Esc close it
        STYLE_HIT_OUTSIDE_PARENT = 0x20,
        STYLE_FOCUSABLE = 0x40,
        STYLE_MODAL = 0x80,
        STYLE_TOPMOST = 0x100,
        STYLE_BOTTOMMOST = 0x200,
        STYLE_NO_INPUT = 0x400,
    };
    // State bits.
    enum : DWORD {
        STATE_SHOWN = 0x1,
        STATE_DISABLED = 0x2,
        STATE_VISIBLE = 0x10000,   // shown, and every ancestor to the top-level window too
        STATE_INACTIVE = 0x20000,  // disabled itself or through its parent
    };
    // Resizable and grabbed edges.
    enum : DWORD { EDGE_TOP = 1, EDGE_BOTTOM = 2, EDGE_LEFT = 4, EDGE_RIGHT = 8 };
    // Window mode: a child lives in its parent's client area; any other mode
    // is a top-level window in screen coordinates and in the z-order.
    enum { MODE_CHILD = 1, MODE_TOP = 0 };
    // Show codes.
    enum { SHOW_ACTIVATE = 0, SHOW_HIDE = 1, SHOW_NOACTIVATE = 2 };

    // The two marker values of MoveAbove: front (bottom) and end (top) of
    // the parent's child list.
    static CDxWindow* const BOTTOM;
    static CDxWindow* const TOP;

    CDxWindow();
    // A window still linked into the tree is destroyed first, so that no
    // list or pointer of the manager keeps a freed window.
    ~CDxWindow() override;

    void Serialize(CArchive&) override {}
    virtual BOOL Create(const RECT& rect, int mode, DWORD style, int id, CDxWindow* parent);
    virtual void Destroy();
    virtual void SetOrigin(POINT point) { m_ptOrigin = point; }
    virtual int HitTest(POINT screen, int nonClientOnly);
    virtual int HitTestClient(POINT screen);
    virtual int HitTestCaption(POINT screen);
    virtual int HitTestBorder(POINT screen);
    virtual int NeedsParentHit() { return 0; }
    virtual const SFrameMetrics& GetFrameMetrics();
    virtual void OnTrackingEnd(DxTrackingFilter) {}
    virtual void OnDestroy();
    virtual void OnTimer(DWORD) {}
    virtual void OnSpareNotify() {}
    virtual void OnDraw() {}
    virtual void OnUpdate(DWORD) {}
    virtual void OnShow(int) {}
    virtual void OnActivate(int) {}
    virtual void OnEnable(int) {}
    virtual void OnMove(int, int) {}
    virtual void OnActivateApp(int) {}
    virtual int IsInputEnabled(POINT) { return (m_dwStyle & STYLE_NO_INPUT) ? 0 : 1; }
    // Mouse handlers of the client area (client coordinates).
    virtual int OnLButtonDblClk(UINT, POINT) { return 1; }
    virtual int OnLButtonDown(UINT, POINT) { return 1; }
    virtual int OnLButtonUp(UINT, POINT) { return 1; }
    virtual int OnRButtonDblClk(UINT, POINT) { return 1; }
    virtual int OnRButtonDown(UINT, POINT) { return 1; }
    virtual int OnRButtonUp(UINT, POINT) { return 1; }
    virtual int OnMButtonDown(UINT, POINT) { return 1; }
    virtual int OnMButtonUp(UINT, POINT) { return 1; }
    virtual int OnMouseMove(UINT, POINT) { return 1; }
    // The wheel keeps the point in screen coordinates; 0 = not handled.
    virtual int OnMouseWheel(UINT, int, POINT) { return 0; }
    // Mouse handlers of the frame (window coordinates).
    virtual int OnNcLButtonDblClk(UINT, POINT) { return 1; }
    virtual int OnNcLButtonDown(UINT, POINT) { return 1; }
    virtual int OnNcLButtonUp(UINT, POINT) { return 1; }
    virtual int OnNcRButtonDblClk(UINT, POINT) { return 1; }
    virtual int OnNcRButtonDown(UINT, POINT) { return 1; }
    virtual int OnNcRButtonUp(UINT, POINT) { return 1; }
    virtual int OnNcMButtonDown(UINT, POINT) { return 1; }
    virtual int OnNcMButtonUp(UINT, POINT) { return 1; }
    virtual int OnNcMouseMove(UINT, POINT) { return 1; }
    virtual int OnChar(UINT, UINT, UINT) { return 1; }
    virtual int OnSpareKey1(UINT, UINT, UINT) { return 1; }
    virtual int OnKeyDown(UINT, UINT, UINT) { return 1; }
    virtual int OnKeyUp(UINT, UINT, UINT) { return 1; }
    virtual int OnSpareKey2(UINT, UINT, UINT) { return 1; }
    virtual int OnSpareKey3(UINT, UINT, UINT) { return 1; }
    virtual void OnScreenSizeChange() {}
    virtual int OnMouseEnter() { return 1; }
    virtual void OnHoverChange(int) {}
    virtual int OnMouseLeave() { return 1; }
    // byUser: 1 when the user closed it (right click, Esc).
    virtual int Close(int byUser);
    virtual void OnCreate() {}
    virtual void OnSize(int, int) {}
    virtual void GetSizeLimits(int* minWidth, int* minHeight, int* maxWidth, int* maxHeight);
    virtual void OnKillFocus() {}
    virtual void OnSetFocus() {}
    virtual void OnCommand(int, int, int) {}
    virtual void OnVScroll(int) {}
    virtual void OnHScroll(int) {}

    // Tree and lookup.
    CDxWindow* GetDlgItem(int id) const;
    CDxWindow* GetParent() const { return m_pParent; }
    CDxWindow* GetFirstChild() const { return m_pFirstChild; }
    CDxWindow* GetNextSibling() const { return m_pNext; }
    CDxWindow* GetPrevSibling() const { return m_pPrev; }
    CDxWindow* GetFocusChild() const { return m_pFocusChild; }
    void SetFocusChild(CDxWindow* window) { m_pFocusChild = window; }
    BOOL IsDescendant(const CDxWindow* window) const;
    BOOL IsActive() const;
    BOOL HasParentOrChild() const { return m_pParent != nullptr || m_pFirstChild != nullptr; }
    BOOL IsWindowVisible() const { return HasParentOrChild() && (m_dwState & STATE_VISIBLE); }
    BOOL IsWindowEnabled() const { return HasParentOrChild() && !(m_dwState & STATE_INACTIVE); }
    BOOL IsChild() const { return m_nMode == MODE_CHILD; }

    // Sibling order.
    BOOL IsBelow(const CDxWindow* sibling) const;
    BOOL MoveAbove(CDxWindow* sibling);

    // Walks over the child-mode descendants: pre-order (a function that
    // answers 0 skips that child's subtree), and post-order over the
    // first-child and next-sibling links (every window after its children
    // and its later siblings).
    using ChildFunction = int (*)(CDxWindow* child, void* data);
    void ForEachChild(ChildFunction function, void* data);
    void ForEachChildReverse(ChildFunction function, void* data);

    // Geometry.
    void GetWindowRect(RECT* rect) const;
    void GetClientScreenRect(RECT* rect) const;
    const RECT& GetRect() const { return m_rcWindow; }
    const RECT& GetClientRect() const { return m_rcClient; }
    void ClientToScreen(POINT* point) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToWindow(POINT* point) const;
    int HitTestClientPoint(POINT client);
    void SetWindowRect(const RECT& rect);
    void MoveWindow(int x, int y, int width, int height);
    void SetResizableEdges(DWORD edges, BOOL on);
    DWORD GetResizableEdges() const { return m_dwEdges; }

    // Show, enable, activate.
    int ShowWindow(int code);
    void EnableWindow(int enable);
    int Activate(int active);
    int SetActiveWindow() { return Activate(1); }

    // Focus and capture.
    int SetFocus();
    void SetCapture();
    void ReleaseCapture();
    BOOL HasCapture() const;

    // Queues a notification for this window, delivered to OnCommand in the
    // next frame step.
    void PostCommand(int id, int code, int value);

    // Starts moving or resizing on a press on the caption or the border;
    // 1 when it did.
    int BeginFrameDrag(POINT screen);
    // Starts resizing the given edges (EDGE_*) of a resizable window from a
    // pressed point, as a grip of its own asks; 1 when it did.
    int BeginEdgeDrag(POINT screen, DWORD edges);

    int GetId() const { return m_nId; }
    UINT GetHandle() const { return m_nHandle; }
    int GetMode() const { return m_nMode; }
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetState() const { return m_dwState; }
    POINT GetOrigin() const { return m_ptOrigin; }
    POINT GetClientOffset() const { return m_ptClientOffset; }

protected:
    friend class CDxWindowManager;

    // Window position of the top-left corner in screen coordinates.
    POINT GetScreenTopLeft() const;
    // The window and client rectangles in screen coordinates, a child's cut
    // to its parent's client area.
    RECT GetCutWindowRect() const;
    void ComputeClientArea();
    // Whether every ancestor up to the top-level window is shown.
    BOOL AncestorsVisible() const;

    int m_nId = -1;
    UINT m_nHandle = 0;
    CDxWindow* m_pParent = nullptr;
    CDxWindow* m_pPrev = nullptr;
    CDxWindow* m_pNext = nullptr;
    CDxWindow* m_pFirstChildOwner = nullptr;
    CDxWindow* m_pFirstChild = nullptr;
    CDxWindow* m_pFocusChild = nullptr;
    int m_nMode = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwState = 0;
    DWORD m_dwEdges = 15;
    RECT m_rcWindow = {0, 0, 0, 0};
    RECT m_rcClient = {0, 0, 0, 0};
    POINT m_ptClientOffset = {0, 0};
    POINT m_ptOrigin = {0, 0};
};

// The window itself when it is not a child, else its first ancestor that is
// not a child; null when the walk reaches the root or a missing parent.
CDxWindow* GetTopLevelParent(const CDxWindow* window);

// The child-mode descendants in the order of ForEachChild, collected before
// any of them is called.
std::vector<CDxWindow*> GetChildWindows(CDxWindow* window);
