// The twelve function-key macro slots the server keeps for the character:
// the enter-game answer empties and refills them, the game core's reset
// empties them.
#pragma once

#include "win32/windef.h"

class CFunctionKeySlots {
public:
    enum { SLOTS = 12 };
    void Clear()
    {
        for (BYTE& slot : m_slots) slot = 0;
    }
    // Slots 0 to 11; others are ignored.
    void Set(int index, BYTE entry)
    {
        if (index >= 0 && index < SLOTS) m_slots[index] = entry;
    }
    BYTE Get(int index) const { return index >= 0 && index < SLOTS ? m_slots[index] : 0; }

private:
    BYTE m_slots[SLOTS] = {};
};
