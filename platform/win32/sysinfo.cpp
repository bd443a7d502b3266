/*
 * Fills the Win32 version, locale, time and processor records from fixed values, the active code
 * page and the system's own clock and sysconf. Both time calls share Fill, and the locale calls
 * fall back to GetSystemDefaultLCID. Two settings are kept: a locale for each thread and one
 * architecture for the process.
 */
#include "win32/sysinfo.h"

#include <cstring>
#include <ctime>

#include <sys/time.h>
#include <unistd.h>

#include "win32/codepage.h"
#include "win32/winbase.h"

namespace {

// 0 means not set, which is why SetThreadLocale refuses 0.
thread_local LCID t_locale = 0;
// The backend's choice of architecture; -1 the build's.
int g_architecture = -1;

WORD BuildArchitecture()
{
#if defined(__x86_64__)
    return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__i386__)
    return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__aarch64__)
    return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
    return PROCESSOR_ARCHITECTURE_ARM;
#else
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

// Converts from struct tm, which counts years from 1900 and months from 0: 124 and 0 become 2024
// and 1. A leap second, 60, is given as 59. Null is ignored.
void Fill(LPSYSTEMTIME out, bool local)
{
    if (!out) return;
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    const std::time_t seconds = tv.tv_sec;
    std::tm tm{};
    if (local)
        ::localtime_r(&seconds, &tm);
    else
        ::gmtime_r(&seconds, &tm);
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(tv.tv_usec / 1000);
}

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // The caller must set the size field before the call.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Clears all 128 bytes, so nothing old remains behind the short text.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Linux");
    return TRUE;
}

LCID GetSystemDefaultLCID()
{
    switch (GetACP()) {
    case 932: return 0x0411;
    case 936: return 0x0804;
    case 949: return 0x0412;
    case 950: return 0x0404;
    default: return 0x0409;
    }
}

LCID GetUserDefaultLCID() { return GetSystemDefaultLCID(); }
LCID GetThreadLocale() { return t_locale ? t_locale : GetSystemDefaultLCID(); }

BOOL SetThreadLocale(LCID locale)
{
    if (locale == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_locale = locale;
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME time) { Fill(time, true); }
void GetSystemTime(LPSYSTEMTIME time) { Fill(time, false); }

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info) return;
    *info = SYSTEM_INFO{};
    // Tested against 0 and not for non-zero, because 0 is a real choice:
    // PROCESSOR_ARCHITECTURE_INTEL.
    info->wProcessorArchitecture = g_architecture >= 0 ? static_cast<WORD>(g_architecture) : BuildArchitecture();
    const long page = ::sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
    // One bit per processor: 4 give 0xF. At the full width of the mask the shift would be
    // undefined, so all bits are set directly.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
                                      ? ~static_cast<DWORD_PTR>(0)
                                      : (static_cast<DWORD_PTR>(1) << info->dwNumberOfProcessors) - 1;
    info->dwAllocationGranularity = 0x10000;
}

// Any negative value restores the build's own; others are cut to the 16 bits of the record's
// field.
void SetProcessorArchitecture(int architecture) { g_architecture = architecture < 0 ? -1 : architecture & 0xFFFF; }
int ProcessorArchitectureSetting() { return g_architecture; }
