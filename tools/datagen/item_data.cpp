/*
 * Turns a list of entries into the bytes of the item data table, and feeds the same encoder from
 * two callers: the registered tree writer, and the seed writer, which also bends the count or the
 * length to make broken inputs.
 */
#include "item_data.h"

#include "data/datapath.h"

namespace datagen {

Bytes MakeItemDataFile(const std::vector<ItemDataEntry>& entries, std::optional<std::uint32_t> countOverride)
{
    Bytes out;
    // An override changes only the number written; the entries given still follow, so count and
    // content can disagree.
    AppendU32(out, countOverride.value_or(static_cast<std::uint32_t>(entries.size())));
    for (const ItemDataEntry& e : entries) {
        AppendU32(out, e.key);
        AppendU16(out, e.value1);
        AppendU16(out, e.value2);
    }
    return out;
}

std::vector<ItemDataEntry> SampleItemData()
{
    // Two pieces of equipment, a ship part and a good; the first key comes
    // again with other values.
    return {
        {100001, 11, 1}, {200003, 12, 2}, {700002, 0, 3}, {1400100, 0, 4}, {100001, 21, 5},
    };
}

bool WriteItemDataSeeds(const std::filesystem::path& folder, std::string& error)
{
    const Bytes sample = MakeItemDataFile(SampleItemData());
    // An entry takes 8 bytes, so five make 4 + 40 = 44; 41 remain, and the last entry stops after
    // its key and one byte of value1.
    Bytes cut(sample.begin(), sample.end() - 3);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"idata/sample.bin", sample},        {"idata/zero_count.bin", MakeItemDataFile({}, 0)},
        {"idata/cut_entry.bin", cut},        {"idata/count_too_large.bin", MakeItemDataFile({{7, 1, 2}}, 0xFFFFFFFFu)},
        {"idata/no_count.bin", Bytes{1, 0}},
    };
    return WriteSeedFiles(folder, seeds, error);
}

namespace {

bool WriteItemData(const std::filesystem::path& folder, std::string& error)
{
    const char* rel = GetDataFileRelativePath(49);
    if (!WriteFileBytes(ClientPath(folder, rel), MakeItemDataFile(SampleItemData()))) {
        error = std::string("cannot write ") + rel;
        return false;
    }
    return true;
}

const TreeWriterRegistration kItemDataWriter("item data table", WriteItemData);

}  // namespace

}  // namespace datagen
