// The ship record: defaults, widths, sums, the kind category from the ship
// kind table, the requirement check, the look and the copy without parts.
#include <gtest/gtest.h>

#include <string>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "data/mempack.h"
#include "game/model/shipdata.h"
#include "text_tables.h"

// Checks the ship record by setting single fields and reading back the stored, summed or derived
// values. Most tests need only the record itself. The kind category is different, since it is read
// from a ship kind table in the game core, which the test has to build, load and attach to the
// data context first. The last test follows the fields into the short look record and through
// assignment and list copies, where the parts are treated differently from the other fields.
TEST(ShipData, NewRecordIsEmptyWithMaterial3)
{
    const CRyShipData ship;
    EXPECT_EQ(ship.GetShipId(), 0u);
    EXPECT_EQ(CString(ship.GetName()), CString());
    EXPECT_EQ(ship.GetShipType(), 0);
    EXPECT_EQ(ship.GetMaxDurability(), 0);
    EXPECT_EQ(ship.GetPrice(), 0);
    EXPECT_EQ(ship.GetAvailable(), 0u);
    EXPECT_EQ(ship.GetRequiredLevel(2), 0);
    EXPECT_EQ(ship.GetMaterial(), 3);
    EXPECT_TRUE(ship.GetPartsArray().IsEmpty());
}

TEST(ShipData, SettersTruncateToTheFieldWidth)
{
    CRyShipData ship;
    ship.SetName(u"Aurora");
    // A null name clears the text. The name is set beforehand so that the clearing shows, and the
    // getter still returns a valid pointer to an empty string.
    ship.SetName(nullptr);
    EXPECT_NE(ship.GetName(), nullptr);
    EXPECT_EQ(CString(ship.GetName()), CString());
    // Values too large for their field lose the upper bits: 0x1FF becomes 0xFF, 0x12345 becomes
    // 0x2345, 300 becomes 300 - 256 = 44 and 260 becomes 4.
    ship.SetShipType(0x1FF);
    ship.SetSailors(0x12345);
    ship.SetPerformance3(300);
    ship.SetRequiredLevel(1, 260);
    ship.SetRequiredLevel(3, 9);  // no fourth level
    EXPECT_EQ(ship.GetShipType(), 0xFF);
    EXPECT_EQ(ship.GetSailors(), 0x2345);
    EXPECT_EQ(ship.GetPerformance3(), 44);
    EXPECT_EQ(ship.GetRequiredLevel(1), 4);
    EXPECT_EQ(ship.GetRequiredLevel(3), 0);
    // A price sent as a signed 32-bit value is widened with its sign.
    ship.SetPrice(LONG(-1));
    EXPECT_EQ(ship.GetPrice(), -1LL);
}

TEST(ShipData, SumsDoNotWrapAtSixteenBits)
{
    CRyShipData ship;
    // Both halves hold the largest 16-bit value. The sum 131070 has to be formed in a wider type,
    // as 16 bits would leave 65534. The hold load of 65535 + 1 would even wrap to 0.
    ship.SetPerformance1Base(65535);
    ship.SetPerformance1Extra(65535);
    ship.SetPerformance2Base(3);
    ship.SetPerformance2Extra(4);
    ship.SetHoldLoad1(65535);
    ship.SetHoldLoad2(1);
    EXPECT_EQ(ship.GetPerformance1(), 131070u);
    EXPECT_EQ(ship.GetPerformance2(), 7u);
    EXPECT_EQ(ship.GetHoldLoad(), 65536u);
}

TEST(ShipData, LookValueBits)
{
    CRyShipData ship;
    // 0x01 and 0x80 set one end of the byte at a time, which shows that the two queries do not
    // read each other's bits.
    const struct {
        BYTE look;
        BOOL low;
        BOOL high;
    } cases[] = {{0x00, FALSE, FALSE}, {0x01, TRUE, FALSE}, {0x80, FALSE, TRUE}, {0xFF, TRUE, TRUE}};
    for (const auto& c : cases) {
        ship.SetLookValue(c.look);
        EXPECT_EQ(ship.HasLookLowBits(), c.low) << int(c.look);
        EXPECT_EQ(ship.GetLookHighBit(), c.high) << int(c.look);
    }
}

