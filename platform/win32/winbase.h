// Kernel objects of the Win32 API as the game uses them: the thread's last
// error, handles of events, threads and mutexes, waiting on them, critical
// sections and interlocked operations. Our own declarations for Linux.
//
// A HANDLE is a small number from a process-wide table; the object behind it
// lives until its last handle is closed (and, for a thread, until its routine
// has returned). Wait time-outs are measured with the system's monotonic clock,
// not with the game's injectable clock, so a frozen test clock never hangs a
// worker.
#pragma once

#include <string>

#include "win32/windef.h"

// ---- last error ------------------------------------------------------------

#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_MORE_DATA 234L
#define ERROR_NOT_OWNER 288L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_TIMEOUT 1460L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// Per thread, as on Windows.
DWORD GetLastError();
void SetLastError(DWORD code);

// ---- handles and waiting ---------------------------------------------------

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u

#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define MUTEX_ALL_ACCESS 0x001F0001L
#define EVENT_ALL_ACCESS 0x001F0003L

struct SECURITY_ATTRIBUTES {
    DWORD nLength = 0;
    LPVOID lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Closes any handle of this file's objects and of the files of fileapi.h.
// FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE h);

namespace platform {
// For the family's file calls: a handle that owns an open descriptor (closed
// with the handle's last close), and the descriptor of such a handle (-1, with
// ERROR_INVALID_HANDLE, for any other handle).
HANDLE AddFileHandle(int fd);
int FileDescriptorOf(HANDLE h);
}  // namespace platform

// Events, threads (signalled when their routine has returned) and mutexes (in
// this process: signalled when no thread owns them; a wait takes ownership).
// An auto-reset event releases one waiter and resets; a manual-reset event
// stays signalled until ResetEvent.
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
// Waits for any (bWaitAll FALSE: answers WAIT_OBJECT_0 + the lowest index that
// is signalled) or all of the handles (taken together, atomically).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- events ----------------------------------------------------------------

// Names of events are not shared between processes; a name only makes a second
// CreateEventA in this process reach the same event (ERROR_ALREADY_EXISTS).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- mutexes ---------------------------------------------------------------

// A named mutex is seen by every process of the user: while any process holds
// a handle to the name, CreateMutexA elsewhere answers a handle with
// ERROR_ALREADY_EXISTS and OpenMutexA succeeds. Once every handle is closed
// (or the holder ends), the name is free again. Ownership (wait/release) is
// kept within one process.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// NULL with ERROR_FILE_NOT_FOUND when no process holds the name.
HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);

// ---- threads ---------------------------------------------------------------

#define CREATE_SUSPENDED 0x00000004u
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7fffffff

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
#define WINAPI

// Starts the routine on a new thread (held until ResumeThread when
// CREATE_SUSPENDED is given). The handle is signalled when the routine returns.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId);
// Lowers the suspend count; the thread starts when it reaches 0. Answers the
// previous count, (DWORD)-1 on an invalid handle.
DWORD ResumeThread(HANDLE thread);
// Priorities are recorded for the game's bookkeeping; the Linux scheduler is
// left alone (an unprivileged process may not raise them anyway).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// STILL_ACTIVE while the routine runs, then its result.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Pseudo handle of the calling thread; usable with Set/GetThreadPriority.
HANDLE GetCurrentThread();

// ---- critical sections -----------------------------------------------------

// A recursive lock: the owning thread may enter again and must leave as often.
struct CRITICAL_SECTION {
    void* impl = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// ---- interlocked operations --------------------------------------------------

// Sequentially consistent, on 32-bit values that other threads touch only
// through these calls.
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
// Answer the value before the change.
inline LONG InterlockedExchange(LONG volatile* p, LONG value)
{
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG value)
{
    return __atomic_fetch_add(p, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void* InterlockedCompareExchangePointer(void* volatile* p, void* exchange, void* comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void* InterlockedExchangePointer(void* volatile* p, void* value)
{
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}

namespace platform {

// Folder of the lock files that stand for named mutexes: $XDG_RUNTIME_DIR,
// else /tmp/ryo-<uid> (made private to the user). Tests may point it elsewhere;
// an empty path restores the default.
void SetMutexFolder(const char* path);
// The folder in use once a mutex has been made, else what SetMutexFolder named.
std::string MutexFolderSetting();
// The lock file that stands for a mutex name (the folder above, then the name
// with every character outside [A-Za-z0-9._-] replaced by '_' and a hash of the
// full name, so distinct names never share a file).
std::string MutexLockPath(const char* name);

}  // namespace platform
