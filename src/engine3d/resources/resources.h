// Shared, reference-counted resources (textures, models, motions, cloth,
// effects, ship effect positions), the creators that make them from file
// bytes, and the resource manager: per resource type a cache of the live
// resources by id, a load at once, and a load through the file-read worker
// whose completion runs on the main thread.
//
// File bytes travel in a shared buffer (sharedarray.h) together with their
// size, so that every format reader can check its offsets against it.
//
// The resources themselves live beside their formats: texture sets in
// textureset.h, model data in modeldata.h.
#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "d3d9/d3d9.h"
#include "data/datafile.h"
#include "data/filereader.h"
#include "engine3d/core/linkeditem.h"
#include "engine3d/core/typeid.h"
#include "win32/windef.h"

class IResourceCreator;
class CResourceManager;
class CResourceTypeEntry;

class C3DResource : public ITypeID {
    DECLARE_TYPEID()
public:
    C3DResource() = default;
    C3DResource(const C3DResource&) = delete;
    C3DResource& operator=(const C3DResource&) = delete;

    LONG AddRef() { return ++m_nRefs; }
    // Drops a reference; the last one hands the resource to its owner's
    // Destroy, or deletes it when it has no owner. The count left.
    LONG Release();
    LONG GetRefCount() const { return m_nRefs; }
    DWORD GetId() const { return m_dwId; }
    IResourceCreator* GetOwner() const { return m_pOwner; }
    void SetId(DWORD id) { m_dwId = id; }
    void SetOwner(IResourceCreator* owner) { m_pOwner = owner; }
    // Resources alive in the process (for leak checks).
    static int GetLiveCount() { return s_nLive; }

protected:
    friend class IResourceCreator;
    virtual ~C3DResource() = default;

private:
    struct LiveCounter {
        LiveCounter() { ++s_nLive; }
        ~LiveCounter() { --s_nLive; }
    } m_live;
    LONG m_nRefs = 1;
    DWORD m_dwId = 0;
    IResourceCreator* m_pOwner = nullptr;
    // The number alive; safe to change and read from any thread.
    static std::atomic<int> s_nLive;
};

// Releases a resource that may be null.
inline void ReleaseResource(C3DResource* resource)
{
    if (resource) resource->Release();
}

// Turns file bytes into resources.
class IResourceCreator {
public:
    virtual ~IResourceCreator() = default;
    // A new resource (count 1) from the shared buffer holding size bytes of
    // a whole file; null when the bytes make none.
    virtual C3DResource* CreateFromMemory(void* buffer, DWORD size) = 0;
    virtual C3DResource* CreateFromFile(IFile& file) = 0;
    // Ends a resource whose count reached zero.
    virtual void Destroy(C3DResource* resource) = 0;
    // Reads the whole file into a new shared buffer (*buffer, *size);
    // nonzero on success. Runs on the file-read worker: it touches no cache
    // and no device object.
    virtual int ReadFileData(IFile& file, void** buffer, DWORD* size) = 0;

protected:
    static void DeleteResource(C3DResource* resource) { delete resource; }
};

class CResourceCreator : public IResourceCreator {
public:
    // ReadFileData into a local buffer, then CreateFromMemory.
    C3DResource* CreateFromFile(IFile& file) override;
    // The file's size in a new buffer; a read of 0 bytes fails. A short read
    // is left to the format readers, which check their own sizes.
    int ReadFileData(IFile& file, void** buffer, DWORD* size) override;
    // Resources made here are deleted.
    void Destroy(C3DResource* resource) override { DeleteResource(resource); }
};

// What a caller of the asynchronous load implements.
class IResourceRequest {
public:
    virtual ~IResourceRequest() = default;
    // The wait for id has ended (after OnLoaded or OnFailed, or without).
    virtual void OnDone(DWORD id) = 0;
    // The request receives one counted reference and owns it.
    virtual void OnLoaded(C3DResource* resource) = 0;
    // 2 the file cannot be opened or read, 3 no resource from the bytes (or
    // no creator for the type), 4 no memory for the load.
    virtual void OnFailed(DWORD id, int code) = 0;
    // Nonzero when the request no longer wants id.
    virtual int IsObsolete(DWORD id) = 0;
};

// A request waiting for one id at a time.
class CResourceRequest : public IResourceRequest {
public:
    void OnDone(DWORD id) override
    {
        if (id == m_dwId) m_dwId = 0xFFFFFFFFu;
    }
    int IsObsolete(DWORD id) override { return id != m_dwId ? 1 : 0; }
    DWORD GetWaitId() const { return m_dwId; }
    void SetWaitId(DWORD id) { m_dwId = id; }

protected:
    DWORD m_dwId = 0xFFFFFFFFu;
};

// Failure codes handed to IResourceRequest::OnFailed.
enum : int {
    RESOURCE_FAIL_FILE = 2,
    RESOURCE_FAIL_CREATE = 3,
    RESOURCE_FAIL_MEMORY = 4,
};

