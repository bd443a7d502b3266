/*
 * Loads two character-part files into memory tables and answers lookups by part id. Each file is
 * read whole, then parsed by a bounds-checked reader: the first fills the id-keyed record maps and
 * the flag map, the second the id ranges, the body records and a slot table that points into one
 * shared entry pool. A load first empties the tables and a failure empties them again, so they
 * never stay half filled. The record lookups return pointers into these tables, which a later load
 * or release makes invalid.
 */
#include "data/charaparts.h"

#include <cstring>
#include <string>

#include "data/datapath.h"
#include "data/mempack.h"

namespace {

// A bounded little-endian reader over one file image.
class CReader {
public:
    // A null image counts as size 0, so reads fail instead of touching the pointer.
    CReader(const BYTE* data, DWORD size) : m_data(data), m_size(data ? size : 0) {}
    DWORD Left() const { return m_size - m_at; }
    bool U32(DWORD& out)
    {
        if (Left() < 4) return false;
        out = static_cast<DWORD>(m_data[m_at]) | static_cast<DWORD>(m_data[m_at + 1]) << 8 |
              static_cast<DWORD>(m_data[m_at + 2]) << 16 | static_cast<DWORD>(m_data[m_at + 3]) << 24;
        m_at += 4;
        return true;
    }
    bool U16(WORD& out)
    {
        if (Left() < 2) return false;
        out = static_cast<WORD>(m_data[m_at] | m_data[m_at + 1] << 8);
        m_at += 2;
        return true;
    }
    // Returns a pointer into the image, not a copy. When fewer than n bytes are left it returns
    // null and the position stays put.
    const BYTE* Bytes(DWORD n)
    {
        if (Left() < n) return nullptr;
        const BYTE* p = m_data + m_at;
        m_at += n;
        return p;
    }

private:
    const BYTE* m_data;
    DWORD m_size;
    DWORD m_at = 0;
};

bool ReadWholeFile(unsigned index, std::vector<BYTE>& out)
{
    std::string path;
    if (!GetDataFilePath(index, path)) return false;
    CMemPackReadFile file;
    if (!file.OpenPlainFile(path)) return false;
    out.assign(file.GetData(), file.GetData() + file.GetSize());
    return true;
}

// The maps use 16-bit keys. Without this check the cast in the lookups would fold 0x10005 onto id
// 5.
bool IsKey(int id) { return id >= 0 && id <= 0xFFFF; }

}  // namespace

bool CCharaPartTables::LoadCharaPartTables()
{
    std::vector<BYTE> parts, indexed;
    // A file that cannot be read also drops the tables of an earlier load.
    if (!ReadWholeFile(DATA_FILE_CHARA_STYLE_0, parts) || !ReadWholeFile(DATA_FILE_CHARA_STYLE_1, indexed)) {
        Release();
        return false;
    }
    return LoadFromMemory(parts.data(), static_cast<DWORD>(parts.size()), indexed.data(),
                          static_cast<DWORD>(indexed.size()));
}

bool CCharaPartTables::LoadFromMemory(const BYTE* parts, DWORD partsSize, const BYTE* indexed, DWORD indexedSize)
{
    Release();
    if (!ReadParts(parts, partsSize) || !ReadIndexed(indexed, indexedSize)) {
        Release();
        return false;
    }
    return true;
}

// Layout: a map count; for each map a record count and its records, each a 32-bit id with its
// data; then a flag count and pairs of id and value.
bool CCharaPartTables::ReadParts(const BYTE* data, DWORD size)
{
    CReader in(data, size);
    DWORD maps = 0;
    // More than seven maps have nowhere to go: the file is refused.
    if (!in.U32(maps) || maps > PART_MAPS) return false;
    for (DWORD m = 0; m < maps; ++m) {
        DWORD n = 0;
        // Dividing the bytes left, rather than multiplying n, cannot overflow. It also proves that
        // the whole map fits, so the reads in the loop need no checks.
        if (!in.U32(n) || n > in.Left() / (4 + PART_RECORD_SIZE)) return false;
        for (DWORD i = 0; i < n; ++i) {
            DWORD id = 0;
            in.U32(id);
            // Only the low 16 bits of the id are kept, and a repeated id overwrites the earlier
            // record.
            std::memcpy(m_maps[m][static_cast<WORD>(id)].data(), in.Bytes(PART_RECORD_SIZE), PART_RECORD_SIZE);
        }
    }
    DWORD flags = 0;
    if (!in.U32(flags) || flags > in.Left() / 8) return false;
    for (DWORD i = 0; i < flags; ++i) {
        DWORD id = 0, value = 0;
        in.U32(id);
        in.U32(value);
        m_flags[static_cast<WORD>(id)] = value;
    }
    return true;
}

