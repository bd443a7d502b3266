// Work run in a child process: its answer comes back whole, and its crash or
// hang ends the child alone, told apart, while this process goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "win32/process.h"

namespace {

using platform::ChildOutcome;
using platform::ChildWorker;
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

// The worker's work: "pid" answers the child's process id, "count" a counter
// kept in the child, "crash" aborts, "sleep" hangs, anything else comes back
// reversed.
std::string WorkerWork(const std::string& request)
{
    static int counter = 0;
    if (request == "pid") return std::to_string(::getpid());
    if (request == "count") return std::to_string(++counter);
    if (request == "crash") std::abort();
    if (request == "sleep") std::this_thread::sleep_for(60s);
    return std::string(request.rbegin(), request.rend());
}

TEST(ChildWorkerTest, OneChildAnswersRequestAfterRequestAndKeepsItsState)
{
    ChildWorker worker(WorkerWork);
    EXPECT_EQ(worker.ChildId(), 0);
    const ChildOutcome first = worker.Run("pid", 20s);
    ASSERT_EQ(first.end, ChildOutcome::End::Answered);
    EXPECT_NE(first.answer, std::to_string(::getpid()));
    EXPECT_EQ(first.answer, std::to_string(worker.ChildId()));
    EXPECT_EQ(worker.Run("count", 20s).answer, "1");
    EXPECT_EQ(worker.Run("count", 20s).answer, "2");
    EXPECT_EQ(worker.Run("pid", 20s).answer, first.answer);
    // Requests and answers beyond a socket's buffer come back whole, and an
    // empty one is an answer too.
    std::string big(5 * 65536 + 3, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + i / 97);
    const ChildOutcome large = worker.Run(big, 20s);
    EXPECT_EQ(large.end, ChildOutcome::End::Answered);
    EXPECT_EQ(large.answer, std::string(big.rbegin(), big.rend()));
    const ChildOutcome empty = worker.Run("", 20s);
    EXPECT_EQ(empty.end, ChildOutcome::End::Answered);
    EXPECT_EQ(empty.answer, "");
}

TEST(ChildWorkerTest, ACrashOrAHangEndsTheChildAndTheNextRequestGetsAFreshOne)
{
    ChildWorker worker(WorkerWork);
    EXPECT_EQ(worker.Run("count", 20s).answer, "1");
    const std::string before = worker.Run("pid", 20s).answer;

    const ChildOutcome crash = worker.Run("crash", 20s);
    EXPECT_EQ(crash.end, ChildOutcome::End::Crashed);
    EXPECT_EQ(crash.answer, "");
    EXPECT_EQ(platform::DescribeChildEnd(crash, 20s), "crashed with signal " + std::to_string(SIGABRT));
    EXPECT_EQ(worker.ChildId(), 0);
    const std::string after = worker.Run("pid", 20s).answer;
    EXPECT_NE(after, before);
    EXPECT_EQ(worker.Run("count", 20s).answer, "1");  // a fresh child's count

    const ChildOutcome hang = worker.Run("sleep", 300ms);
    EXPECT_EQ(hang.end, ChildOutcome::End::TimedOut);
    EXPECT_EQ(hang.answer, "");
    EXPECT_EQ(worker.Run("abc", 20s).answer, "cba");
    EXPECT_NE(worker.Run("pid", 20s).answer, after);
}

TEST(ChildWorkerTest, TheChildHoldsNoFileOfTheCaller)
{
    // A pipe opened before the child starts: once the caller closes its
    // writing end, the reader sees the end at once, as no copy of it lives
    // on in the child.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ChildWorker worker(WorkerWork);
    ASSERT_EQ(worker.Run("abc", 20s).end, ChildOutcome::End::Answered);
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte = 0;
    EXPECT_EQ(::read(fds[0], &byte, 1), 0);
    ::close(fds[0]);
}

}  // namespace
