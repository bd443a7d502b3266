/*
 * Starts threads through AfxBeginThread and checks how their objects live and end. One test holds
 * a suspended worker, takes ownership of its object and reads the exit code. The other lets a
 * class-based thread run by itself and learns from an event, set in the destructor, that the
 * object was deleted.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "mfc/winthread.h"

namespace {

std::atomic<int> g_runs{0};

UINT CountAndAnswer(LPVOID param)
{
    ++g_runs;
    return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(param));
}

TEST(CWinThread, SuspendedWorkerKeptWhenAutoDeleteIsCleared)
{
    g_runs = 0;
    CWinThread* t = AfxBeginThread(CountAndAnswer, reinterpret_cast<LPVOID>(std::uintptr_t{77}),
                                   THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_hThread, nullptr);
    EXPECT_NE(t->m_nThreadID, 0u);
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 20), WAIT_TIMEOUT);  // held while suspended
    EXPECT_EQ(g_runs.load(), 0);

    // This must come before ResumeThread: with auto-delete on, the object could go away when the
    // worker ends, and the waits and the delete below still need it.
    t->m_bAutoDelete = FALSE;
    // ResumeThread returns the suspend count from before the call, which is 1 after
    // CREATE_SUSPENDED.
    EXPECT_EQ(t->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(*t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_runs.load(), 1);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 0), WAIT_OBJECT_0);  // the object is still ours
    delete t;
}

HANDLE g_deleted = nullptr;

class CTestThread : public CWinThread {
    DECLARE_DYNCREATE(CTestThread)
public:
    ~CTestThread() override { SetEvent(g_deleted); }
    BOOL InitInstance() override { return TRUE; }
    int Run() override { return 5; }
};
IMPLEMENT_DYNCREATE(CTestThread, CWinThread)

TEST(CWinThread, ThreadClassRunsAndDeletesItself)
{
    g_deleted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(g_deleted, nullptr);
    // The object deletes itself, so t is only compared with null and never dereferenced.
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CTestThread));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(g_deleted, INFINITE), WAIT_OBJECT_0);
    CloseHandle(g_deleted);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CObject)), nullptr);
    EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
}

}  // namespace
