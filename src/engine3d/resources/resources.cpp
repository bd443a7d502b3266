/*
 * Loads resources by type and id and shares them through one cache per type. GetResource answers
 * from the cache or reads the file at once; RequestResource queues a CPendingLoad, which the file
 * reader drives through Read, Accept or Fail, and finally Finish. The caches hold plain pointers
 * without a reference: the last Release goes to the owning type entry, which drops the pointer and
 * lets the creator end the object. Init has to come before RegisterCreator, because it replaces
 * the whole table of entries.
 */
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine3d/core/sharedarray.h"

std::atomic<int> C3DResource::s_nLive{0};

IMPLEMENT_TYPEID(C3DResource)

LONG C3DResource::Release()
{
    const LONG left = --m_nRefs;
    if (left > 0) return left;
    // Insert makes the type entry the owner, so a cached resource leaves its cache before it dies.
    // One that was never cached, or outlived its manager, has no owner and deletes itself.
    if (m_pOwner)
        m_pOwner->Destroy(this);
    else
        delete this;
    return 0;
}

// ---------------------------------------------------------------------------
// Creators

C3DResource* CResourceCreator::CreateFromFile(IFile& file)
{
    void* buffer = nullptr;
    DWORD size = 0;
    if (!ReadFileData(file, &buffer, &size)) return nullptr;
    C3DResource* resource = CreateFromMemory(buffer, size);
    ReleaseSharedArray(&buffer);
    return resource;
}

int CResourceCreator::ReadFileData(IFile& file, void** buffer, DWORD* size)
{
    *buffer = nullptr;
    *size = 0;
    const DWORD length = file.GetSize();
    if (!AllocateSharedArray(buffer, length)) return 0;
    // An empty file counts as a read of 0 bytes and fails below. If 60 bytes of a 100-byte file
    // arrive, the reported size is 60, so readers check against what is really there.
    const DWORD read = length ? file.Read(*buffer, length) : 0;
    if (read == 0) {
        ReleaseSharedArray(buffer);
        return 0;
    }
    *size = read;
    return 1;
}

// The buffer goes with the last shared pointer to this object, so a result that is read but never
// accepted still gives up its bytes.
CResourceFileData::~CResourceFileData() { ReleaseSharedArray(&m_pBuffer); }

// ---------------------------------------------------------------------------
// Type entries

int CResourceTypeEntry::ReadFileData(IFile& file, void** buffer, DWORD* size)
{
    return m_pCreator ? m_pCreator->ReadFileData(file, buffer, size) : 0;
}

int CResourceTypeEntry::Insert(DWORD id, C3DResource* resource)
{
    // An id already cached keeps its resource. The refused one gets no id or owner and stays the
    // caller's to end with DestroyUncached. No reference is added on success: the count of one
    // belongs to whoever asked for the load.
    if (!resource || !m_cache.emplace(id, resource).second) return 0;
    resource->SetId(id);
    resource->SetOwner(this);
    return 1;
}

void CResourceTypeEntry::OnResourceReleased(C3DResource* resource)
{
    auto it = m_cache.find(resource->GetId());
    // The pointer is compared as well as the id, so that releasing one resource cannot remove a
    // different one cached under the same id.
    if (it != m_cache.end() && it->second == resource) m_cache.erase(it);
    resource->SetOwner(nullptr);
    DestroyUncached(resource);
}

void CResourceTypeEntry::DestroyUncached(C3DResource* resource)
{
    if (m_pCreator)
        m_pCreator->Destroy(resource);
    else
        DeleteResource(resource);
}

C3DResource* CResourceTypeEntry::Find(DWORD id) const
{
    auto it = m_cache.find(id);
    return it == m_cache.end() ? nullptr : it->second;
}

void CResourceTypeEntry::Clear()
{
    // Held resources survive this. Without an owner their last Release deletes them directly
    // instead of calling into an entry that may be gone.
    for (auto& [id, resource] : m_cache) resource->SetOwner(nullptr);
    m_cache.clear();
}

// ---------------------------------------------------------------------------
// Pending loads

