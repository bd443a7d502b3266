// Message queues: one per thread that uses them, holding messages sent from
// other threads, posted messages, device input, the quit request and timers.
// Retrieval order is that of Windows: sent messages are delivered first,
// then posted messages, then input, then WM_QUIT, then WM_PAINT for an
// invalid window, then WM_TIMER for a timer that is due.

#include <atomic>
#include <chrono>

#include "user/internal.h"
#include "win32/timeapi.h"

namespace platform::userimpl {

// Keeps one Queue per thread id in g_queues and implements message posting, sending, retrieval,
// dispatch and timers on top of it. g_lock guards the map, the queues and the window lookups;
// helpers named Locked expect the caller to hold it, and it is not recursive. A retrieval pumps
// the backend, runs messages sent by other threads with the lock released, then picks one message
// under the lock. Window procedures and timer callbacks run unlocked, because they may call back
// into these functions.
std::mutex g_lock;
std::map<DWORD, std::unique_ptr<Queue>> g_queues;

DWORD Now() { return timeGetTime(); }

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    return m;
}

// Creates the queue on first use. The map holds pointers, so the returned reference survives later
// insertions and ends only when ResetQueues clears the map.
Queue& QueueLocked(DWORD thread)
{
    auto& q = g_queues[thread];
    if (!q) {
        q = std::make_unique<Queue>();
        q->thread = thread;
    }
    return *q;
}

// Unlike QueueLocked this never creates a queue, so a null result tells the caller that the thread
// has none.
Queue* FindQueueLocked(DWORD thread)
{
    auto it = g_queues.find(thread);
    return it == g_queues.end() ? nullptr : it->second.get();
}

void ResetQueues()
{
    for (auto& [tid, q] : g_queues) {
        // SendMessageA loops until its entry is done, so pending entries must be marked before the
        // queues that list them are dropped.
        for (SentMessage* s : q->sent) s->done = true;
        q->cv.notify_all();
    }
    g_queues.clear();
}

namespace {

// Walks up the parent chain, and a window counts as its own descendant. The handle is compared
// before it is looked up, so a message for a window that is already gone still matches a filter
// for that exact handle.
bool IsDescendantLocked(HWND child, HWND ancestor)
{
    for (HWND h = child; h;) {
        if (h == ancestor) return true;
        Window* w = FindLocked(h);
        if (!w) return false;
        h = w->parent;
    }
    return false;
}

bool MatchesLocked(const MSG& m, HWND hwnd, UINT lo, UINT hi)
{
    // A filter of -1 accepts only messages without a window, a null filter accepts any, and
    // another handle accepts that window and its descendants.
    if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
        if (m.hwnd) return false;
    } else if (hwnd) {
        if (!IsDescendantLocked(m.hwnd, hwnd)) return false;
    }
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// The signed difference survives the wrap of the millisecond clock: now = 5 and due = 0xFFFFFFFB
// differ by 10, so the time is reached. It holds only for spans below 2^31 ms, which is why
// SetTimer caps the interval.
bool TimeReached(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

// Delivers the messages that other threads sent to this one. Called without the lock.
void DeliverSent(DWORD tid)
{
    for (;;) {
        SentMessage* s = nullptr;
        WNDPROC proc = nullptr;
        {
            std::lock_guard lock(g_lock);
            Queue* q = FindQueueLocked(tid);
            if (!q || q->sent.empty()) return;
            s = q->sent.front();
            q->sent.pop_front();
            // Once taken, the entry is in use here, and SendMessageA must keep waiting even if the
            // window disappears.
            s->taken = true;
            if (Window* w = FindLocked(s->hwnd)) proc = w->proc;
        }
        LRESULT r = proc ? proc(s->hwnd, s->message, s->wParam, s->lParam) : 0;
        std::lock_guard lock(g_lock);
        s->result = r;
        // The entry lives on the sender's stack. After done is set and the lock is released the
        // sender may return, so nothing may touch the entry beyond this point.
        s->done = true;
        if (Queue* q = FindQueueLocked(tid)) q->cv.notify_all();
        // The sender sleeps on its own queue's condition variable, not on this thread's, so the
        // other queues are woken too.
        for (auto& [id, other] : g_queues) other->cv.notify_all();
    }
}

bool TakeFrom(std::deque<MSG>& list, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!MatchesLocked(*it, hwnd, lo, hi)) continue;
        *out = *it;
        if (remove) list.erase(it);
        return true;
    }
    return false;
}

