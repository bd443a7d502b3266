// The two drinks the tavern's drink window remembers between its openings
// (the low bytes of the ids last ordered in each slot, 0 for none); the
// client context holds the record for the run and the game core's reset
// zeroes it.
#pragma once

#include "data/gamecoresteps.h"
#include "common/currentcontext.h"
#include "win32/windef.h"

// The application holds them, a test its own.
struct SDrinkWindowWords : public CCurrentContext<SDrinkWindowWords> {
    SDrinkWindowWords() = default;
    // Zeroed in the game core's reset.
    explicit SDrinkWindowWords(CGameCoreSteps& steps);
    DWORD dwWord[2] = {0, 0};
    void Clear() { dwWord[0] = dwWord[1] = 0; }

private:
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