TEST(ShipData, TypeCategoryFromTheClassValueOfTheKind)
{
    // The ship is never handed the context or the core; it finds the core through the current data
    // context. The context starts without one, so the first query below can check the fallback.
    CDataContext context;
    const datagen::TableSchema* schema = nullptr;
    for (const auto& s : datagen::StaticTableSchemas())
        if (std::string(s.name) == "ShipKind") schema = &s;
    // The schema is dereferenced for the field count below, so the test must stop here if the name
    // was not found.
    ASSERT_NE(schema, nullptr);
    std::vector<datagen::PlainRecord> kinds;
    // Seven kinds with the ids 10 to 16 carry the class values 0 to 6, so the id minus 10 is the
    // class.
    for (int value = 0; value <= 6; ++value) {
        datagen::PlainRecord r;
        r.id = static_cast<std::uint32_t>(10 + value);
        r.name = u"Kind";
        // The record needs one value for each field of the schema, and this also makes index 4
        // valid for the write below.
        r.values.assign(schema->fields.size(), 0.0);
        // The record keeps the fifth value of the file first: its class.
        r.values[4] = value;
        kinds.push_back(r);
    }
    const datagen::Bytes content = datagen::MakeTable(*schema, kinds);
    CMemPack pack(content.data(), static_cast<DWORD>(content.size()));
    CGameCore core;
    ASSERT_TRUE(core.m_tables.m_shipKinds.Load(pack));

    CRyShipData ship;
    ship.SetShipType(10);
    EXPECT_EQ(ship.GetTypeCategory(), 0);  // no game core
    // From here on the same ship can reach the table; nothing in the ship itself changes.
    context.SetGameCore(&core);
    // Indexed by class value: class 2 gives category 1, classes 3 and 4 give category 2, and the
    // rest give 0.
    const int expected[7] = {0, 0, 1, 2, 2, 0, 0};
    for (int value = 0; value <= 6; ++value) {
        ship.SetShipType(static_cast<DWORD>(10 + value));
        EXPECT_EQ(ship.GetTypeCategory(), expected[value]) << value;
    }
    // Kind 99 is not in the table and gets category 0, the same answer as without a game core.
    ship.SetShipType(99);
    EXPECT_EQ(ship.GetTypeCategory(), 0);
}

TEST(ShipData, RequirementsNeedEveryLevel)
{
    CRyShipData ship;
    ship.SetRequiredLevel(0, 10);
    ship.SetRequiredLevel(1, 20);
    ship.SetRequiredLevel(2, 30);
    const DWORD equal[3] = {10, 20, 30};
    const DWORD higher[3] = {11, 200, 31};
    // Only the middle level falls short, 19 against 20. The other two are met exactly, so a check
    // that stopped at the first or looked only at the last would pass wrongly.
    const DWORD oneBelow[3] = {10, 19, 30};
    EXPECT_EQ(ship.MeetsRequirements(equal), 1);
    EXPECT_EQ(ship.MeetsRequirements(higher), 1);
    EXPECT_EQ(ship.MeetsRequirements(oneBelow), 0);
}

TEST(ShipData, LookAndCopyWithoutParts)
{
    CRyShipData ship;
    ship.SetName(u"Aurora");
    ship.SetShipType(7);
    ship.SetMaterial(5);
    ship.SetRigIndex(2);
    ship.SetMaxDurability(300);
    ship.SetMaxSailors(40);
    ship.SetRequiredSailors(12);
    ship.SetTotalCapacity(900);
    CShipPartsData part;
    part.SetItemId(600001);
    ship.GetPartsArray().Add(part);
    CShipInfo look;
    ship.ToShipInfo(look);
    EXPECT_EQ(look.m_strName, CString(u"Aurora"));
    EXPECT_EQ(look.m_byKind, 7);
    EXPECT_EQ(look.m_byBytes[0], 5);
    EXPECT_EQ(look.m_byBytes[1], 2);
    // The order in the look is maximum durability, maximum sailors, required sailors and total
    // capacity. Four different numbers make a swapped pair show up.
    const WORD values[4] = {300, 40, 12, 900};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(look.m_wValues[i], values[i]) << i;

    CRyShipData other;
    CShipPartsData own;
    // The target gets a part with a different id from the source's 600001. After the assignment it
    // still has 700001, so the assignment copies the other fields and leaves the target's own
    // parts alone.
    own.SetItemId(700001);
    other.GetPartsArray().Add(own);
    other = ship;
    EXPECT_EQ(CString(other.GetName()), CString(u"Aurora"));
    EXPECT_EQ(other.GetTotalCapacity(), 900);
    ASSERT_EQ(other.GetPartsArray().GetSize(), 1);
    EXPECT_EQ(other.GetPartsArray()[0].GetItemId(), 700001);
    // Copies of a list carry no parts.
    CRyShipDataArray list;
    list.Add(ship);
    EXPECT_TRUE(list[0].GetPartsArray().IsEmpty());
    const CShipInfoWindowData info;
    EXPECT_EQ(info.GetInfoValue2(), 0u);
    EXPECT_EQ(info.GetShip().GetMaterial(), 3);
}
