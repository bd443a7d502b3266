// Package files: a count C (length prefix), C + 1 entry start offsets
// (32-bit little-endian, from the start of the file, never decreasing), then
// the entries' bytes. CPackageFileManager keeps one package open and serves
// its entries through a small cache of recently read entries; handles share
// the cached bytes instead of copying them.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "mfc/file.h"
#include "win32/windef.h"
#include "win32/winbase.h"

class CPackageFileManager;

// One cached entry. The block is owned (process heap) and may be null for an
// empty entry.
class CPackedDataCash {
public:
    CPackedDataCash(DWORD entry, BYTE* data, DWORD size) : m_dwEntry(entry), m_pData(data), m_dwSize(size) {}
    ~CPackedDataCash();
    CPackedDataCash(const CPackedDataCash&) = delete;
    CPackedDataCash& operator=(const CPackedDataCash&) = delete;

    DWORD m_dwEntry;
    BYTE* m_pData;
    DWORD m_dwSize;
    LONG m_nUseCount = 0;
};

// Most recently used first. Records in use are never dropped, so the list
// can hold more than its capacity.
class CPackedDataCashList {
public:
    using Iterator = std::list<std::unique_ptr<CPackedDataCash>>::iterator;

    explicit CPackedDataCashList(DWORD capacity) : m_dwCapacity(capacity) {}
    virtual ~CPackedDataCashList() = default;

    // Drops unused records from the tail while the list holds capacity or
    // more, then inserts a record for the block at the head (taking it).
    virtual CPackedDataCash* Add(DWORD entry, BYTE* block, DWORD size);
    virtual void MoveToHead(Iterator position);

    Iterator Find(DWORD entry);
    Iterator End() { return m_list.end(); }
    void Remove(Iterator position) { m_list.erase(position); }
    void RemoveAll() { m_list.clear(); }
    size_t GetCount() const { return m_list.size(); }
    DWORD GetCapacity() const { return m_dwCapacity; }
    const CPackedDataCash* GetHead() const { return m_list.empty() ? nullptr : m_list.front().get(); }

private:
    std::list<std::unique_ptr<CPackedDataCash>> m_list;
    DWORD m_dwCapacity;
};

// A caller's handle on a cached entry. Releasing it (or destroying it) lowers
// the entry's use count; the manager stays alive while a handle holds data.
class CPackedDataRef {
public:
    CPackedDataRef() = default;
    ~CPackedDataRef() { Release(); }
    CPackedDataRef(const CPackedDataRef&) = delete;
    CPackedDataRef& operator=(const CPackedDataRef&) = delete;

    void Set(const std::shared_ptr<CPackageFileManager>& manager, LONG entry, DWORD size, BYTE* data);
    void Release();

    LONG m_nEntry = -1;
    BYTE* m_pData = nullptr;
    DWORD m_dwSize = 0;
    std::shared_ptr<CPackageFileManager> m_pManager;
    bool m_bDropWhenUnused = false;
};

class CPackageFileManager : public std::enable_shared_from_this<CPackageFileManager> {
public:
    // One entry's byte range.
    struct CDataIndex {
        DWORD m_dwOffset = 0;
        DWORD m_dwSize = 0;
    };

    explicit CPackageFileManager(DWORD cacheCapacity);
    virtual ~CPackageFileManager();
    CPackageFileManager(const CPackageFileManager&) = delete;
    CPackageFileManager& operator=(const CPackageFileManager&) = delete;

    // Opens a package file (client path form) and reads its entry table.
    // Fails for a missing file, a short table, decreasing offsets or an
    // offset beyond the end of the file.
    virtual bool Open(const std::string& path);
    virtual CPackedDataCashList* GetCache() { return &m_cache; }
    // Hook for package kinds that transform their entries; this kind answers
    // the block unchanged.
    virtual bool Decode(BYTE* block, DWORD size, BYTE** outBlock, DWORD* outSize);

    // Fills the handle with the entry's bytes, from the cache or the file.
    // An empty entry succeeds with no data. The manager must be owned by a
    // shared_ptr (the handle keeps it alive).
    bool ReadData(DWORD entry, CPackedDataRef& ref);
    void Clear();
    void AddRef(DWORD entry);
    void ReleaseData(DWORD entry, bool dropWhenUnused);

    const std::string& GetPath() const { return m_strPath; }
    DWORD GetLastUse() const { return m_dwLastUse; }
    DWORD GetEntryCount() const { return static_cast<DWORD>(m_index.size()); }

private:
    void CloseFile();

    CPackedDataCashList m_cache;
    CRITICAL_SECTION m_lock;
    std::vector<CDataIndex> m_index;
    CFile m_file;  // read, writers kept out
    std::string m_strPath;
    DWORD m_dwLastUse = 0;
};

// Open package managers of one thread.
class CPackageFileManagerList {
public:
    CPackageFileManagerList() = default;
    ~CPackageFileManagerList() { RemoveAll(); }
    CPackageFileManagerList(const CPackageFileManagerList&) = delete;
    CPackageFileManagerList& operator=(const CPackageFileManagerList&) = delete;

    // The first manager whose path equals path, without regard to case.
    std::shared_ptr<CPackageFileManager> Find(const std::string& path) const;
    void Add(std::shared_ptr<CPackageFileManager> manager) { m_list.push_back(std::move(manager)); }
    // Drops every manager idle for milliseconds or more (elapsed = now - last
    // use as unsigned ticks, one less when the counter wrapped in between).
    void CloseIdle(DWORD milliseconds);
    // Drops every manager. A manager that an open handle still holds lives
    // until that handle is released.
    void RemoveAll() { m_list.clear(); }
    size_t GetCount() const { return m_list.size(); }

private:
    std::list<std::shared_ptr<CPackageFileManager>> m_list;
};
