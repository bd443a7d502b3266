// The application's data-file service: resource loaders ask for data by a
// 32-bit data-file id, whose top byte is its file-id class. The class picks
// one of the five pack indexes loaded at start-up, which names the package
// file and the entry; the entry is then read at once through the open
// package, or queued for the asynchronous reader.
//
// Also the registry of the engine's resource creators: the creators handed
// in by type are registered with the resource manager in a fixed order.
#pragma once

#include <memory>
#include <string>

#include "data/datafile.h"
#include "data/filereader.h"
#include "data/packagefile.h"
#include "data/packindex.h"
#include "engine3d/resources/resources.h"
#include "user/winuser.h"
#include "win32/windef.h"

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

    // Resource creators: the subsystems hand their creators in by type;
    // RegisterResourceCreators registers them with the manager in the fixed
    // order. Types without a creator stay empty (their loads fail).
    void SetResourceCreator(DWORD type, IResourceCreator* creator);
    DWORD GetResourceTypeCount() const { return RESOURCE_TYPE_COUNT; }
    bool RegisterResourceCreators(CResourceManager& manager);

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
    IResourceCreator* m_creators[RESOURCE_TYPE_COUNT] = {};
};
