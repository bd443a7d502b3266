// Asynchronous file reads: resources are read and parsed on one worker
// thread, and handed back to their loaders on the main thread through a
// completion message.
//
// The main thread queues requests (a loose file, or an entry of a package
// file) in slots; Pump hands up to the move limit of them to the worker at a
// time and signals the work event; the worker opens each file, lets the
// loader's Read parse it, and posts the completion message (code, slot) to
// the target; the main window hands it to Deliver, which calls Accept or
// Fail and Finish. The work event is the hand-over: the main thread touches
// the at-the-worker lists only while the worker is idle (event reset).
#pragma once

#include <memory>
#include <string>

#include "data/datafile.h"
#include "win32/windef.h"
#include "win32/winbase.h"

// The requester side of a read. Read runs on the worker thread; the others
// on the main thread.
class IFileLoader {
public:
    // The request has ended (after delivery, failure or cancellation); called
    // once per request.
    virtual void Finish(DWORD id) = 0;
    // Parses the opened file into result; false means the load failed.
    virtual bool Read(DWORD id, IFile* file, CFileDataPtr& result) = 0;
    virtual void Accept(DWORD id, CFileDataPtr& result) = 0;
    virtual void Fail(DWORD id, int code) = 0;
    // True when the loader already has (or no longer needs) what id gives;
    // such a request is neither read nor delivered.
    virtual bool IsLoaded(DWORD id) = 0;

protected:
    ~IFileLoader() = default;
};

// What resource loaders call to have files by id: the application's
// data-file service implements it.
class IFileManager {
public:
    // Loads the data of id into the loader, at once or on the worker.
    virtual void LoadById(DWORD id, IFileLoader* loader) = 0;
    // A file over the entry's data, or nullptr; give it back with CloseFile.
    virtual IFile* OpenById(DWORD id) = 0;
    virtual void CloseFile(IFile* file) = 0;

protected:
    ~IFileManager() = default;
};

// Where the worker posts completions: the main window's message queue.
class IFileReadTarget {
public:
    // Posts message with the result code and the slot; false when the window
    // no longer exists (nothing is posted then).
    virtual bool PostCompletion(UINT message, WPARAM code, LPARAM slot) = 0;

protected:
    ~IFileReadTarget() = default;
};

// Result codes passed to Fail.
enum : int {
    FILEREAD_OK = 0,
    FILEREAD_NOT_QUEUED = 1,   // the id resolves to no file
    FILEREAD_CANNOT_OPEN = 6,  // the loose file or the package does not open
    FILEREAD_READ_FAILED = 7,  // the entry cannot be read or Read failed
};

// Slot states.
enum : DWORD {
    FILEREAD_FREE = 0,
    FILEREAD_QUEUED = 1,
    FILEREAD_AT_WORKER = 2,
    FILEREAD_CANCELLED = 3,
    FILEREAD_DELIVERED = 4,
};

struct SFileReadSlot {
    SFileReadSlot* next = nullptr;
    SFileReadSlot* prev = nullptr;
    DWORD id = 0xFFFFFFFFu;
    IFileLoader* loader = nullptr;
    LONG entry = -1;  // entry in the package file; -1 for a loose file
    DWORD state = FILEREAD_FREE;
    std::string path;
    CFileDataPtr result;
    // Set by the worker when the target took no completion (its window is
    // gone): the pump then delivers the request itself with this code.
    bool undelivered = false;
    int code = 0;
};

// An intrusive list of slots.
struct SFileReadList {
    SFileReadSlot* head = nullptr;
    SFileReadSlot* tail = nullptr;
    DWORD count = 0;
    void PushBack(SFileReadSlot* s);
    void Remove(SFileReadSlot* s);
    bool IsEmpty() const { return head == nullptr; }
};

struct SFileReadBlock {
    SFileReadBlock* next = nullptr;
    SFileReadBlock* prev = nullptr;
    std::unique_ptr<SFileReadSlot[]> slots;
    DWORD slotCount = 0;
    SFileReadList queued;
    SFileReadList atWorker;
    SFileReadList finished;
    SFileReadList free;
};

// The worker thread's priority for the device's vertex processing flags:
// hardware (0x40) below normal, else mixed (0x80) normal, else above normal.
int FileReaderThreadPriority(DWORD vertexProcessingFlags);

class CFileReadRequest {
public:
    CFileReadRequest() = default;
    virtual ~CFileReadRequest();
    CFileReadRequest(const CFileReadRequest&) = delete;
    CFileReadRequest& operator=(const CFileReadRequest&) = delete;

    // Creates the first block and the events and starts the worker; false
    // when any of them cannot be made.
    bool Start(IFileReadTarget* target, UINT message, DWORD moveLimit, DWORD blockSize,
               DWORD vertexProcessingFlags = 0);
    bool RequestLooseFile(const std::string& path, DWORD id, IFileLoader* loader);
    bool RequestPackedFile(const std::string& packagePath, LONG entry, DWORD id, IFileLoader* loader);
    bool CancelById(DWORD id);
    bool CancelByLoader(IFileLoader* loader);
    bool CancelAll();
    // Main thread, once per idle pass. Requests whose completion could not
    // be posted are delivered here, so every request still ends.
    void Pump();
    // Main thread, for each completion message. A slot pointer that is not
    // one of this reader's slots awaiting delivery is ignored (false).
    bool Deliver(SFileReadSlot* slot, int code);
    bool IsIdle() const;
    void Stop();

    DWORD GetBlockCount() const;
    bool IsRunning() const { return m_hThread != nullptr; }

protected:
    // The worker loop.
    virtual DWORD Run();

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    SFileReadBlock* NewBlock();
    SFileReadSlot* TakeSlot(SFileReadBlock** owner);
    bool Queue(const std::string& path, LONG entry, DWORD id, IFileLoader* loader);
    void Release(SFileReadBlock* block, SFileReadList& from, SFileReadSlot* slot);
    template <class Match>
    void Cancel(Match match);
    bool IsWorkSignalled() const;
    SFileReadBlock* NextBlock(SFileReadBlock* block) const;
    void Post(SFileReadSlot* slot, int code);

    SFileReadBlock* m_pBlocks = nullptr;  // list head
    SFileReadBlock* m_pLastBlock = nullptr;
    DWORD m_dwBlockSize = 0;
    DWORD m_dwMoveLimit = 0;
    HANDLE m_hThread = nullptr;

    IFileReadTarget* m_pTarget = nullptr;
    UINT m_uMessage = 0;
    HANDLE m_hQuit = nullptr;
    HANDLE m_hWork = nullptr;
    mutable CRITICAL_SECTION m_blockLock{};
    bool m_bLockReady = false;
};
