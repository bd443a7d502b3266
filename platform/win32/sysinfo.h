// System facts that start-up and a few utilities ask for: the Windows version
// record, locale ids and the wall-clock date and time.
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
