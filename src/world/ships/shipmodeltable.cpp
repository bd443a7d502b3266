/*
 * Loads the ship model table from its file and answers lookups on it. Load opens the file and
 * hands its bytes to Read, which goes through them with one cursor, so the order of the reads is
 * the layout of the file. A ship type is resolved in two steps: its id leads to a type entry, and
 * the model record id in that entry leads to the record. Numbers outside a table give null, or
 * 0xFFFF for a texture id, so an empty table can be asked too.
 */
#include "world/ships/shipmodeltable.h"

#include <cstring>
#include <string>

#include "data/datapath.h"
#include "data/mempack.h"

namespace {

// Reads the file front to back; every read checks the bytes left.
class CTableCursor {
public:
    CTableCursor(const BYTE* data, size_t size) : m_pData(data), m_nLeft(data ? size : 0) {}

    // Copies all n bytes and moves on, or fails with the cursor and the output untouched.
    bool Bytes(void* out, size_t n)
    {
        if (n > m_nLeft) return false;
        // An empty array may pass a null pointer, which memcpy must not be given even for no
        // bytes.
        if (n) std::memcpy(out, m_pData, n);
        m_pData += n;
        m_nLeft -= n;
        return true;
    }
    bool Count(DWORD* count) { return Bytes(count, sizeof *count); }
    // A count followed by that many records of T: the count must fit the
    // bytes left before the array is made.
    template <class T>
    bool Array(std::vector<T>& out)
    {
        out.clear();
        DWORD count = 0;
        if (!Count(&count)) return false;
        // Dividing the bytes left avoids the overflow a multiplied count could cause: with 10
        // bytes left and 4-byte records, a count of 3 fails because 10 / 4 is 2.
        if (count > m_nLeft / sizeof(T)) return false;
        out.resize(count);
        return Bytes(out.data(), sizeof(T) * count);
    }

private:
    const BYTE* m_pData;
    size_t m_nLeft;
};

#pragma pack(push, 1)
struct SSailDataPair {
    DWORD key;
    CSailData data;
};
#pragma pack(pop)
static_assert(sizeof(SSailDataPair) == 24);

}  // namespace

const CSailData* CSailDataTable::Lookup(DWORD key) const
{
    const auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
}

int CShipModelTable::Load()
{
    std::string path;
    if (!GetDataFilePath(DATA_FILE_SHIP_MODELS, path)) return 0;
    CMemPackReadFile file;
    if (!file.OpenPlainFile(path)) return 0;
    return Read(file.GetData(), file.GetSize());
}

void CShipModelTable::Release()
{
    m_modelRanges.clear();
    m_shipTypeRanges.clear();
    m_records.clear();
    m_paints.clear();
    m_sailTexturesA.clear();
    m_emblemTextures.clear();
    m_sailTexturesB.clear();
    m_shipTypes.clear();
    m_wBaseSailTextureSet = kNoTextureSet;
    m_sailData.RemoveAll();
    m_flags.clear();
    m_sailColours.clear();
    m_spare.clear();
}

int CShipModelTable::Read(const BYTE* data, size_t size)
{
    CTableCursor in(data, size);
    // A failure part way leaves the arrays read before it filled; the return value is what tells a
    // whole table from a partial one.
    if (!in.Array(m_modelRanges) || !in.Array(m_shipTypeRanges) || !in.Array(m_records) || !in.Array(m_paints) ||
        !in.Array(m_sailTexturesA) || !in.Array(m_emblemTextures) || !in.Array(m_sailTexturesB) ||
        !in.Bytes(&m_wBaseSailTextureSet, sizeof m_wBaseSailTextureSet))
        return 0;
    std::vector<SSailDataPair> pairs;
    if (!in.Array(pairs)) return 0;
    for (const SSailDataPair& pair : pairs) m_sailData.SetAt(pair.key, pair.data);
    if (!in.Array(m_flags) || !in.Array(m_shipTypes) || !in.Array(m_sailColours) || !in.Array(m_spare)) return 0;
    return 1;
}

// A range has no end of its own but runs up to the next firstId, and the last one is open, so
// callers still check the result against their table. With ranges {100, 0} and {200, 50}, id 150
// gives 50, id 205 gives 55 and id 99 gives -1.
LONG CShipModelTable::MapId(const std::vector<SIdRange>& ranges, DWORD id)
{
    if (ranges.empty() || id < ranges[0].firstId) return -1;
    size_t at = ranges.size() - 1;
    for (size_t i = 0; i + 1 < ranges.size(); ++i)
        if (id < ranges[i + 1].firstId) {
            at = i;
            break;
        }
    const SIdRange& range = ranges[at];
    if (id < range.firstId) return -1;  // ranges out of order in the file
    const unsigned long long index = static_cast<unsigned long long>(range.baseIndex) + (id - range.firstId);
    return index > 0x7FFFFFFFull ? -1 : LONG(index);
}

const SShipTypeEntry* CShipModelTable::FindShipType(DWORD shipType) const
{
    const LONG index = MapId(m_shipTypeRanges, shipType);
    return index >= 0 && size_t(index) < m_shipTypes.size() ? &m_shipTypes[size_t(index)] : nullptr;
}

const SShipModelRecord* CShipModelTable::FindModelRecord(DWORD shipType) const
{
    const SShipTypeEntry* entry = FindShipType(shipType);
    if (!entry || entry->kind == 3) return nullptr;
    const LONG index = MapId(m_modelRanges, entry->modelRecordId);
    return index >= 0 && size_t(index) < m_records.size() ? &m_records[size_t(index)] : nullptr;
}

// Numbers start at 1, so paint 1 is the first record and 0 means none.
const SShipPaint* CShipModelTable::GetPaint(DWORD paint) const
{
    return paint >= 1 && paint <= m_paints.size() ? &m_paints[paint - 1] : nullptr;
}

WORD CShipModelTable::GetEmblemTexture(LONG index) const
{
    // Unlike the paints, the index is used without subtracting 1, so the list's first entry is
    // never returned.
    if (index < 1 || size_t(index) >= m_emblemTextures.size()) return 0xFFFF;
    return m_emblemTextures[size_t(index)];
}

const SSailColourPair* CShipModelTable::GetSailColour(DWORD choice) const
{
    return choice >= 1 && choice <= m_sailColours.size() ? &m_sailColours[choice - 1] : nullptr;
}

const SShipFlagRecord* CShipModelTable::GetFlagRecord(LONG flag) const
{
    return flag >= 1 && size_t(flag) <= m_flags.size() ? &m_flags[size_t(flag) - 1] : nullptr;
}
