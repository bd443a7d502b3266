/*
 * Ties a raised multimedia timer period to the clock object's lifetime and formats times as local
 * text.
 */
#include "app/services/appclock.h"

#include <ctime>

#include "win32/timeapi.h"

CAppClock::CAppClock()
{
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR && timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR)
        m_nPeriod = caps.wPeriodMin;
}

CAppClock::~CAppClock()
{
    // timeEndPeriod must get the same value as timeBeginPeriod; 0 means nothing was raised.
    if (m_nPeriod) timeEndPeriod(m_nPeriod);
}

DWORD CAppClock::GetClockTime() const { return timeGetTime(); }

std::string FormatTime(int64_t time, const char* format)
{
    if (!format) return {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {};
    char buffer[128];
    // The terminator takes one byte, so at most 127 characters fit.
    const size_t n = std::strftime(buffer, sizeof(buffer), format, &local);
    if (n == 0) return {};
    return std::string(buffer, n);
}
