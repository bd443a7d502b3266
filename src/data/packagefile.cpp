/*
 * Serves the entries of open package files out of a small cache with use counts. Open checks the
 * offset table and turns it into byte ranges; ReadData then finds an entry in the cache or loads
 * it from the file, and binds it to the caller's handle. The handle raises the record's use count
 * through AddRef and lowers it through ReleaseData. One critical section per manager covers these
 * steps, and nested calls enter it again while it is held, so it has to be recursive.
 */
#include "data/packagefile.h"

#include <strings.h>

#include <cstdlib>

#include "data/datapath.h"
#include "data/packindex.h"
#include "win32/timeapi.h"

namespace {

class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~Lock() { LeaveCriticalSection(&m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

}  // namespace

// ---------------------------------------------------------------------------

CPackedDataCash::~CPackedDataCash() { std::free(m_pData); }

CPackedDataCash* CPackedDataCashList::Add(DWORD entry, BYTE* block, DWORD size)
{
    // Walks from the tail towards the head. With capacity 2 and records A, B where only A is in
    // use, B is erased, the count falls to 1 and the walk stops. If both are in use, the walk
    // reaches the head with nothing dropped and the list grows to 3.
    auto it = m_list.end();
    while (it != m_list.begin() && m_list.size() >= m_dwCapacity) {
        --it;
        if ((*it)->m_nUseCount <= 0) it = m_list.erase(it);
    }
    m_list.push_front(std::make_unique<CPackedDataCash>(entry, block, size));
    return m_list.front().get();
}

void CPackedDataCashList::MoveToHead(Iterator position) { m_list.splice(m_list.begin(), m_list, position); }

CPackedDataCashList::Iterator CPackedDataCashList::Find(DWORD entry)
{
    for (auto it = m_list.begin(); it != m_list.end(); ++it)
        if ((*it)->m_dwEntry == entry) return it;
    return m_list.end();
}

// ---------------------------------------------------------------------------

void CPackedDataRef::Set(const std::shared_ptr<CPackageFileManager>& manager, LONG entry, DWORD size, BYTE* data)
{
    Release();
    m_pManager = manager;
    m_nEntry = entry;
    m_dwSize = size;
    m_pData = data;
    // A handle without data counts no use. Release tests the same two pointers, so raising and
    // lowering stay paired.
    if (m_pManager && m_pData) m_pManager->AddRef(static_cast<DWORD>(entry));
}

void CPackedDataRef::Release()
{
    if (m_pData && m_pManager) m_pManager->ReleaseData(static_cast<DWORD>(m_nEntry), m_bDropWhenUnused);
    m_pData = nullptr;
    m_dwSize = 0;
    m_nEntry = -1;
    // Given up last: this handle may be the final owner, and dropping it then destroys the
    // manager.
    m_pManager.reset();
}

// ---------------------------------------------------------------------------

CPackageFileManager::CPackageFileManager(DWORD cacheCapacity) : m_cache(cacheCapacity)
{
    InitializeCriticalSection(&m_lock);
}

CPackageFileManager::~CPackageFileManager()
{
    // Clear enters the critical section, so the section is deleted last.
    Clear();
    CloseFile();
    DeleteCriticalSection(&m_lock);
}

void CPackageFileManager::CloseFile() { m_file.Abort(); }

bool CPackageFileManager::Open(const std::string& path)
{
    Lock lock(m_lock);
    Clear();
    CloseFile();
    if (!OpenDataFile(m_file, path)) return false;
    ULONGLONG fileSize = 0;
    if (!GetDataFileLength(m_file, fileSize)) {
        CloseFile();
        return false;
    }

    // Seven bytes hold the longest length prefix (1 + 2 + 4). After a shorter one p stops earlier,
    // and that position is where the table starts.
    BYTE head[7];
    const size_t headSize = fileSize < sizeof head ? static_cast<size_t>(fileSize) : sizeof head;
    if (headSize == 0 || !ReadDataFileAt(m_file, head, static_cast<DWORD>(headSize), 0)) {
        CloseFile();
        return false;
    }
    const BYTE* p = head;
    DWORD count = 0;
    if (!ReadLengthPrefix(p, head + headSize, count)) {
        CloseFile();
        return false;
    }
    const unsigned long long tableStart = static_cast<unsigned long long>(p - head);
    // Counted in 64 bits so that a huge count cannot wrap round. With a count of 3 and a 1-byte
    // prefix, the table takes 16 bytes from offset 1 and the file needs at least 17.
    const unsigned long long tableBytes = 4ULL * (static_cast<unsigned long long>(count) + 1);
    if (tableStart + tableBytes > fileSize) {
        CloseFile();
        return false;
    }
    std::vector<BYTE> table(static_cast<size_t>(tableBytes));
    if (!ReadDataFileAt(m_file, table.data(), static_cast<DWORD>(table.size()), tableStart)) {
        CloseFile();
        return false;
    }
    auto offsetAt = [&](size_t i) {
        const BYTE* q = table.data() + 4 * i;
        return DWORD(q[0]) | DWORD(q[1]) << 8 | DWORD(q[2]) << 16 | DWORD(q[3]) << 24;
    };
    m_index.resize(count);
    for (DWORD j = 0; j < count; ++j) {
        // The extra last offset closes the last entry. Offsets 17, 27, 27, 40 give sizes 10, 0 and
        // 13.
        const DWORD start = offsetAt(j);
        const DWORD next = offsetAt(j + 1);
        // Offsets never decrease, and no entry reaches past the end of the file.
        if (next < start || next > fileSize) {
            m_index.clear();
            CloseFile();
            return false;
        }
        m_index[j] = {start, next - start};
    }
    m_strPath = path;
    m_dwLastUse = GetTickCount();
    return true;
}

// An override that answers another block must allocate it with malloc, since the cache record
// frees it with free. It must not free the input, which ReadData does itself; on failure ReadData
// ignores outBlock.
bool CPackageFileManager::Decode(BYTE* block, DWORD size, BYTE** outBlock, DWORD* outSize)
{
    *outBlock = block;
    *outSize = size;
    return true;
}

bool CPackageFileManager::ReadData(DWORD entry, CPackedDataRef& ref)
{
    Lock lock(m_lock);
    if (entry >= m_index.size()) return false;
    const auto self = shared_from_this();

    auto cached = m_cache.Find(entry);
    if (cached != m_cache.End()) {
        ref.Set(self, static_cast<LONG>(entry), (*cached)->m_dwSize, (*cached)->m_pData);
        m_cache.MoveToHead(cached);
        m_dwLastUse = GetTickCount();
        return true;
    }

    const CDataIndex& range = m_index[entry];
    if (range.m_dwSize == 0) {
        m_cache.Add(entry, nullptr, 0);
        ref.Set(self, static_cast<LONG>(entry), 0, nullptr);
        return true;
    }

    BYTE* raw = static_cast<BYTE*>(std::malloc(range.m_dwSize));
    if (!raw) return false;
    if (!m_file.IsOpen() || !ReadDataFileAt(m_file, raw, range.m_dwSize, range.m_dwOffset)) {
        std::free(raw);
        return false;
    }
    BYTE* block = nullptr;
    DWORD size = 0;
    if (!Decode(raw, range.m_dwSize, &block, &size)) {
        std::free(raw);
        return false;
    }
    if (block != raw) std::free(raw);
    // The cache takes the block here. Its use count is 0 until Set raises it, so both steps belong
    // under the same lock.
    m_cache.Add(entry, block, size);
    ref.Set(self, static_cast<LONG>(entry), size, block);
    m_dwLastUse = GetTickCount();
    return true;
}

void CPackageFileManager::Clear()
{
    Lock lock(m_lock);
    m_index.clear();
    m_cache.RemoveAll();
}

void CPackageFileManager::AddRef(DWORD entry)
{
    Lock lock(m_lock);
    auto it = m_cache.Find(entry);
    if (it != m_cache.End()) ++(*it)->m_nUseCount;
}

void CPackageFileManager::ReleaseData(DWORD entry, bool dropWhenUnused)
{
    Lock lock(m_lock);
    auto it = m_cache.Find(entry);
    if (it == m_cache.End()) return;
    // Without dropWhenUnused, a record whose count reaches 0 stays cached for the next reader
    // until Add needs room.
    if (--(*it)->m_nUseCount <= 0 && dropWhenUnused) m_cache.Remove(it);
}

// ---------------------------------------------------------------------------

std::shared_ptr<CPackageFileManager> CPackageFileManagerList::Find(const std::string& path) const
{
    for (const auto& m : m_list)
        if (::strcasecmp(m->GetPath().c_str(), path.c_str()) == 0) return m;
    return nullptr;
}

void CPackageFileManagerList::CloseIdle(DWORD milliseconds)
{
    const DWORD now = GetTickCount();
    for (auto it = m_list.begin(); it != m_list.end();) {
        const DWORD last = (*it)->GetLastUse();
        DWORD elapsed = now - last;
        // For example, now 5 and last use 0xFFFFFFFB differ by 10 and give 9.
        if (now < last) --elapsed;
        if (elapsed >= milliseconds)
            it = m_list.erase(it);
        else
            ++it;
    }
}
