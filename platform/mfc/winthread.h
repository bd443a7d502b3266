// The class library's thread object. A worker runs a thread function; a
// thread class created from its run-time class runs InitInstance, then Run,
// then ExitInstance. The thread handle (m_hThread) is a kernel handle that
// WaitForSingleObject waits on; it is signalled when the thread has ended.
//
// With m_bAutoDelete set (the default) the object deletes itself when its
// thread ends; callers that keep the object create the thread suspended,
// clear m_bAutoDelete and then resume it.
#pragma once

#include "mfc/object.h"
#include "win32/winbase.h"

class CWnd;

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CObject {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread (held until ResumeThread with CREATE_SUSPENDED).
    // FALSE when the system cannot make a thread or one was made already.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    // The previous suspend count; (DWORD)-1 without a thread.
    DWORD ResumeThread();

    operator HANDLE() const { return m_hThread; }

    // The thread class's steps. InitInstance answers whether Run follows;
    // the base answers FALSE. Run answers the exit code; the base has no
    // message loop and answers ExitInstance(). OnIdle answers whether more
    // idle work remains; the base has none.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL OnIdle(LONG lCount);
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    LPVOID m_pThreadParams = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;

private:
    static DWORD StartRoutine(LPVOID parameter);
};

// Makes and starts a worker that runs pfnThreadProc(pParam). Null when the
// thread cannot be made.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Makes an object of a thread class (DECLARE_DYNCREATE, derived from
// CWinThread) and starts it. Null when the class cannot be made.
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
