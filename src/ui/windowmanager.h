// The window manager of the game's own windows and the input-method manager,
// as far as start-up and the frame step drive them.
#pragma once

#include "engine3d/device.h"
#include "win32/windef.h"

class CDxWindow;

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

private:
    int m_width = 0, m_height = 0;
    CDxWindow* m_pFocus = nullptr;
    CDxWindow* m_pActive = nullptr;
    CDxWindow* m_pModal = nullptr;
    DWORD m_nUpdates = 0;
    DWORD m_nDraws = 0;
};

class CImeManager {
public:
    static CImeManager& GetInstance();
    void Attach(HWND mainWindow) { m_hWnd = mainWindow; }
    void Detach() { m_hWnd = nullptr; }
    HWND GetWindow() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

// The input-method indicator's draw list.
void UpdateImeIndicator();
void DrawImeIndicator(C3DDevice& device);
