#include "app/services/startuplog.h"

#include "app/appaccess.h"
#include "app/ryonlineapp.h"

#include <cstdarg>
#include <cstdio>

void StartupLog(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "RyOnline: %s\n", line);
    std::fflush(stderr);
    if (CRyOnlineApp* app = GetApp()) app->GetInputScript().OnLogLine(line);
}
