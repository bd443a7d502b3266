// The records a character looks up in the game core's tables: a cannon's
// mount kind, range step and count and a ship kind's hull, read from tables
// the generator writes; what the tables do not hold answers none.
#include "world/characters/tablechararecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/gamecore.h"
#include "data/mempack.h"
#include "text_tables.h"

namespace {

const datagen::TableSchema& Schema(const char* name)
{
    for (const auto& s : datagen::StaticTableSchemas())
        if (std::string(s.name) == name) return s;
    ADD_FAILURE() << name;
    return datagen::StaticTableSchemas().front();
}

datagen::PlainRecord Row(const datagen::TableSchema& schema, std::uint32_t id, const std::vector<double>& first)
{
    datagen::PlainRecord r;
    r.id = id;
    r.name = u"Row";
    r.values.assign(schema.fields.size(), 0.0);
    for (size_t i = 0; i < first.size(); ++i) r.values[i] = first[i];
    return r;
}

template <class Table>
bool Load(Table& table, const char* name, const std::vector<datagen::PlainRecord>& rows)
{
    const datagen::Bytes content = datagen::MakeTable(Schema(name), rows);
    CMemPack pack(content.data(), static_cast<DWORD>(content.size()));
    return table.Load(pack);
}

TEST(TableCharaRecords, CannonsAndHullsComeFromTheTablesAndTheRestAnswersNone)
{
    const datagen::TableSchema& cannons = Schema("Cannon");
    const datagen::TableSchema& kinds = Schema("ShipKind");
    CGameCore core;
    // A cannon row: mount kind, range step, count, then values the records
    // do not read; the second row has a negative range step.
    ASSERT_TRUE(Load(core.m_tables.m_cannons, "Cannon",
                     {Row(cannons, 700001, {1, 10, 2, 5, 6}), Row(cannons, 700002, {2, -4, 3})}));
    // A ship-kind file row: its class first, then bow, stern and beam.
    ASSERT_TRUE(Load(core.m_tables.m_shipKinds, "ShipKind", {Row(kinds, 7, {2, 310, 120, 45, 1, 0, 0})}));
    CTableCharaRecords records(core);

    struct Case {
        int item;
        BOOL found;
        int type;
        DWORD range;
        int count;
    };
    for (const Case& c : {Case{700001, TRUE, 1, 10, 2}, Case{700002, TRUE, 2, 0, 3}, Case{700009, FALSE, 0, 0, 0}}) {
        SCharaCannonRecord record;
        EXPECT_EQ(records.GetCannonRecord(c.item, &record), c.found) << c.item;
        EXPECT_EQ(record.type, c.type) << c.item;
        EXPECT_EQ(record.range, c.range) << c.item;
        EXPECT_EQ(record.count, c.count) << c.item;
    }

    SCharaShipKindSize size;
    ASSERT_TRUE(records.GetShipKindSize(7, &size));
    EXPECT_EQ(size.bow, 310);
    EXPECT_EQ(size.stern, 120);
    EXPECT_EQ(size.beam, 45);
    EXPECT_FALSE(records.GetShipKindSize(8, &size));

    // The records not read yet.
    DWORD parameter = 0;
    EXPECT_FALSE(records.HasActionRecord(1));
    EXPECT_FALSE(records.GetWorldParameter(1, &parameter));
    EXPECT_FALSE(records.WeaponAllowsDrawing(1));
}

}  // namespace