bool PeekLocked(Queue& q, MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove)
{
    if (TakeFrom(q.posted, msg, hwnd, lo, hi, remove)) return true;
    if (TakeFrom(q.input, msg, hwnd, lo, hi, remove)) {
        // Runs only when the input message is really taken out; a peek that leaves it queued must
        // not count as a retrieval.
        if (remove) KeyStateOnRetrieve(*msg);
        return true;
    }
    const DWORD now = Now();
    // WM_QUIT comes out whatever the filter asks for.
    if (q.quit) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(q.quitCode);
        msg->time = now;
        if (remove) q.quit = false;
        return true;
    }
    const bool inRange = [&](UINT m) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }(WM_PAINT);
    if (inRange) {
        for (auto& [h, w] : g_windows) {
            // WM_PAINT is made up from window state instead of being queued, so a window yields it
            // only while it is invalid, visible, not being destroyed and owned by this thread.
            if (w->thread != q.thread || !w->invalid || !(w->style & WS_VISIBLE) || w->destroying) continue;
            MSG m{};
            m.hwnd = h;
            m.message = WM_PAINT;
            m.time = now;
            if (!MatchesLocked(m, hwnd, lo, hi)) continue;
            *msg = m;
            return true;  // stays until the window is validated
        }
    }
    for (Timer& t : q.timers) {
        if (!TimeReached(now, t.due)) continue;
        MSG m{};
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        m.wParam = t.id;
        m.lParam = reinterpret_cast<LPARAM>(t.proc);
        m.time = now;
        if (!MatchesLocked(m, hwnd, lo, hi)) continue;
        *msg = m;
        // Rearming counts from the retrieval, so missed periods do not pile up: a 100 ms timer due
        // at 1000 but fetched at 1350 gives one message and is next due at 1450.
        if (remove) t.due = now + t.elapse;
        return true;
    }
    return false;
}

thread_local DWORD t_messageTime = 0;

}  // namespace

}  // namespace platform::userimpl

using namespace platform::userimpl;

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Must come before the lock is taken, since PostThreadMessageA locks g_lock itself.
    if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Queue& q = QueueLocked(w->thread);
    q.posted.push_back(MakeMessage(hwnd, message, wParam, lParam));
    q.cv.notify_all();
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(g_lock);
    // A thread posting to itself gets a queue made on demand; any other target must already have
    // one, or the call fails.
    Queue* q = threadId == GetCurrentThreadId() ? &QueueLocked(threadId) : FindQueueLocked(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->posted.push_back(MakeMessage(nullptr, message, wParam, lParam));
    q->cv.notify_all();
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD me = GetCurrentThreadId();
    // The target queue holds a bare pointer to this local, so the function may return only after
    // the entry is done or has been removed from the queue.
    SentMessage s{hwnd, message, wParam, lParam};
    {
        std::unique_lock lock(g_lock);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // A window of the calling thread is called directly, ahead of anything queued, with the
        // lock dropped first.
        if (w->thread == me) {
            WNDPROC proc = w->proc;
            lock.unlock();
            return proc ? proc(hwnd, message, wParam, lParam) : 0;
        }
        Queue& target = QueueLocked(w->thread);
        target.sent.push_back(&s);
        target.cv.notify_all();
    }
    // Wait for the owner thread, delivering what is sent to this thread meanwhile.
    for (;;) {
        // Without this, two threads sending to each other would both wait forever.
        DeliverSent(me);
        std::unique_lock lock(g_lock);
        if (s.done) return s.result;
        Queue& mine = QueueLocked(me);
        mine.cv.wait_for(lock, std::chrono::milliseconds(5));
        if (s.done) return s.result;
        // The window went away before its thread took the message.
        if (!s.taken && !FindLocked(hwnd)) {
            // The pointer must leave the queue before this stack frame ends. As taken is checked
            // under the same lock, no DeliverSent is working on the entry.
            for (auto& [tid, q] : g_queues) std::erase(q->sent, &s);
            return 0;
        }
    }
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!msg) return FALSE;
    const DWORD me = GetCurrentThreadId();
    // Pumped before g_lock is taken because a backend may call PostQuitMessage, which locks it.
    if (auto* backend = platform::GetWindowBackend()) backend->PumpEvents();
    DeliverSent(me);
    std::lock_guard lock(g_lock);
    Queue& q = QueueLocked(me);
    if (!PeekLocked(q, msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0)) return FALSE;
    t_messageTime = msg->time;
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) return -1;
    const DWORD me = GetCurrentThreadId();
    for (;;) {
        if (PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
        std::unique_lock lock(g_lock);
        Queue& q = QueueLocked(me);
        // Wait for news; waiting messages that the filter leaves out are none.
        // Timers run on the game's clock, which may be a test clock: look again soon.
        q.cv.wait_for(lock, std::chrono::milliseconds(2));
    }
}

