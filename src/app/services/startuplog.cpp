/*
 * Formats a printf-style line and passes it first to the platform log, then to the registered sink
 * when there is one.
 */
#include "app/services/startuplog.h"

#include <cstdarg>
#include <cstdio>

#include "common/hostregistration.h"

namespace {

void Write(platform::LogLevel level, const char* format, va_list args)
{
    char line[512];
    // Text beyond 511 characters is cut, and the log and the sink both get the shortened line.
    std::vsnprintf(line, sizeof(line), format, args);
    platform::Log(level, line);
    // The application hears every line (its input script waits for lines).
    if (IStartupLogSink* sink = FindRegisteredHost<IStartupLogSink>()) sink->OnStartupLogLine(line);
}

}  // namespace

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
