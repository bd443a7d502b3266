// Modifier keys as the game's text controls read them: held while the main
// frame has the keyboard focus of the desktop.
#pragma once

#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"

inline BOOL IsMainFrameFocused()
{
    const CWnd* frame = AfxGetMainWnd();
    return frame && frame->m_hWnd && GetFocus() == frame->m_hWnd;
}
inline BOOL IsControlKeyHeld() { return IsMainFrameFocused() && GetKeyState(VK_CONTROL) < 0; }
inline BOOL IsShiftKeyHeld() { return IsMainFrameFocused() && GetKeyState(VK_SHIFT) < 0; }
