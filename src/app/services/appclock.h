// The application's millisecond clock and the local-time text of the
// framework.
#pragma once

#include <cstdint>
#include <string>

#include "win32/windef.h"

// Raises the multimedia timer to its finest period for the life of the
// application and reads the millisecond clock the frame step, the start-up
// message and the network tick run on.
class CAppClock {
public:
    CAppClock();
    ~CAppClock();
    CAppClock(const CAppClock&) = delete;
    CAppClock& operator=(const CAppClock&) = delete;

    // timeGetTime(): 32-bit milliseconds, wrapping.
    DWORD GetClockTime() const;
    // The period raised at construction (0 when none could be raised).
    UINT GetPeriod() const { return m_nPeriod; }

private:
    UINT m_nPeriod = 0;
};

// The 64-bit time in local time through strftime with the format; empty when
// the time cannot be converted, the text does not fit 128 characters or the
// format is null.
std::string FormatTime(int64_t time, const char* format);
