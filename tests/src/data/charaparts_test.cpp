// The character part tables of data files 50 and 51, read from images the
// generator makes: the id ranges, the lookups and the refused files.
#include <gtest/gtest.h>

#include <cstring>

#include "data/charaparts.h"
#include "model_tables.h"

namespace {

using datagen::Bytes;

bool Load(CCharaPartTables& tables, const Bytes& parts, const Bytes& indexed)
{
    // The sizes travel beside the raw pointers, so an empty Bytes reaches the reader as a size of
    // 0.
    return tables.LoadFromMemory(parts.data(), static_cast<DWORD>(parts.size()), indexed.data(),
                                 static_cast<DWORD>(indexed.size()));
}

// Ranges {10, 0} and {20, 5}; 13 records of two slots, slot 1 of record 5
// holding two entries and every other slot none.
Bytes TwoRangeIndex()
{
    // bodies and slots run in parallel: entry i of each describes record i, so both hold 13.
    std::vector<Bytes> bodies;
    std::vector<std::vector<std::vector<Bytes>>> slots(13, std::vector<std::vector<Bytes>>(2));
    for (int i = 0; i < 13; ++i)
        bodies.push_back(datagen::CharaBodyRecord(static_cast<std::uint16_t>(100 + i), -1, 1, 2, 3));
    // Record 12 gets a code with the top bit set. GetCharaPartCode is expected to give 0xFFFF for
    // it, where records 0 to 11 give back their 100 + i.
    bodies[12] = datagen::CharaBodyRecord(0x8001, -1, 1, 2, 3);
    // The first bytes, 7 and 17, tell the two entries apart, and the 9 is read back at byte 6 of
    // the first.
    slots[5][1] = {datagen::CharaPartEntry(7, 8, {9}), datagen::CharaPartEntry(17, 18, {})};
    return datagen::MakeCharaPartIndex({{10, 0}, {20, 5}}, bodies, slots);
}

TEST(CharaPartTablesTest, IdsMapThroughTheRangesAndTheLookupsFollow)
{
    CCharaPartTables tables;
    ASSERT_TRUE(Load(tables, datagen::SampleCharaParts(), TwoRangeIndex()));
    // An id maps to its offset in its range plus the range's base: 15 gives 15 - 10 + 0 = 5, and
    // 20 gives 20 - 20 + 5 = 5, so two ids share record 5. Id 9 lies before the first range and
    // gives -1. Id 28 still maps to 13, one past the last record, so an index that is not negative
    // does not prove that a record exists.
    const struct {
        int id, index;
        WORD code;
    } cases[] = {{9, -1, 0xFFFF}, {10, 0, 100}, {15, 5, 105}, {20, 5, 105}, {27, 12, 0xFFFF}, {28, 13, 0xFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(tables.MapCharaPartIndex(c.id), c.index);
        EXPECT_EQ(tables.GetCharaPartCode(c.id), c.code);
        EXPECT_EQ(tables.FindCharaPartTable(c.id) != nullptr, c.index >= 0 && c.index < 13);
    }
    // Index 5 (ids 15 and 20): slot 1 holds two entries, slot 0 none.
    const BYTE* entry = tables.FindCharaPartRecord(20, 1, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry[0], 17);
    EXPECT_EQ(tables.FindCharaPartRecord(15, 1, 0)[6], 9);
    // Entry 0 of an empty slot is refused just like the entries outside it.
    for (int e : {-1, 0, 1}) EXPECT_EQ(tables.FindCharaPartRecord(15, 0, e), nullptr);
    // One step past each limit in turn: entry 2 of two, slot 2 of two, then an id that no range
    // covers.
    EXPECT_EQ(tables.FindCharaPartRecord(15, 1, 2), nullptr);
    EXPECT_EQ(tables.FindCharaPartRecord(15, 2, 0), nullptr);
    EXPECT_EQ(tables.FindCharaPartRecord(9, 1, 0), nullptr);
}

TEST(CharaPartTablesTest, PartMapsAndTheFlagMap)
{
    // Two part maps and then the flag pairs {id, flag}. Map 0 holds id 3 twice, and map 1 holds
    // 0x10003, whose low 16 bits are also 3, so the first appearance value (9 or 7) shows which
    // record a lookup found.
    const Bytes parts = datagen::MakeCharaParts(
        {{{3, datagen::CharaAppearance({1, 2, 3, 4}, 5)}, {3, datagen::CharaAppearance({9, 9, 9, 9}, 0)}},
         {{0x10003, datagen::CharaAppearance({7, -1, -1, -1}, 0)}}},
        {{1, 1}, {2, 0}, {3, 2}});
    CCharaPartTables tables;
    ASSERT_TRUE(Load(tables, parts, datagen::SampleCharaPartIndex()));
    // A repeated id replaces the earlier record; the key is the low 16 bits.
    ASSERT_NE(tables.LookupCharaPartById(0, 3), nullptr);
    EXPECT_EQ(tables.LookupCharaPartById(0, 3)[0], 9);
    EXPECT_EQ(tables.LookupCharaPartById(1, 3)[0], 7);
    // Map 2 was given no records here, while 7 lies outside the maps altogether; both give null.
    EXPECT_EQ(tables.LookupCharaPartById(2, 3), nullptr);
    EXPECT_EQ(tables.LookupCharaPartById(7, 3), nullptr);
    EXPECT_EQ(tables.LookupCharaPartById(0, -1), nullptr);
    // The check compares for equality: flag 2 fails against 1 just as flag 0 does. Id 9 has no
    // entry and still passes against 1, although IsSheathShown below treats a missing entry like
    // 0, so the two defaults must be kept apart.
    EXPECT_TRUE(tables.CheckCharaPartFlag(1, 1));
    EXPECT_TRUE(tables.CheckCharaPartFlag(9, 1));
    EXPECT_FALSE(tables.CheckCharaPartFlag(2, 1));
    EXPECT_FALSE(tables.CheckCharaPartFlag(3, 1));
    EXPECT_FALSE(tables.CheckCharaPartFlag(1, 0));
    // The sheath show table: no entry or 0 shows both kinds, 1 only kind 1.
    EXPECT_TRUE(tables.IsSheathShown(9, 0));
    EXPECT_TRUE(tables.IsSheathShown(2, 0));
    EXPECT_FALSE(tables.IsSheathShown(1, 0));
    EXPECT_TRUE(tables.IsSheathShown(1, 1));
    // Flag 2 hides kind 1, so a flag other than 0 is matched against the kind.
    EXPECT_FALSE(tables.IsSheathShown(3, 1));
}

TEST(CharaPartTablesTest, BadFilesAreRefusedAndLeaveNothing)
{
    const Bytes parts = datagen::SampleCharaParts();
    const Bytes indexed = datagen::SampleCharaPartIndex();
    // Both helpers take the image by value, so each case spoils its own copy and the sample stays
    // whole for the others.
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    // Overwrites the four bytes at offset at, leaving the size of the image unchanged.
    auto with = [](Bytes b, size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // File 51: the range count, four bytes a range, then the record and
    // slot counts.
    std::uint32_t ranges = 0;
    std::memcpy(&ranges, indexed.data(), 4);
    // With two ranges, for example, the record count would sit at 4 + 4 x 2 = 12 and the slot
    // count at 16.
    const size_t records = 4 + 4 * size_t(ranges), slots = records + 4;
    // Each case spoils one file and leaves the other intact, so a refusal can be traced to a
    // single field. The range count 0x40000000 times 4 bytes is 0x100000000, which is 0 in 32
    // bits: a size check done in 32-bit arithmetic would let it through.
    const struct {
        const char* name;
        Bytes parts, indexed;
    } cases[] = {
        {"eight maps", with(parts, 0, 8), indexed},
        {"short file 50", cut(parts, 1), indexed},
        {"record count past the end", with(parts, 4, 0x7FFFFFFF), indexed},
        {"no ranges", parts, with(indexed, 0, 0)},
        {"range count past the end", parts, with(indexed, 0, 0x40000000)},
        {"no records", parts, with(indexed, records, 0)},
        {"no slots", parts, with(indexed, slots, 0)},
        {"records past the end", parts, with(indexed, records, 0x10000000)},
        {"short file 51", parts, cut(indexed, 1)},
        {"empty file 51", parts, Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCharaPartTables tables;
        EXPECT_FALSE(Load(tables, c.parts, c.indexed));
        // A fault in either file refuses the pair, so lookups into both tables must come back null
        // even where only one image was spoiled.
        EXPECT_FALSE(tables.IsLoaded());
        EXPECT_EQ(tables.LookupCharaPartById(0, 1), nullptr);
        EXPECT_EQ(tables.FindCharaPartTable(0), nullptr);
    }
    // The same images unspoiled do load, which shows that the refusals above come from the edits.
    CCharaPartTables sample;
    EXPECT_TRUE(Load(sample, parts, indexed));
    EXPECT_EQ(sample.GetBaseBodyModel(0), datagen::kCharaBodyModel);
}

}  // namespace
