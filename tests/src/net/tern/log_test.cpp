#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "net/tern/tern_log.h"
#include "tern_test_util.h"
#include "test_support.h"

using terntest::LogCapture;

TEST(TernLog, VerbosityGatesTheTwoWriters)
{
    struct Case {
        int level;
        bool plain;
        bool verbose;
    };
    const Case cases[] = {{-1, false, false}, {0, true, false}, {1, true, true}};
    for (const auto& c : cases) {
        LogCapture log;
        tern_set_verbose(c.level);
        tern_log("Note:%05d plain\n", 10000);
        tern_log_verbose("Fatal:%d verbose\n", 1003);
        EXPECT_EQ(log.Has("Note:10000 plain\n"), c.plain) << c.level;
        EXPECT_EQ(log.Has("Fatal:1003 verbose\n"), c.verbose) << c.level;
    }
    tern_set_verbose(0);
}

TEST(TernLog, LongMessagesAndHexDumps)
{
    LogCapture log;
    const std::string big(3000, 'L');
    tern_log("%s\n", big.c_str());
    EXPECT_EQ(log.text(), big + "\n");
    log.Clear();
    unsigned char bytes[18];
    for (int i = 0; i < 18; ++i) bytes[i] = static_cast<unsigned char>(i * 15);
    tern_log_hexdump(bytes, 18);
    EXPECT_EQ(log.text(),
              "00 0f 1e 2d 3c 4b 5a 69 78 87 96 a5 b4 c3 d2 e1 \n"
              "f0 ff \n");
}

TEST(TernLog, FolderFilesRollOverAtTheSizeLimit)
{
    testsupport::TempDir dir;
    tern_set_log_dir(dir.path().c_str());
    tern_set_log_size_limit(10);
    tern_log("first-line\n");  // 11 bytes: over the limit, the next file begins
    tern_log("second\n");
    tern_log("third\n");
    tern_set_log_dir(nullptr);
    tern_set_log_size_limit(0);
    const std::string pid = std::to_string(getpid());
    auto read = [&](int n) {
        auto b = testsupport::ReadFileBytes(dir / ("stderr." + pid + "." + std::to_string(n)));
        return std::string(b.begin(), b.end());
    };
    EXPECT_EQ(read(0), "first-line\n");
    EXPECT_EQ(read(1), "second\nthird\n");
}
