// Millisecond clocks of the system and the multimedia timer, with an
// injectable source so tests can set the time and run it past the 32-bit wrap.
#pragma once

#include "win32/windef.h"

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define WAIT_IO_COMPLETION 0x000000C0L

DWORD timeGetTime();
DWORD GetTickCount();
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);

// The multimedia timer's period range in milliseconds.
typedef struct timecaps_tag {
    UINT wPeriodMin;
    UINT wPeriodMax;
} TIMECAPS, *LPTIMECAPS;
UINT timeGetDevCaps(LPTIMECAPS caps, UINT size);
void Sleep(DWORD ms);
DWORD SleepEx(DWORD ms, BOOL alertable);

namespace platform {

// Where the millisecond clocks read their time. The default reads the
// monotonic clock of the system.
class IClockSource {
public:
    virtual ~IClockSource() = default;
    virtual DWORD NowMs() = 0;
    virtual void SleepMs(DWORD ms) = 0;
};

// Installs a clock source for the whole process; nullptr restores the system
// clock. The caller keeps the object alive while it is installed.
void SetClockSource(IClockSource* source);
IClockSource* GetClockSource();

// A clock that moves only when told to; Sleep advances it instead of waiting.
class ManualClock : public IClockSource {
public:
    explicit ManualClock(DWORD start = 0) : now_(start) {}
    DWORD NowMs() override;
    void SleepMs(DWORD ms) override;
    void Set(DWORD ms);
    void Advance(DWORD ms);

private:
    DWORD now_;
};

}  // namespace platform
