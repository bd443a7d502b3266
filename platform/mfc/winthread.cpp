// CWinThread over the platform's kernel threads.

#include "mfc/winthread.h"

// Runs either a thread function or an object's own InitInstance, Run and ExitInstance steps on a
// kernel thread. AfxBeginThread obtains the object, Start creates its thread suspended, sets the
// priority and resumes it, and StartRoutine then runs on the new thread and finishes with Delete.
// While m_bAutoDelete is set, the object can be gone as soon as its thread is resumed, so code
// that needs it later must clear the flag before that.
IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pThreadParams(pParam), m_pfnThreadProc(pfnThreadProc)
{}

CWinThread::~CWinThread()
{
    // Closing the handle does not end the thread, which may itself be running this destructor by
    // way of Delete.
    if (m_hThread) CloseHandle(m_hThread);
    m_hThread = nullptr;
}

DWORD CWinThread::StartRoutine(LPVOID parameter)
{
    auto* self = static_cast<CWinThread*>(parameter);
    UINT code;
    if (self->m_pfnThreadProc) {
        code = self->m_pfnThreadProc(self->m_pThreadParams);
    } else if (!self->InitInstance()) {
        // When InitInstance answers FALSE, Run is skipped but ExitInstance still supplies the exit
        // code.
        code = static_cast<UINT>(self->ExitInstance());
    } else {
        code = static_cast<UINT>(self->Run());
    }
    // The exit code is held in a local because Delete may free self; nothing may touch self after
    // this call.
    self->Delete();
    return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // The handle stays set after the thread has ended, so a second call is refused even then.
    if (m_hThread) return FALSE;
    // Made suspended, so that the handle and id are stored before the
    // thread can run (and, with auto-delete, delete the object).
    DWORD id = 0;
    HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, &CWinThread::StartRoutine, this,
                              dwCreateFlags | CREATE_SUSPENDED, &id);
    if (!h) return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
    return TRUE;
}

int CWinThread::GetThreadPriority()
{
    return m_hThread ? ::GetThreadPriority(m_hThread) : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return m_hThread ? ::SetThreadPriority(m_hThread, nPriority) : FALSE;
}

DWORD CWinThread::ResumeThread() { return m_hThread ? ::ResumeThread(m_hThread) : static_cast<DWORD>(-1); }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() { return ExitInstance(); }

int CWinThread::ExitInstance() { return 0; }

BOOL CWinThread::OnIdle(LONG lCount) { return lCount < 0; }

void CWinThread::Delete()
{
    if (m_bAutoDelete) delete this;
}

namespace {

CWinThread* Start(CWinThread* pThread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                  LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // Forcing CREATE_SUSPENDED keeps the thread from running a single instruction before its
    // priority is set; the caller's own flag decides below whether it is resumed.
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        pThread->Delete();
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
    return pThread;
}

}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc) return nullptr;
    return Start(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // The class check must come first, since the static_cast below does not verify the type.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
    auto* pThread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!pThread) return nullptr;
    return Start(pThread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}
