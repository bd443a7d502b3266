// The application's data-file service: resource loaders ask for data by a
// 32-bit data-file id, whose top byte is its file-id class. The class picks
// one of the five pack indexes loaded at start-up, which names the package
// file and the entry; the entry is then read at once through the open
// package, or queued for the asynchronous reader.
//
// Also the registry of the engine's resource creators: the seven creators
// are registered with the resource manager by type, and creation and release
// of textures, models, motions, cloth and effects are forwarded by type.
#pragma once

#include <memory>
#include <string>

#include "data/datafile.h"
#include "data/filereader.h"
#include "data/packagefile.h"
#include "data/packindex.h"
#include "user/winuser.h"
#include "win32/windef.h"

// What resource loaders call (second base of the application object).
class IFileManager {
public:
    // Loads the data of id into the loader (see CDataFileService::LoadById).
    virtual void LoadById(DWORD id, IFileLoader* loader) = 0;
    // A file over the entry's data, or nullptr; give it back with CloseFile.
    virtual IFile* OpenById(DWORD id) = 0;
    virtual void CloseFile(IFile* file) = 0;

protected:
    ~IFileManager() = default;
};

// Ids of this value and above are not data-file ids.
inline constexpr DWORD DATA_FILE_ID_LIMIT = 0x06000000;
inline constexpr int FILE_ID_CLASS_COUNT = 6;
// Completion message of the asynchronous reader, posted to the main frame.
inline constexpr UINT WM_FILE_READ_DONE = 0x8001;

// Start-up failure codes of the pack index loads.
enum : DWORD {
    STARTUP_INDEX_CLASS0 = 0x10000001,  // "0001\0000.tbl"
    STARTUP_INDEX_CLASS3 = 0x10000002,  // "0001\0001.tbl"
    STARTUP_INDEX_CLASS2 = 0x10000003,  // "0001\0002.tbl"
    STARTUP_INDEX_CLASS4 = 0x10000004,  // "0010\0000\10000000.tbl"
    STARTUP_INDEX_CLASS5 = 0x10000008,  // "0001\fi0000.tbl"
};

// The engine's resource creators and resource manager, as this service uses
// them. The engine implements both.
class CResourceCreator {
public:
    virtual ~CResourceCreator() = default;
    // Creators that draw on the device take the device holder.
    virtual bool NeedsDevice() const { return false; }
    virtual void SetDeviceHolder(void* holder) { (void)holder; }
};

class IResourceManager {
public:
    virtual bool RegisterTypes(DWORD count) = 0;
    virtual void RegisterCreator(DWORD type, CResourceCreator* creator) = 0;
    virtual void* Create(DWORD type, const char* name) = 0;
    // Non-zero when the resource was released.
    virtual int Release(DWORD type, void* resource) = 0;

protected:
    ~IResourceManager() = default;
};

// Resource types of the engine's resource manager.
enum : DWORD {
    RESOURCE_TEXTURE = 0,
    RESOURCE_MODEL = 1,
    RESOURCE_MOTION = 2,
    RESOURCE_CLOTH = 3,
    RESOURCE_EFFECT = 4,
    RESOURCE_SHIP_EFFECT_POSITION = 5,
    RESOURCE_TEXTURE_2 = 6,
    RESOURCE_TYPE_COUNT = 7,
};

class CDataFileService : public IFileManager {
public:
    CDataFileService();
    virtual ~CDataFileService();
    CDataFileService(const CDataFileService&) = delete;
    CDataFileService& operator=(const CDataFileService&) = delete;

    // The pack index file of a file-id class (nullptr for class 1 and for
    // classes beyond 5).
    static const char* GetIndexFile(int idClass);
    // Loads the five pack indexes beside the program, in start-up order; at
    // the first failure answers false with its start-up code in *code.
    bool LoadPackIndexes(DWORD* code);
    CPackedFileDataManager& GetIndex(int idClass) { return m_indexes[idClass]; }

    // Full package path (beside the program) and entry of an id; false for
    // an id at or above the limit, of class 1, or unknown to its index.
    bool ResolveFileId(DWORD id, std::string& path, LONG& position) const;
    bool ResolveFileName(DWORD id, std::string& path) const;

    // IFileManager
    void LoadById(DWORD id, IFileLoader* loader) override;
    IFile* OpenById(DWORD id) override;
    void CloseFile(IFile* file) override;

    // Off: LoadById runs the whole read at once on the calling thread.
    void SetAsyncLoad(bool on) { m_bAsyncLoad = on; }
    bool IsAsyncLoad() const { return m_bAsyncLoad; }

    // The asynchronous reader, posting its completions to the main window
    // (nothing is posted once the window is gone).
    bool StartFileReader(HWND window, DWORD vertexProcessingFlags = 0);
    // The same with another completion target.
    bool StartFileReader(IFileReadTarget* target, DWORD vertexProcessingFlags = 0);
    void StopFileReader();
    CFileReadRequest* GetFileReader() { return m_pReader.get(); }
    DWORD GetReaderLimit() const { return 10; }
    DWORD GetReaderSlotCount() const { return 100; }
    bool ReadFileAt(const std::string& name, LONG position, DWORD id, IFileLoader* owner);
    bool ReadFile(const std::string& name, DWORD id, IFileLoader* owner);
    bool ReadFileById(DWORD id, IFileLoader* owner);
    bool CancelReads(DWORD id);
    bool CancelReadsOf(IFileLoader* owner);
    bool CancelAllReads();
    // The main frame's completion message comes here: wParam is the code,
    // lParam the request.
    bool CompleteRead(SFileReadSlot* request, int code);

    // Open packages of the main thread (at most one).
    CPackageFileManagerList& GetPackageList() { return m_packages; }

    // Resource creators: the engine hands its creators in by type; then
    // RegisterResourceCreators registers them in the fixed order.
    void SetResourceCreator(DWORD type, CResourceCreator* creator);
    DWORD GetResourceTypeCount() const { return RESOURCE_TYPE_COUNT; }
    bool RegisterResourceCreators(IResourceManager& manager, void* deviceHolder);
    // Creation and release through the resource manager; releases answer 1
    // when the resource was released, else 0.
    void* CreateTexture(const char* name);
    void* CreateModel(const char* name);
    void* CreateMotion(const char* name);
    void* CreateCloth(const char* name);
    void* CreateEffect(const char* name);
    int ReleaseTexture(void* resource);
    int ReleaseModel(void* resource);
    int ReleaseMotion(void* resource);
    int ReleaseCloth(void* resource);
    int ReleaseEffect(void* resource);

private:
    class CWindowTarget : public IFileReadTarget {
    public:
        bool PostCompletion(UINT message, WPARAM code, LPARAM slot) override;
        HWND m_hWnd = nullptr;
    };

    CWindowTarget m_windowTarget;
    CPackedFileDataManager m_indexes[FILE_ID_CLASS_COUNT];
    CPackageFileManagerList m_packages;
    std::unique_ptr<CFileReadRequest> m_pReader;
    bool m_bAsyncLoad = true;
    CResourceCreator* m_creators[RESOURCE_TYPE_COUNT] = {};
    IResourceManager* m_pResources = nullptr;
};
