/*
 * Fetches one web address on a worker thread and brings the answer back to a window as posted
 * messages. Setup stores the target window, then Start fills in the server, object and port and
 * only afterwards lets the worker run, so Run reads them without a lock. The worker posts each
 * line as a heap block and then a result, and OnMessage collects them on the receiving side. Only
 * the cancel flag changes while a worker runs, so the mutex guards it together with the posting.
 */
#include "app/services/webrequest.h"

#include <cstring>
#include <memory>
#include <new>

#include "user/winuser.h"
#include "win32/heapapi.h"
#include "win32/winbase.h"
#include "wininet/afxinet.h"

// ---- worker side ---------------------------------------------------------------------

CHttpsRequest::~CHttpsRequest()
{
    // The worker reads this object until it ends: never leave it running on
    // freed data. The application deletes requests only after their worker
    // has ended, so this does not wait in practice.
    CloseWorker(!IsWorkerDone(0));
}

void CHttpsRequest::SetTarget(HWND window, UINT message)
{
    m_hWnd = window;
    m_nMessage = message;
}

int CHttpsRequest::Start(const char* url)
{
    if (!AfxSocketInit()) return 0;
    DWORD type = 0;
    CStringA server;
    CStringA object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(url, type, server, object, port)) return 0;
    if (type != AFX_INET_SERVICE_HTTP && type != AFX_INET_SERVICE_HTTPS) return 0;
    // A worker still reading the old target keeps it.
    if (m_pWorker) {
        if (!IsWorkerDone(0)) return 0;
        CloseWorker(FALSE);
    }
    m_strServer = server;
    m_strObject = object;
    m_nPort = port;
    {
        // Reached only when the previous worker has ended, so clearing the flag cannot let a
        // cancelled worker post again.
        std::lock_guard<std::mutex> lock(m_postLock);
        m_bCancelled = 0;
    }
    m_bSecure = type == AFX_INET_SERVICE_HTTPS ? 1 : 0;
    // Started suspended so that automatic deletion is off and m_pWorker is set before the thread
    // can end; a quick worker would otherwise delete its own object and leave the pointer
    // dangling.
    CWinThread* worker = AfxBeginThread(&CHttpsRequest::WorkerMain, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!worker) return 0;
    worker->m_bAutoDelete = FALSE;
    m_pWorker = worker;
    worker->ResumeThread();
    return 1;
}

int CHttpsRequest::IsWorkerDone(DWORD milliseconds) const
{
    if (!m_pWorker || !m_pWorker->m_hThread) return 1;
    return WaitForSingleObject(m_pWorker->m_hThread, milliseconds) == WAIT_OBJECT_0 ? 1 : 0;
}

void CHttpsRequest::CloseWorker(BOOL wait)
{
    if (!m_pWorker) return;
    if (wait && m_pWorker->m_hThread) WaitForSingleObject(m_pWorker->m_hThread, INFINITE);
    // Without the wait the caller must already know that the thread has ended, as Start does.
    delete m_pWorker;
    m_pWorker = nullptr;
}

UINT CHttpsRequest::WorkerMain(LPVOID param)
{
    static_cast<const CHttpsRequest*>(param)->Run();
    return 0;
}

void CHttpsRequest::Cancel()
{
    // Taking the lock lets a post in progress finish first, so after this returns the queue gets
    // no further message and can be drained for good.
    std::lock_guard<std::mutex> lock(m_postLock);
    m_bCancelled = 1;
}

int CHttpsRequest::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_postLock);
    return m_bCancelled;
}

void CHttpsRequest::DiscardPostedMessages() const
{
    // A zero message would make both filter bounds zero, which PeekMessage takes as no filter, and
    // unrelated messages would be removed.
    if (!m_hWnd || !m_nMessage) return;
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, m_nMessage, m_nMessage, PM_REMOVE)) {
        if (msg.wParam == RESULT_LINE && msg.lParam)
            HeapFree(GetProcessHeap(), 0, reinterpret_cast<LPVOID>(msg.lParam));
    }
}

void CHttpsRequest::Post(WPARAM type, LPARAM value) const
{
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        // The lock covers both the test and the post, so Cancel cannot fall between them. A
        // successful post hands the line block to the receiver.
        if (!m_bCancelled && PostMessageA(m_hWnd, m_nMessage, type, value)) return;
    }
    // Nobody will take the line: free it here.
    if (type == RESULT_LINE && value) HeapFree(GetProcessHeap(), 0, reinterpret_cast<LPVOID>(value));
}

