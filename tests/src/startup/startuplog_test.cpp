// The application's log lines: the registered sink (the input script's
// watcher) hears each start-up line once, and, while it listens to the run
// log, the lower layers' lines of its own thread as well.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "startup/startuplog.h"
#include "common/hostregistration.h"
#include "win32/runlog.h"

namespace {

class RecordingSink : public IStartupLogSink {
public:
    void OnStartupLogLine(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

TEST(StartupLogTest, TheSinkHearsEachLineOnceAndTheLowerLayersOnlyWhileListening)
{
    RecordingSink sink;
    CHostRegistration<IStartupLogSink> registration(&sink);
    platform::SetTerminalLogLevel(platform::LogLevel::Error);
    platform::Log(platform::LogLevel::Warning, "a lower layer before listening");
    HearRunLog(true);
    StartupLog("scene %d started", 3);
    StartupLogAt(platform::LogLevel::Warning, "missing text: message %d", 22004);
    platform::Log(platform::LogLevel::Warning, "a lower layer's warning");
    platform::Log(platform::LogLevel::Debug, "a lower layer's note");
    std::thread([] { platform::Log(platform::LogLevel::Error, "another thread's error"); }).join();
    HearRunLog(false);
    platform::Log(platform::LogLevel::Warning, "a lower layer after listening");
    platform::SetTerminalLogLevel(platform::LogLevel::Notice);
    const std::vector<std::string> expected = {"scene 3 started", "missing text: message 22004",
                                               "a lower layer's warning", "a lower layer's note"};
    EXPECT_EQ(sink.lines, expected);
}

}  // namespace
