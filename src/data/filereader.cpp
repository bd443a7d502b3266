/*
 * Reads files on one worker thread and gives the results to their loaders on the main thread. A
 * request lives in a slot that normally moves through its block's lists from free to queued,
 * atWorker, finished and back to free. Pump drives these moves, Run does the reading and posts the
 * slot, and Deliver ends the request but leaves the slot linked for a later Pump to free. The work
 * event decides who may touch the atWorker lists, while m_blockLock covers only the links between
 * blocks. Start comes first, since Queue refuses requests while there are no blocks.
 */
#include "data/filereader.h"

#include "data/packagefile.h"
#include "win32/timeapi.h"

namespace {

// Package files the worker keeps open close after this long without use.
constexpr DWORD kIdlePackageMs = 600000;
// Entries each worker-side package keeps cached.
constexpr DWORD kWorkerCacheCapacity = 20;

// Id of a slot that carries no request; Pump drops a queued slot with this id instead of reading
// it.
constexpr DWORD kNoId = 0xFFFFFFFFu;

}  // namespace

void SFileReadList::PushBack(SFileReadSlot* s)
{
    s->next = nullptr;
    s->prev = tail;
    if (tail)
        tail->next = s;
    else
        head = s;
    tail = s;
    ++count;
}

// The slot must be on this very list, or head, tail and count go wrong. Both links are cleared, so
// a loop that removes while walking has to save next first.
void SFileReadList::Remove(SFileReadSlot* s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        head = s->next;
    if (s->next)
        s->next->prev = s->prev;
    else
        tail = s->prev;
    s->next = s->prev = nullptr;
    --count;
}

// The 0x40 bit is tested first, so flags of 0xC0 give below normal.
int FileReaderThreadPriority(DWORD vertexProcessingFlags)
{
    if (vertexProcessingFlags & 0x40) return THREAD_PRIORITY_BELOW_NORMAL;
    if (vertexProcessingFlags & 0x80) return THREAD_PRIORITY_NORMAL;
    return THREAD_PRIORITY_ABOVE_NORMAL;
}

// Loaders of unfinished requests must still exist here, because Stop calls their Finish. A derived
// class whose Run uses its own members has to call Stop in its own destructor, as those members
// are gone by now.
CFileReadRequest::~CFileReadRequest() { Stop(); }

// Returns a block that is not linked yet, with every slot on its free list, or null when memory
// runs out.
SFileReadBlock* CFileReadRequest::NewBlock()
{
    auto* block = new (std::nothrow) SFileReadBlock;
    if (!block) return nullptr;
    block->slots.reset(new (std::nothrow) SFileReadSlot[m_dwBlockSize]);
    if (!block->slots) {
        delete block;
        return nullptr;
    }
    block->slotCount = m_dwBlockSize;
    for (DWORD i = 0; i < m_dwBlockSize; ++i) block->free.PushBack(&block->slots[i]);
    return block;
}

bool CFileReadRequest::Start(IFileReadTarget* target, UINT message, DWORD moveLimit, DWORD blockSize,
                             DWORD vertexProcessingFlags)
{
    // A second call while the worker runs changes nothing, not even the target or the limits.
    if (m_hThread) return true;
    // At least one slot per block, because TakeSlot uses the first free slot of a new block
    // without a test.
    m_dwBlockSize = blockSize ? blockSize : 1;
    m_dwMoveLimit = moveLimit ? moveLimit : 1;
    if (!m_bLockReady) {
        InitializeCriticalSection(&m_blockLock);
        m_bLockReady = true;
    }
    if (!m_pBlocks) {
        m_pBlocks = m_pLastBlock = NewBlock();
        if (!m_pBlocks) return false;
    }
    m_pTarget = target;
    m_uMessage = message;
    // Both events are manual-reset: the work event has to stay set for the worker's whole pass,
    // and a wait on it must not consume it.
    m_hQuit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hWork = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!m_hQuit || !m_hWork) return false;
    // Created suspended so that the priority is in place before Run executes.
    m_hThread = CreateThread(nullptr, 0, &CFileReadRequest::ThreadMain, this, CREATE_SUSPENDED, nullptr);
    if (!m_hThread) return false;
    SetThreadPriority(m_hThread, FileReaderThreadPriority(vertexProcessingFlags));
    ResumeThread(m_hThread);
    return true;
}

