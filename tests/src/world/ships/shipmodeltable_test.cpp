// The ship model table read from files the generator makes: lookups through
// the id ranges, the kind-3 types, short files and huge counts, duplicate
// sail keys and the checked indexes the ship models use.
#include <gtest/gtest.h>

#include "ship_models.h"
#include "world/ships/shipmodeltable.h"

namespace {

using datagen::Bytes;

bool ReadInto(CShipModelTable& table, const Bytes& bytes) { return table.Read(bytes.data(), bytes.size()) != 0; }

// Types 10 to 12 map to entries 0 to 2, types 50 and on to entries 3 and 4
// (an entry count of 5): type 50 + k has an entry only for k < 2.
datagen::ShipModelTableSpec RangeSpec()
{
    datagen::ShipModelTableSpec spec = datagen::SampleShipModelTable();
    spec.typeRanges = {{10, 0}, {50, 3}};
    spec.types = {{1, 0}, {2, 0}, {1, 3}, {1, 1}, {2, 2}};
    return spec;
}

TEST(ShipModelTable, LooksUpShipTypesThroughTheRanges)
{
    CShipModelTable table;
    ASSERT_TRUE(ReadInto(table, datagen::MakeShipModelTable(RangeSpec())));
    struct Case {
        DWORD type;
        bool entry;
        WORD kind;
        bool record;
    } cases[] = {
        {9, false, 0, false},   // below the first range
        {0, false, 0, false},   // far below
        {10, true, 0, true},    // the first id of the first range
        {12, true, 3, false},   // kind 3 with a valid record id: no record
        {13, true, 1, true},    // index 3 through the first range (13 is below 50)
        {49, false, 0, false},  // index 39 through the first range: past the count
        {50, true, 1, true},    // the second range's base 3
        {51, true, 2, true},    // record 2
        {52, false, 0, false},  // index 5: past the count
        {60000, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const SShipTypeEntry* entry = table.FindShipType(c.type);
        ASSERT_EQ(entry != nullptr, c.entry);
        if (entry) {
            EXPECT_EQ(entry->kind, c.kind);
        }
        EXPECT_EQ(table.FindModelRecord(c.type) != nullptr, c.record);
    }
    // Record 2 is a record, but it names no hull.
    ASSERT_NE(table.FindModelRecord(51), nullptr);
    EXPECT_TRUE(IsShipResourceIdNone(table.FindModelRecord(51)->Word(SShipModelRecord::HULL)));
    const SShipModelRecord* ship = table.FindModelRecord(10);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->Word(SShipModelRecord::HULL), datagen::kShipHullModel);
    EXPECT_EQ(ship->Word(SShipModelRecord::RIGS + 4), datagen::kShipRigModel);
}

TEST(ShipModelTable, ShortFilesAndHugeCountsFail)
{
    const Bytes whole = datagen::MakeShipModelTable(datagen::SampleShipModelTable());
    {
        CShipModelTable table;
        EXPECT_TRUE(ReadInto(table, whole));
        EXPECT_EQ(table.GetSpareCount(), 2u);
    }
    // Every cut fails: inside the last spare word, after the spare count,
    // before it, and in the middle.
    for (size_t cut : {whole.size() - 1, whole.size() - 4, whole.size() - 9, whole.size() - 12, whole.size() / 2,
                       size_t(3), size_t(0)}) {
        SCOPED_TRACE(cut);
        CShipModelTable table;
        EXPECT_FALSE(ReadInto(table, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))));
    }
    // A model record count of 0x7FFFFFFF fails before anything is made.
    Bytes huge = whole;
    const datagen::ShipModelTableSpec sample = datagen::SampleShipModelTable();
    const size_t at = 8 + 4 * sample.modelRanges.size() + 4 * sample.typeRanges.size();
    huge[at] = huge[at + 1] = huge[at + 2] = 0xFF;
    huge[at + 3] = 0x7F;
    CShipModelTable table;
    EXPECT_FALSE(ReadInto(table, huge));
    EXPECT_EQ(table.GetModelRecordCount(), 0u);
}

TEST(ShipModelTable, TheLaterOfTwoSailPairsWithOneKeyStays)
{
    datagen::ShipModelTableSpec spec = datagen::SampleShipModelTable();
    spec.sails = {{7, 1, {1, 2, 3, 4, 5, 6}, 10.0f}, {7, 2, {11, 12, 13, 14, 15, 16}, 20.0f}};
    CShipModelTable table;
    ASSERT_TRUE(ReadInto(table, datagen::MakeShipModelTable(spec)));
    const CSailData* sail = table.FindSailData(7);
    ASSERT_NE(sail, nullptr);
    EXPECT_EQ(sail->animationKind, 2);
    EXPECT_EQ(sail->GetModel(0, true), 11);
    EXPECT_EQ(sail->GetModel(2, false), 16);
    EXPECT_FLOAT_EQ(sail->billow, 20.0f);
    EXPECT_EQ(table.GetSailData().GetCount(), 1u);
}

TEST(ShipModelTable, IndexesOutsideTheirListsFindNothing)
{
    CShipModelTable table;
    ASSERT_TRUE(ReadInto(table, datagen::MakeShipModelTable(datagen::SampleShipModelTable())));
    // Two paints, numbered from 1.
    EXPECT_EQ(table.GetPaint(0), nullptr);
    ASSERT_NE(table.GetPaint(2), nullptr);
    EXPECT_EQ(table.GetPaint(2)->hullTextureVariant, 1);
    EXPECT_EQ(table.GetPaint(3), nullptr);
    // The emblem list [none, 12]: index 0 and negatives are no emblem.
    EXPECT_EQ(table.GetEmblemTexture(-1100000), 0xFFFF);
    EXPECT_EQ(table.GetEmblemTexture(0), 0xFFFF);
    EXPECT_EQ(table.GetEmblemTexture(1), datagen::kShipEmblemTexture);
    EXPECT_EQ(table.GetEmblemTexture(2), 0xFFFF);
    EXPECT_EQ(table.GetSailTextureA(1), datagen::kShipSailTextureA + 1);
    EXPECT_EQ(table.GetSailTextureA(2), 0xFFFF);
    EXPECT_EQ(table.GetSailTextureB(0xFFFF), 0xFFFF);
    // Two colour pairs and one flag, numbered from 1.
    EXPECT_EQ(table.GetSailColour(0), nullptr);
    ASSERT_NE(table.GetSailColour(2), nullptr);
    EXPECT_EQ(table.GetSailColour(2)->clothColour1, 0x30F030u);
    EXPECT_EQ(table.GetSailColour(3), nullptr);
    EXPECT_EQ(table.GetFlagRecord(0), nullptr);
    EXPECT_EQ(table.GetFlagRecord(-1), nullptr);
    ASSERT_NE(table.GetFlagRecord(1), nullptr);
    EXPECT_EQ(table.GetFlagRecord(1)->model, datagen::kShipFlagModel);
    EXPECT_EQ(table.GetFlagRecord(2), nullptr);
    EXPECT_EQ(table.GetBaseSailTextureSet(), datagen::kShipBaseSailSet);
}

}  // namespace
