// The HUD's two map files: the compass-map block file (data file 32) and the
// town-map image file (data file 33). Both are plain files of numbered
// blocks: a 32-bit block count N, then per block its offset from the start of
// the file and its stored size (two 32-bit values), then the blocks.
//
// Compass block b (world cell x + 64 y) is a bare zlib stream of 48 x 48
// pixels; town-map image k (1..N) is a packed data block of 180 x 140 pixels.
// Pixels are little-endian 0xAARRGGBB values, top row first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win32/windef.h"

inline constexpr int COMPASS_BLOCK_SIDE = 48;
inline constexpr DWORD COMPASS_BLOCK_BYTES = COMPASS_BLOCK_SIDE * COMPASS_BLOCK_SIDE * 4;  // 9216
// The largest stored compass block the reader takes (its read buffer).
inline constexpr DWORD COMPASS_STORED_LIMIT = 2 * COMPASS_BLOCK_BYTES;  // 18432
inline constexpr int TOWN_MAP_WIDTH = 180;
inline constexpr int TOWN_MAP_HEIGHT = 140;
inline constexpr DWORD TOWN_MAP_BYTES = TOWN_MAP_WIDTH * TOWN_MAP_HEIGHT * 4;  // 100800
// The largest stored town-map image the reader takes.
inline constexpr DWORD TOWN_MAP_STORED_LIMIT = 2 * TOWN_MAP_BYTES;  // 201600

// A file of numbered blocks, read block by block from a data file or from
// bytes held by the caller.
class CMapBlockFile {
public:
    // Where the blocks come from.
    class CSource;

    CMapBlockFile();
    ~CMapBlockFile();
    CMapBlockFile(const CMapBlockFile&) = delete;
    CMapBlockFile& operator=(const CMapBlockFile&) = delete;

    // Opens a plain data file and reads its count; false when it does not
    // open or holds no count.
    bool OpenFile(const std::string& path);
    // The same over bytes that stay the caller's while open.
    bool OpenMemory(const BYTE* bytes, size_t length);
    void Close();
    bool IsOpen() const;
    DWORD GetCount() const { return m_dwCount; }

    // The stored bytes of block index (0-based). False for an index not
    // below the count, an index entry or a block outside the file, or a
    // stored size above limit (nothing is read then).
    bool ReadBlock(DWORD index, DWORD limit, std::vector<BYTE>& out);

private:
    bool ReadAt(void* buffer, DWORD count, ULONGLONG position);

    std::unique_ptr<CSource> m_pSource;
    DWORD m_dwCount = 0;
};

// Inflates a bare zlib stream into out; false unless the stream ends within
// capacity bytes (never writing beyond them). produced gets the length.
bool InflateBoundedZlib(const BYTE* in, size_t length, BYTE* out, DWORD capacity, DWORD* produced);

// Compass block b into out (9216 bytes). False, with out unchanged, for a
// block the file does not hold, one stored above 18432 bytes, one that does
// not inflate or whose inflated size is not 9216 bytes.
bool ReadCompassBlock(CMapBlockFile& file, DWORD block, BYTE* out);

// Town-map image k (1..N) unpacked into pixels (100800 bytes). False for
// k = 0 or beyond the count, an image stored above 201600 bytes (not read),
// one that does not unpack, or one that unpacks to fewer than 100800 bytes
// (not copied).
bool ReadTownMapImage(CMapBlockFile& file, DWORD k, std::vector<BYTE>& pixels);
