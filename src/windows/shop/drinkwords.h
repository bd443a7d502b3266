// The two words the tavern's drink window remembers between its openings
// (the drink it showed last); the game core's reset zeroes them.
#pragma once

#include "common/currentcontext.h"
#include "win32/windef.h"

// The application holds them, a test its own.
struct SDrinkWindowWords : public CCurrentContext<SDrinkWindowWords> {
    SDrinkWindowWords() = default;
    DWORD dwWord[2] = {0, 0};
    void Clear() { dwWord[0] = dwWord[1] = 0; }
};

// The drink window's remembered words (one pair for every drink window).
SDrinkWindowWords& GetDrinkWindowWords();
