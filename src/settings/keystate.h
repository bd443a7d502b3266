// Modifier keys as the game's text controls read them: held while the main
// frame has the keyboard focus of the desktop. And the key-state service of
// the game's movement and target keys: held (down now) and pressed (newly
// down since the previous frame's sample), by key index.
#pragma once

#include "common/currentcontext.h"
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

// Key indexes of the key-state service.
enum : int {
    KEYIDX_UP = 0,
    KEYIDX_DOWN = 1,
    KEYIDX_LEFT = 2,
    KEYIDX_RIGHT = 3,
    KEYIDX_ESCAPE = 4,
    KEYIDX_TAB = 9,
    KEYIDX_SPACE = 10,
    KEYIDX_PAGEUP = 11,
    KEYIDX_PAGEDOWN = 12,
    KEYIDX_INSERT = 15,
    KEYIDX_DELETE = 16,
    KEYIDX_ENTER = 17,
    KEYIDX_ENTER2 = 18,
    KEYIDX_COUNT = 73
};

// The keys' state as the keyboard device reports it. Sample takes the
// state once a frame; a key is pressed when it is down in this sample and
// was not in the one before. The application owns one.
class CKeyStates : public CCurrentContext<CKeyStates> {
public:
    // The virtual key of an index (0 for indexes without a key).
    static int VirtualKeyOf(int index);
    void Sample();
    BOOL IsHeld(int index) const;
    BOOL IsPressed(int index) const;

private:
    bool m_held[KEYIDX_COUNT] = {};
    bool m_previous[KEYIDX_COUNT] = {};
};
CKeyStates& GetKeyStates();
// The current service's answers.
BOOL IsKeyHeld(int index);
BOOL IsKeyPressed(int index);
