// Feeds arbitrary bytes to the item data table loader as the contents of
// data file 49.
#include <cstdint>
#include <vector>

#include "game/lists/itemdatatable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that a read past the contents is caught.
    const std::vector<std::uint8_t> contents(data, data + size);
    CItemDataTable table;
    const BOOL loaded = table.LoadImage(contents.data(), contents.size());
    // No more entries than the contents hold; a load that succeeded found
    // its first entry.
    if (static_cast<std::size_t>(table.GetCount()) > size / ITEM_DATA_ENTRY_SIZE) __builtin_trap();
    if (loaded && size >= 12) {
        const DWORD key = DWORD(data[4]) | DWORD(data[5]) << 8 | DWORD(data[6]) << 16 | DWORD(data[7]) << 24;
        if (!table.FindIdData(key)) __builtin_trap();
    }
    return 0;
}
