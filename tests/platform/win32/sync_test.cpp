/*
 * Checks the Win32-style synchronization calls: events, threads, critical sections, interlocked
 * operations, the per-thread last error, and mutexes with and without a name. State is mostly
 * probed with zero-time waits, which answer at once but also consume an auto-reset signal or take
 * a mutex, so the order of the probes matters. Ownership is tested from a second thread, since the
 * owner itself may enter again. Named mutexes are tested across forked processes that share a lock
 * folder made for each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"
#include "win32/winbase.h"

namespace {

TEST(Events, ResetModes)
{
    // After one SetEvent: what two successive zero-time waits see.
    struct Case {
        BOOL manual;
        DWORD first, second;
    };
    const Case cases[] = {
        {TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},  // stays signalled
        {FALSE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // releases one waiter, then resets
    };
    for (const auto& c : cases) {
        HANDLE e = CreateEventA(nullptr, c.manual, FALSE, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        ASSERT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), c.first) << "manual " << c.manual;
        EXPECT_EQ(WaitForSingleObject(e, 0), c.second) << "manual " << c.manual;
        // The manual event is still signalled here and needs the reset; the auto-reset one was
        // already cleared by the first wait.
        ResetEvent(e);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(e));
    }
}

TEST(Events, WaitMultipleAnyAndAll)
{
    // Index 0 is the manual-reset event, 1 and 2 are auto-reset.
    HANDLE h[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr),
                   CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
    // Set in the order 2, 1, so that an answer of index 1 shows that the lowest index decides and
    // not the order of setting.
    SetEvent(h[2]);
    SetEvent(h[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);  // lowest index first
    // The wait before consumed only event 1, so event 2 is still there to be found.
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 2);
    // Wait-all takes nothing while one is missing, so the auto-reset events keep their state.
    SetEvent(h[1]);
    SetEvent(h[2]);
    // Event 0 is not set, so the wait for all three times out although 1 and 2 are ready.
    EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, 0), WAIT_TIMEOUT);
    // This succeeds only if the failed wait-all left event 1 signalled. It also consumes the
    // signal, which is why event 1 is set again below, while event 2 is still set from before.
    EXPECT_EQ(WaitForSingleObject(h[1], 0), WAIT_OBJECT_0);
    SetEvent(h[1]);
    SetEvent(h[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h[0], 0), WAIT_OBJECT_0);  // manual: still set
    EXPECT_EQ(WaitForSingleObject(h[1], 0), WAIT_TIMEOUT);   // auto: consumed
    EXPECT_EQ(WaitForSingleObject(h[2], 0), WAIT_TIMEOUT);
    for (HANDLE x : h) CloseHandle(x);
}

TEST(Events, InfiniteWaitWakesOnSetFromAnotherThread)
{
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([e] {
        // The pause makes it likely that the main thread is already blocked when the event is set.
        // If it is not, the auto-reset event stays signalled until the wait comes, so the result
        // is the same.
        Sleep(20);
        SetEvent(e);
    });
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    setter.join();
    // The first wait used up the signal, so this one must run out.
    EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(Handles, InvalidAndClosedHandlesFail)
{
    // Created signalled, so a wait that still reached the event would succeed; WAIT_FAILED
    // therefore shows that the handle itself was refused.
    HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_FALSE(SetEvent(e));
}

// Stores its own thread id where the test can read it and returns 42, a value the test later looks
// for as the exit code.
DWORD RecordThread(LPVOID p)
{
    auto* seen = static_cast<std::atomic<DWORD>*>(p);
    seen->store(GetCurrentThreadId());
    return 42;
}

TEST(Threads, SuspendedUntilResumedThenExitCode)
{
    std::atomic<DWORD> seen{0};
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, RecordThread, &seen, CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
    // The suspended thread neither ends nor stores its id during these 30 ms, so seen is still 0.
    EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
    EXPECT_EQ(seen.load(), 0u);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // ResumeThread answers the suspend count from before the call: 1 here, which lets the thread
    // run, and 0 further down once it has ended.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen.load(), id);  // the routine sees the id CreateThread reported
    EXPECT_NE(id, GetCurrentThreadId());
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ResumeThread(t), 0u);
    CloseHandle(t);
}

TEST(CriticalSections, RecursiveAndExclusive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // same thread enters again
    LeaveCriticalSection(&cs);
    BOOL other = TRUE;
    // Another thread has to try, because a try from this one would succeed as a recursive entry.
    // The join makes the result readable here.
    std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(other);  // still held once
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        // Given back in the thread that took it; otherwise the workers below would block for good.
        if (other) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(other);

    // Counting under the lock from several threads loses nothing.
    long counter = 0;
    // Four workers add 10000 each, so an unprotected increment that got lost would leave the sum
    // below 40000.
    std::thread workers[4];
    for (auto& w : workers)
        w = std::thread([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnConventions)
{
    volatile LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);              // new value
    EXPECT_EQ(InterlockedDecrement(&v), 5);              // new value
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);            // old value
    // The new value comes before the one compared with: 3 does not match 9, so 1 is not stored.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 3), 9);  // no match: unchanged
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);  // match: swapped
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
    EXPECT_EQ(v, 11);
}

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1 so that the 0 seen afterwards must have come from the other thread.
    DWORD inOther = 1;
    std::thread([&] { inOther = GetLastError(); }).join();
    EXPECT_EQ(inOther, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

class NamedMutexes : public ::testing::Test {
protected:
    // Each test gets its own lock folder, so its names cannot meet those of another test or of a
    // running program. TearDown takes the setting back before the folder member is destroyed.
    void SetUp() override { platform::SetMutexFolder(dir_.path().c_str()); }
    void TearDown() override { platform::SetMutexFolder(nullptr); }
    testsupport::TempDir dir_;
};

// Runs `body` in a forked child and answers its exit status.
template <class F>
int InChild(F body)
{
    pid_t pid = fork();
    // _exit ends the child without running the parent's exit handlers or flushing its copied
    // output buffers a second time.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that did not exit normally gives 100, which none of the bodies here return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(NamedMutexes, SecondProcessIsRefused)
{
    const char* name = "Ryvalt Online Game Mutex";
    // Nobody holds it yet.
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    HANDLE mine = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(mine, nullptr);
    // The failed open above left ERROR_FILE_NOT_FOUND, so this also shows that a fresh create
    // resets the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // What another process sees while we hold the name: 1 opened, 2 created as existing.
    const int seen = InChild([name] {
        HANDLE open = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
        HANDLE created = CreateMutexA(nullptr, FALSE, name);
        // Read directly after the create, before another call can change it.
        const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        return (open ? 1 : 0) | (created && existed ? 2 : 0);
    });
    EXPECT_EQ(seen, 3);

    // In this process a second create reaches the same mutex.
    HANDLE again = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Both handles to the mutex are closed before the next child expects the name to be free.
    CloseHandle(again);
    CloseHandle(mine);

    // Released: another process creates it afresh.
    EXPECT_EQ(InChild([name] {
                  HANDLE open = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
                  HANDLE created = CreateMutexA(nullptr, FALSE, name);
                  return (open ? 1 : 0) | (created && GetLastError() == ERROR_SUCCESS ? 2 : 0);
              }),
              2);
}

TEST_F(NamedMutexes, HolderThatEndsFreesTheName)
{
    const char* name = "Ryvalt Online File Checker Mutex";
    // The child reports on toParent and then blocks on toChild, which keeps it alive as holder
    // until the parent has looked.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        HANDLE m = CreateMutexA(nullptr, FALSE, name);
        char c = m ? 'y' : 'n';
        // This byte tells the parent that the create is done; without it the parent could look for
        // the name too early.
        if (write(toParent[1], &c, 1) != 1) _exit(1);
        if (read(toChild[0], &c, 1) != 1) _exit(1);
        _exit(0);  // ends without closing the handle
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
    EXPECT_NE(seen, nullptr);
    // Closed before the child is let go, so that this process does not keep the name in use
    // itself.
    if (seen) CloseHandle(seen);
    c = 'x';
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int status = 0;
    // Waiting for the child's end comes first, since the name is expected to be free only after
    // that.
    waitpid(pid, &status, 0);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name), nullptr);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST_F(NamedMutexes, DistinctNamesDoNotCollide)
{
    HANDLE a = CreateMutexA(nullptr, FALSE, "a b");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "a_b"), nullptr);  // same file-name spelling, other name
    EXPECT_NE(platform::MutexLockPath("a b"), platform::MutexLockPath("a_b"));
    // The search starts behind the folder and its separator. Finding no further slash shows that
    // "../x" became a single file name inside the folder.
    EXPECT_EQ(platform::MutexLockPath("../x").find('/', dir_.path().string().size() + 1), std::string::npos);
    CloseHandle(a);
}

TEST(Mutexes, OwnershipWithinTheProcess)
{
    // Created as owned, and the wait below adds a second hold. So two releases succeed and the
    // third fails with ERROR_NOT_OWNER.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursive for the owner
    DWORD other = 0;
    std::thread([&] { other = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    BOOL released = FALSE;
    std::thread([&] {
        other = WaitForSingleObject(m, 0);
        // Released in the thread that acquired it, because ownership belongs to the thread.
        released = ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    EXPECT_TRUE(released);
    CloseHandle(m);
}

}  // namespace
