// The message queue without a display: posting from threads, retrieval order,
// filters, timers on the test clock, sent messages across threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_support.h"
#include "user/backend.h"
#include "user/winuser.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Each test gets a fresh hidden popup owned by the test thread, and a fake clock starting at 5000
// so that timers move only when the test advances it. TearDown resets the window manager, so class
// names and windows don't carry over.
class UserQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSEXA wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "QueueTest";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        hwnd_ = CreateWindowExA(0, "QueueTest", "q", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
    }
    void TearDown() override { platform::ResetWindowManagerForTests(); }

    // Returns only the message numbers and dispatches nothing. PM_REMOVE doesn't take WM_PAINT off
    // an invalid window, so calling this with a visible window waiting for paint would loop
    // without end.
    std::vector<UINT> Drain()
    {
        std::vector<UINT> out;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) out.push_back(msg.message);
        return out;
    }

    HWND hwnd_ = nullptr;
    testsupport::FakeClock clock_{5000};
};

// Allocated by the posting thread and carried in lParam. Ownership passes to the receiver once the
// post succeeds.
struct Payload {
    int thread;
    int sequence;
    std::vector<int> body;  // a heap block of its own, checked on arrival
};

TEST_F(UserQueue, MessagesPostedFromFourThreadsArriveCompleteAndInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // Threads 0 and 3 share a message number, so their messages mix under one number and only
    // wParam tells the senders apart.
    const UINT kMessages[kThreads] = {0x8001, 0x8201, 0x8401, 0x8001};
    std::vector<std::thread> workers;
    std::atomic<int> failedPosts{0};
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The body repeats a value made from thread and sequence: thread 2 at sequence 5
                // fills 16 ints with 200005. A block that was damaged or swapped on the way would
                // not match its own header.
                auto* p = new Payload{t, i, std::vector<int>(16, t * 100000 + i)};
                // A failed post has no receiver, so the payload is freed here.
                if (!PostMessageA(hwnd_, kMessages[t], static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(p))) {
                    delete p;
                    ++failedPosts;
                }
            }
        });
    }
    int next[kThreads] = {};
    int received = 0;
    MSG msg;
    // Fetches 4 * 500 = 2000 messages while the workers are still posting; GetMessage blocks
    // whenever the queue runs empty.
    while (received < kThreads * kPerThread) {
        ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
        auto* p = reinterpret_cast<Payload*>(msg.lParam);
        ASSERT_EQ(msg.hwnd, hwnd_);
        ASSERT_EQ(msg.message, kMessages[msg.wParam]);
        ASSERT_EQ(p->thread, static_cast<int>(msg.wParam));
        // Order is required only within a thread. Each thread has its own counter, so any
        // interleaving between threads passes.
        EXPECT_EQ(p->sequence, next[p->thread]++) << "thread " << p->thread;
        EXPECT_EQ(p->body, std::vector<int>(16, p->thread * 100000 + p->sequence));
        delete p;  // the receiver frees the payload
        ++received;
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failedPosts.load(), 0);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(UserQueue, RetrievalOrderFiltersAndQuit)
{
    // Everything is made pending before the first retrieval, and in an order unlike the expected
    // one, so the results show the queue's priorities and not the order of the calls.
    SetTimer(hwnd_, 7, 10, nullptr);
    clock_.Advance(10);
    InvalidateRect(hwnd_, nullptr, TRUE);
    ShowWindow(hwnd_, SW_SHOWNA);
    PostQuitMessage(3);
    platform::InputMouseMove(hwnd_, POINT{1, 1});  // input, behind posted messages
    PostMessageA(hwnd_, WM_USER + 1, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0);

    MSG msg;
    // A range filter picks the thread message out of order, and PM_NOREMOVE leaves it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    // A window handle of -1 selects only messages with a null hwnd, so the later WM_USER + 1
    // posted to the window is not what comes back.
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(GetMessageA(&msg, hwnd_, WM_USER, WM_USER), FALSE) << "WM_QUIT passes any filter";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    // WM_PAINT stays until the window is validated; timers come last.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&msg);  // the default procedure validates
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserQueue, TimersFireAtTheirPeriodOnTheGameClockWithoutPilingUp)
{
    constexpr UINT_PTR kModalTimer = 20030114;
    ASSERT_EQ(SetTimer(hwnd_, kModalTimer, 10, nullptr), kModalTimer);
    // Milliseconds to advance and WM_TIMER messages expected. From 5000 the clock reads 5009
    // (none), 5010 (one), 5010 (none), 5020 (one), 5055 (one, though three periods ended), 5064
    // (none) and 5065 (one). The next period thus runs from the late firing at 5055; on a fixed
    // grid 5060 would already have fired at 5064.
    struct Step {
        DWORD advance;
        int timers;
    } steps[] = {{9, 0}, {1, 1}, {0, 0}, {10, 1}, {35, 1}, {9, 0}, {1, 1}};
    for (const Step& s : steps) {
        clock_.Advance(s.advance);
        int fired = 0;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ASSERT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
            EXPECT_EQ(msg.wParam, kModalTimer);
            EXPECT_EQ(msg.hwnd, hwnd_);
            ++fired;
        }
        EXPECT_EQ(fired, s.timers) << "after advancing " << s.advance;
    }
    EXPECT_TRUE(KillTimer(hwnd_, kModalTimer));
    // The first call removed the timer, so a second one finds nothing to kill.
    EXPECT_FALSE(KillTimer(hwnd_, kModalTimer));
    clock_.Advance(100);
    EXPECT_TRUE(Drain().empty());
    // Destroying the window ends its timers.
    SetTimer(hwnd_, 1, 10, nullptr);
    DestroyWindow(hwnd_);
    clock_.Advance(100);
    EXPECT_TRUE(Drain().empty());
}

std::atomic<int> g_procCalls{0};
DWORD g_procThread = 0;
// Doubles wParam, so the sender's 21 must come back as 42, and notes which thread ran it.
LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 9) {
        g_procThread = GetCurrentThreadId();
        ++g_procCalls;
        return static_cast<LRESULT>(wParam * 2);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(UserQueue, SendMessageFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult)
{
    WNDCLASSEXA wc;
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "CountingTest";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND h = CreateWindowExA(0, "CountingTest", "c", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::atomic<LRESULT> result{0};
    std::thread sender([&] { result = SendMessageA(h, WM_USER + 9, 21, 0); });
    MSG msg;
    // The sender stays blocked until the owner thread looks at its queue; PeekMessage runs the
    // sent message inside the call and doesn't hand it back in msg. The loop is bounded at 5000
    // rounds of at least 1 ms.
    for (int i = 0; i < 5000 && g_procCalls == 0; ++i) {
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The result is stored only after SendMessage returns, so it is read after the join.
    sender.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(g_procThread, GetCurrentThreadId());
    // Posting to a window that is gone fails and leaves the payload to the sender.
    DestroyWindow(h);
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
}

}  // namespace
