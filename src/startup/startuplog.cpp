#include "startup/startuplog.h"

#include <cstdarg>
#include <cstdio>

#include "common/hostregistration.h"

namespace {

// Set while this thread writes a line of its own, which the sink hears as a
// whole below.
thread_local bool t_writing = false;

void Write(platform::LogLevel level, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    t_writing = true;
    platform::Log(level, line);
    t_writing = false;
    // The application hears every line (its input script waits for lines).
    if (IStartupLogSink* sink = FindRegisteredHost<IStartupLogSink>()) sink->OnStartupLogLine(line);
}

void HearRunLogLine(void*, platform::LogLevel, const char* line)
{
    if (t_writing) return;
    if (IStartupLogSink* sink = FindRegisteredHost<IStartupLogSink>()) sink->OnStartupLogLine(line);
}

}  // namespace

void HearRunLog(bool on) { platform::SetLogObserver(on ? HearRunLogLine : nullptr, nullptr); }

void StartupLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(platform::LogLevel::Info, format, args);
    va_end(args);
}

void StartupLogAt(platform::LogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(level, format, args);
    va_end(args);
}