CPendingLoad::CPendingLoad(CResourceTypeEntry* entry, DWORD id, IResourceRequest* first) : m_pEntry(entry), m_dwId(id)
{
    m_requests.push_back(first);
}

void CPendingLoad::AddRequest(IResourceRequest* request)
{
    // The request keeps its first place in the list. For a CResourceRequest this OnDone also
    // resets the wait id, so it then counts as obsolete.
    if (std::find(m_requests.begin(), m_requests.end(), request) != m_requests.end()) {
        request->OnDone(m_dwId);
        return;
    }
    m_requests.push_back(request);
}

void CPendingLoad::RemoveRequest(IResourceRequest* request)
{
    // The load itself stays linked even when its last request goes. IsObsolete then returns 1,
    // which tells the reader through IsLoaded that nobody wants the file.
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        if (*it == request) {
            it = m_requests.erase(it);
            request->OnDone(m_dwId);
        } else {
            ++it;
        }
    }
}

bool CPendingLoad::Read(DWORD id, IFile* file, CFileDataPtr& result)
{
    if (!file) return false;
    auto data = std::shared_ptr<CResourceFileData>(new (std::nothrow) CResourceFileData);
    // On failure result stays untouched and the local data object is dropped together with
    // anything it had read.
    if (!data || !ReadData(id, *file, &data->m_pBuffer, &data->m_dwSize)) return false;
    result = std::move(data);
    return true;
}

void CPendingLoad::Accept(DWORD id, CFileDataPtr& result)
{
    // A null result casts to null too, so it is reported as a file failure.
    auto* data = dynamic_cast<CResourceFileData*>(result.get());
    if (data)
        OnLoaded(id, data->m_pBuffer, data->m_dwSize);
    else
        OnFailed(id, RESOURCE_FAIL_FILE);
}

int CPendingLoad::ReadData(DWORD, IFile& file, void** buffer, DWORD* size)
{
    return m_pEntry ? m_pEntry->ReadFileData(file, buffer, size) : 0;
}

void CPendingLoad::OnLoaded(DWORD id, void* buffer, DWORD size)
{
    C3DResource* resource = nullptr;
    // An orphaned load has no entry, so it makes nothing and its requests hear a creation failure.
    if (m_pEntry) {
        resource = m_pEntry->Find(id);
        if (resource) {
            // Loaded at once meanwhile: the bytes are not needed.
            resource->AddRef();
        } else if (m_pEntry->m_pCreator) {
            resource = m_pEntry->m_pCreator->CreateFromMemory(buffer, size);
            // Find had no such id just before, so a refusal means that the id was cached while
            // CreateFromMemory ran.
            if (resource && !m_pEntry->Insert(id, resource)) {
                m_pEntry->DestroyUncached(resource);
                resource = nullptr;
            }
        }
    }
    std::vector<IResourceRequest*> requests;
    // Emptying the member list first means callbacks that add or cancel requests cannot disturb
    // the walk, and the later OnDone of the load finds nobody to tell twice.
    requests.swap(m_requests);
    if (!resource) {
        for (IResourceRequest* r : requests) {
            r->OnFailed(id, RESOURCE_FAIL_CREATE);
            r->OnDone(id);
        }
        return;
    }
    // The load keeps its own reference during the calls. With two willing requests the count of a
    // new resource goes from 1 to 3, and the Release at the end leaves 2, one for each. If all are
    // obsolete, that Release ends the resource.
    for (IResourceRequest* r : requests)
        if (!r->IsObsolete(id)) {
            resource->AddRef();
            r->OnLoaded(resource);
        }
    for (IResourceRequest* r : requests) r->OnDone(id);
    resource->Release();
}

void CPendingLoad::OnFailed(DWORD id, int)
{
    std::vector<IResourceRequest*> requests;
    requests.swap(m_requests);
    // Requests hear RESOURCE_FAIL_FILE whatever code the reader passed. Obsolete ones skip the
    // failure but still get OnDone below.
    for (IResourceRequest* r : requests)
        if (!r->IsObsolete(id)) r->OnFailed(id, RESOURCE_FAIL_FILE);
    for (IResourceRequest* r : requests) r->OnDone(id);
}

