// The window manager of the game's own windows and the input-method manager,
// as far as start-up, the frame step and the main frame's input drive them.
#pragma once

#include <vector>

#include "engine3d/device.h"
#include "win32/windef.h"

// A game window as the manager routes input to it. Each input operation
// answers non-zero when the window consumed the input.
class CDxWindow {
public:
    virtual ~CDxWindow() = default;
    virtual int OnKeyDown(UINT, UINT, UINT) { return 0; }
    virtual int OnKeyUp(UINT, UINT, UINT) { return 0; }
    virtual int OnChar(UINT, UINT, UINT) { return 0; }
    // Mouse buttons and movement at a point in the frame's client area.
    virtual int OnMouse(UINT, UINT, POINT) { return 0; }
    virtual int OnMouseWheel(UINT, int, POINT) { return 0; }
    virtual void OnActivateApp(BOOL) {}
    virtual void OnScreenSizeChange(int, int) {}
    virtual void OnCommand(UINT, int, int) {}

    RECT m_rect = {0, 0, 0, 0};
    BOOL m_bVisible = TRUE;
};

class CDxWindowManager {
public:
    static CDxWindowManager& GetInstance();

    // Clears the active, focus, capture and hover windows, the timer and lists.
    void Reset();
    void SetScreenSize(int width, int height);
    int GetScreenWidth() const { return m_width; }
    int GetScreenHeight() const { return m_height; }
    // Delivers queued window messages and updates the windows.
    void Update() { ++m_nUpdates; }
    void Draw(C3DDevice&) { ++m_nDraws; }
    void DestroyAll();
    CDxWindow* GetFocusWindow() const { return m_pFocus; }
    CDxWindow* GetActiveTopWindow() const { return m_pActive; }
    CDxWindow* GetModalWindow() const { return m_pModal; }
    DWORD GetUpdateCount() const { return m_nUpdates; }
    DWORD GetDrawCount() const { return m_nDraws; }

    // The window tree's top-level windows (the manager does not own them).
    void AddWindow(CDxWindow* window);
    void RemoveWindow(CDxWindow* window);
    void SetFocusWindow(CDxWindow* window) { m_pFocus = window; }
    // Modal windows: the latest one shown is the modal window.
    void PushModal(CDxWindow* window);
    void PopModal(CDxWindow* window);

    // The main frame's input; non-zero when a window consumed it.
    int OnKeyDown(UINT key, UINT repeat, UINT flags);
    int OnKeyUp(UINT key, UINT repeat, UINT flags);
    int OnChar(UINT ch, UINT repeat, UINT flags);
    int OnMouse(UINT message, UINT flags, POINT point);
    int OnMouseWheel(UINT flags, int delta, POINT point);
    void OnActivateApp(BOOL active);
    // Notifies every window when the size changed.
    void OnScreenSizeChange(int width, int height);
    // Places every top-level window inside the screen again.
    void ReLayout();

private:
    CDxWindow* HitTest(POINT point) const;

    int m_width = 0, m_height = 0;
    CDxWindow* m_pFocus = nullptr;
    CDxWindow* m_pActive = nullptr;
    CDxWindow* m_pModal = nullptr;
    DWORD m_nUpdates = 0;
    DWORD m_nDraws = 0;
    std::vector<CDxWindow*> m_windows;
    std::vector<CDxWindow*> m_modal;
};

class CImeManager {
public:
    static CImeManager& GetInstance();
    void Attach(HWND mainWindow) { m_hWnd = mainWindow; }
    void Detach() { m_hWnd = nullptr; }
    HWND GetWindow() const { return m_hWnd; }
    // Gives a window message to the IME; non-zero when it must still go to
    // the default window procedure. No IME terminal runs here, so every
    // message goes on unchanged.
    int ForwardMessage(UINT message, WPARAM wParam, LPARAM* lParam);
    void OnActivateApp(BOOL active) { m_bActive = active; }
    BOOL IsActive() const { return m_bActive; }

private:
    HWND m_hWnd = nullptr;
    BOOL m_bActive = FALSE;
};

// The input-method indicator's draw list.
void UpdateImeIndicator();
void DrawImeIndicator(C3DDevice& device);
