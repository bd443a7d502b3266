/*
 * Writes the start-up model file from a list of records, once as a sample for the data tree and
 * again as well-formed and damaged seeds. MakeStartupModelFile does the layout for both, so a
 * change of the format reaches the tree and the seeds together.
 */
#include "startup_models.h"

#include "data/datapath.h"
#include "item_data.h"

namespace datagen {

// Each record takes 32 bytes: 16 of appearance, then twice an id of four, three colour bytes and a
// zero. An override changes the count alone, never the records that follow.
Bytes MakeStartupModelFile(const std::vector<StartupModelRecord>& records, std::optional<std::uint32_t> countOverride)
{
    Bytes out;
    AppendU32(out, countOverride.value_or(static_cast<std::uint32_t>(records.size())));
    for (const StartupModelRecord& r : records) {
        out.insert(out.end(), r.appearance.begin(), r.appearance.end());
        AppendU32(out, r.itemA);
        out.insert(out.end(), r.colourA.begin(), r.colourA.end());
        out.push_back(0);
        AppendU32(out, r.itemB);
        out.insert(out.end(), r.colourB.begin(), r.colourB.end());
        out.push_back(0);
    }
    return out;
}

std::vector<StartupModelRecord> SampleStartupModels()
{
    // Body type 0, face 1 and hair 1 of the generated character parts, with
    // the first two pieces of equipment of the generated item table.
    const std::vector<ItemDataEntry> items = SampleItemData();
    // Needs at least two entries in the item table, since the indexing is unchecked.
    return {{{0x00, 0xc0, 0xa0, 0x90, 0, 0, 0, 0x00, 0x01, 0x01, 0x60, 0x40, 0x20, 0, 0, 0},
             items[0].key,
             {0xb4, 0xb4, 0xb4},
             items[1].key,
             {0x80, 0x40, 0x40}}};
}

bool WriteStartupModelSeeds(const std::filesystem::path& folder, std::string& error)
{
    const Bytes sample = MakeStartupModelFile(SampleStartupModels());
    std::vector<StartupModelRecord> two = SampleStartupModels();
    two.push_back(two.front());
    // Makes the second record differ from the first.
    two.back().itemA = 7;
    // The sample is 4 + 32 = 36 bytes; the 31 left end one byte short of a full itemB.
    const Bytes cut(sample.begin(), sample.end() - 5);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"startupmodels/sample.bin", sample},
        {"startupmodels/two.bin", MakeStartupModelFile(two)},
        {"startupmodels/zero_count.bin", MakeStartupModelFile({})},
        {"startupmodels/cut_record.bin", cut},
        {"startupmodels/count_too_large.bin", MakeStartupModelFile(SampleStartupModels(), 0xFFFFFFFFu)},
        {"startupmodels/no_count.bin", Bytes{1, 0}},
    };
    return WriteSeedFiles(folder, seeds, error);
}

namespace {

bool WriteStartupModels(const std::filesystem::path& folder, std::string& error)
{
    const char* rel = GetDataFileRelativePath(24);
    if (!WriteFileBytes(ClientPath(folder, rel), MakeStartupModelFile(SampleStartupModels()))) {
        error = std::string("cannot write ") + rel;
        return false;
    }
    return true;
}

// Passes the writer on under this name; the seeds are written separately through
// WriteStartupModelSeeds.
const TreeWriterRegistration kStartupModelWriter("start-up models", WriteStartupModels);

}  // namespace

}  // namespace datagen