DWORD WINAPI CFileReadRequest::ThreadMain(LPVOID self) { return static_cast<CFileReadRequest*>(self)->Run(); }

// Reuses a free slot from the oldest block that has one and adds a block only when all are full.
// Blocks are kept until Stop, so slot addresses stay valid for messages in flight.
SFileReadSlot* CFileReadRequest::TakeSlot(SFileReadBlock** owner)
{
    for (SFileReadBlock* b = m_pBlocks; b; b = b->next) {
        if (SFileReadSlot* s = b->free.head) {
            b->free.Remove(s);
            *owner = b;
            return s;
        }
    }
    SFileReadBlock* block = NewBlock();
    if (!block) return nullptr;
    // The worker may be walking the blocks through NextBlock at this moment. Reads on the main
    // thread need no lock, since only that thread changes the links.
    EnterCriticalSection(&m_blockLock);
    block->prev = m_pLastBlock;
    if (m_pLastBlock)
        m_pLastBlock->next = block;
    else
        m_pBlocks = block;
    m_pLastBlock = block;
    LeaveCriticalSection(&m_blockLock);
    SFileReadSlot* s = block->free.head;
    block->free.Remove(s);
    *owner = block;
    return s;
}

// When this returns false nothing was queued, and the loader gets no Finish for the id.
bool CFileReadRequest::Queue(const std::string& path, LONG entry, DWORD id, IFileLoader* loader)
{
    if (!m_pBlocks) return false;  // not started
    SFileReadBlock* block = nullptr;
    SFileReadSlot* s = TakeSlot(&block);
    if (!s) return false;
    s->id = id;
    s->loader = loader;
    s->entry = entry;
    s->path = path;
    s->state = FILEREAD_QUEUED;
    block->queued.PushBack(s);
    return true;
}

bool CFileReadRequest::RequestLooseFile(const std::string& path, DWORD id, IFileLoader* loader)
{
    return Queue(path, -1, id, loader);
}

bool CFileReadRequest::RequestPackedFile(const std::string& packagePath, LONG entry, DWORD id, IFileLoader* loader)
{
    // The entry must be 0 or more; the worker takes a negative one as the mark of a loose file and
    // would open the package itself as the data.
    return Queue(packagePath, entry, id, loader);
}

void CFileReadRequest::Release(SFileReadBlock* block, SFileReadList& from, SFileReadSlot* slot)
{
    from.Remove(slot);
    // Ends a request that was dropped before delivery. Cancelled and delivered slots had their
    // Finish already and carry no loader, so it is not called twice.
    if (slot->loader && slot->state != FILEREAD_CANCELLED) slot->loader->Finish(slot->id);
    slot->id = kNoId;
    slot->loader = nullptr;
    slot->path.clear();
    slot->result.reset();
    slot->undelivered = false;
    slot->state = FILEREAD_FREE;
    block->free.PushBack(slot);
}

// A wait of 0 ms only tests the event; true means the worker still owns the atWorker lists.
bool CFileReadRequest::IsWorkSignalled() const { return m_hWork && WaitForSingleObject(m_hWork, 0) == WAIT_OBJECT_0; }

template <class Match>
void CFileReadRequest::Cancel(Match match)
{
    // Slots that went to the worker are only marked, not freed, because a completion message may
    // still hold their address. Freed and reused at once, such a slot could take the old message
    // for its new request.
    auto markCancelled = [](SFileReadSlot* s) {
        if (s->state != FILEREAD_CANCELLED && s->loader) s->loader->Finish(s->id);
        s->state = FILEREAD_CANCELLED;
        s->id = kNoId;
        s->loader = nullptr;
    };
    for (SFileReadBlock* b = m_pBlocks; b; b = b->next) {
        // Queued slots were never seen by the worker, so they can be freed on the spot.
        for (SFileReadSlot* s = b->queued.head; s;) {
            SFileReadSlot* next = s->next;
            if (match(s)) Release(b, b->queued, s);
            s = next;
        }
        for (SFileReadSlot* s = b->finished.head; s; s = s->next)
            if (s->state != FILEREAD_DELIVERED && match(s)) markCancelled(s);
        // The at-the-worker lists belong to the worker until it is idle.
        while (IsWorkSignalled()) Sleep(1);
        // By now the worker has read these files, so cancelling stops the delivery and not the
        // read. The main thread may have slept through the rest of a pass to get here.
        for (SFileReadSlot* s = b->atWorker.head; s; s = s->next)
            if (s->state != FILEREAD_DELIVERED && match(s)) markCancelled(s);
    }
}

