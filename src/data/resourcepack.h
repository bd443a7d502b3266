// Resource packs ("PRES"): one file holding numbered byte blobs.
//
// Little-endian: the bytes "PRES", the total size of the file, the entry
// count c, then c u32 offsets from the start of the file, ascending; then the
// entry bytes. Entry k runs from offset[k] to offset[k + 1], the last entry
// to the end of the file (or, for the readers that ask for it, to the total
// size the header gives).
//
// This is the one reader of the container: the sky, sun, moon, stars and
// clouds read their data files through it, and the terrain's pack sets keep
// one open pack each.
#pragma once

#include <string>
#include <vector>

#include "data/datafile.h"
#include "win32/windef.h"

inline constexpr DWORD RESOURCE_PACK_MAGIC = 0x53455250;  // "PRES"
inline constexpr DWORD RESOURCE_PACK_HEADER_SIZE = 12;

class CResourcePack {
public:
    // Where the last entry ends.
    enum EEnd { END_OF_FILE, END_OF_TOTAL };

    CResourcePack() = default;
    CResourcePack(const CResourcePack&) = delete;
    CResourcePack& operator=(const CResourcePack&) = delete;

    // Opens the pack file and reads its header (Read below). The file stays
    // open while the pack lives.
    bool Open(const std::string& path);
    // Reads the header of a pack held by another file, which must outlive
    // the pack. False (and the pack empty) when the magic is wrong, the
    // offset table does not fit the file, or an offset lies outside the file
    // or before the one in front of it.
    bool Read(IFile& file);
    void Close();

    DWORD GetEntryCount() const { return static_cast<DWORD>(m_offsets.size()); }
    DWORD GetTotalSize() const { return m_dwTotal; }
    // The byte range of entry k. False for k out of range, and for a last
    // entry asked to end at a total size that lies before its start or past
    // the end of the file.
    bool LocateEntry(DWORD k, DWORD& offset, DWORD& size, EEnd end = END_OF_FILE) const;
    // The pack's file (the disk file of Open or the file given to Read),
    // null when nothing is read.
    IFile* GetFile() const { return m_pFile; }

private:
    CDiskFile m_disk;
    IFile* m_pFile = nullptr;
    DWORD m_dwTotal = 0;
    DWORD m_dwFileSize = 0;
    std::vector<DWORD> m_offsets;
};
