/*
 * Converts between 32-bit seconds and calendar fields by applying the zone's standard offset
 * itself and using the C library's UTC functions, so daylight saving never enters.
 */
#include "win32/crt_time.h"

#include <atomic>
#include <climits>
#include <ctime>

namespace {

std::atomic<LONG> g_pinned{-1};

// Seconds west of UTC of the zone's standard time.
long StandardOffset()
{
    ::tzset();
    return ::timezone;
}

}  // namespace

// Any negative value is stored as -1, which stands for the system clock.
void platform::SetCalendarTime(LONG seconds) { g_pinned = seconds < 0 ? -1 : seconds; }

LONG crt_time32()
{
    const LONG pinned = g_pinned;
    if (pinned >= 0) return pinned;
    const std::time_t now = std::time(nullptr);
    return now < 0 || now > INT_MAX ? -1 : static_cast<LONG>(now);
}

BOOL crt_localtime32(LONG t, SCrtTime& out)
{
    if (t < 0) return FALSE;
    // The offset counts west as positive, so it is taken off here and added back in crt_mktime32.
    // Nine hours east it is -32400, and t = 0 reads as 09:00 on 1 January 1970.
    const std::time_t when = static_cast<std::time_t>(t) - StandardOffset();
    std::tm fields{};
    if (!::gmtime_r(&when, &fields)) return FALSE;
    out.year = fields.tm_year + 1900;
    out.month = fields.tm_mon + 1;
    out.day = fields.tm_mday;
    out.hour = fields.tm_hour;
    out.minute = fields.tm_min;
    out.second = fields.tm_sec;
    return TRUE;
}

LONG crt_mktime32(const SCrtTime& local)
{
    // Years far outside the 32-bit range would overflow tm_year.
    if (local.year < 1900 || local.year > 3000) return -1;
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    const std::time_t utc = ::timegm(&fields);
    if (utc == static_cast<std::time_t>(-1)) return -1;
    const std::time_t t = utc + StandardOffset();
    return t < 0 || t > INT_MAX ? -1 : static_cast<LONG>(t);
}
