// Work run in a child process: its answer comes back whole, and its crash or
// hang ends the child alone, told apart, while this process goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "win32/process.h"

namespace {

using platform::ChildOutcome;
using platform::RunInChildProcess;
using namespace std::chrono_literals;

TEST(ChildProcessTest, AnswersComeBackWholeAndMemoryIsTheCallers)
{
    // A large answer (beyond a pipe's buffer) and one reading the caller's
    // memory as it was at the call.
    std::string big(3 * 65536 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    const ChildOutcome large = RunInChildProcess([&big] { return big; }, 20s);
    EXPECT_EQ(large.end, ChildOutcome::End::Answered);
    EXPECT_EQ(large.answer, big);

    int counter = 41;
    const ChildOutcome read = RunInChildProcess(
        [&counter] {
            ++counter;  // the child's copy only
            return std::to_string(counter);
        },
        20s);
    EXPECT_EQ(read.end, ChildOutcome::End::Answered);
    EXPECT_EQ(read.answer, "42");
    EXPECT_EQ(counter, 41);

    const ChildOutcome empty = RunInChildProcess([] { return std::string(); }, 20s);
    EXPECT_EQ(empty.end, ChildOutcome::End::Answered);
    EXPECT_EQ(empty.answer, "");
}

TEST(ChildProcessTest, CrashesEndTheChildAloneAndAreToldApart)
{
    const struct {
        const char* name;
        std::string (*work)();
        std::string told;
    } cases[] = {
        {"abort", []() -> std::string { std::abort(); }, "crashed with signal " + std::to_string(SIGABRT)},
        {"segmentation fault",
         []() -> std::string {
             std::raise(SIGSEGV);
             return "after the fault";
         },
         "crashed with signal " + std::to_string(SIGSEGV)},
        {"exception", []() -> std::string { throw std::runtime_error("thrown in the child"); },
         "stopped with exit status 2"},
        {"exit", []() -> std::string { std::_Exit(3); }, "stopped with exit status 3"},
    };
    for (const auto& c : cases) {
        const ChildOutcome outcome = RunInChildProcess(c.work, 20s);
        EXPECT_EQ(outcome.end, ChildOutcome::End::Crashed) << c.name;
        EXPECT_EQ(outcome.answer, "") << c.name;
        EXPECT_EQ(platform::DescribeChildEnd(outcome, 20s), c.told) << c.name;
    }
    // This process is whole: the next child answers.
    EXPECT_EQ(RunInChildProcess([] { return std::string("still here"); }, 20s).answer, "still here");
}

TEST(ChildProcessTest, AChildPastItsTimeIsKilled)
{
    const auto start = std::chrono::steady_clock::now();
    const ChildOutcome outcome = RunInChildProcess(
        [] {
            std::this_thread::sleep_for(60s);
            return std::string("too late");
        },
        300ms);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.end, ChildOutcome::End::TimedOut);
    EXPECT_EQ(outcome.answer, "");
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 30s);
    EXPECT_EQ(platform::DescribeChildEnd(outcome, 300ms), "took longer than 300 ms");
}

}  // namespace
