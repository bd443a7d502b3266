// One web service command carried by an HTTP or HTTPS GET request on a
// worker thread of its own. The worker posts every line of the answer and at
// the end one result to a window of the main thread (PostMessage with the
// request's message id: the type in wParam, the value in lParam):
//   0  the answer is complete (every line was posted before)
//   1  one line: a zero-terminated block from the process heap that the
//      receiver frees with HeapFree
//   2  the socket layer failed to start
//   3  no connection to the server
//   4  the request failed: the internet error of the send (a refused server
//      certificate among them), or 0 when reading failed
//   5  no memory for a line
//   6  opening the request failed (0, or the system error when no request
//      handle was made)
// A refused certificate is final: certificate checking is never turned off
// and the request is never sent again, since the URL carries the password.
//
// The messages carry nothing that tells one request from another, so an
// owner that gives up a request cancels it: its worker still runs to its
// end, but posts nothing more (it frees its own line blocks), and the owner
// removes what it had already posted (DiscardPostedMessages).
#pragma once

#include <mutex>

#include "mfc/collections.h"
#include "mfc/string.h"
#include "mfc/winthread.h"
#include "win32/windef.h"

using CStringAArray = CArray<CStringA, const CStringA&>;

class CHttpsRequest {
public:
    enum : WPARAM {
        RESULT_DONE = 0,
        RESULT_LINE = 1,
        RESULT_NO_SOCKETS = 2,
        RESULT_NO_CONNECTION = 3,
        RESULT_SEND_FAILED = 4,
        RESULT_NO_MEMORY = 5,
        RESULT_OPEN_FAILED = 6,
    };

    CHttpsRequest() = default;
    virtual ~CHttpsRequest();
    CHttpsRequest(const CHttpsRequest&) = delete;
    CHttpsRequest& operator=(const CHttpsRequest&) = delete;

    void SetTarget(HWND window, UINT message);
    // Splits the URL (HTTP and HTTPS only) and starts the worker; 1 when it
    // runs, 0 when the socket layer, the URL, its scheme or the thread fails.
    int Start(const char* url);
    // 1 when there is no worker or it ended within the time, else 0.
    int IsWorkerDone(DWORD milliseconds) const;
    // Waits for the worker (without limit when wait is set, else not at all),
    // deletes its thread object and forgets it.
    void CloseWorker(BOOL wait);
    // From now on the worker posts nothing; safe from any thread.
    void Cancel();
    int IsCancelled() const;
    // Removes the request messages waiting in the window's queue, freeing
    // their line blocks (main thread, after Cancel).
    void DiscardPostedMessages() const;

    const CStringA& GetServer() const { return m_strServer; }
    const CStringA& GetObject() const { return m_strObject; }
    WORD GetPort() const { return m_nPort; }
    int IsSecure() const { return m_bSecure; }

private:
    static UINT WorkerMain(LPVOID param);
    void Post(WPARAM type, LPARAM value) const;
    void Run() const;

    CStringA m_strServer;
    CStringA m_strObject;
    WORD m_nPort = 0;
    int m_bSecure = 1;
    HWND m_hWnd = nullptr;
    UINT m_nMessage = 0;
    int m_bCancelled = 0;
    CWinThread* m_pWorker = nullptr;
    mutable std::mutex m_postLock;  // guards m_bCancelled against the worker's posts
};

class CCallHttpsRequest;
// Called once with the final result type; what it answers is not used.
using PFN_WEBREQUEST_DONE = int (*)(int type, CCallHttpsRequest* request);

class CCallHttpsRequest {
public:
    CCallHttpsRequest() = default;
    virtual ~CCallHttpsRequest();
    CCallHttpsRequest(const CCallHttpsRequest&) = delete;
    CCallHttpsRequest& operator=(const CCallHttpsRequest&) = delete;

    // Result type -1, the target, no lines, the callback; 1.
    int Setup(HWND window, UINT message, PFN_WEBREQUEST_DONE callback);
    int Start(const char* url) { return m_request.Start(url); }
    int IsWorkerDone() const { return m_request.IsWorkerDone(0); }
    void CloseWorker(BOOL wait) { m_request.CloseWorker(wait); }
    // Stops the worker's messages and drops those already posted.
    void Abandon()
    {
        m_request.Cancel();
        m_request.DiscardPostedMessages();
    }
    // The handler of the message: a line is kept (its block freed), answer 0;
    // any other type is the result: stored, the callback runs, answer 1 for
    // type 0, else 0.
    int OnMessage(WPARAM type, LPARAM value);
    // The result type is 0 or 2 to 6.
    BOOL IsFinished() const;

    int GetResultType() const { return m_nResultType; }
    LPARAM GetResultValue() const { return m_nResultValue; }
    const CStringAArray& GetLines() const { return m_lines; }
    CHttpsRequest& GetRequest() { return m_request; }

private:
    int m_nResultType = -1;
    LPARAM m_nResultValue = 0;
    CHttpsRequest m_request;
    CStringAArray m_lines;
    PFN_WEBREQUEST_DONE m_pfnCallback = nullptr;
};