void CHttpsRequest::Run() const
{
    if (!AfxSocketInit()) {
        Post(RESULT_NO_SOCKETS, 0);
        return;
    }
    CInternetSession session(nullptr, 1, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr, 0);
    std::unique_ptr<CHttpConnection> connection;
    try {
        connection.reset(session.GetHttpConnection(m_strServer.GetString(), m_nPort, nullptr, nullptr));
    } catch (CInternetException* e) {
        e->Delete();
        session.Close();
        Post(RESULT_NO_CONNECTION, 0);
        return;
    } catch (const std::bad_alloc&) {
        session.Close();
        Post(RESULT_NO_CONNECTION, 0);
        return;
    }

    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | (m_bSecure ? INTERNET_FLAG_SECURE : 0);
    std::unique_ptr<CHttpFile> file;
    try {
        file.reset(connection->OpenRequest("GET", m_strObject.GetString(), nullptr, 1, nullptr, nullptr, flags));
    } catch (CException* e) {
        e->Delete();
        connection->Close();
        session.Close();
        Post(RESULT_OPEN_FAILED, 0);
        return;
    } catch (const std::bad_alloc&) {
        connection->Close();
        session.Close();
        Post(RESULT_OPEN_FAILED, 0);
        return;
    }
    if (!file || !static_cast<HINTERNET>(*file)) {
        // Read before the Close calls, which may overwrite the thread's last error.
        const DWORD error = GetLastError();
        connection->Close();
        session.Close();
        Post(RESULT_OPEN_FAILED, static_cast<LPARAM>(error));
        return;
    }

    // Failure is the preset result; only a complete read or a failed allocation replaces it.
    WPARAM type = RESULT_SEND_FAILED;
    LPARAM value = 0;
    bool sent = false;
    try {
        file->SendRequest();
        sent = true;
    } catch (CInternetException* e) {
        // A refused certificate ends here too: it is never retried.
        value = static_cast<LPARAM>(e->m_dwError);
        e->Delete();
    }
    if (sent) {
        try {
            CStringA line;
            bool complete = true;
            while (file->ReadString(line)) {
                const std::size_t length = static_cast<std::size_t>(line.GetLength());
                // An empty line is posted too, as a one-byte block holding just the terminator;
                // the answer's parser needs it as a divider.
                auto* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length + 1));
                if (!block) {
                    type = RESULT_NO_MEMORY;
                    value = 0;
                    complete = false;
                    break;
                }
                std::memcpy(block, line.GetString(), length);
                block[length] = 0;
                Post(RESULT_LINE, reinterpret_cast<LPARAM>(block));
            }
            if (complete) {
                type = RESULT_DONE;
                value = 0;
            }
        } catch (CInternetException* e) {
            e->Delete();
            // Lines posted earlier stay posted. The smart pointers then release the file before
            // the connection, and the session last.
            Post(RESULT_SEND_FAILED, 0);
            return;
        }
    }
    file->Close();
    connection->Close();
    session.Close();
    // Posted after the lines from the same thread, so the receiver has them all before the result.
    Post(type, value);
}

// ---- main-thread side ----------------------------------------------------------------

CCallHttpsRequest::~CCallHttpsRequest() = default;

int CCallHttpsRequest::Setup(HWND window, UINT message, PFN_WEBREQUEST_DONE callback)
{
    // -1 lies outside the result types, so IsFinished stays false until a result arrives.
    m_nResultType = -1;
    m_nResultValue = 0;
    m_request.SetTarget(window, message);
    m_lines.RemoveAll();
    m_pfnCallback = callback;
    return 1;
}

int CCallHttpsRequest::OnMessage(WPARAM type, LPARAM value)
{
    if (type == CHttpsRequest::RESULT_LINE) {
        auto* block = reinterpret_cast<char*>(value);
        if (block) {
            // The array keeps its own copy of the text, so the block can be freed at once.
            m_lines.Add(CStringA(block));
            HeapFree(GetProcessHeap(), 0, block);
        }
        return 0;
    }
    m_nResultType = static_cast<int>(type);
    m_nResultValue = value;
    // Type and value are stored first, so the callback can read them through the request it is
    // given.
    if (m_pfnCallback) m_pfnCallback(m_nResultType, this);
    return type == CHttpsRequest::RESULT_DONE ? 1 : 0;
}

BOOL CCallHttpsRequest::IsFinished() const { return m_nResultType == 0 || (m_nResultType >= 2 && m_nResultType <= 6); }
