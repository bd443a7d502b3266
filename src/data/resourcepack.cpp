/*
 * Checks the header and offset table of a pack and turns entry numbers into byte ranges. Open runs
 * Read on the pack's own disk file, while Read alone serves a file owned by the caller.
 * LocateEntry then answers from the offsets kept in memory and leaves reading the bytes to the
 * caller.
 */
#include "data/resourcepack.h"

namespace {

DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

}  // namespace

bool CResourcePack::Open(const std::string& path)
{
    Close();
    if (!m_disk.Open(path)) return false;
    if (Read(m_disk)) return true;
    m_disk.Close();
    return false;
}

bool CResourcePack::Read(IFile& file)
{
    m_pFile = nullptr;
    m_offsets.clear();
    m_dwTotal = m_dwFileSize = 0;
    BYTE header[RESOURCE_PACK_HEADER_SIZE];
    if (!file.Rewind() || file.Read(header, sizeof header) != sizeof header) return false;
    if (ReadU32(header) != RESOURCE_PACK_MAGIC) return false;
    const DWORD size = file.GetSize();
    const DWORD count = ReadU32(header + 8);
    // The table itself must lie in the file before it is allocated.
    if (static_cast<ULONGLONG>(count) * 4 > size - RESOURCE_PACK_HEADER_SIZE) return false;
    std::vector<BYTE> table(static_cast<std::size_t>(count) * 4);
    if (count != 0 && file.Read(table.data(), static_cast<DWORD>(table.size())) != table.size()) return false;
    std::vector<DWORD> offsets(count);
    // Cannot wrap, as the check above bounds count * 4 by the file size. With 2 entries the lowest
    // offset allowed is 20.
    const DWORD firstByte = RESOURCE_PACK_HEADER_SIZE + count * 4;
    for (DWORD k = 0; k < count; ++k) {
        offsets[k] = ReadU32(table.data() + std::size_t{4} * k);
        if (offsets[k] < firstByte || offsets[k] > size || (k > 0 && offsets[k] < offsets[k - 1])) return false;
    }
    // The members are set only after the checks have passed, so a failed Read leaves the pack
    // empty.
    m_offsets = std::move(offsets);
    m_dwTotal = ReadU32(header + 4);
    m_dwFileSize = size;
    m_pFile = &file;
    return true;
}

void CResourcePack::Close()
{
    m_offsets.clear();
    m_pFile = nullptr;
    m_dwTotal = m_dwFileSize = 0;
    m_disk.Close();
}

bool CResourcePack::LocateEntry(DWORD k, DWORD& offset, DWORD& size, EEnd end) const
{
    if (k >= m_offsets.size()) return false;
    offset = m_offsets[k];
    // With offsets 20 and 50, file size 100 and total 90, entry 0 has 30 bytes and entry 1 has 50,
    // or 40 under END_OF_TOTAL.
    DWORD last = m_dwFileSize;
    if (k + 1 < m_offsets.size())
        last = m_offsets[k + 1];
    else if (end == END_OF_TOTAL)
        last = m_dwTotal;
    if (last < offset || last > m_dwFileSize) return false;
    size = last - offset;
    return true;
}
