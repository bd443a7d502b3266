// System facts that start-up and a few utilities ask for: the Windows version
// record, locale ids, the wall-clock date and time and the processor.
#pragma once

#include "win32/windef.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

// 148 bytes, as the game checks.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Reports an NT platform of version 6.1 build 7601 with "Linux" as the service
// pack text. FALSE (ERROR_INSUFFICIENT_BUFFER) unless dwOSVersionInfoSize is
// at least 148.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

using LCID = DWORD;
#define MAKELCID(lang, sort) ((DWORD)((((DWORD)((WORD)(sort))) << 16) | ((DWORD)((WORD)(lang)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))

// The locale of the active code page: 932 Japanese (0x0411), 936 Chinese PRC
// (0x0804), 949 Korean (0x0412), 950 Chinese Taiwan (0x0404), else English US
// (0x0409).
LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
// Per thread; starts as the system default.
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// The calendar clock, in the local time zone and in UTC.
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    void* lpMinimumApplicationAddress;
    void* lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

// The processor architecture of this build (x86, x86-64, ARM, ARM64, else
// unknown) unless SetProcessorArchitecture names another; the page size,
// the number of online processors and the allocation granularity of 64 KiB.
void GetSystemInfo(LPSYSTEM_INFO info);
// The architecture GetSystemInfo reports; -1 (the default) is the build's.
void SetProcessorArchitecture(int architecture);
int ProcessorArchitectureSetting();
