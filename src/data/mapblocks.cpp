/*
 * Looks up numbered blocks in a random-access byte source and turns them into map pictures.
 * Opening installs one source and reads the block count; ReadBlock then finds a block through its
 * index entry and copies its stored bytes, which the two picture readers at the end inflate and
 * check for size. Block reads go through the private ReadAt, which fails without a source, so
 * blocks can be had only between a successful open and Close.
 */
#include "data/mapblocks.h"

#include <zlib.h>

#include <cstring>

#include "data/datapath.h"
#include "data/mempack.h"
#include "mfc/file.h"

namespace {

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

}  // namespace

// Where the blocks come from: a data file or the caller's bytes.
class CMapBlockFile::CSource {
public:
    // The owner deletes a source through this base type, so the destructor has to be virtual.
    virtual ~CSource() = default;
    virtual ULONGLONG GetLength() = 0;
    virtual bool ReadAt(void* buffer, DWORD count, ULONGLONG position) = 0;
};

namespace {

class CFileSource final : public CMapBlockFile::CSource {
public:
    // The length is taken once here, and ReadBlock checks its ranges against that value.
    bool Open(const std::string& path) { return OpenDataFile(m_file, path) && GetDataFileLength(m_file, m_length); }
    ULONGLONG GetLength() override { return m_length; }
    bool ReadAt(void* buffer, DWORD count, ULONGLONG position) override
    {
        return ReadDataFileAt(m_file, buffer, count, position);
    }

private:
    CFile m_file;
    ULONGLONG m_length = 0;
};

class CMemorySource final : public CMapBlockFile::CSource {
public:
    CMemorySource(const BYTE* bytes, size_t length) : m_pBytes(bytes), m_nLength(length) {}
    ULONGLONG GetLength() override { return m_nLength; }
    bool ReadAt(void* buffer, DWORD count, ULONGLONG position) override
    {
        // The first test keeps the subtraction from wrapping. With 10 bytes, position 8 and count
        // 3, 3 exceeds the 2 that remain and the read is refused.
        if (position > m_nLength || count > m_nLength - position) return false;
        if (count) std::memcpy(buffer, m_pBytes + position, count);
        return true;
    }

private:
    const BYTE* m_pBytes;
    size_t m_nLength;
};

}  // namespace

// Constructor and destructor are defined here because the unique_ptr needs the complete CSource to
// delete it.
CMapBlockFile::CMapBlockFile() = default;
CMapBlockFile::~CMapBlockFile() = default;

bool CMapBlockFile::OpenFile(const std::string& path)
{
    Close();
    auto source = std::make_unique<CFileSource>();
    if (!source->Open(path)) return false;
    // The source is installed before the count is read, since ReadAt works through the member; a
    // failed read takes it out again.
    m_pSource = std::move(source);
    BYTE count[4];
    if (!ReadAt(count, 4, 0)) {
        Close();
        return false;
    }
    m_dwCount = Le32(count);
    return true;
}

bool CMapBlockFile::OpenMemory(const BYTE* bytes, size_t length)
{
    Close();
    if (!bytes || length < 4) return false;
    m_pSource = std::make_unique<CMemorySource>(bytes, length);
    m_dwCount = Le32(bytes);
    return true;
}

void CMapBlockFile::Close()
{
    m_pSource.reset();
    m_dwCount = 0;
}

bool CMapBlockFile::IsOpen() const { return m_pSource != nullptr; }

bool CMapBlockFile::ReadAt(void* buffer, DWORD count, ULONGLONG position)
{
    return m_pSource && m_pSource->ReadAt(buffer, count, position);
}

bool CMapBlockFile::ReadBlock(DWORD index, DWORD limit, std::vector<BYTE>& out)
{
    if (!m_pSource || index >= m_dwCount) return false;
    BYTE entry[8];
    // Entries follow the 4-byte count, 8 bytes each: the entry of block 2 starts at byte 20.
    if (!ReadAt(entry, 8, 4 + 8ULL * index)) return false;
    const DWORD offset = Le32(entry), size = Le32(entry + 4);
    // Checked before the resize, so a bad size allocates nothing. The sum is 64-bit: offset
    // 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and pass.
    if (size > limit || ULONGLONG(offset) + size > m_pSource->GetLength()) return false;
    out.resize(size);
    return ReadAt(out.data(), size, offset);
}

bool InflateBoundedZlib(const BYTE* in, size_t length, BYTE* out, DWORD capacity, DWORD* produced)
{
    if (produced) *produced = 0;
    if (!in || !out || length > 0xFFFFFFFFu) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = out;
    zs.avail_out = capacity;
    // All input and output room is given in one call, so any result but Z_STREAM_END means a bad,
    // cut off or too long stream.
    const int result = inflate(&zs, Z_FINISH);
    if (produced) *produced = static_cast<DWORD>(zs.total_out);
    inflateEnd(&zs);
    return result == Z_STREAM_END;
}

bool ReadCompassBlock(CMapBlockFile& file, DWORD block, BYTE* out)
{
    std::vector<BYTE> stored;
    if (!file.ReadBlock(block, COMPASS_STORED_LIMIT, stored)) return false;
    // One byte of room beyond the block tells a longer stream from an exact one.
    BYTE inflated[COMPASS_BLOCK_BYTES + 1];
    DWORD produced = 0;
    if (!InflateBoundedZlib(stored.data(), stored.size(), inflated, sizeof inflated, &produced) ||
        produced != COMPASS_BLOCK_BYTES)
        return false;
    std::memcpy(out, inflated, COMPASS_BLOCK_BYTES);
    return true;
}

bool ReadTownMapImage(CMapBlockFile& file, DWORD k, std::vector<BYTE>& pixels)
{
    if (k == 0) return false;
    std::vector<BYTE> stored;
    // Images count from 1 and blocks from 0. The test for 0 above keeps k - 1 from wrapping.
    if (!file.ReadBlock(k - 1, TOWN_MAP_STORED_LIMIT, stored)) return false;
    BYTE* block = nullptr;
    DWORD size = 0;
    const int result = InflatePackedData(stored.data(), static_cast<DWORD>(stored.size()), &block, &size);
    const bool ok = result == PACKED_OK && size >= TOWN_MAP_BYTES;
    if (ok) pixels.assign(block, block + TOWN_MAP_BYTES);
    // A failed unpacking can still hand back a block, so it is released on both outcomes.
    FreePackedData(block);
    return ok;
}
