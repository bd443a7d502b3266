// The twelve function-key macro slots the server keeps for the character:
// each holds a shortcut id (0 none); the enter-game answer empties and
// refills them, the game core's reset empties them, the shortcut dialog
// sets them. Only the low byte of an id travels to the server.
#pragma once

#include "win32/windef.h"

class CGameCore;

class CFunctionKeySlots {
public:
    enum { SLOTS = 12 };
    void Clear()
    {
        for (DWORD& slot : m_slots) slot = 0;
    }
    // Slots 0 to 11; others are ignored.
    void Set(int index, DWORD entry)
    {
        if (index >= 0 && index < SLOTS) m_slots[index] = entry;
    }
    DWORD Get(int index) const { return index >= 0 && index < SLOTS ? m_slots[index] : 0; }
    const DWORD* GetAll() const { return m_slots; }
    // Registers the emptying in the game core's reset and unload.
    void RegisterResetSteps(CGameCore& core);

private:
    DWORD m_slots[SLOTS] = {};
};
