// CLatencyMonitor: the round trip of the game connection's ping messages as
// values for the HUD: the current latency, an average, a colour from blue
// over yellow to red, and a speed factor.
//
// Five slots form a ring in index order; each is free, waiting (ping sent)
// or answered (echo received). Main thread only.
#pragma once

#include "win32/windef.h"

class CLatencyMonitor {
public:
    enum : BYTE { SLOT_FREE = 0, SLOT_WAITING = 1, SLOT_ANSWERED = 2 };
    enum : int { SLOT_COUNT = 5 };
    enum : signed char { SLOT_NONE = -1 };
    // Colours 0xFFRRGGBB.
    enum : DWORD { COLOR_GOOD = 0xFF58C3FF, COLOR_SLOW = 0xFFFFD858, COLOR_BAD = 0xFFFF5862 };

    using TimeSource = DWORD (*)();

    // The time source starts as timeGetTime.
    CLatencyMonitor();

    void SetTimeSource(TimeSource source) { m_pfnTime = source; }
    // All slots free with times 0; no waiting slot; the next slot is 0.
    void Reset();
    // Records a ping stamped with time; not tracked when all five slots wait.
    void OnPingSent(DWORD time);
    // Matches an echoed stamp: the slot that sent it and every older waiting
    // slot count as answered now. An unknown stamp changes nothing.
    void OnPingAnswer(DWORD time);
    // The larger of the last answered round trip and the age of the oldest
    // waiting ping, in milliseconds.
    DWORD GetLatency() const;
    // The average round trip of the answered slots, counting also every
    // waiting ping at least that old, in whole milliseconds; 0 with none.
    DWORD GetAverageLatency() const;
    DWORD GetColor() const;
    // 1.0 while the average is at most 0.7 s, else the average / 0.7 s.
    float GetSpeedFactor() const;

    BYTE GetSlotState(int slot) const { return IsSlot(slot) ? m_byState[slot] : BYTE(SLOT_FREE); }
    signed char GetOldestWaiting() const { return m_nOldest; }
    signed char GetNextSlot() const { return m_nNext; }

private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < SLOT_COUNT; }
    DWORD Now() const;

    BYTE m_byState[SLOT_COUNT];
    DWORD m_dwSent[SLOT_COUNT];
    DWORD m_dwAnswered[SLOT_COUNT];
    signed char m_nOldest;
    signed char m_nNext;
    TimeSource m_pfnTime;
};
