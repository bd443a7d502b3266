// The item data table of data file 49 ("0000\bin\idata.bin"): a 32-bit
// little-endian entry count, then per entry a 32-bit key (an item id) and
// two 16-bit values. Each entry is kept under its key; a later entry with
// the same key replaces the earlier one. The application owns the one table
// of the running game: the game core's load fills it and its unload frees
// it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "data/gamecoresteps.h"
#include "win32/windef.h"

struct CItemData {
    DWORD m_dwKey = 0;
    WORD m_wValue1 = 0;
    WORD m_wValue2 = 0;
};

inline constexpr int ITEM_DATA_ENTRY_SIZE = 8;

class CItemDataTable {
public:
    CItemDataTable() = default;
    // Frees its entries in the game core's unload.
    explicit CItemDataTable(CGameCoreSteps& steps);
    // Data file 49 of the program folder; 1 on success.
    BOOL LoadIdData();
    BOOL Load() { return LoadIdData(); }
    // A file opened directly (not a packed file). Fails (0) when it does not
    // open, the count is missing or 0, or the file ends inside an entry or
    // before the count's entries; the entries read before that stay.
    BOOL LoadFile(const std::string& path);
    // The same over a file's contents. Nothing is allocated by the count:
    // only entries the contents hold are read.
    BOOL LoadImage(const BYTE* data, std::size_t size);

    // The entry of a key; null for none.
    const CItemData* FindIdData(DWORD key) const;
    const CItemData* Find(LONG itemId) const { return FindIdData(static_cast<DWORD>(itemId)); }
    // Deletes every entry.
    void FreeIdData() { m_entries.clear(); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::unordered_map<DWORD, CItemData> m_entries;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
