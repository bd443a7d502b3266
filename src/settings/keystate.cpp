#include "settings/keystate.h"

namespace {

struct SKeyIndex {
    int index;
    int vk;
};
constexpr SKeyIndex kKeys[] = {
    {KEYIDX_UP, VK_UP},         {KEYIDX_DOWN, VK_DOWN},     {KEYIDX_LEFT, VK_LEFT},     {KEYIDX_RIGHT, VK_RIGHT},
    {KEYIDX_ESCAPE, VK_ESCAPE}, {KEYIDX_TAB, VK_TAB},       {KEYIDX_SPACE, VK_SPACE},   {KEYIDX_PAGEUP, VK_PRIOR},
    {KEYIDX_PAGEDOWN, VK_NEXT}, {KEYIDX_INSERT, VK_INSERT}, {KEYIDX_DELETE, VK_DELETE}, {KEYIDX_ENTER, VK_RETURN},
    {KEYIDX_ENTER2, VK_RETURN},
};

}  // namespace

int CKeyStates::VirtualKeyOf(int index)
{
    for (const SKeyIndex& k : kKeys)
        if (k.index == index) return k.vk;
    return 0;
}

void CKeyStates::Sample()
{
    for (int i = 0; i < KEYIDX_COUNT; ++i) {
        m_previous[i] = m_held[i];
        const int vk = VirtualKeyOf(i);
        m_held[i] = vk != 0 && GetAsyncKeyState(vk) < 0;
    }
}

BOOL CKeyStates::IsHeld(int index) const { return index >= 0 && index < KEYIDX_COUNT && m_held[index]; }

BOOL CKeyStates::IsPressed(int index) const
{
    return index >= 0 && index < KEYIDX_COUNT && m_held[index] && !m_previous[index];
}

CKeyStates& GetKeyStates() { return CKeyStates::Current(); }

BOOL IsKeyHeld(int index) { return GetKeyStates().IsHeld(index); }

BOOL IsKeyPressed(int index) { return GetKeyStates().IsPressed(index); }
