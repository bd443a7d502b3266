// The C run-time's 32-bit calendar time: seconds since 1970-01-01 UTC, its
// broken-down local time and back. Local time here is the zone's standard
// time, daylight saving taken as off both ways, so that a time written as
// local fields reads back as the same time all year. Game code reads the
// calendar through crt_time32, which a test can pin.
#pragma once

#include "win32/windef.h"

struct SCrtTime {
    int year = 0;    // e.g. 2026
    int month = 0;   // 1 .. 12
    int day = 0;     // 1 .. 31
    int hour = 0;    // 0 .. 23
    int minute = 0;  // 0 .. 59
    int second = 0;  // 0 .. 59
};

// Now, in seconds since 1970 (-1 when the clock is past the 32-bit range).
LONG crt_time32();
// The local standard date and time of t; FALSE for a negative time (no
// local date).
BOOL crt_localtime32(LONG t, SCrtTime& out);
// The time of local standard fields (out-of-range fields carry over as
// mktime does); -1 when it falls outside 0 .. 2^31-1.
LONG crt_mktime32(const SCrtTime& local);

namespace platform {
// Pins crt_time32 to a value; -1 returns it to the system clock.
void SetCalendarTime(LONG seconds);
}  // namespace platform
