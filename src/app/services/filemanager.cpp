/*
 * Maps a data-file id to a package and entry, then gets the bytes in one of two ways. LoadById
 * either queues the request with the asynchronous reader, whose completion comes back through
 * CompleteRead, or opens the entry through OpenById and drives the loader itself. The indexes must
 * be loaded before ids resolve, and a reader must have been started before a read can be queued.
 */
#include "app/services/filemanager.h"

#include "data/datapath.h"

namespace {

// The index file of each file-id class; class 1 has none.
const char* const kIndexFiles[FILE_ID_CLASS_COUNT] = {
    "0001\\0000.tbl", nullptr, "0001\\0002.tbl", "0001\\0001.tbl", "0010\\0000\\10000000.tbl", "0001\\fi0000.tbl",
};

// Start-up order of the index loads and their failure codes.
struct IndexLoad {
    int idClass;
    DWORD code;
};
// Class 1 is left out because its path is null and LoadPackIndexes hands the path on without a
// test.
const IndexLoad kIndexLoads[] = {
    {0, STARTUP_INDEX_CLASS0}, {3, STARTUP_INDEX_CLASS3}, {2, STARTUP_INDEX_CLASS2},
    {4, STARTUP_INDEX_CLASS4}, {5, STARTUP_INDEX_CLASS5},
};

// Registration order of the resource creators.
const DWORD kCreatorOrder[RESOURCE_TYPE_COUNT] = {
    RESOURCE_TEXTURE,
    RESOURCE_TEXTURE_2,
    RESOURCE_MODEL,
    RESOURCE_MOTION,
    RESOURCE_CLOTH,
    RESOURCE_EFFECT,
    RESOURCE_SHIP_EFFECT_POSITION,
};

// Also the code for an open or a read that fails on the synchronous path, in spite of its name.
constexpr int kFailNotQueued = 1;

// An entry of an open package handed out by OpenById. It holds its cache
// reference (and so the package) until CloseFile, so no later read can free
// the bytes it shows.
class CPackedEntryFile : public CMemoryBlockFile {
public:
    CPackedEntryFile(const BYTE* data, DWORD size) : CMemoryBlockFile(data, size) {}
    // After this the bytes given to the base class must no longer be read.
    void Close() override { m_ref.Release(); }
    CPackedDataRef m_ref;
};

}  // namespace

CDataFileService::CDataFileService() = default;

// The reader is stopped before any member is destroyed, since it may have been given the address
// of m_windowTarget.
CDataFileService::~CDataFileService() { StopFileReader(); }

const char* CDataFileService::GetIndexFile(int idClass)
{
    return idClass >= 0 && idClass < FILE_ID_CLASS_COUNT ? kIndexFiles[idClass] : nullptr;
}

bool CDataFileService::LoadPackIndexes(DWORD* code)
{
    for (const IndexLoad& load : kIndexLoads) {
        int error = 0;
        // Indexes loaded before a failure stay loaded.
        if (!m_indexes[load.idClass].Load(MakeProgramPath(kIndexFiles[load.idClass]), nullptr, false, true, &error)) {
            if (code) *code = load.code;
            return false;
        }
    }
    return true;
}

bool CDataFileService::ResolveFileId(DWORD id, std::string& path, LONG& position) const
{
    // This test also bounds the array index: ids below the limit have a top byte of 0 to 5. For
    // example, 0x03000010 gives class 3, whose index file is "0001\0001.tbl".
    if (id >= DATA_FILE_ID_LIMIT) return false;
    const int idClass = static_cast<int>(id >> 24);
    if (!kIndexFiles[idClass]) return false;
    DWORD entry = 0;
    std::string package;
    if (!m_indexes[idClass].Find(id, &entry, &package)) return false;
    path = MakeProgramPath(package);
    position = static_cast<LONG>(entry);
    return true;
}

bool CDataFileService::ResolveFileName(DWORD, std::string&) const
{
    return false;  // this client has no name-based ids
}

void CDataFileService::LoadById(DWORD id, IFileLoader* loader)
{
    if (!loader) return;
    if (m_bAsyncLoad) {
        // An id that is already loaded ends here without a Finish call, whereas the synchronous
        // path below does call Finish for it.
        if (loader->IsLoaded(id)) return;
        // A request that could not be queued is failed and finished right here on the calling
        // thread.
        if (!ReadFileById(id, loader)) {
            loader->Fail(id, kFailNotQueued);
            loader->Finish(id);
        }
        return;
    }
    if (loader->IsLoaded(id)) {
        loader->Finish(id);
        return;
    }
    IFile* file = OpenById(id);
    if (!file) {
        loader->Fail(id, kFailNotQueued);
        loader->Finish(id);
        return;
    }
    CFileDataPtr data;
    if (loader->Read(id, file, data))
        loader->Accept(id, data);
    else
        loader->Fail(id, kFailNotQueued);
    // The file is closed and the local hold on the data dropped before Finish, so neither is still
    // held here while Finish runs.
    CloseFile(file);
    data.reset();
    loader->Finish(id);
}

