// The twelve function-key macro slots the server keeps for the character:
// each holds a shortcut id (0 none); the enter-game answer empties and
// refills them, the game core's reset empties them, the shortcut dialog
// sets them. Only the low byte of an id travels to the server.
#pragma once

#include "data/gamecoresteps.h"
#include "win32/windef.h"

class CFunctionKeySlots {
public:
    enum { SLOTS = 12 };
    CFunctionKeySlots() = default;
    // Empties the slots in the game core's reset.
    explicit CFunctionKeySlots(CGameCoreSteps& steps);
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

private:
    DWORD m_slots[SLOTS] = {};
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