int CPendingLoad::IsObsolete(DWORD id)
{
    // Asking also prunes: each obsolete request is removed and told OnDone here, so a later OnDone
    // of the load does not reach it again.
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        IResourceRequest* r = *it;
        if (r->IsObsolete(id)) {
            it = m_requests.erase(it);
            r->OnDone(id);
        } else {
            ++it;
        }
    }
    return m_requests.empty() ? 1 : 0;
}

void CPendingLoad::OnDone(DWORD id)
{
    std::vector<IResourceRequest*> requests;
    requests.swap(m_requests);
    // Requests still waiting, for instance because the reader ended without a result, are released
    // from their wait. The load then deletes itself, so no caller may touch it afterwards.
    for (IResourceRequest* r : requests) r->OnDone(id);
    Unlink();
    delete this;
}

// ---------------------------------------------------------------------------
// The manager

CResourceManager::CResourceManager() { CLinkedListItem::InitList(m_pendingHead, m_pendingTail); }

CResourceManager::~CResourceManager()
{
    // Loads still at the reader end on their own; resources still held
    // delete themselves when released.
    for (CLinkedListItem* it = m_pendingHead.GetNext(); it && it != &m_pendingTail;) {
        auto* load = static_cast<CPendingLoad*>(it);
        it = it->GetNext();
        // The entry lives in this manager's table and dies with it, so the load must forget it
        // before the reader calls back.
        load->Orphan();
        load->Unlink();
    }
    for (CResourceTypeEntry& e : m_types) e.Clear();
}

