/*
 * Backs Win32 handles, waits, events, mutexes, threads and critical sections with C++ standard
 * threading and flock. A HANDLE is a number that g_handles maps to a shared object. Waits by
 * handle go through WaitOn, which tests and takes object state under g_lock and sleeps on
 * g_changed until a setter, a releaser or an ending thread notifies it. A named mutex also holds a
 * lock file, so that other processes can see the name is in use; its owner and recursion count
 * stay within this process. Critical sections stand apart, each with its own recursive mutex.
 */
#include "win32/winbase.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Per thread, so a failure on one thread cannot overwrite the code another is about to read. Not
// every success resets it: SetEvent leaves it as it was.
thread_local DWORD t_lastError = 0;

// Ids start at 0x1000 and step by 4. 0 is not handed out at the start because it means "no id yet"
// in t_threadId and "no owner" in MutexObj.
std::atomic<DWORD> g_nextThreadId{0x1000};
thread_local DWORD t_threadId = 0;
thread_local int t_priority = THREAD_PRIORITY_NORMAL;

// Gives a thread that CreateThread did not make, such as the main one, an id on first use. Threads
// made there store theirs before their start routine runs.
DWORD CurrentThreadId()
{
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(4);
    return t_threadId;
}

// ---- objects ---------------------------------------------------------------

enum class Kind { Event, Thread, Mutex, File };

// The kind must match the derived class: the casts below are static and rely on it alone.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    const Kind kind;
};

struct EventObj : Object {
    EventObj(bool manual, bool initial) : Object(Kind::Event), manualReset(manual), signaled(initial) {}
    bool manualReset;
    bool signaled;
    std::string name;
};

// Shared by the handle table and the running thread, so closing the handle neither stops the
// thread nor frees this state.
struct ThreadObj : Object {
    ThreadObj() : Object(Kind::Thread) {}
    DWORD id = 0;
    DWORD suspendCount = 0;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
};

// Owns the descriptor and closes it with the last reference, which can be later than CloseHandle
// if a wait still holds the object. A copy would close the same descriptor twice, hence the
// deleted copying.
struct FileObj : Object {
    explicit FileObj(int descriptor) : Object(Kind::File), fd(descriptor) {}
    ~FileObj() override { ::close(fd); }
    FileObj(const FileObj&) = delete;
    FileObj& operator=(const FileObj&) = delete;
    const int fd;
};

// A lock file held with a shared flock while this process has the name open.
struct NameLock {
    int fd = -1;
    ~NameLock()
    {
        if (fd >= 0) ::close(fd);  // closing drops the flock
    }
};

// Owner and recursion are both 0 while the mutex is free. nameLock is null for an unnamed mutex;
// otherwise it lives as long as the object, so the name is given up with the last reference.
struct MutexObj : Object {
    MutexObj() : Object(Kind::Mutex) {}
    DWORD owner = 0;
    DWORD recursion = 0;
    std::string name;
    std::unique_ptr<NameLock> nameLock;
};

// Every object state change happens under g_lock and wakes every waiter; the
// game has a handful of threads, so one condition is plenty. The state is
// never destroyed: a worker may still be finishing while the process exits.
std::mutex& g_lock = *new std::mutex;
std::condition_variable& g_changed = *new std::condition_variable;
auto& g_handles = *new std::unordered_map<std::uintptr_t, std::shared_ptr<Object>>;
std::uintptr_t g_nextHandle = 0x100;
// Weak pointers, so a name alone keeps no object alive. After the last reference goes, the entry
// expires and the next create of that name puts a new object in the same slot.
auto& g_namedEvents = *new std::map<std::string, std::weak_ptr<EventObj>>;
auto& g_namedMutexes = *new std::map<std::string, std::weak_ptr<MutexObj>>;

// The caller holds g_lock. Each call makes a new handle (0x100, 0x104, ...), even for an object
// that has one already, so each must be closed on its own.
HANDLE AddHandleLocked(std::shared_ptr<Object> obj)
{
    std::uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    g_handles.emplace(h, std::move(obj));
    return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<Object> FindLocked(HANDLE h)
{
    auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(h));
    return it == g_handles.end() ? nullptr : it->second;
}