bool CFileReadRequest::CancelById(DWORD id)
{
    Cancel([id](const SFileReadSlot* s) { return s->id == id; });
    return true;
}

bool CFileReadRequest::CancelByLoader(IFileLoader* loader)
{
    Cancel([loader](const SFileReadSlot* s) { return s->loader == loader; });
    return true;
}

bool CFileReadRequest::CancelAll()
{
    Cancel([](const SFileReadSlot*) { return true; });
    return true;
}

// Works in three steps: free the delivered slots, collect what the worker has left, then hand over
// new work. The last two wait for a later call while the worker is busy.
void CFileReadRequest::Pump()
{
    for (SFileReadBlock* b = m_pBlocks; b; b = b->next) {
        for (SFileReadSlot* s = b->finished.head; s;) {
            SFileReadSlot* next = s->next;
            if (s->state == FILEREAD_DELIVERED) Release(b, b->finished, s);
            s = next;
        }
    }
    if (!m_hThread || IsWorkSignalled()) return;

    for (SFileReadBlock* b = m_pBlocks; b; b = b->next) {
        while (SFileReadSlot* s = b->atWorker.head) {
            b->atWorker.Remove(s);
            // The slot may still await its completion message; it stays on the finished list until
            // Deliver has marked it.
            b->finished.PushBack(s);
            if (s->undelivered) Deliver(s, s->code);
        }
    }
    DWORD moved = 0;
    for (SFileReadBlock* b = m_pBlocks; b && moved < m_dwMoveLimit; b = b->next) {
        for (SFileReadSlot* s = b->queued.head; s && moved < m_dwMoveLimit;) {
            SFileReadSlot* next = s->next;
            // A request whose loader already has the data ends with Finish alone and does not use
            // up the limit. With a limit of 2 and A (loaded), B, C, D queued, A is freed, B and C
            // go to the worker, and D waits.
            if (s->state == FILEREAD_CANCELLED || s->id == kNoId || !s->loader || s->loader->IsLoaded(s->id)) {
                Release(b, b->queued, s);
            } else {
                b->queued.Remove(s);
                s->state = FILEREAD_AT_WORKER;
                b->atWorker.PushBack(s);
                ++moved;
            }
            s = next;
        }
    }
    // Set last, since from here on the atWorker lists belong to the worker.
    if (moved) SetEvent(m_hWork);
}

bool CFileReadRequest::Deliver(SFileReadSlot* slot, int code)
{
    // Only a slot of ours that went to the worker can be delivered.
    bool known = false;
    for (SFileReadBlock* b = m_pBlocks; b && !known; b = b->next)
        known = slot >= b->slots.get() && slot < b->slots.get() + b->slotCount;
    // The address is checked against the slot arrays before it is read, so a message that arrives
    // after Stop is ignored. The state test turns away a second message for the same slot.
    if (!known || (slot->state != FILEREAD_AT_WORKER && slot->state != FILEREAD_CANCELLED)) return false;

    // IsLoaded is asked again because the loader may have got the data elsewhere during the read;
    // Accept is then skipped but Finish still follows.
    if (slot->state != FILEREAD_CANCELLED && slot->id != kNoId && slot->loader && !slot->loader->IsLoaded(slot->id)) {
        if (code == FILEREAD_OK)
            slot->loader->Accept(slot->id, slot->result);
        else
            slot->loader->Fail(slot->id, code);
    }
    slot->result.reset();
    slot->undelivered = false;
    // Tested anew because Accept or Fail may have cancelled this request, which calls Finish and
    // clears the loader.
    if (slot->state != FILEREAD_CANCELLED && slot->loader) slot->loader->Finish(slot->id);
    // The slot is not unlinked here: the worker may still be in its pass and need the slot's next
    // pointer.
    slot->state = FILEREAD_DELIVERED;
    slot->id = kNoId;
    slot->loader = nullptr;
    return true;
}

// A delivered slot counts as busy until the next Pump frees it.
bool CFileReadRequest::IsIdle() const
{
    for (SFileReadBlock* b = m_pBlocks; b; b = b->next)
        if (!b->queued.IsEmpty() || !b->atWorker.IsEmpty() || !b->finished.IsEmpty()) return false;
    return true;
}

