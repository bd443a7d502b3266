/*
 * Checks the clock service against a fake 32-bit clock, and the time formatting with a null format
 * and with output at its size limit.
 */
#include "app/services/appclock.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/timeapi.h"

namespace {

TEST(AppClock, RaisesTheFinestPeriodAndReadsTheClock)
{
    testsupport::FakeClock clock(0xFFFFFFF0u);
    CAppClock appClock;
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), static_cast<UINT>(TIMERR_NOERROR));
    EXPECT_EQ(appClock.GetPeriod(), caps.wPeriodMin);
    EXPECT_EQ(appClock.GetClockTime(), 0xFFFFFFF0u);
    clock.Advance(0x20);
    EXPECT_EQ(appClock.GetClockTime(), 0x10u);  // wraps with the 32-bit clock
}

TEST(AppClock, FormatTime)
{
    // This is midnight UTC on 1 January 1971, which is still 1970 in time zones west of Greenwich.
    const std::string year = FormatTime(86400 * 365, "%Y");
    EXPECT_TRUE(year == "1970" || year == "1971") << year;
    EXPECT_EQ(FormatTime(0, nullptr), "");
    // Output that does not fit 128 characters gives an empty text.
    EXPECT_EQ(FormatTime(0, std::string(130, 'x').c_str()), "");
    EXPECT_EQ(FormatTime(0, "%%"), "%");
}

}  // namespace
