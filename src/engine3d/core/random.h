// The engine's random numbers: one process-wide MT19937 generator (with the
// generator's 1998 seeding) that noise, effects and particles draw from. It
// seeds itself with 4357 on its first draw, so every run draws the same
// sequence; nothing in the client seeds it otherwise.
//
// The 15-bit run-time generator of the game rules (GetRandom) is a different
// generator; the engine's functions live in their own namespace to stay apart.
#pragma once

#include "win32/windef.h"

namespace engine {

// One MT19937 state: 624 words and the position of the next one.
class CMersenneTwister {
public:
    enum { STATE_WORDS = 624, UNSEEDED = 625 };
    static constexpr DWORD DEFAULT_SEED = 4357;

    // Fills the state from seed; the next draw regenerates it.
    void Seed(DWORD seed);
    // The next 32-bit output; an unseeded generator first seeds itself with
    // DEFAULT_SEED.
    DWORD Next();

private:
    DWORD m_state[STATE_WORDS] = {};
    int m_index = UNSEEDED;
};

// The process-wide generator (main thread only).
void SeedRandom(DWORD seed);
DWORD RandomUInt32();
// A draw in [0, 1): never 1.0.
float RandomUnitFloat();
// The float in [0, 1) a draw stands for: its top 24 bits times 2^-24, so that
// every draw, 0xFFFFFFFF included, stays below 1.
float UnitFloatFromDraw(DWORD draw);

}  // namespace engine