IFile* CDataFileService::OpenById(DWORD id)
{
    std::string path;
    LONG position = 0;
    if (!ResolveFileId(id, path, position)) return nullptr;
    std::shared_ptr<CPackageFileManager> manager = m_packages.Find(path);
    if (!manager) {
        // At most one package stays open. Files still open on the old one
        // keep it alive until they are closed.
        m_packages.RemoveAll();
        manager = std::make_shared<CPackageFileManager>(0);
        // The manager joins the list only after a successful open, so a failed one leaves the list
        // empty and the next call tries again.
        if (!manager->Open(path)) return nullptr;
        m_packages.Add(manager);
    }
    CPackedDataRef ref;
    // An entry without bytes counts as a failure, so callers never receive a file of size 0.
    if (!manager->ReadData(static_cast<DWORD>(position), ref) || !ref.m_pData || ref.m_dwSize == 0) return nullptr;
    auto* file = new CPackedEntryFile(ref.m_pData, ref.m_dwSize);
    // The file needs a reference of its own, because ref ends with this function while the file
    // goes on showing the entry's bytes.
    file->m_ref.Set(manager, ref.m_nEntry, ref.m_dwSize, ref.m_pData);
    return file;
}

void CDataFileService::CloseFile(IFile* file)
{
    if (!file) return;
    file->Close();
    delete file;
}

bool CDataFileService::CWindowTarget::PostCompletion(UINT message, WPARAM code, LPARAM slot)
{
    if (!m_hWnd || !IsWindow(m_hWnd)) return false;
    return PostMessageA(m_hWnd, message, code, slot) != FALSE;
}

bool CDataFileService::StartFileReader(HWND window, DWORD vertexProcessingFlags)
{
    m_windowTarget.m_hWnd = window;
    return StartFileReader(&m_windowTarget, vertexProcessingFlags);
}

bool CDataFileService::StartFileReader(IFileReadTarget* target, DWORD vertexProcessingFlags)
{
    // An earlier reader is stopped before it is replaced. The nothrow allocation reports failure
    // as an empty m_pReader, which the next test relies on.
    StopFileReader();
    m_pReader.reset(new (std::nothrow) CFileReadRequest);
    if (!m_pReader) return false;
    if (!m_pReader->Start(target, WM_FILE_READ_DONE, GetReaderLimit(), GetReaderSlotCount(), vertexProcessingFlags)) {
        m_pReader.reset();
        return false;
    }
    return true;
}

void CDataFileService::StopFileReader()
{
    if (!m_pReader) return;
    m_pReader->Stop();
    m_pReader.reset();
}

bool CDataFileService::ReadFileAt(const std::string& name, LONG position, DWORD id, IFileLoader* owner)
{
    if (!m_pReader) return false;
    // The sign of position selects the kind of read: ReadFile passes -1 for a loose file, and 0 is
    // already a valid package entry.
    return position < 0 ? m_pReader->RequestLooseFile(name, id, owner)
                        : m_pReader->RequestPackedFile(name, position, id, owner);
}

bool CDataFileService::ReadFile(const std::string& name, DWORD id, IFileLoader* owner)
{
    return ReadFileAt(name, -1, id, owner);
}

bool CDataFileService::ReadFileById(DWORD id, IFileLoader* owner)
{
    std::string path;
    LONG position = 0;
    if (ResolveFileId(id, path, position)) return ReadFileAt(path, position, id, owner);
    if (ResolveFileName(id, path)) return ReadFileAt(path, -1, id, owner);
    return false;
}

bool CDataFileService::CancelReads(DWORD id) { return m_pReader && m_pReader->CancelById(id); }

bool CDataFileService::CancelReadsOf(IFileLoader* owner) { return m_pReader && m_pReader->CancelByLoader(owner); }

bool CDataFileService::CancelAllReads() { return m_pReader && m_pReader->CancelAll(); }

bool CDataFileService::CompleteRead(SFileReadSlot* request, int code)
{
    return m_pReader && m_pReader->Deliver(request, code);
}

void CDataFileService::SetResourceCreator(DWORD type, IResourceCreator* creator)
{
    if (type < RESOURCE_TYPE_COUNT) m_creators[type] = creator;
}

bool CDataFileService::RegisterResourceCreators(CResourceManager& manager)
{
    // Follows the table, not the type numbers: RESOURCE_TEXTURE_2, type 6, comes second, right
    // after type 0. Types without a creator are skipped.
    for (DWORD type : kCreatorOrder)
        if (m_creators[type]) manager.RegisterCreator(type, m_creators[type]);
    return true;
}