DWORD CFileReadRequest::GetBlockCount() const
{
    DWORD n = 0;
    for (SFileReadBlock* b = m_pBlocks; b; b = b->next) ++n;
    return n;
}

// Null gives the first block. A block added during a pass may be visited too, but its atWorker
// list is empty.
SFileReadBlock* CFileReadRequest::NextBlock(SFileReadBlock* block) const
{
    EnterCriticalSection(&m_blockLock);
    SFileReadBlock* next = block ? block->next : m_pBlocks;
    LeaveCriticalSection(&m_blockLock);
    return next;
}

void CFileReadRequest::Post(SFileReadSlot* slot, int code)
{
    // Once the message is posted the slot is the main thread's: nothing is
    // written to it after a successful post.
    slot->code = code;
    if (m_pTarget && m_pTarget->PostCompletion(m_uMessage, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(slot)))
        return;
    // Nothing was posted (the window is gone): the pump delivers it once the
    // worker is idle.
    slot->undelivered = true;
}

DWORD CFileReadRequest::Run()
{
    // Local to the worker, so open packages are shared between passes without a lock.
    CPackageFileManagerList packages;
    const HANDLE events[2] = {m_hQuit, m_hWork};
    for (;;) {
        // If both events are set, the lower index is reported, so quitting wins over new work; a
        // pass already begun is completed first.
        const DWORD w = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (w == WAIT_OBJECT_0) break;
        if (w != WAIT_OBJECT_0 + 1) continue;

        for (SFileReadBlock* b = NextBlock(nullptr); b; b = NextBlock(b)) {
            for (SFileReadSlot* s = b->atWorker.head; s; s = s->next) {
                IFileLoader* loader = s->loader;
                if (!loader) {
                    Post(s, FILEREAD_READ_FAILED);
                    continue;
                }
                if (s->entry < 0) {
                    CDiskFile file;
                    if (!file.Open(s->path)) {
                        Post(s, FILEREAD_CANNOT_OPEN);
                        continue;
                    }
                    const bool ok = loader->Read(s->id, &file, s->result);
                    file.Close();
                    Post(s, ok ? FILEREAD_OK : FILEREAD_READ_FAILED);
                    continue;
                }
                std::shared_ptr<CPackageFileManager> manager = packages.Find(s->path);
                if (!manager) {
                    manager = std::make_shared<CPackageFileManager>(kWorkerCacheCapacity);
                    if (!manager->Open(s->path)) {
                        Post(s, FILEREAD_CANNOT_OPEN);
                        continue;
                    }
                    // Added only once open, so a package that failed is tried again by the next
                    // request for it.
                    packages.Add(manager);
                }
                CPackedDataRef ref;
                bool ok = manager->ReadData(static_cast<DWORD>(s->entry), ref) && ref.m_pData && ref.m_dwSize;
                if (ok) {
                    CMemoryBlockFile file(ref.m_pData, ref.m_dwSize);
                    ok = loader->Read(s->id, &file, s->result);
                }
                // Held until here because the memory file reads straight from the referenced data.
                ref.Release();
                Post(s, ok ? FILEREAD_OK : FILEREAD_READ_FAILED);
            }
        }
        // Checked only after a pass, so a package can stay open beyond the 10 minutes while no
        // work comes.
        packages.CloseIdle(kIdlePackageMs);
        // Must be the last step of the pass, as it gives the atWorker lists back to the main
        // thread.
        ResetEvent(m_hWork);
    }
    packages.RemoveAll();
    return 0;
}

void CFileReadRequest::Stop()
{
    if (m_hThread) {
        SetEvent(m_hQuit);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hQuit) CloseHandle(m_hQuit);
    if (m_hWork) CloseHandle(m_hWork);
    m_hQuit = m_hWork = nullptr;
    // With the thread gone all lists can be emptied from here; requests still open get Finish
    // without Accept or Fail.
    while (SFileReadBlock* b = m_pBlocks) {
        m_pBlocks = b->next;
        for (SFileReadList* list : {&b->queued, &b->atWorker, &b->finished})
            while (SFileReadSlot* s = list->head) Release(b, *list, s);
        delete b;
    }
    m_pLastBlock = nullptr;
    if (m_bLockReady) {
        DeleteCriticalSection(&m_blockLock);
        m_bLockReady = false;
    }
}
