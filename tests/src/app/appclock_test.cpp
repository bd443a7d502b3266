/*
 * Checks the clock wrapper and the helpers beside it: power-of-two rounding, time formatting and
 * program launching. The clock test runs on a fake clock, so its readings are exact. The launch
 * test instead starts a real shell script in a temporary folder and learns the outcome only from
 * the file that script leaves there.
 */
#include "app/appclock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "test_support.h"
#include "win32/timeapi.h"

namespace {

TEST(AppClock, RaisesTheFinestPeriodAndReadsTheClock)
{
    // 0xFFFFFFF0 is 16 below 2^32, so advancing by 0x20 leaves 0x10 in 32 bits.
    testsupport::FakeClock clock(0xFFFFFFF0u);
    CAppClock appClock;
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), static_cast<UINT>(TIMERR_NOERROR));
    EXPECT_EQ(appClock.GetPeriod(), caps.wPeriodMin);
    EXPECT_EQ(appClock.GetClockTime(), 0xFFFFFFF0u);
    clock.Advance(0x20);
    EXPECT_EQ(appClock.GetClockTime(), 0x10u);  // wraps with the 32-bit clock
}

TEST(AppClock, PowersOfTwo)
{
    // Zero counts as a power of two, and 32768 is the largest result: 32769 and above give -1.
    struct {
        int n, next;
        bool power;
    } cases[] = {
        {0, 0, true},       {1, 1, true},          {2, 2, true},        {3, 4, false},
        {5, 8, false},      {1024, 1024, true},    {1025, 2048, false}, {32767, 32768, false},
        {32768, 32768, true}, {32769, -1, false},  {65536, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NextPowerOfTwo(c.n), c.next);
        EXPECT_EQ(IsPowerOfTwo(c.n), c.power);
    }
}

TEST(AppClock, FormatTime)
{
    // In UTC this is exactly the start of 1971; a zone behind UTC still reads 1970.
    const std::string year = FormatTime(86400 * 365, "%Y");
    EXPECT_TRUE(year == "1970" || year == "1971") << year;
    EXPECT_EQ(FormatTime(0, nullptr), "");
    // Output that does not fit 128 characters gives an empty text.
    EXPECT_EQ(FormatTime(0, std::string(130, 'x').c_str()), "");
    EXPECT_EQ(FormatTime(0, "%%"), "%");
}

TEST(AppClock, LaunchProgramRunsInItsOwnFolder)
{
    testsupport::TempDir dir;
    EXPECT_EQ(BuildLaunchCommandLine("/a/b c", "-x 1"), "\"/a/b c\" -x 1");
    EXPECT_EQ(BuildLaunchCommandLine("/a/b", nullptr), "\"/a/b\" ");

    EXPECT_EQ(LaunchProgram((dir.path() / "missing").c_str(), nullptr, FALSE), 0);

    // A script that writes its folder and arguments next to itself.
    const auto script = dir.path() / "run.sh";
    {
        // The inner scope closes the stream before the launch, since Linux refuses to execute a
        // file still open for writing.
        std::ofstream out(script);
        // The rename comes last, so out.txt appears only once both lines are written.
        out << "#!/bin/sh\npwd > out.tmp\necho \"$1|$2\" >> out.tmp\nmv out.tmp out.txt\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ASSERT_EQ(LaunchProgram(script.c_str(), "one \"two words\"", TRUE), 1);
    const auto result = dir.path() / "out.txt";
    // Polls for at most about 5 seconds (500 waits of 10 ms).
    for (int i = 0; i < 500 && !std::filesystem::exists(result); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(result);
    std::string folder, args;
    std::getline(in, folder);
    std::getline(in, args);
    EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(dir.path()));
    EXPECT_EQ(args, "one|two words");
}

}  // namespace