int CResourceManager::Init(IFileManager* files, DWORD typeCount)
{
    m_dwFlags = 0;
    m_pFiles = files;
    for (CResourceTypeEntry& e : m_types) e.Clear();
    try {
        // Resource owners and pending loads point at these entries, so the table is sized only
        // here and not grown later. The new entries have no creator yet.
        m_types = std::vector<CResourceTypeEntry>(typeCount);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return typeCount ? 1 : 0;
}

void CResourceManager::RegisterCreator(DWORD type, IResourceCreator* creator)
{
    CResourceTypeEntry* e = Entry(type);
    if (!e) return;
    e->m_dwType = type;
    e->m_pManager = this;
    e->m_pCreator = creator;
}

IResourceCreator* CResourceManager::GetCreator(DWORD type) const
{
    const CResourceTypeEntry* e = Entry(type);
    return e ? e->m_pCreator : nullptr;
}

CResourceTypeEntry* CResourceManager::Entry(DWORD type) { return type < m_types.size() ? &m_types[type] : nullptr; }

const CResourceTypeEntry* CResourceManager::Entry(DWORD type) const
{
    return type < m_types.size() ? &m_types[type] : nullptr;
}

C3DResource* LoadResourceNow(DWORD type, DWORD id)
{
    CResourceManager* manager = FindResourceManager();
    return manager ? manager->GetResource(type, id) : nullptr;
}

C3DResource* CResourceManager::GetResource(DWORD type, DWORD id)
{
    CResourceTypeEntry* e = Entry(type);
    if (!e) return nullptr;
    if (C3DResource* cached = e->Find(id)) {
        cached->AddRef();
        return cached;
    }
    // A type without a creator makes nothing.
    if (!e->m_pCreator || !m_pFiles) return nullptr;
    // The id alone selects the file; the type only chooses the cache and the creator.
    IFile* file = m_pFiles->OpenById(id);
    if (!file) return nullptr;
    C3DResource* resource = e->m_pCreator->CreateFromFile(*file);
    if (resource && !e->Insert(id, resource)) {
        e->DestroyUncached(resource);
        resource = nullptr;
    }
    m_pFiles->CloseFile(file);
    return resource;
}

C3DResource* CResourceManager::PeekResource(DWORD type, DWORD id) const
{
    const CResourceTypeEntry* e = Entry(type);
    return e ? e->Find(id) : nullptr;
}

template <class Fn>
void CResourceManager::ForEachPending(Fn fn)
{
    for (CLinkedListItem* it = m_pendingHead.GetNext(); it && it != &m_pendingTail;) {
        auto* load = static_cast<CPendingLoad*>(it);
        // The step to the next item comes before the call, so fn may unlink or delete the load it
        // is given.
        it = it->GetNext();
        fn(load);
    }
}

void CResourceManager::RequestResource(DWORD type, DWORD id, IResourceRequest* request)
{
    if (!request) return;
    CResourceTypeEntry* e = Entry(type);
    // These early exits report before RequestResource returns, so a request must be ready for its
    // callbacks when it is passed in.
    if (!e || !e->m_pCreator || !m_pFiles) {
        request->OnFailed(id, RESOURCE_FAIL_CREATE);
        request->OnDone(id);
        return;
    }
    if (C3DResource* cached = e->Find(id)) {
        cached->AddRef();
        request->OnLoaded(cached);
        request->OnDone(id);
        return;
    }
    if (m_bSynchronous) {
        // The reference from GetResource passes straight to the request. A null does not tell a
        // missing file from unusable bytes, so both are reported as RESOURCE_FAIL_FILE.
        if (C3DResource* loaded = GetResource(type, id))
            request->OnLoaded(loaded);
        else
            request->OnFailed(id, RESOURCE_FAIL_FILE);
        request->OnDone(id);
        return;
    }
    CPendingLoad* joined = nullptr;
    ForEachPending([&](CPendingLoad* load) {
        // A load whose requests were all cancelled, or are being answered right now, has an empty
        // list and is not joined. The new request would otherwise depend on a load the reader may
        // skip or has already finished.
        if (!joined && load->GetEntry() == e && load->GetId() == id && load->HasRequests()) joined = load;
    });
    if (joined) {
        joined->AddRequest(request);
        return;
    }
    auto* load = new (std::nothrow) CPendingLoad(e, id, request);
    if (!load) {
        request->OnFailed(id, RESOURCE_FAIL_MEMORY);
        request->OnDone(id);
        return;
    }
    // Linking comes before the hand-over to the reader, so the load can be found by cancels and
    // joins, and OnDone can unlink it.
    m_pendingTail.InsertBefore(load);
    // A request that no longer wants the id ends here: the reader would
    // neither read it nor end the load.
    if (load->IsObsolete(id)) {
        load->OnDone(id);
        return;
    }
    m_pFiles->LoadById(id, load);
}

void CResourceManager::CancelRequest(DWORD type, IResourceRequest* request)
{
    CResourceTypeEntry* e = Entry(type);
    if (!e) return;
    // Only loads of this type are searched, and the request leaves all of them, whatever their
    // ids. The reads are not stopped.
    ForEachPending([&](CPendingLoad* load) {
        if (load->GetEntry() == e) load->RemoveRequest(request);
    });
}

void CResourceManager::CancelRequestAll(IResourceRequest* request)
{
    ForEachPending([&](CPendingLoad* load) { load->RemoveRequest(request); });
}

int CResourceManager::GetPendingCount() const
{
    int n = 0;
    // Loads without requests count as well until the reader finishes them.
    for (const CLinkedListItem* it = m_pendingHead.GetNext(); it && it != &m_pendingTail; it = it->GetNext()) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Format queries

BOOL CheckTextureFormat(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage)
{
    if (!device) return FALSE;
    IDirect3D9* d3d = nullptr;
    if (FAILED(device->GetDirect3D(&d3d)) || !d3d) return FALSE;
    D3DDEVICE_CREATION_PARAMETERS created{};
    D3DDISPLAYMODE mode{};
    BOOL ok = FALSE;
    // The answer depends on the adapter, the device type and the current display format together,
    // so failing to get either structure leaves the result FALSE.
    if (SUCCEEDED(device->GetCreationParameters(&created)) && SUCCEEDED(device->GetDisplayMode(0, &mode)))
        ok = SUCCEEDED(d3d->CheckDeviceFormat(created.AdapterOrdinal, static_cast<D3DDEVTYPE>(created.DeviceType),
                                              mode.Format, usage, D3DRTYPE_TEXTURE, format));
    d3d->Release();
    return ok;
}
