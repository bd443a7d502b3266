// The records a character looks up in the game core's tables: a cannon's
// mount kind, range step and count and a ship kind's hull, read from tables
// the generator writes; what the tables do not hold answers none.
#include "world/characters/tablechararecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/clientflags.h"
#include "data/datacontext.h"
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
    EXPECT_FALSE(records.HasActionRecord(1));
    EXPECT_FALSE(records.WeaponAllowsDrawing(1));
}

// The world parameters are the client settings' range values the server
// sent: the distances, then the day's, month's and year's lengths.
TEST(TableCharaRecords, WorldParametersAreTheServersRangeValues)
{
    CDataContext context;
    CGameCore core;
    CTableCharaRecords records(core);
    CClientFlags& flags = context.GetClientFlags();
    for (int i = 0; i < CLIENTFLAGS_RANGE_COUNT; ++i) flags.SetRangeValue(i, DWORD(1000 + i));
    struct Case {
        int n;
        BOOL found;
        DWORD value;
    };
    for (const Case& c : {Case{0, TRUE, 1000}, Case{16, TRUE, 1016}, Case{17, TRUE, 1017}, Case{18, TRUE, 1018},
                          Case{19, FALSE, 7}, Case{-1, FALSE, 7}}) {
        DWORD value = 7;
        EXPECT_EQ(records.GetWorldParameter(c.n, &value), c.found) << c.n;
        EXPECT_EQ(value, c.value) << c.n;
    }
    // Before the server sends them: all 0 but the day of 180 seconds.
    flags.Reset();
    DWORD day = 0, month = 9;
    ASSERT_TRUE(records.GetWorldParameter(16, &day));
    ASSERT_TRUE(records.GetWorldParameter(17, &month));
    EXPECT_EQ(day, 180u);
    EXPECT_EQ(month, 0u);
}

}  // namespace
