// The run log: the file holds every line with its time and level, from the
// lines logged before it opened on; the terminal shows only its level up.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "win32/runlog.h"

namespace {

// Stderr is captured while lines of all four severities and a Debug line are logged, then the
// captured text and the file are compared with what each destination should hold.
TEST(RunLogTest, TheFileHoldsEveryLevelAndTheTerminalOnlyItsOwn)
{
    testsupport::TempDir dir;
    // Lines other tests logged are not this one's.
    platform::CloseLogFile();
    platform::SetLogProgramName("prog");
    platform::SetTerminalLogLevel(platform::LogLevel::Notice);
    testing::internal::CaptureStderr();
    // Logged below the terminal's Notice level and while no file is open, so the file's first
    // record is the one place it can show up.
    platform::Log(platform::LogLevel::Debug, "before the file");
    ASSERT_TRUE(platform::OpenLogFile((dir / "run.log").string()));
    EXPECT_EQ(platform::GetLogFilePath(), (dir / "run.log").string());
    platform::Log(platform::LogLevel::Info, "an information");
    platform::LogFormat(platform::LogLevel::Notice, "the summary %d", 7);
    // The line break at the end adds no empty record: both outputs hold one line for this call.
    platform::Log(platform::LogLevel::Warning, "a warning\n");
    // One call becomes two records, "two" and "lines", each with its own prefix; the empty line
    // between them is dropped.
    platform::Log(platform::LogLevel::Error, "two\n\nlines");
    // With the level raised to Error, the next warning must reach the file but not the captured
    // text.
    platform::SetTerminalLogLevel(platform::LogLevel::Error);
    platform::Log(platform::LogLevel::Warning, "a quiet warning");
    const std::string terminal = testing::internal::GetCapturedStderr();
    // The file is closed before it is read back. Level and program name are process-wide, so they
    // are put back for the tests that follow.
    platform::CloseLogFile();
    platform::SetTerminalLogLevel(platform::LogLevel::Notice);
    platform::SetLogProgramName("");

    EXPECT_EQ(terminal, "prog: the summary 7\nprog: warning: a warning\nprog: error: two\nprog: error: lines\n");
    const auto bytes = testsupport::ReadFileBytes(dir / "run.log");
    std::istringstream record(std::string(bytes.begin(), bytes.end()));
    const std::vector<std::string> expected = {
        "DEBUG before the file", "INFO  an information",  "NOTE  the summary 7", "WARN  a warning", "ERROR two",
        "ERROR lines",           "WARN  a quiet warning",
    };
    // Date, time to the millisecond and a space come first; group 1 keeps the level, padded to
    // five characters, and the text.
    const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} (.*)");
    std::vector<std::string> lines;
    for (std::string line; std::getline(record, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, stamp)) << line;
        lines.push_back(m[1]);
    }
    EXPECT_EQ(lines, expected);
}

TEST(RunLogTest, LevelNames)
{
    struct Case {
        const char* name;
        bool known;
        platform::LogLevel level;
    };
    const Case cases[] = {
        {"debug", true, platform::LogLevel::Debug},   {"Info", true, platform::LogLevel::Info},
        {"NOTICE", true, platform::LogLevel::Notice}, {"warning", true, platform::LogLevel::Warning},
        {"error", true, platform::LogLevel::Error},   {"loud", false, platform::LogLevel::Notice},
        {"", false, platform::LogLevel::Notice},
    };
    for (const Case& c : cases) {
        // Starting from Notice shows that a refused name leaves the level alone: "loud" answers
        // false and Notice is still there.
        platform::LogLevel level = platform::LogLevel::Notice;
        EXPECT_EQ(platform::ParseLogLevel(c.name, &level), c.known) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
    }
}

}  // namespace