// The object of a handle of one kind; null, with ERROR_INVALID_HANDLE set,
// for any other handle.
template <class T>
std::shared_ptr<T> FindAsLocked(HANDLE h, Kind kind)
{
    auto obj = FindLocked(h);
    if (!obj || obj->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(obj);
}

// Changes nothing, so a wait for all can test every object before it takes one. A mutex also
// counts as signaled for the thread that owns it, which lets the owner wait again without blocking
// itself.
bool IsSignaledLocked(const Object& o, DWORD tid)
{
    switch (o.kind) {
    case Kind::Event: return static_cast<const EventObj&>(o).signaled;
    case Kind::Thread: return static_cast<const ThreadObj&>(o).done;
    case Kind::Mutex: {
        const auto& m = static_cast<const MutexObj&>(o);
        return m.owner == 0 || m.owner == tid;
    }
    case Kind::File: return true;
    }
    return false;
}

// Call only after IsSignaledLocked said yes, under the same hold of g_lock. An auto-reset event is
// cleared so that one set lets one waiter through; a mutex gains one level of recursion. Threads
// and files have nothing to take.
void ConsumeLocked(Object& o, DWORD tid)
{
    if (o.kind == Kind::Event) {
        auto& e = static_cast<EventObj&>(o);
        if (!e.manualReset) e.signaled = false;
    } else if (o.kind == Kind::Mutex) {
        auto& m = static_cast<MutexObj&>(o);
        m.owner = tid;
        ++m.recursion;
    }
}

DWORD WaitOn(const HANDLE* handles, DWORD count, bool waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const DWORD tid = CurrentThreadId();
    // Fixed once, so wake-ups meant for other waiters do not lengthen the wait. INFINITE does not
    // use it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(g_lock);
    // On the stack: a wait of every frame allocates nothing.
    std::array<std::shared_ptr<Object>, MAXIMUM_WAIT_OBJECTS> held;
    for (DWORD i = 0; i < count; ++i) {
        // These references keep the objects alive even if another thread closes the handles during
        // the wait. One unknown handle fails the whole call before anything is taken.
        held[i] = FindLocked(handles[i]);
        if (!held[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    const std::span<std::shared_ptr<Object>> objects(held.data(), count);
    // Takes what the wait asks for when it is there, with the answer.
    DWORD result = WAIT_TIMEOUT;
    // Runs as the wait's predicate with g_lock held, so testing and taking are one step and two
    // waiters cannot both get the same auto-reset event.
    const auto take = [&] {
        if (waitAll) {
            // Nothing is consumed until all are signaled. If event A is set but mutex B belongs to
            // another thread, A stays set for other waiters.
            for (const auto& o : objects)
                if (!IsSignaledLocked(*o, tid)) return false;
            for (auto& o : objects) ConsumeLocked(*o, tid);
            result = WAIT_OBJECT_0;
            return true;
        }
        // The lowest index wins. With objects 1 and 2 of three signaled, the answer is
        // WAIT_OBJECT_0 + 1 and object 2 is left untouched.
        for (DWORD i = 0; i < count; ++i) {
            if (IsSignaledLocked(*objects[i], tid)) {
                ConsumeLocked(*objects[i], tid);
                result = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    };
    // The objects are checked again after every wake-up, and once more when
    // time runs out: the state may have changed just then.
    if (milliseconds == 0) return take() ? result : WAIT_TIMEOUT;
    if (milliseconds == INFINITE)
        g_changed.wait(lock, take);
    else if (!g_changed.wait_until(lock, deadline, take))
        return WAIT_TIMEOUT;
    return result;
}

// ---- lock files of named mutexes ------------------------------------------------

std::mutex g_folderLock;
// Empty until a folder is set or first needed; guarded by g_folderLock, not g_lock.
std::string g_mutexFolder;

// Takes XDG_RUNTIME_DIR only if it is an existing folder this process can write to. Otherwise the
// folder carries the user id, /tmp/ryo-1000 for user 1000, so that users do not share one.
std::string DefaultMutexFolder()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (xdg && *xdg && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && ::access(xdg, W_OK) == 0) return xdg;
    std::string dir = "/tmp/ryo-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

// Keeps the default once it is worked out, so a later change of the environment does not move the
// lock files in mid-run.
std::string MutexFolder()
{
    std::lock_guard<std::mutex> g(g_folderLock);
    if (g_mutexFolder.empty()) g_mutexFolder = DefaultMutexFolder();
    return g_mutexFolder;
}

// Holds the guard file of one name while a process checks and takes it, so
// that the check "does anybody hold it" and the taking are one step.
class GuardLock {
public:
    // Blocks while another holder has the guard, and tries again when a signal interrupts the
    // wait.
    explicit GuardLock(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
        }
    }
    ~GuardLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Took means nobody else held the name, TookExisting that somebody did. NotFound, when only
// opening, covers both a missing file and one that nobody holds.
enum class TakeResult { Failed, NotFound, Took, TookExisting };

// Opens the lock file of a name and holds it shared. With create, a missing
// file is made. Tells whether another open description (another process, or
// another handle of this one) held it already.
TakeResult TakeNameLock(const std::string& path, bool create, std::unique_ptr<NameLock>& out)
{
    // Declared before the lock below, so on an early return the lock file is closed first and the
    // guard released last. Other users of the guard thus never see the brief exclusive lock.
    GuardLock guard(path + ".guard");
    if (!guard.ok()) return create ? TakeResult::Failed : TakeResult::NotFound;
    auto lock = std::make_unique<NameLock>();
    lock->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (lock->fd < 0) return errno == ENOENT ? TakeResult::NotFound : TakeResult::Failed;
    bool heldElsewhere = false;
    // The exclusive try is the probe: it succeeds only when no other description holds the file.
    // EWOULDBLOCK means there is a holder; any other error is a real failure.
    if (::flock(lock->fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return TakeResult::Failed;
        heldElsewhere = true;
    }
    // The file stays on disk after its last holder ends, so its presence alone does not prove that
    // the name is in use.
    if (!heldElsewhere && !create) return TakeResult::NotFound;  // nobody holds it; `lock` closes and frees it
    // Only holders of the guard ever hold the file exclusively, so this never
    // waits on another process.
    if (::flock(lock->fd, LOCK_SH) != 0) return TakeResult::Failed;
    // The lock is shared by now. Others can join it, yet their exclusive probe fails for as long
    // as this one is held.
    out = std::move(lock);
    return heldElsewhere ? TakeResult::TookExisting : TakeResult::Took;
}

// Looks in this process's table first, then asks the lock file about other processes, then looks
// in the table again before adding a new object.
HANDLE OpenOrCreateNamedMutex(const char* name, bool create, bool initialOwner)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_namedMutexes.find(name);
        if (it != g_namedMutexes.end()) {
            if (auto m = it->second.lock()) {
                SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
                return AddHandleLocked(m);
            }
        }
    }
    std::unique_ptr<NameLock> fileLock;
    // g_lock is not held here: the guard may wait on another process, and that would stall every
    // wait and handle call of this one.
    const TakeResult r = TakeNameLock(platform::MutexLockPath(name), create, fileLock);
    if (r == TakeResult::NotFound) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (r == TakeResult::Failed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The table may have changed while g_lock was free. If another thread has added the name,
    // fileLock is dropped on return and that thread's own descriptor keeps the name held.
    std::lock_guard<std::mutex> lock(g_lock);
    auto& slot = g_namedMutexes[name];
    if (auto m = slot.lock()) {  // another thread of ours got there first
        SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return AddHandleLocked(m);
    }
    auto m = std::make_shared<MutexObj>();
    m->name = name;
    m->nameLock = std::move(fileLock);
    // Only a name that nobody held gives initial ownership. A second process creating the same
    // name gets a handle to an unowned mutex and ERROR_ALREADY_EXISTS, whatever it asked for.
    if (create && initialOwner && r == TakeResult::Took) {
        m->owner = CurrentThreadId();
        m->recursion = 1;
    }
    slot = m;
    SetLastError(create && r == TakeResult::TookExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return AddHandleLocked(m);
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

// Removes one handle, not necessarily the object, which lives on while other handles, a wait or a
// running thread refer to it. Dropping the last reference to a named mutex also drops its flock.
BOOL CloseHandle(HANDLE h)
{
    std::shared_ptr<Object> dropped;  // destroyed after the table lock is released
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == g_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    dropped = std::move(it->second);
    g_handles.erase(it);
    return TRUE;
}

namespace platform {

// Takes over the descriptor: closing the handle closes it, so the caller must not.
HANDLE AddFileHandle(int fd)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return AddHandleLocked(std::make_shared<FileObj>(fd));
}

// The handle still owns the descriptor, so use it only while the handle is open.
int FileDescriptorOf(HANDLE h)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto file = FindAsLocked<FileObj>(h, Kind::File);
    return file ? file->fd : -1;
}

}  // namespace platform

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) { return WaitOn(&h, 1, false, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    return WaitOn(handles, count, waitAll != FALSE, milliseconds);
}

// Named events are known within this process only. If the name exists, both flags are ignored and
// the caller gets another handle to the same event. Success sets ERROR_SUCCESS explicitly, because
// the last error is how callers tell a new event from an existing one.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (name && *name) {
        auto& slot = g_namedEvents[name];
        if (auto e = slot.lock()) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return AddHandleLocked(e);
        }
        auto e = std::make_shared<EventObj>(manualReset != FALSE, initialState != FALSE);
        e->name = name;
        slot = e;
        SetLastError(ERROR_SUCCESS);
        return AddHandleLocked(e);
    }
    SetLastError(ERROR_SUCCESS);
    return AddHandleLocked(std::make_shared<EventObj>(manualReset != FALSE, initialState != FALSE));
}

// Sets are not counted: two of them before any wait still let only one waiter through an
// auto-reset event.
BOOL SetEvent(HANDLE event)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto e = FindAsLocked<EventObj>(event, Kind::Event);
        if (!e) return FALSE;
        e->signaled = true;
    }
    // Waiters for different objects share g_changed, so waking just one could pick a thread that
    // waits for something else.
    g_changed.notify_all();
    return TRUE;
}

// Wakes nobody, since clearing an event cannot complete a wait.
BOOL ResetEvent(HANDLE event)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto e = FindAsLocked<EventObj>(event, Kind::Event);
    if (!e) return FALSE;
    e->signaled = false;
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    if (name && *name) return OpenOrCreateNamedMutex(name, true, initialOwner != FALSE);
    // No other thread can reach the object before it has a handle, so its owner is set without the
    // lock.
    auto m = std::make_shared<MutexObj>();
    if (initialOwner) {
        m->owner = CurrentThreadId();
        m->recursion = 1;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    SetLastError(ERROR_SUCCESS);
    return AddHandleLocked(m);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenOrCreateNamedMutex(name, false, false);
}

// Each successful wait needs its own release. Created with initial ownership and waited on once,
// the recursion is 2; the first release leaves 1 and the second frees the mutex.
BOOL ReleaseMutex(HANDLE mutex)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto m = FindAsLocked<MutexObj>(mutex, Kind::Mutex);
        if (!m) return FALSE;
        if (m->owner != CurrentThreadId() || m->recursion == 0) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--m->recursion == 0) m->owner = 0;
    }
    g_changed.notify_all();
    return TRUE;
}

