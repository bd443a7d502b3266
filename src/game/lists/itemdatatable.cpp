/*
 * Loads a table of item entries from a data file and looks them up by key. LoadIdData finds the
 * path, LoadFile reads the needed bytes and LoadImage decodes them into the map that FindIdData
 * searches. The constructor ties emptying the table to a step of the game core.
 */
#include "game/lists/itemdatatable.h"

#include <algorithm>
#include <vector>

#include "data/datapath.h"
#include "data/gamecore.h"

namespace {

constexpr unsigned kDataFileItemData = 49;

// Assembles the bytes lowest first, whatever the machine's byte order or the pointer's alignment.
DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD ReadU16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

}  // namespace

BOOL CItemDataTable::LoadIdData()
{
    std::string path;
    if (!GetDataFilePath(kDataFileItemData, path)) return FALSE;
    return LoadFile(path);
}

BOOL CItemDataTable::LoadFile(const std::string& path)
{
    CFile file;
    ULONGLONG length = 0;
    if (!OpenDataFile(file, path) || !GetDataFileLength(file, length)) return FALSE;
    // Only as many bytes as the count's entries can take are read, so a
    // large file with a small count is not read whole.
    BYTE head[4];
    if (length < sizeof(head) || !ReadDataFileAt(file, head, sizeof(head), 0)) return FALSE;
    const ULONGLONG wanted = ULONGLONG(ReadU32(head)) * ITEM_DATA_ENTRY_SIZE;
    const ULONGLONG held = length - sizeof(head);
    const ULONGLONG body = wanted < held ? wanted : held;
    // The read length is passed as a DWORD, so larger bodies are refused.
    if (body > ULONGLONG(0xFFFFFFFFu) - sizeof(head)) return FALSE;
    std::vector<BYTE> image(sizeof(head) + static_cast<std::size_t>(body));
    std::copy(head, head + sizeof(head), image.begin());
    if (body != 0 && !ReadDataFileAt(file, image.data() + sizeof(head), static_cast<DWORD>(body), sizeof(head)))
        return FALSE;
    return LoadImage(image.data(), image.size());
}

BOOL CItemDataTable::LoadImage(const BYTE* data, std::size_t size)
{
    if (!data || size < 4) return FALSE;
    const DWORD count = ReadU32(data);
    if (count == 0) return FALSE;
    const std::size_t held = (size - 4) / ITEM_DATA_ENTRY_SIZE;
    // Whole entries only: a count of 10 with 7 held stores 7 and returns FALSE, leaving those 7 in
    // the table.
    const std::size_t read = count < held ? count : held;
    const BYTE* p = data + 4;
    for (std::size_t i = 0; i < read; ++i, p += ITEM_DATA_ENTRY_SIZE) {
        CItemData entry;
        entry.m_dwKey = ReadU32(p);
        entry.m_wValue1 = ReadU16(p + 4);
        entry.m_wValue2 = ReadU16(p + 6);
        // A repeated key overwrites the earlier entry.
        m_entries[entry.m_dwKey] = entry;
    }
    return read == count ? TRUE : FALSE;
}

// Returns a pointer into the table, or null for an unknown key; it must not outlive the entry.
const CItemData* CItemDataTable::FindIdData(DWORD key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

CItemDataTable::CItemDataTable(CGameCoreSteps& steps)
{
    m_resetHold.Add(steps, EGameCoreStep::ItemDataRemoveAll, [this] {
        FreeIdData();
        return TRUE;
    });
}
