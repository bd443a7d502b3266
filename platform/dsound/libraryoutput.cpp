#include "dsound/libraryoutput.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "win32/runlog.h"

namespace platform::dsound {
namespace {

// ALSA's handler: the source place, the error number and a printf format.
void AlsaLineToRunLog(const char* file, int line, const char* function, int error, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    LogFormat(LogLevel::Debug, "ALSA %s:%d (%s) %s (error %d)", file ? file : "?", line, function ? function : "?",
              text, error);
}

}  // namespace

void QuietSoundLibraries(bool keepOpenAlLog)
{
    // The library OpenAL loads for its ALSA back end, loaded here first and
    // kept: the handler set now is the one OpenAL's calls meet.
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NODELETE)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(AlsaLineToRunLog);
        dlclose(alsa);
    }
    if (!keepOpenAlLog) setenv("ALSOFT_LOGLEVEL", "0", 0);
}

}  // namespace platform::dsound