// ---- threads -----------------------------------------------------------------

#define RYO_CURRENT_THREAD_PSEUDO (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)))

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<ThreadObj>();
    // Chosen here rather than on the new thread, so the caller gets the id even while the thread
    // is suspended.
    t->id = g_nextThreadId.fetch_add(4);
    t->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE h;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        h = AddHandleLocked(t);
    }
    try {
        // Holds its own reference to the ThreadObj, so the thread can still record its end after
        // the caller has closed the handle.
        std::thread([t, start, parameter] {
            {
                std::unique_lock<std::mutex> lock(g_lock);
                // A thread created suspended parks here, before its start routine, until
                // ResumeThread brings the count to 0.
                g_changed.wait(lock, [&] { return t->suspendCount == 0; });
                t_priority = t->priority;
            }
            t_threadId = t->id;
            const DWORD code = start(parameter);
            {
                std::lock_guard<std::mutex> lock(g_lock);
                // Stored under the same lock as done, so whoever sees the thread signaled also
                // reads its real exit code.
                t->exitCode = code;
                t->done = true;
            }
            g_changed.notify_all();
        }).detach();
    } catch (...) {
        // The handle was added before the launch, so a failed launch has to take it out again.
        std::lock_guard<std::mutex> lock(g_lock);
        g_handles.erase(reinterpret_cast<std::uintptr_t>(h));
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = t->id;
    SetLastError(ERROR_SUCCESS);
    return h;
}

