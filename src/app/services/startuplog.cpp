#include "app/services/startuplog.h"

#include <cstdarg>
#include <cstdio>

#include "common/hostregistration.h"

void StartupLog(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "RyOnline: %s\n", line);
    std::fflush(stderr);
    // The application hears every line (its input script waits for lines).
    if (IStartupLogSink* sink = FindRegisteredHost<IStartupLogSink>()) sink->OnStartupLogLine(line);
}
