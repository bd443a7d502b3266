// Pack indexes (".tbl"): the map from a 32-bit resource id to a package file
// and an entry number in it.
//
// The whole index file is scrambled with the index key stream (byte k XOR
// datakeys::kIndexKey[k % 57], restarting with each file). Restored, it is a
// sequence of records: a length prefix L (1, 3 or 7 bytes), a CRC-32 of the
// following L - 4 bytes, and the body. A package record (entry count N,
// name length M, name) is followed by N entry records (id high half unless
// the index is in 16-bit mode, id low half, entry number).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/windef.h"

// The ordinary CRC-32 of the reflected polynomial 0xEDB88320.
class CCrc32 {
public:
    CCrc32() { Reset(); }
    void Reset() { m_dwRegister = 0xFFFFFFFFu; }
    void Update(const void* bytes, size_t count);
    DWORD GetValue() const { return ~m_dwRegister; }

private:
    DWORD m_dwRegister;
};

// Error codes of CPackedFileDataManager::Load.
enum : int {
    PACKINDEX_OK = 0,
    PACKINDEX_NO_MEMORY = 1,
    PACKINDEX_CANNOT_OPEN = 2,
    PACKINDEX_READ_FAILED = 3,
    PACKINDEX_MALFORMED = 4,
    PACKINDEX_CRC_MISMATCH = 5,
    PACKINDEX_DUPLICATE_ID = 6,
};

// Reads a length prefix from [*p, end): one byte n; 255 is followed by a
// 16-bit value that replaces it; 0xFFFF there is followed by a 32-bit value.
// False when the bytes run out (p is left where the prefix began).
bool ReadLengthPrefix(const BYTE*& p, const BYTE* end, DWORD& value);

class CPackedFileDataManager {
public:
    class CPackedFileData;

    // One id's place: the entry number and the package it belongs to.
    class CPackedData {
    public:
        DWORD m_dwEntry = 0;
        const CPackedFileData* m_pPackage = nullptr;
        const std::string& GetPath() const;
    };

    // One package file and its entries in index order.
    class CPackedFileData {
    public:
        std::string m_strPath;
        std::vector<CPackedData> m_entries;
    };

    CPackedFileDataManager() = default;
    CPackedFileDataManager(const CPackedFileDataManager&) = delete;
    CPackedFileDataManager& operator=(const CPackedFileDataManager&) = delete;

    // Loads one pack index file (client path form). Package paths become
    // folder + "\" + name (name alone without a folder). On failure the error
    // code goes to *error and what was read before the error stays loaded.
    bool Load(const std::string& indexPath, const char* folder, bool mode16, bool clearFirst, int* error);
    // The same over an index image in memory (still scrambled).
    bool LoadImage(const BYTE* image, size_t size, const char* folder, bool mode16, bool clearFirst, int* error);

    bool Find(DWORD id, DWORD* entry, std::string* packagePath) const;
    void Clear();

    size_t GetPackageCount() const { return m_packages.size(); }
    size_t GetIdCount() const { return m_map.size(); }
    const std::list<std::unique_ptr<CPackedFileData>>& GetPackages() const { return m_packages; }

private:
    std::list<std::unique_ptr<CPackedFileData>> m_packages;
    std::unordered_map<DWORD, CPackedData> m_map;
};
