/*
 * Checks the library's log writers through what they leave behind: captured text, numbered files
 * in a folder, and the program's run log together with the terminal. The verbosity level, log
 * folder, size limit and sink are settings that outlive a call, so the tests put them back before
 * they end. The last test installs a sink that sorts messages by their wording, then compares what
 * reached stderr with what reached the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "net/tern/tern_buffer.h"
#include "net/tern/tern_log.h"
#include "tern_test_util.h"
#include "test_support.h"
#include "win32/runlog.h"

using terntest::LogCapture;

TEST(TernLog, VerbosityGatesTheTwoWriters)
{
    struct Case {
        int level;
        bool plain;
        bool verbose;
    };
    // At -1 both writers are silent, at 0 only tern_log gets through, and at 1 both do.
    const Case cases[] = {{-1, false, false}, {0, true, false}, {1, true, true}};
    for (const auto& c : cases) {
        LogCapture log;
        tern_set_verbose(c.level);
        tern_log("Note:%05d plain\n", 10000);
        tern_log_verbose("Fatal:%d verbose\n", 1003);
        EXPECT_EQ(log.Has("Note:10000 plain\n"), c.plain) << c.level;
        EXPECT_EQ(log.Has("Fatal:1003 verbose\n"), c.verbose) << c.level;
    }
    // The level stays in force after the loop, so 0 is set again for the tests that follow.
    tern_set_verbose(0);
}

TEST(TernLog, LongMessagesAndHexDumps)
{
    LogCapture log;
    // 3000 characters plus the newline must come out whole, so the formatted text may not be cut
    // to a small fixed buffer.
    const std::string big(3000, 'L');
    tern_log("%s\n", big.c_str());
    EXPECT_EQ(log.text(), big + "\n");
    log.Clear();
    unsigned char bytes[18];
    // Steps of 15 run from 00 to ff, since 17 * 15 = 255. The 18 bytes fill one row of 16 and
    // leave two for the next row, and each row ends with a space before its newline.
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
    // Both settings are put back before the files are read, so nothing logged later can land in
    // this folder.
    tern_set_log_dir(nullptr);
    tern_set_log_size_limit(0);
    const std::string pid = std::to_string(getpid());
    auto read = [&](int n) {
        auto b = testsupport::ReadFileBytes(dir / ("stderr." + pid + "." + std::to_string(n)));
        return std::string(b.begin(), b.end());
    };
    EXPECT_EQ(read(0), "first-line\n");
    // "second\n" is 7 bytes, still under the limit of 10, so "third\n" joins the same file and
    // brings it to 13. The limit is thus checked after a write, and a message is not split between
    // files.
    EXPECT_EQ(read(1), "second\nthird\n");
}

// In the program the messages go to its run log by their class: the notes
// (the allocator's, the socket option notes) at the debug level, kept off
// the terminal; warnings and failures reach it.
TEST(TernLog, TheRunLogSinkKeepsNotesOffTheTerminal)
{
    testsupport::TempDir dir;
    const std::string file = (dir / "run.log").string();
    ASSERT_TRUE(platform::OpenLogFile(file));
    platform::SetTerminalLogLevel(platform::LogLevel::Notice);
    tern_set_log_sink(tern_run_log_sink, nullptr);
    testing::internal::CaptureStderr();
    // One allocation and its release produce the notes 10220 and 10221, which are looked for in
    // the record below.
    tern_free(tern_malloc(24));
    tern_log("tern_set_so_sndbuf: SO_SNDBUF is set %d. desired:%d\n", 212992, 65536);
    tern_log("\nread() %d bytes from %d (%s)\n", 5, 7, "ok");
    tern_log("Warning:4300 tern_conn_io: conn does not have parser function. use tern_tcpcontext_set_conn_parser\n");
    tern_log("warning: failed to set KEEPALIVE socket option\n");
    tern_log("Fatal:1204 socket() fail addr:%s port:%d os_err:%s\n", "127.0.0.1", 1, "none");
    tern_log("Bug:7109 state buffer is full.(accept)\n");
    const std::string terminal = testing::internal::GetCapturedStderr();
    // The sink is removed before the log file closes, so no later message is sent to a closed
    // file.
    tern_set_log_sink(nullptr, nullptr);
    platform::CloseLogFile();
    // The sink puts its own class in front of the text, so a message that already starts with
    // "warning:" shows the word twice.
    EXPECT_EQ(terminal,
              "warning: Warning:4300 tern_conn_io: conn does not have parser function. use "
              "tern_tcpcontext_set_conn_parser\n"
              "warning: warning: failed to set KEEPALIVE socket option\n"
              "error: Fatal:1204 socket() fail addr:127.0.0.1 port:1 os_err:none\n"
              "error: Bug:7109 state buffer is full.(accept)\n");
    const auto bytes = testsupport::ReadFileBytes(file);
    const std::string record(bytes.begin(), bytes.end());
    // The leading newline of the read() message is gone here: its text follows the level name
    // directly.
    for (const char* line : {" DEBUG Note:10220 malloc(24) returns ", " DEBUG Note:10221 free(",
                             " DEBUG tern_set_so_sndbuf: SO_SNDBUF is set 212992. desired:65536\n",
                             " DEBUG read() 5 bytes from 7 (ok)\n", " WARN  Warning:4300 tern_conn_io:",
                             " ERROR Fatal:1204 socket() fail", " ERROR Bug:7109 state buffer is full"})
        EXPECT_NE(record.find(line), std::string::npos) << line << "\n" << record;
}