// The bytes a pending load read on the worker.
class CResourceFileData : public CFileData {
public:
    ~CResourceFileData() override;
    void* m_pBuffer = nullptr;
    DWORD m_dwSize = 0;
};

// One resource type: the cache of its live resources and its creator. It
// owns the cached resources, so their last Release comes here.
class CResourceTypeEntry : public IResourceCreator {
public:
    C3DResource* CreateFromMemory(void*, DWORD) override { return nullptr; }
    C3DResource* CreateFromFile(IFile&) override { return nullptr; }
    void Destroy(C3DResource* resource) override { OnResourceReleased(resource); }
    int ReadFileData(IFile& file, void** buffer, DWORD* size) override;

    // Caches the resource under id unless id is cached; 1 when inserted.
    int Insert(DWORD id, C3DResource* resource);
    void OnResourceReleased(C3DResource* resource);
    C3DResource* Find(DWORD id) const;
    // Ends a resource that a creator made but the cache refused.
    void DestroyUncached(C3DResource* resource);
    // Cached resources forget this entry (for the manager's end).
    void Clear();

    std::map<DWORD, C3DResource*> m_cache;
    DWORD m_dwType = 0;
    CResourceManager* m_pManager = nullptr;
    IResourceCreator* m_pCreator = nullptr;
};

// One asynchronous load with its waiting requests. It is the file reader's
// loader: Finish = OnDone, Read = ReadData, Accept = OnLoaded, Fail =
// OnFailed, IsLoaded = IsObsolete.
class CPendingLoad : public CLinkedListItem, public IFileLoader {
public:
    CPendingLoad(CResourceTypeEntry* entry, DWORD id, IResourceRequest* first);
    virtual ~CPendingLoad() = default;

    void Finish(DWORD id) override { OnDone(id); }
    bool Read(DWORD id, IFile* file, CFileDataPtr& result) override;
    void Accept(DWORD id, CFileDataPtr& result) override;
    void Fail(DWORD id, int code) override { OnFailed(id, code); }
    bool IsLoaded(DWORD id) override { return IsObsolete(id) != 0; }

    virtual void OnDone(DWORD id);
    virtual int ReadData(DWORD id, IFile& file, void** buffer, DWORD* size);
    virtual void OnLoaded(DWORD id, void* buffer, DWORD size);
    virtual void OnFailed(DWORD id, int code);
    virtual int IsObsolete(DWORD id);

    // Joins the request to the load; the same request a second time ends
    // its wait instead.
    void AddRequest(IResourceRequest* request);
    // Removes each occurrence of request, ending its wait once per removal.
    void RemoveRequest(IResourceRequest* request);
    bool HasRequests() const { return !m_requests.empty(); }
    CResourceTypeEntry* GetEntry() const { return m_pEntry; }
    DWORD GetId() const { return m_dwId; }
    // The manager has gone: the load only ends.
    void Orphan() { m_pEntry = nullptr; }

private:
    std::vector<IResourceRequest*> m_requests;
    CResourceTypeEntry* m_pEntry;
    DWORD m_dwId;
};

class CResourceManager {
public:
    CResourceManager();
    ~CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // One empty entry per type; 0 when there is no table.
    int Init(IFileManager* files, DWORD typeCount);
    void RegisterCreator(DWORD type, IResourceCreator* creator);
    IResourceCreator* GetCreator(DWORD type) const;
    DWORD GetTypeCount() const { return static_cast<DWORD>(m_types.size()); }

    // Cached or loaded now: one reference for the caller, or null.
    C3DResource* GetResource(DWORD type, DWORD id);
    // The cached resource without a reference, or null.
    C3DResource* PeekResource(DWORD type, DWORD id) const;
    // Loads through the file manager; the request hears OnLoaded or
    // OnFailed, then OnDone.
    // While loads are synchronous a resource that is not cached is loaded at
    // once and reported before this returns.
    void RequestResource(DWORD type, DWORD id, IResourceRequest* request);
    // The switch the owner turns while a set-up must see its resources at
    // once (the own character's ship, the ship window).
    void SetSynchronous(BOOL on) { m_bSynchronous = on; }
    BOOL IsSynchronous() const { return m_bSynchronous; }
    void CancelRequest(DWORD type, IResourceRequest* request);
    void CancelRequestAll(IResourceRequest* request);
    int GetPendingCount() const;

private:
    friend class CPendingLoad;
    CResourceTypeEntry* Entry(DWORD type);
    const CResourceTypeEntry* Entry(DWORD type) const;
    template <class Fn>
    void ForEachPending(Fn fn);

    DWORD m_dwFlags = 0;
    BOOL m_bSynchronous = FALSE;
    IFileManager* m_pFiles = nullptr;
    std::vector<CResourceTypeEntry> m_types;
    CLinkedListItem m_pendingHead, m_pendingTail;
};

// The device takes textures of the format (with the usage) on its adapter
// and display format.
BOOL CheckTextureFormat(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage);
