/*
 * Checks the version record, the locale that goes with each code page, and the two clock readings.
 * The active code page and the thread locale are shared state, so the order of calls matters in
 * the locale test.
 */
#include <gtest/gtest.h>

#include "win32/codepage.h"
#include "win32/sysinfo.h"
#include "win32/winbase.h"

namespace {

TEST(SystemInfo, VersionRecordNeedsItsFullSize)
{
    OSVERSIONINFOA info{};
    // 100 bytes is less than the structure takes, so the call has to refuse it.
    info.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&info));
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
}

TEST(SystemInfo, LocaleFollowsTheActiveCodePage)
{
    struct Case {
        UINT cp;
        LCID lcid;
    };
    const Case cases[] = {{932, 0x0411}, {936, 0x0804}, {949, 0x0412}, {950, 0x0404}, {1252, 0x0409}};
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::SetActiveCodePage(c.cp));
        EXPECT_EQ(GetSystemDefaultLCID(), c.lcid) << c.cp;
    }
    // The loop ends with 1252 active; this replaces it.
    platform::SetActiveCodePage(0);
    EXPECT_TRUE(SetThreadLocale(0x0412));
    EXPECT_EQ(GetThreadLocale(), 0x0412u);
}

TEST(SystemInfo, CalendarFieldsInRange)
{
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    // Months count from 1, unlike tm_mon, while the day of the week starts at 0.
    for (const SYSTEMTIME& t : {local, utc}) {
        EXPECT_GE(t.wYear, 2020);
        EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12);
        EXPECT_TRUE(t.wDay >= 1 && t.wDay <= 31);
        EXPECT_LE(t.wDayOfWeek, 6);
        EXPECT_LE(t.wHour, 23);
        EXPECT_LE(t.wMinute, 59);
        EXPECT_LE(t.wMilliseconds, 999);
    }
}

}  // namespace