// Waits at most once and briefly, then returns TRUE even if nothing arrived, so callers have to
// check again themselves.
BOOL WaitMessage()
{
    const DWORD me = GetCurrentThreadId();
    if (auto* backend = platform::GetWindowBackend()) backend->PumpEvents();
    std::unique_lock lock(g_lock);
    Queue& q = QueueLocked(me);
    if (q.posted.empty() && q.input.empty() && q.sent.empty() && !q.quit)
        q.cv.wait_for(lock, std::chrono::milliseconds(2));
    return TRUE;
}

DWORD GetQueueStatus(UINT /*flags*/)
{
    std::lock_guard lock(g_lock);
    Queue& q = QueueLocked(GetCurrentThreadId());
    return static_cast<DWORD>(q.posted.size() + q.input.size() + q.sent.size());
}

DWORD GetMessageTime() { return t_messageTime; }

void PostQuitMessage(int exitCode)
{
    std::lock_guard lock(g_lock);
    Queue& q = QueueLocked(GetCurrentThreadId());
    // Quit is a flag, not a queued message: repeated calls before retrieval give a single WM_QUIT
    // with the last exit code.
    q.quit = true;
    q.quitCode = exitCode;
    q.cv.notify_all();
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // Printable text arrives from the device as WM_CHAR of its own; here only
    // the keys that stand for control characters produce one.
    UINT ch = 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (msg->wParam) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = ctrl ? 10 : 13; break;
    case VK_ESCAPE: ch = 27; break;
    default:
        // Ctrl with a letter gives its control character: for 'C' that is 'C' - 'A' + 1 = 3.
        if (ctrl && msg->wParam >= 'A' && msg->wParam <= 'Z') ch = static_cast<UINT>(msg->wParam - 'A' + 1);
        break;
    }
    if (!ch || msg->message == WM_SYSKEYDOWN) return FALSE;
    std::lock_guard lock(g_lock);
    Window* w = FindLocked(msg->hwnd);
    if (!w) return FALSE;
    MSG m = *msg;
    m.message = WM_CHAR;
    m.wParam = ch;
    m.lParam = msg->lParam;
    // The character comes next, ahead of any other posted message.
    QueueLocked(w->thread).posted.push_front(m);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg) return 0;
    // The callback travels in lParam, as PeekLocked stored it. No window is looked up, so timers
    // without a window work as well.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(g_lock);
        Window* w = FindLocked(msg->hwnd);
        if (!w) return 0;
        // A window procedure runs only on the thread that owns the window; a message for another
        // thread's window is dropped with result 0.
        if (w->thread != GetCurrentThreadId()) return 0;
        proc = w->proc;
    }
    return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (elapse < 10) elapse = 10;
    if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
    std::lock_guard lock(g_lock);
    DWORD thread = GetCurrentThreadId();
    if (hwnd) {
        Window* w = FindLocked(hwnd);
        if (!w || w->thread != thread) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    }
    Queue& q = QueueLocked(thread);
    // The id passed in is ignored here. The search starts at 0x8000 and takes the first id that no
    // other windowless timer of this thread uses.
    if (!hwnd) {
        // Thread timers get ids of their own.
        UINT_PTR next = 0x7FFF;
        bool used = true;
        while (used) {
            ++next;
            used = false;
            for (const Timer& t : q.timers) used |= (!t.hwnd && t.id == next);
        }
        id = next;
    }
    // Setting a window timer that already exists restarts it with the new interval and callback
    // instead of adding a second one.
    for (Timer& t : q.timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = Now() + elapse;
            // Zero means failure to the caller, so a window timer with id 0 reports 1. It is still
            // stored under 0, and KillTimer needs that 0.
            return hwnd ? (id ? id : 1) : id;
        }
    }
    q.timers.push_back(Timer{hwnd, id, elapse, proc, Now() + elapse});
    return hwnd ? (id ? id : 1) : id;
}

// Searches only the calling thread's timers. WM_TIMER is generated at retrieval and not queued, so
// a killed timer leaves no message waiting in the queue.
BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(g_lock);
    Queue& q = QueueLocked(GetCurrentThreadId());
    for (auto it = q.timers.begin(); it != q.timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            q.timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

namespace {
std::atomic<platform::MessageFilterHook> g_filterHook{nullptr};
}

void platform::SetMessageFilterHook(MessageFilterHook hook) { g_filterHook.store(hook); }

BOOL CallMsgFilterA(MSG* msg, int code)
{
    // Loaded once, so the null test and the call use the same hook even if another thread replaces
    // it in between.
    platform::MessageFilterHook hook = g_filterHook.load();
    return hook && msg ? hook(code, msg) : FALSE;
}
