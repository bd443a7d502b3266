/*
 * Builds table files in memory or in a temporary directory, loads them through the real loaders
 * and checks the resulting records. Fixtures start from the generator's sample tables and replace
 * a few records to provoke special cases such as repeated ids, missing codes and zero counts.
 * Damaged content must make a load return false, while tables read before the damage stay
 * available. The last test writes a whole data tree and finds its files by index through the
 * program folder, as opposed to passing paths directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/busstop.h"
#include "data/datapath.h"
#include "data/datatable.h"
#include "data/formatmsg.h"
#include "test_support.h"
#include "text_tables.h"
#include "win32/fileapi.h"
#include "data/datacontext.h"

using datagen::PlainRecord;

namespace {

// Positions in the fixture's list of tables. The sample record of a table has the id 100 plus its
// position, so ship kinds at 24 yield id 124.
enum TableIndex { kShipKind = 24, kEmotion = 32, kDiary = 35 };

std::vector<std::vector<PlainRecord>> Fixture()
{
    auto tables = datagen::SampleStaticTables();
    // Diary entries carry no id: whatever the file holds, they get 1, 2, 3.
    tables[kDiary].clear();
    for (int i = 0; i < 3; ++i) {
        PlainRecord r;
        // The first value returns as the text id and the last through GetH, so entry 0 gives 9000
        // and 40.
        r.values = {double(9000 + i), 2, 3, 4, 5, 6, 7, double(40 + i)};
        tables[kDiary].push_back(r);
    }
    // Starts from the sample record, so the id 124 and the text survive; only the name and values
    // are replaced.
    PlainRecord ship = tables[kShipKind][0];
    ship.name = u"Caravel";
    // Seven whole numbers followed by six factors. The loaded object keeps the whole numbers in
    // another order, which the load test spells out.
    ship.values = {1, 2, 3, 4, 5, 6, 7, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
    tables[kShipKind] = {ship};
    // An emotion without codes, one with two codes, and a later record with
    // the id of the first, which replaces it.
    PlainRecord e1, e2, e3;
    e1.id = 7;
    e1.name = u"Bow";
    e1.values = {1, 2};
    // The codes stay empty while the count is overridden with -1, so the loader has to take a
    // negative count as no codes.
    e1.countOverride = -1;
    e2.id = 8;
    e2.name = u"Wave";
    e2.values = {3, 4};
    // These two character codes are expected back as the string AB.
    e2.codes = {0x41, 0x42};
    // The copy keeps id 7, so three records in the file leave two emotions in the table.
    e3 = e1;
    e3.name = u"Bow again";
    tables[kEmotion] = {e1, e2, e3};
    return tables;
}

PlainRecord MapRecord(std::uint32_t id, double x, double y, double w, double h)
{
    PlainRecord r;
    r.id = id;
    // The file stores position and size, while the loaded record exposes edges: x 10 with width 5
    // gives right 15, and y -3 with height 4 gives bottom 1.
    r.values = {11, 12, x, y, w, h};
    return r;
}

}  // namespace

TEST(StaticTables, GeneratedFileLoads)
{
    CDataContext context;
    testsupport::TempDir dir;
    const auto content =
        datagen::MakeStaticTablesContent(Fixture(), {{MapRecord(1, 10, -3, 5, 4)}, {MapRecord(2, 0, 0, 1, 1)}}, 3);
    const auto path = dir.Write("dt000001.bin", datagen::MakeLocalizedFile(content));

    CStaticDataTables tables;
    ASSERT_TRUE(tables.LoadFile(path.string()));
    // Map tables are not counted here; they are reached through GetMapTable.
    EXPECT_EQ(tables.GetTableList().size(), 38u);

    for (DWORD id = 1; id <= 3; ++id) {
        const CDataDiary* d = tables.m_diary.Find(id);
        ASSERT_NE(d, nullptr) << id;
        // The ids run from 1 and the values from 9000, so id 3 must carry 9002.
        EXPECT_EQ(d->GetTextId(), 9000 + id - 1);
        EXPECT_EQ(d->GetH(), 40 + id - 1);
        EXPECT_EQ(d->GetD(), 4);
    }

    const CDataShipKind* ship = tables.m_shipKinds.Find(124);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->GetName(), u"Caravel");
    EXPECT_EQ(ship->GetText(), u"About ShipKind");
    // The fifth to seventh values of the file fill the first three slots, and the first four
    // values follow.
    const LONG order[7] = {5, 6, 7, 1, 2, 3, 4};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ship->m_values[i], order[i]);
    EXPECT_FLOAT_EQ(ship->m_factors[5], 5.5f);

    ASSERT_EQ(tables.m_emotions.GetCount(), 2);
    EXPECT_EQ(tables.m_emotions.Find(7)->GetName(), u"Bow again");
    EXPECT_TRUE(tables.m_emotions.Find(7)->m_strCodes.IsEmpty());
    EXPECT_EQ(tables.m_emotions.Find(8)->m_strCodes, u"AB");
    EXPECT_EQ(tables.m_emotions.Find(8)->m_b, 4);

    // Map tables are numbered from 1 in file order; a number past the last one gives null, as
    // checked for 3 below.
    const CDataMapTable* map = tables.GetMapTable(1);
    ASSERT_NE(map, nullptr);
    const CDataMap* rect = map->Find(1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->m_left, 10);
    EXPECT_EQ(rect->m_right, 15);
    EXPECT_EQ(rect->m_top, -3);
    EXPECT_EQ(rect->m_bottom, 1);
    EXPECT_NE(tables.GetMapTable(2), nullptr);
    EXPECT_EQ(tables.GetMapTable(3), nullptr);

    // Every table of the sample holds its one record under id 100 + index.
    EXPECT_EQ(tables.m_cultures.Find(100)->GetName(), u"Culture");
    EXPECT_EQ(tables.m_skills.Find(103)->m_f, 6);
    EXPECT_EQ(tables.m_equipWeapons.Find(137)->m_c, 3);
    EXPECT_TRUE(tables.m_islands.IsEmpty());

    CDataBaseItemTable items;
    items.AddTable(tables.m_items);
    items.AddTable(tables.m_equipment);
    EXPECT_EQ(items.GetCount(), 2);
    // Compares addresses: the combined table hands out the record owned by m_items, not a copy, so
    // the source tables must outlive it.
    EXPECT_EQ(items.FindBase(111), tables.m_items.Find(111));
}

TEST(StaticTables, ZeroCountFailsAndKeepsEarlierTables)
{
    // The first, a middle and the last of the 38 tables.
    for (int failing : {0, 17, 37}) {
        auto fixture = datagen::SampleStaticTables();
        fixture[static_cast<std::size_t>(failing)].clear();
        const auto content = datagen::MakeStaticTablesContent(fixture, {});
        CMemPack pack(content.data(), static_cast<DWORD>(content.size()));
        CStaticDataTables tables;
        EXPECT_FALSE(tables.Load(pack)) << failing;
        // The table that failed is itself in the list but none after it, so a failure at 17 leaves
        // 18 entries.
        EXPECT_EQ(tables.GetTableList().size(), static_cast<std::size_t>(failing + 1));
        // With 0 the first table is the emptied one, so there is no earlier table to check.
        if (failing > 0) {
            EXPECT_EQ(tables.GetTableList()[0]->GetCount(), 1);
        }
    }

    // A map table with a zero count fails the load too.
    const auto content =
        datagen::MakeStaticTablesContent(datagen::SampleStaticTables(), {{MapRecord(1, 0, 0, 1, 1)}, {}});
    CMemPack pack(content.data(), static_cast<DWORD>(content.size()));
    CStaticDataTables tables;
    EXPECT_FALSE(tables.Load(pack));
    EXPECT_NE(tables.GetMapTable(1), nullptr);
    // Unlike an ordinary table, a map table that fails is not kept, though the one before it
    // remains.
    EXPECT_EQ(tables.GetMapTable(2), nullptr);
}

TEST(StaticTables, TruncatedDataFailsCleanly)
{
    const auto content = datagen::MakeStaticTablesContent(Fixture(), {{MapRecord(1, 10, -3, 5, 4)}});
    for (std::size_t cut = 0; cut < content.size(); cut += 7) {
        // An exact-size copy so that any read past the end is caught.
        std::vector<std::uint8_t> part(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(cut));
        CMemPack pack(part.data(), static_cast<DWORD>(part.size()));
        CStaticDataTables tables;
        EXPECT_FALSE(tables.Load(pack)) << "cut at " << cut;
    }
    // A count that the data left cannot hold fails before any record is read.
    auto table = datagen::MakeTable(datagen::StaticTableSchemas()[0], {PlainRecord{}}, 0x10000000u);
    CMemPack pack(table.data(), static_cast<DWORD>(table.size()));
    CDataCultureTable cultures;
    EXPECT_FALSE(cultures.Load(pack));
    EXPECT_TRUE(cultures.IsEmpty());
}

TEST(StaticTables, CommandTableOfItsOwnFile)
{
    CDataContext context;
    PlainRecord cmd;
    cmd.id = 42;
    cmd.name = u"Salute";
    // The largest 32-bit value checks that the field is read as unsigned and does not turn into
    // -1.
    cmd.values = {3, 0xFFFFFFFF};
    cmd.narrow = "/salute";
    testsupport::TempDir dir;
    const auto path =
        dir.Write("dt000004.bin", datagen::MakeLocalizedFile(datagen::MakeTable(datagen::CommandTableSchema(), {cmd})));
    CDataCommandTable table;
    ASSERT_TRUE(LoadCommandTableFile(path.string(), table));
    const CDataCommand* c = table.Find(42);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), u"Salute");
    EXPECT_EQ(c->m_b, 0xFFFFFFFFu);
    EXPECT_EQ(c->m_strCommand, "/salute");
    EXPECT_FALSE(LoadCommandTableFile((dir / "missing.bin").string(), table));

    // A narrow text longer than the data left fails.
    auto bytes = datagen::MakeTable(datagen::CommandTableSchema(), {cmd});
    // Removes the last two bytes, which belong to the narrow text of the only record.
    bytes.resize(bytes.size() - 2);
    CMemPack pack(bytes.data(), static_cast<DWORD>(bytes.size()));
    CDataCommandTable cut;
    EXPECT_FALSE(cut.Load(pack));
}

TEST(BusStops, LoadLookupRelease)
{
    testsupport::TempDir dir;
    const auto path = dir.Write(
        "00000004.bin", datagen::MakeBusStopFile({{5, 1, 100, -200, 0x1A6}, {6, 2, 0, 0, 0}, {5, 3, 7, 8, 0xA6}}));
    CDataEventBusStopTable table;
    ASSERT_TRUE(table.Load(path.string()));
    // Three records share two ids, so two stops remain.
    EXPECT_EQ(table.GetCount(), 2);
    const CDataEventBusStop* stop = table.Lookup(5);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->m_lAreaId, 3) << "the later record with the same id wins";
    EXPECT_EQ(stop->m_lX, 7);
    EXPECT_EQ(stop->m_lZ, 8);
    // The direction 0xA6 is 166, which as a signed byte is 166 - 256 = -90.
    EXPECT_EQ(stop->GetDirectionByte(), -90);
    EXPECT_EQ(table.Lookup(99), nullptr);
    table.Release();
    EXPECT_EQ(table.Lookup(5), nullptr);

    struct Case {
        const char* what;
        // The second argument of MakeBusStopFile sets the stored count independently of the
        // records given. The last case has only two bytes, too few for the count itself.
        datagen::Bytes bytes;
    } failing[] = {
        {"zero count", datagen::MakeBusStopFile({}, 0)},
        {"zero count with records", datagen::MakeBusStopFile({{1, 1, 1, 1, 1}}, 0)},
        {"count beyond the data", datagen::MakeBusStopFile({{1, 1, 1, 1, 1}}, 2)},
        {"short count", {1, 0}},
    };
    for (const auto& c : failing) {
        CDataEventBusStopTable t;
        const auto p = dir.Write("case.bin", c.bytes);
        EXPECT_FALSE(t.Load(p.string())) << c.what;
    }
    CDataEventBusStopTable t;
    EXPECT_FALSE(t.Load((dir / "missing.bin").string()));
    EXPECT_FALSE(t.Load(dir.Write("empty.bin", datagen::Bytes{}).string()));
}

TEST(GeneratedTree, TextFilesLoadByNumber)
{
    CDataContext context;
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
    // Takes effect before any lookup, since GetDataFilePath builds on the current program folder.
    testsupport::ScopedProgramFolder folder(dir.path());
    auto path = [](unsigned index) {
        std::string p;
        // A failed lookup is reported here, but the lambda still returns its empty string; ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(GetDataFilePath(index, p));
        return p;
    };

    CStaticDataTables tables;
    EXPECT_TRUE(tables.LoadFile(path(DATA_FILE_TABLES)));
    EXPECT_EQ(tables.GetTableList().size(), 38u);
    ASSERT_NE(tables.GetMapTable(1), nullptr);
    EXPECT_EQ(tables.GetMapTable(1)->Find(1)->m_bottom, 1);

    CDataCommandTable commands;
    EXPECT_TRUE(LoadCommandTableFile(path(DATA_FILE_COMMANDS), commands));
    EXPECT_EQ(commands.Find(1)->m_strCommand, "/wave");

    CDataEventBusStopTable stops;
    EXPECT_TRUE(stops.Load(path(DATA_FILE_BUS_STOPS)));
    EXPECT_EQ(stops.GetCount(), 3);
    ASSERT_NE(stops.Lookup(3), nullptr);
    EXPECT_EQ(stops.Lookup(3)->m_lAreaId, 200);

    for (unsigned index : {5u, 6u, 8u, 9u, 16u}) {
        CFormatMessageMap map;
        EXPECT_TRUE(map.Load(path(index))) << index;
        EXPECT_GT(map.GetCount(), 0) << index;
    }
    // The third map and tables 1 to 6 (files 10 to 15) hold the event texts'
    // message 100.
    for (unsigned index : {8u, 10u, 11u, 12u, 13u, 14u, 15u}) {
        CFormatMessageMap map;
        EXPECT_TRUE(map.Load(path(index))) << index;
        EXPECT_NE(map.Find(100), nullptr) << index;
    }
}
