// One line in the run log for each scene switch, start-up step and start-up
// failure, so that an operator can follow a headless client. StartupLog
// writes at the information level (the log file; the terminal with
// --verbose); StartupLogAt takes the level, for the start-up summary, the
// warnings and the failures that the terminal shows.
#pragma once

#include "win32/runlog.h"

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void StartupLog(const char* format, ...);

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void StartupLogAt(platform::LogLevel level, const char* format, ...);

// With on, the registered sink also hears the run log's other lines, those
// of the lower layers (their warnings and errors), logged on the calling
// thread; off stops it.
void HearRunLog(bool on);

// What the application object implements, and registers for its life
// (CHostRegistration), to hear the lines as they are written.
class IStartupLogSink {
public:
    virtual void OnStartupLogLine(const char* line) = 0;

protected:
    ~IStartupLogSink() = default;
};
