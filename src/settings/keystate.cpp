/*
 * Follows keys from their key-down to their key-up report and answers by key kind through a fixed
 * table. A key is in the state map only while it is down, so its presence alone means down, and
 * bit 0x8000 of its state means new or just pressed. UpdateKeyStates ages the states and has to
 * run once a frame.
 */
#include "settings/keystate.h"

namespace {

// The virtual key of every kind, in kind order.
constexpr UINT kKindKeys[KEYIDX_COUNT] = {
    VK_UP,      VK_DOWN,    VK_LEFT,    VK_RIGHT,   VK_ESCAPE,  VK_LCONTROL, VK_RCONTROL, VK_LSHIFT,  VK_RSHIFT,
    VK_TAB,     VK_SPACE,   VK_PRIOR,   VK_NEXT,    VK_END,     VK_HOME,     VK_INSERT,   VK_DELETE,  VK_RETURN,
    VK_RETURN,  VK_BACK,    VK_NUMLOCK, VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2,  VK_NUMPAD3,  VK_NUMPAD4, VK_NUMPAD5,
    VK_NUMPAD6, VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, VK_ADD,     VK_SUBTRACT, VK_MULTIPLY, VK_DIVIDE,  VK_F1,
    VK_F2,      VK_F3,      VK_F4,      VK_F5,      VK_F6,      VK_F7,       VK_F8,       VK_F9,      VK_F10,
    VK_F11,     VK_F12,     'A',        'B',        'C',        'D',         'E',         'F',        'G',
    'H',        'I',        'J',        'K',        'L',        'M',         'N',         'O',        'P',
    'Q',        'R',        'S',        'T',        'U',        'V',         'W',         'X',        'Y',
    'Z',
};

}  // namespace

int CKeyStates::VirtualKeyOf(int kind) { return kind >= 0 && kind < KEYIDX_COUNT ? int(kKindKeys[kind]) : 0; }

int CKeyStates::InitKeyKinds()
{
    m_kinds.clear();
    for (int kind = 0; kind < KEYIDX_COUNT; ++kind) m_kinds[kind] = kKindKeys[kind];
    m_states.clear();
    return 1;
}

// emplace leaves an existing entry alone, so the repeated key-downs of a held key do not make it
// new again.
void CKeyStates::OnKeyStateDown(UINT vk) { m_states.emplace(vk, STATE_NEW); }

void CKeyStates::OnKeyStateUp(UINT vk) { m_states.erase(vk); }

void CKeyStates::UpdateKeyStates()
{
    for (auto it = m_states.begin(); it != m_states.end();) {
        // Every tracked key is down: a key-up drops it at once.
        DWORD& state = it->second;
        // The low 12 bits tell the first update from the second: 0x8000 becomes 0x8001, then
        // 0x4000, which no longer matches the mask and stays.
        if ((state & 0xF000) == 0x8000) state = (state & 0x0FFF) == 0 ? STATE_PRESSED : STATE_HELD;
        ++it;
    }
}

BOOL CKeyStates::IsKeyKindDown(int kind) const
{
    const auto k = m_kinds.find(kind);
    return k != m_kinds.end() && m_states.count(k->second) ? TRUE : FALSE;
}

BOOL CKeyStates::IsKeyKindPressed(int kind) const
{
    const auto k = m_kinds.find(kind);
    // This is the member that reads the map, not the Win32 function of that name.
    return k != m_kinds.end() && (GetKeyState(k->second) & 0x8000) ? TRUE : FALSE;
}

CKeyStates& GetKeyStates() { return CKeyStates::Current(); }

BOOL IsKeyKindDown(int kind) { return GetKeyStates().IsKeyKindDown(kind); }

BOOL IsKeyKindPressed(int kind) { return GetKeyStates().IsKeyKindPressed(kind); }
