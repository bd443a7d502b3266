// Modifier keys as the game's text controls read them: held while the main
// frame has the keyboard focus of the desktop. And the key state tracker of
// the game's movement, camera and target keys.
#pragma once

#include <map>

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

// Key kinds of the key state tracker (E_KEY_KIND).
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

// Which keys of the fixed kind table are down, just pressed or held. The
// main frame reports key-downs and key-ups; once a frame UpdateKeyStates
// moves a new key to "pressed" for exactly that frame, then to "held"; a key
// pressed and released between two frames is never seen. The application
// owns one.
class CKeyStates : public CCurrentContext<CKeyStates> {
public:
    enum : DWORD { STATE_NEW = 0x8000, STATE_PRESSED = 0x8001, STATE_HELD = 0x4000 };

    CKeyStates() { InitKeyKinds(); }
    // The virtual key of a kind (0 for another number).
    static int VirtualKeyOf(int kind);
    // Fills the kind table and forgets every key; 1.
    int InitKeyKinds();
    // A key already tracked stays as it is.
    void OnKeyStateDown(UINT vk);
    void OnKeyStateUp(UINT vk);
    void UpdateKeyStates();
    void ClearKeyStates() { m_states.clear(); }
    BOOL IsKeyKindDown(int kind) const;
    BOOL IsKeyKindPressed(int kind) const;
    // The state of a virtual key (0 when not tracked).
    DWORD GetKeyState(UINT vk) const
    {
        const auto it = m_states.find(vk);
        return it == m_states.end() ? 0 : it->second;
    }
    int GetTrackedCount() const { return static_cast<int>(m_states.size()); }

private:
    std::map<int, UINT> m_kinds;
    std::map<UINT, DWORD> m_states;
};
CKeyStates& GetKeyStates();
// The current tracker's answers.
BOOL IsKeyKindDown(int kind);
BOOL IsKeyKindPressed(int kind);