// Returns the count from before the call: 1 for a thread created suspended, then 0 if called
// again. The count does not go below 0.
DWORD ResumeThread(HANDLE thread)
{
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto t = FindAsLocked<ThreadObj>(thread, Kind::Thread);
        if (!t) return static_cast<DWORD>(-1);
        previous = t->suspendCount;
        if (t->suspendCount > 0) --t->suspendCount;
    }
    g_changed.notify_all();
    return previous;
}

// Priorities are only recorded; no scheduler call is made. The pseudo handle is tested first
// because it has no entry in g_handles.
BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread == RYO_CURRENT_THREAD_PSEUDO) {
        t_priority = priority;
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    auto t = FindAsLocked<ThreadObj>(thread, Kind::Thread);
    if (!t) return FALSE;
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    if (thread == RYO_CURRENT_THREAD_PSEUDO) return t_priority;
    std::lock_guard<std::mutex> lock(g_lock);
    auto t = FindAsLocked<ThreadObj>(thread, Kind::Thread);
    if (!t) return THREAD_PRIORITY_ERROR_RETURN;
    return t->priority;
}

// Gives STILL_ACTIVE until the start routine has returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto t = FindAsLocked<ThreadObj>(thread, Kind::Thread);
    if (!t || !exitCode) {
        SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = t->exitCode;
    return TRUE;
}

