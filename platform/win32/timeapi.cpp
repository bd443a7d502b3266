/*
 * Serves the Windows clock and sleep calls from one process-wide source, held in an atomic
 * pointer. The time and sleep calls load that pointer afresh, so they follow a newly installed
 * source together.
 */
#include "win32/timeapi.h"

#include "win32/clocksource.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

class SystemClock : public IClockSource {
public:
    DWORD NowMs() override
    {
        using namespace std::chrono;
        return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(DWORD ms) override
    {
        // A sleep of 0 gives up the processor without waiting.
        if (ms == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

SystemClock g_systemClock;
// Never null, since SetClockSource swaps nullptr for the system clock; callers use it unchecked.
std::atomic<IClockSource*> g_source{&g_systemClock};

}  // namespace

void SetClockSource(IClockSource* source) { g_source.store(source ? source : &g_systemClock); }
IClockSource* GetClockSource() { return g_source.load(); }
bool IsSystemClockSource() { return g_source.load() == &g_systemClock; }

// now_ is a plain DWORD, so each access after construction goes through atomic_ref to let threads
// share the clock.
DWORD ManualClock::NowMs() { return std::atomic_ref<DWORD>(now_).load(); }
void ManualClock::SleepMs(DWORD ms)
{
    Advance(ms);
    // Lets other threads run, since a loop that sleeps on this clock never blocks.
    std::this_thread::yield();
}
void ManualClock::Set(DWORD ms) { std::atomic_ref<DWORD>(now_).store(ms); }
void ManualClock::Advance(DWORD ms) { std::atomic_ref<DWORD>(now_).fetch_add(ms); }

}  // namespace platform

DWORD timeGetTime() { return platform::GetClockSource()->NowMs(); }
DWORD GetTickCount() { return platform::GetClockSource()->NowMs(); }
UINT timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
UINT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
UINT timeGetDevCaps(LPTIMECAPS caps, UINT size)
{
    // The clocks behind timeGetTime resolve a millisecond.
    if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}
void Sleep(DWORD ms) { platform::GetClockSource()->SleepMs(ms); }
DWORD SleepEx(DWORD ms, BOOL /*alertable*/)
{
    // The alertable flag is ignored, so the answer is 0, the full time elapsed.
    platform::GetClockSource()->SleepMs(ms);
    return 0;
}