bool CCharaPartTables::ReadIndexed(const BYTE* data, DWORD size)
{
    CReader in(data, size);
    DWORD ranges = 0;
    if (!in.U32(ranges) || ranges == 0 || ranges > in.Left() / 4) return false;
    m_ranges.resize(ranges);
    for (SRange& r : m_ranges) {
        in.U16(r.firstId);
        in.U16(r.firstIndex);
    }
    DWORD records = 0, slots = 0;
    if (!in.U32(records) || !in.U32(slots) || records == 0 || slots == 0) return false;
    if (records > in.Left() / BODY_RECORD_SIZE) return false;
    const DWORD bodyBytes = records * BODY_RECORD_SIZE;  // no more than the bytes left
    const BYTE* body = in.Bytes(bodyBytes);
    m_records.assign(body, body + bodyBytes);
    // Every slot takes at least its count word.
    if (slots > in.Left() / 4 / records) return false;
    m_slots.resize(static_cast<size_t>(records) * slots);
    for (SSlot& slot : m_slots) {
        DWORD count = 0;
        if (!in.U32(count) || count > in.Left() / PART_ENTRY_SIZE) return false;
        // The offset counts bytes into the pool, not entries.
        slot.offset = static_cast<DWORD>(m_entries.size());
        slot.count = count;
        const DWORD entryBytes = count * PART_ENTRY_SIZE;  // no more than the bytes left
        const BYTE* entries = in.Bytes(entryBytes);
        m_entries.insert(m_entries.end(), entries, entries + entryBytes);
    }
    m_nRecords = records;
    m_nSlots = slots;
    return true;
}

void CCharaPartTables::Release()
{
    for (auto& map : m_maps) map.clear();
    m_flags.clear();
    m_ranges.clear();
    m_records.clear();
    m_slots.clear();
    m_entries.clear();
    m_nRecords = 0;
    m_nSlots = 0;
}

const BYTE* CCharaPartTables::LookupCharaPartById(int map, int id) const
{
    if (map < 0 || map >= static_cast<int>(PART_MAPS) || !IsKey(id)) return nullptr;
    auto it = m_maps[map].find(static_cast<WORD>(id));
    return it == m_maps[map].end() ? nullptr : it->second.data();
}

DWORD CCharaPartTables::LookupCharaPartFlag(int id) const
{
    if (!IsKey(id)) return 0;
    auto it = m_flags.find(static_cast<WORD>(id));
    return it == m_flags.end() ? 0 : it->second;
}

// An id without a flag passes with any value; a listed one passes only when flag and value are
// both 1.
bool CCharaPartTables::CheckCharaPartFlag(int id, DWORD value) const
{
    if (!IsKey(id)) return true;
    auto it = m_flags.find(static_cast<WORD>(id));
    return it == m_flags.end() || (it->second == 1 && value == 1);
}

// Here a stored 0 counts like a missing flag, whereas CheckCharaPartFlag refuses it.
bool CCharaPartTables::IsSheathShown(int clothingId, int kind) const
{
    const DWORD entry = LookupCharaPartFlag(clothingId);
    return entry == 0 || (entry == 1 && kind == 1);
}

// Relies on ranges in ascending order of firstId. With ranges (100, 0) and (200, 50), id 205 gives
// 50 + 5 = 55. The last range has no upper end, so callers compare the result with m_nRecords.
int CCharaPartTables::MapCharaPartIndex(int id) const
{
    if (m_ranges.empty() || id < static_cast<int>(m_ranges[0].firstId)) return -1;
    size_t i = 0;
    while (i + 1 < m_ranges.size() && id >= static_cast<int>(m_ranges[i + 1].firstId)) ++i;
    return static_cast<int>(m_ranges[i].firstIndex) + (id - static_cast<int>(m_ranges[i].firstId));
}

const BYTE* CCharaPartTables::FindCharaPartTable(int id) const
{
    const int index = MapCharaPartIndex(id);
    if (index < 0 || static_cast<DWORD>(index) >= m_nRecords) return nullptr;
    return m_records.data() + static_cast<size_t>(index) * BODY_RECORD_SIZE;
}

// A code with its top bit set, such as 0x8001, is answered as 0xFFFF, just like a missing record.
WORD CCharaPartTables::GetCharaPartCode(int id) const
{
    const BYTE* record = FindCharaPartTable(id);
    if (!record) return 0xFFFF;
    const WORD code = static_cast<WORD>(record[0] | record[1] << 8);
    return (code & 0x8000) ? 0xFFFF : code;
}

const BYTE* CCharaPartTables::FindCharaPartRecord(int id, int slot, int entry) const
{
    if (m_nRecords == 0 || entry < 0 || slot < 0 || static_cast<DWORD>(slot) >= m_nSlots) return nullptr;
    const int index = MapCharaPartIndex(id);
    if (index < 0 || static_cast<DWORD>(index) >= m_nRecords) return nullptr;
    // Slots lie record after record: with 4 slots each, slot 1 of record 2 is element 9.
    const SSlot& s = m_slots[static_cast<size_t>(index) * m_nSlots + static_cast<size_t>(slot)];
    if (static_cast<DWORD>(entry) >= s.count) return nullptr;
    return m_entries.data() + s.offset + static_cast<size_t>(entry) * PART_ENTRY_SIZE;
}