DWORD GetCurrentThreadId() { return CurrentThreadId(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
HANDLE GetCurrentThread() { return RYO_CURRENT_THREAD_PSEUDO; }

// ---- critical sections -----------------------------------------------------------

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }

// The spin count is ignored.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    InitializeCriticalSection(cs);
    return TRUE;
}

// No thread may be inside the section. With the pointer cleared, a second delete does nothing.
void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

// The section must have been initialized. The owning thread may enter again, and must leave as
// many times as it entered.
void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }

// ---- mutex folder ----------------------------------------------------------------

namespace platform {

// Affects only lock files opened later; mutexes already open keep theirs. Null brings back the
// default at the next use.
void SetMutexFolder(const char* path)
{
    std::lock_guard<std::mutex> g(g_folderLock);
    g_mutexFolder = path ? path : "";
}

// Empty when no folder is set and none has been needed yet; after that it may be the default that
// MutexFolder worked out.
std::string MutexFolderSetting()
{
    std::lock_guard<std::mutex> g(g_folderLock);
    return g_mutexFolder;
}

// Builds a readable file name plus a hash of the whole name. "a b" and "a_b" both read
// "ryo-mutex-a_b", and the hash tells them apart. A slash becomes "_", so a name cannot lead out
// of the folder.
std::string MutexLockPath(const char* name)
{
    std::string file = "ryo-mutex-";
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the whole name
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        hash = (hash ^ c) * 1099511628211ull;
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-';
        // The prefix takes 10 of the 120 characters, leaving 110 for the name. Later characters
        // still count in the hash, so long names with the same beginning stay distinct.
        if (file.size() < 120) file += keep ? static_cast<char>(c) : '_';
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
    return MutexFolder() + "/" + file + suffix;
}

}  // namespace platform
