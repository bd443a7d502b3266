// The application's millisecond clock, the program launcher and the small
// text and number services of the framework.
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

// The command line LaunchProgram runs: the program's full path in quotes and
// a blank, then the arguments when given.
std::string BuildLaunchCommandLine(const char* fullPath, const char* arguments);
// Starts the program at path in its own folder and process group with the
// arguments; 0 when the file does not exist or the program cannot start.
// Nothing here waits for a window to get ready, so waitUntilReady only
// waits for the program to be running.
int LaunchProgram(const char* path, const char* arguments, BOOL waitUntilReady);

// The 64-bit time in local time through strftime with the format; empty when
// the time cannot be converted, the text does not fit 128 characters or the
// format is null.
std::string FormatTime(int64_t time, const char* format);
// 0 for 0, else the smallest power of two from 1 to 32768 that is at least
// n; -1 above 32768.
int NextPowerOfTwo(int n);
// n equals NextPowerOfTwo(n) (0 counts as one).
bool IsPowerOfTwo(int n);
