// The ship windows' builders in the data-list dispatch: the shipyard's
// ship lists and records, the part shop, supplies, cargo, departure, race
// and ship information. Each case hands the dispatch a decoded record as
// the socket leaves it and checks the window it opens (or the answer the
// open window gets), the data it carries and what the player character
// keeps.
#include <cstring>
#include <string>

#include "dispatch_fixture.h"
#include "data/mempack.h"
#include "game/model/newship.h"
#include "game/model/saildesign.h"
#include "game/model/shipcargo.h"
#include "game/model/supplydata.h"
#include "game/lists/shiplists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"
#include "net/protocol/rysocket.h"
#include "text_tables.h"

namespace {

using namespace commandtest;

// Cases that check a name taken from the ship kind table call LoadShipKinds first. The other cases
// check ids and numbers, or names the record itself carries, and run without the table.
class ShipListsTest : public DispatchTest {
protected:
    CCoreCharacter& Own() { return *core.GetMyCharacter(); }
    // The ship kind table with kinds 10 ("Sloop") and 11 ("Galleon").
    void LoadShipKinds()
    {
        // Stays null when no static schema has the name, and the check after the loop turns that
        // into a failure instead of a null dereference.
        const datagen::TableSchema* schema = nullptr;
        for (const auto& s : datagen::StaticTableSchemas())
            if (std::string(s.name) == "ShipKind") schema = &s;
        // A failed ASSERT leaves this helper but not the test that called it, so after a failed
        // load the caller goes on and its name checks fail as well.
        ASSERT_NE(schema, nullptr);
        std::vector<datagen::PlainRecord> kinds(2);
        kinds[0].id = 10;
        kinds[0].name = u"Sloop";
        kinds[1].id = 11;
        kinds[1].name = u"Galleon";
        // Each row needs one value per field of the schema, so the width comes from the schema.
        // With zeros everywhere, the two kinds differ by id and name alone.
        for (auto& k : kinds) k.values.assign(schema->fields.size(), 0.0);
        content = datagen::MakeTable(*schema, kinds);
        CMemPack pack(content.data(), static_cast<DWORD>(content.size()));
        ASSERT_TRUE(core.m_tables.m_shipKinds.Load(pack));
    }
    // Holds the table's bytes as a member, so they live as long as the test and not just as long
    // as the load.
    datagen::Bytes content;
};

// A ship entry's common tail: performances, durability, sailors,
// capacities, availability and levels.
SUIListShip Entry(BYTE kind, WORD sailorCapacity, WORD loadCapacity, WORD holdCapacity)
{
    // Zeroed first, so what the tail does not cover (id, name, price, slots, loads) reads as 0
    // until a case sets it.
    SUIListShip e = {};
    e.m_by1 = kind;
    // The four words are distinct, so a builder that swaps two of them is caught: 101 must come
    // back as the first performance's base and 104 as the second one's extra.
    const WORD w9[4] = {101, 102, 103, 104};
    std::memcpy(e.m_w9, w9, sizeof w9);
    const BYTE by10[4] = {11, 12, 13, 14};
    std::memcpy(e.m_by10, by10, sizeof by10);
    // In order: durability, maximum durability, required sailors, then the sailor, load and hold
    // capacities. The last three are the ones that add up to the total capacity.
    const WORD w11[6] = {500, 600, 40, sailorCapacity, loadCapacity, holdCapacity};
    std::memcpy(e.m_w11, w11, sizeof w11);
    // The 1 is the availability; 5, 6 and 7 are the required levels 0, 1 and 2.
    const BYTE by12[4] = {1, 5, 6, 7};
    std::memcpy(e.m_by12, by12, sizeof by12);
    return e;
}

// Calls the entry builder directly, with no window, command or character, so a failure here points
// at the shared tail and not at the dispatch around it.
TEST_F(ShipListsTest, ShipEntriesFillTheirTailAndTotalCapacity)
{
    CRyShipData ship;
    FillShipFromEntry(Entry(10, 400, 300, 500), ship);
    EXPECT_EQ(ship.GetShipType(), 10);
    EXPECT_EQ(ship.GetPerformance1Base(), 101);
    EXPECT_EQ(ship.GetPerformance2Extra(), 104);
    EXPECT_EQ(ship.GetPerformance3(), 11);
    EXPECT_EQ(ship.GetPerformance6(), 14);
    EXPECT_EQ(ship.GetDurability(), 500);
    EXPECT_EQ(ship.GetMaxDurability(), 600);
    EXPECT_EQ(ship.GetRequiredSailors(), 40);
    EXPECT_EQ(ship.GetMaxSailors(), 400);
    EXPECT_EQ(ship.GetLoadCapacity(), 300);
    EXPECT_EQ(ship.GetHoldCapacity(), 500);
    // 400 + 300 + 500. The 40 required sailors are not part of the sum.
    EXPECT_EQ(ship.GetTotalCapacity(), 1200);
    EXPECT_EQ(ship.GetAvailable(), 1u);
    EXPECT_EQ(ship.GetRequiredLevel(0), 5);
    EXPECT_EQ(ship.GetRequiredLevel(2), 7);
    // The sum is kept in 16 bits: 40000 + 30000 + 1000 = 71000 wraps.
    FillShipFromEntry(Entry(10, 40000, 30000, 1000), ship);
    // The result is 5464. Each capacity fits 16 bits by itself and just the sum does not. The ship
    // is the one filled above, so this also shows that a second fill replaces the old total of
    // 1200 instead of adding to it.
    EXPECT_EQ(ship.GetTotalCapacity(), 71000 - 65536);
}

// Both list kinds carry the same entry type but name their ships differently: kind 5 looks the
// ship kind up in the table, kind 7 takes the name the entry brings.
TEST_F(ShipListsTest, ShipListsNameTheShipyardsShipsAndMarkThePlayersFirst)
{
    LoadShipKinds();
    // Kind 5: price count, price, slots; a kind the table lacks has no name.
    SUIListShip offer[2] = {Entry(11, 1, 2, 3), Entry(99, 1, 2, 3)};
    offer[0].m_by5 = 4;
    // The field is unsigned, but the price must come back signed: the bits of DWORD(-2) are
    // expected as -2, not as 4294967294.
    offer[0].m_dw6 = DWORD(-2);
    const BYTE slots[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(offer[0].m_by7, slots, sizeof slots);
    // A list answer goes to a window that is already open, so the command is begun by hand and a
    // window is kept under 30044, the id under which record type 5 opens its own.
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 5, 36, 3711), 1);
    KeepingWindow* yard = Keep("CNewShipWindow", 30044);
    CRyShipDataArray got;
    // The answer holds pointers to the arrays, so the callback copies the ships out while the
    // answer is being handled and the checks can run after the dispatch has returned.
    yard->onAnswer = [&](const SCommandWindowAnswer& a) { got.Copy(Delivered<CRyShipDataArray>(a, 0)); };
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(5, offer, 2)), 1);
    ASSERT_EQ(got.GetSize(), 2);
    EXPECT_EQ(std::u16string(got[0].GetName()), u"Galleon");
    EXPECT_EQ(got[0].GetPriceCount(), 4);
    EXPECT_EQ(got[0].GetPrice(), -2);
    EXPECT_EQ(got[0].GetCannonSlot12(), 4);
    EXPECT_EQ(got[0].GetSpecialSlots(), 6);
    EXPECT_EQ(got[0].GetMaterial(), SHIP_DEFAULT_MATERIAL);
    // Kind 99 is in neither row of the table. The ship is still listed, with an empty name, so one
    // unknown kind does not cost the player the rest of the list.
    EXPECT_EQ(got[1].GetName()[0], u'\0');
    // The first ship of a shipyard offer gets no lead mark; the mark belongs to the player's own
    // list of kind 7 below.
    EXPECT_EQ(got[0].GetLeadMark(), 0u);
    EXPECT_EQ(yard->GetAnswers().back().serial, 9);

    // Kind 7: the player's three ships, only the first marked.
    SUIListShip own[3] = {Entry(10, 1, 1, 1), Entry(10, 1, 1, 1), Entry(11, 1, 1, 1)};
    for (int i = 0; i < 3; ++i) {
        // Ids 1 to 3 and prices 1000 to 3000 follow the position, so a ship in the wrong place
        // shows. The first two share kind 10, so the kind cannot be what decides the mark.
        own[i].m_by2 = BYTE(i + 1);
        own[i].m_dw6 = 1000u * DWORD(i + 1);
    }
    std::strcpy(own[0].m_text3.m_szText, "Hope");
    // Sailors, load and the two hold loads, in this order.
    const WORD loads[4] = {21, 22, 23, 24};
    std::memcpy(own[0].m_w8, loads, sizeof loads);
    KeepingWindow* sell = Keep("CSellShipWindow", 30004);
    // Writes into the same array as the yard's callback. The size tells the answers apart: 2 ships
    // from the offer, 3 from this list.
    sell->onAnswer = [&](const SCommandWindowAnswer& a) { got.Copy(Delivered<CRyShipDataArray>(a, 0)); };
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(7, own, 3)), 1);
    ASSERT_EQ(got.GetSize(), 3);
    const DWORD marks[3] = {got[0].GetLeadMark(), got[1].GetLeadMark(), got[2].GetLeadMark()};
    EXPECT_EQ(marks[0], 1u);
    EXPECT_EQ(marks[1], 0u);
    EXPECT_EQ(marks[2], 0u);
    EXPECT_EQ(std::u16string(got[0].GetName()), u"Hope");
    EXPECT_EQ(got[2].GetShipId(), 3u);
    EXPECT_EQ(got[1].GetPrice(), 2000);
    EXPECT_EQ(got[0].GetSailors(), 21);
    EXPECT_EQ(got[0].GetHoldLoad2(), 24);
}

// Each part fills one record, dispatches it and looks at the opened window and the own character.
// Before the next type, EndCommand ends the running command and Clear empties the record buffer
// that all types share, so no count or id is carried over.
TEST_F(ShipListsTest, ShipyardRecordsOpenWithTheirShipsAndStoreMoneyAndLevels)
{
    LoadShipKinds();
    // Type 5: build count, capacity percent, three levels, kinds, materials.
    auto& build = Record<SDataList5>();
    build.m_dw1 = 777;
    // Build count 2, capacity percent 10, then the levels 3, 4 and 5, which end in the own
    // character's nLevel[0] to nLevel[2] and not in the window's data.
    const BYTE b5[5] = {2, 10, 3, 4, 5};
    std::memcpy(build.m_by2, b5, sizeof b5);
    build.m_array3.m_dwCount = 2;
    // The record brings kind ids alone. The candidates are built from them in the same order, and
    // their names come from the table: 10 gives the Sloop, 11 the Galleon.
    build.m_array3.m_dwValue[0] = 10;
    build.m_array3.m_dwValue[1] = 11;
    build.m_list5.m_byCount = 1;
    // The leading 1 is the id that FindMaterial searches for; 110 comes back as the performance
    // rate and 300 as the price rate.
    build.m_list5.m_items[0] = {1, 90, 110, 300};
    EXPECT_EQ(Dispatch(5), 1);
    const auto* newShip = Opened<CNewShipData>(30044);
    ASSERT_NE(newShip, nullptr);
    EXPECT_EQ(newShip->GetBuildCount(), 2u);
    EXPECT_EQ(newShip->GetCapacityPercent(), 10u);
    ASSERT_EQ(newShip->GetCandidates().GetSize(), 2);
    EXPECT_EQ(std::u16string(newShip->GetCandidates()[1].GetName()), u"Galleon");
    ASSERT_NE(newShip->FindMaterial(1), nullptr);
    EXPECT_EQ(newShip->FindMaterial(1)->GetPriceRate(), 300);
    EXPECT_EQ(newShip->FindMaterial(1)->GetPerformanceRate(), 110);
    EXPECT_EQ(Own().GetMoney(), 777);
    EXPECT_EQ(Own().m_values.nLevel[0], 3);
    EXPECT_EQ(Own().m_values.nLevel[2], 5);
    // Opening a window from a record also starts its command, with the record's type as the code.
    // That is why the next record needs an EndCommand first.
    EXPECT_EQ(controller.GetCommandCode(), 5);

    // Type 6: the first byte and the flag go to the opener.
    controller.EndCommand();
    Clear();
    auto& buy = Record<SDataList6>();
    buy.m_dw1 = 50;
    // The 8 goes to the window's opener as it is. The levels start at the second byte, so
    // nLevel[0] becomes 1 and replaces the 3 that type 5 left.
    const BYTE b6[4] = {8, 1, 2, 3};
    std::memcpy(buy.m_by2, b6, sizeof b6);
    buy.m_array3.m_dwCount = 1;
    buy.m_array3.m_dwValue[0] = 10;
    // Given as 9 but expected as 1 in the opener's values: any such nonzero byte reaches this
    // window as a plain flag.
    buy.m_by4 = 9;
    EXPECT_EQ(Dispatch(6), 1);
    const auto* ships = Opened<CRyShipDataArray>(30003);
    ASSERT_NE(ships, nullptr);
    EXPECT_EQ(std::u16string((*ships)[0].GetName()), u"Sloop");
    EXPECT_EQ(OpenedValues(30003), (std::vector<LONG>{8, 1}));
    EXPECT_EQ(Own().m_values.nLevel[0], 1);

    // Type 7 and 15: ships by id; 15 keeps its 16-bit value.
    controller.EndCommand();
    Clear();
    auto& sell = Record<SDataList7>();
    sell.m_dw1 = 60;
    // This record carries ship ids and no further details. The ships themselves reach the same
    // window, 30004, through the list answer of kind 7.
    sell.m_list3.m_byCount = 2;
    sell.m_list3.m_items[0] = 4;
    sell.m_list3.m_items[1] = 6;
    EXPECT_EQ(Dispatch(7), 1);
    ships = Opened<CRyShipDataArray>(30004);
    ASSERT_NE(ships, nullptr);
    ASSERT_EQ(ships->GetSize(), 2);
    EXPECT_EQ((*ships)[1].GetShipId(), 6u);
    // The record's last byte was left at 0 by Clear, and the opener still gets it as a value
    // instead of getting an empty list.
    EXPECT_EQ(OpenedValues(30004), (std::vector<LONG>{0}));
    controller.EndCommand();
    Clear();
    auto& current = Record<SDataList15>();
    current.m_w2 = 4321;
    current.m_list3.m_byCount = 1;
    current.m_list3.m_items[0] = 2;
    // Unlike the flag of type 6, this byte is passed on whole: 7 arrives as 7, not as 1.
    current.m_by4 = 7;
    EXPECT_EQ(Dispatch(15), 1);
    EXPECT_EQ(OpenedValues(30005), (std::vector<LONG>{7}));
    EXPECT_EQ(Own().m_values.wShipRecord[1], 4321);

    // Empty lists open nothing, but the money is kept.
    for (int type : {5, 6, 7, 15}) {
        controller.EndCommand();
        // The host keeps a record of the windows it was asked for, so it is emptied before each
        // type; otherwise a window from an earlier type would hide the result.
        host.windows.clear();
        Clear();
        Record<SDataList5>().m_dw1 = 99;
        // A return of 0 means that the record opened no window. The type is added to the message
        // because the four share this line.
        EXPECT_EQ(Dispatch(type), 0) << type;
        EXPECT_TRUE(host.windows.empty()) << type;
    }
    // A build record with kinds but no material offer opens no window
    // either: its steps would read an offer that is not there.
    controller.EndCommand();
    host.windows.clear();
    Clear();
    auto& bare = Record<SDataList5>();
    bare.m_dw1 = 123;
    bare.m_array3.m_dwCount = 1;
    bare.m_array3.m_dwValue[0] = 10;
    EXPECT_EQ(Dispatch(5), 0);
    EXPECT_TRUE(host.windows.empty());
    // The 123 is stored although the window is refused, so the own character's money does not
    // depend on the rest of the record being usable.
    EXPECT_EQ(Own().GetMoney(), 123);
}

// Three records that each open a window and also copy ship state into the own character. Those
// copies are checked beside the window's data, since code outside the window reads the character.
TEST_F(ShipListsTest, RepairRemodelAndDepartureRecords)
{
    auto& repair = Record<SDataList11>();
    // The first value is the money and the costs follow, so cost 0 is dw11[1]. The -1 must survive
    // as a negative number and not turn into a huge cost or into 0.
    const DWORD dw11[4] = {1000, 30, DWORD(-1), 0};
    std::memcpy(repair.m_dw1, dw11, sizeof dw11);
    // The first word is also copied to the character as the ship's durability, 88.
    repair.m_w2[0] = 88;
    repair.m_w2[1] = 12;
    EXPECT_EQ(Dispatch(11), 1);
    const auto* costs = Opened<CShipRepairCost>(30046);
    ASSERT_NE(costs, nullptr);
    EXPECT_EQ(costs->GetCost(0), 30);
    EXPECT_EQ(costs->GetCost(1), -1);
    EXPECT_EQ(costs->GetCost(2), 0);
    EXPECT_EQ(Own().GetMoney(), 1000);
    EXPECT_EQ(Own().m_values.wShipDurability, 88);

    // Remodel: the option at the ship's rig index gives its rig and
    // performances.
    controller.EndCommand();
    Clear();
    auto& remodel = Record<SDataList12>();
    remodel.m_dw1 = 2000;
    // The 3 is the ship's id. Its kind, 11, and its rig index, 1, follow in m_by5.
    remodel.m_by2 = 3;
    remodel.m_w3[0] = 5;
    remodel.m_w3[1] = 6;
    remodel.m_w3[2] = 7;
    remodel.m_dw4 = 5;
    remodel.m_by5[0] = 11;
    remodel.m_by5[1] = 1;
    remodel.m_entry6[0] = {20, {1, 2, 3, 4}};
    // Rig index 1 selects this entry, so the ship gets rig id 21 and performances from 10 to 40.
    // Had the first entry been used, the checks would see rig 20 and values from 1 to 4.
    remodel.m_entry6[1] = {21, {10, 20, 30, 40}};
    // The first word is the sailors, 50, also copied to the character. The sixth to eighth are the
    // capacities, with a total of 100 + 200 + 300 = 600, and the last is the base load capacity,
    // 180.
    const WORD w8[10] = {50, 60, 70, 80, 25, 100, 200, 300, 90, 180};
    std::memcpy(remodel.m_w8, w8, sizeof w8);
    EXPECT_EQ(Dispatch(12), 1);
    const auto* rig = Opened<SShipRemodelRecord>(30045);
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->ship.GetShipId(), 3u);
    EXPECT_EQ(rig->ship.GetShipType(), 11);
    EXPECT_EQ(rig->ship.GetRigIndex(), 1);
    EXPECT_EQ(rig->ship.GetRigId(), 21);
    EXPECT_EQ(rig->ship.GetPerformance1Base(), 10);
    EXPECT_EQ(rig->ship.GetPerformance2Extra(), 40);
    EXPECT_EQ(rig->ship.GetSailors(), 50);
    EXPECT_EQ(rig->ship.GetTotalCapacity(), 600);
    EXPECT_EQ(rig->remodel.GetRigChangeCost(), 5);
    EXPECT_EQ(rig->remodel.GetLoadChangeCost(), 7);
    EXPECT_EQ(rig->remodel.CountOptions(), 2);
    EXPECT_EQ(rig->remodel.GetReceivedRigIndex(), 1);
    EXPECT_EQ(rig->remodel.GetCapacityLevel(), 5);
    EXPECT_EQ(rig->remodel.GetBaseLoadCapacity(), 180);
    // Nothing changed yet: no cost.
    EXPECT_EQ(rig->remodel.GetRemodelCost(rig->ship), 0);
    EXPECT_EQ(Own().m_values.wShipSailors, 50);

    // Departure: the ship, the mirrors and the four values.
    controller.EndCommand();
    Clear();
    auto& departure = Record<SDataList13>();
    // Each word is its index plus one, so an expected number tells its source: maximum durability
    // 2 is m_w1[1], sailors 10 is m_w1[9], and 11 is the last word, which goes to wShipRecord[2].
    for (int i = 0; i < 11; ++i) departure.m_w1[i] = WORD(i + 1);
    // The top bit is set, which is what GetLookHighBit reports.
    departure.m_by2 = 0x81;
    departure.m_w3 = 500;
    // Continues the numbering from 12 to 16. The 12 goes to dwShipRecord[1] alone of the places
    // checked here, while 13 to 16 become the window's four values, and 13 and 14 are also copied
    // to wShipRecord[3] and [4].
    for (int i = 0; i < 5; ++i) departure.m_w4[i] = WORD(12 + i);
    departure.m_by5 = 1;
    EXPECT_EQ(Dispatch(13), 1);
    ASSERT_FALSE(host.windows.empty());
    // This window is looked up under id 0, which says little about which window it is, so the
    // class name is checked as well.
    EXPECT_EQ(host.windows.back(), "CDepartureWindow");
    const auto* leave = Opened<SDepartureRecord>(0);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(leave->ship.GetMaxDurability(), 2);
    EXPECT_EQ(leave->ship.GetHoldCapacity(), 7);
    EXPECT_EQ(leave->ship.GetMaxSailors(), 8);
    EXPECT_EQ(leave->ship.GetSailors(), 10);
    EXPECT_TRUE(leave->ship.GetLookHighBit());
    ASSERT_EQ(leave->values.GetSize(), 4);
    EXPECT_EQ(leave->values[0], 13u);
    EXPECT_EQ(leave->values[3], 16u);
    EXPECT_EQ(OpenedValues(0), (std::vector<LONG>{1}));
    EXPECT_EQ(Own().m_values.wShipDurability, 1);
    EXPECT_EQ(Own().m_values.wShipSailors, 10);
    EXPECT_EQ(Own().m_values.wShipRecord[2], 11);
    EXPECT_EQ(Own().m_values.wShipRecord[3], 13);
    EXPECT_EQ(Own().m_values.wShipRecord[4], 14);
    EXPECT_EQ(Own().m_values.dwShipRecord[0], 500u);
    EXPECT_EQ(Own().m_values.dwShipRecord[1], 12u);
}

// Covers both ways into the two part windows: records 8 and 9 open them with item ids, keys or a
// count, and the lists of the same kinds deliver the parts with their details to a window already
// open.
TEST_F(ShipListsTest, PartShopRecordsAndLists)
{
    // Type 8: a cannon first: the two values are there.
    auto& buy = Record<SDataList8>();
    buy.m_dw1 = 4000;
    buy.m_by2 = 200;
    buy.m_array3.m_dwCount = 2;
    // Shop parts are given by item id and the player's parts by a three-part key, so the two
    // arrays are filled and checked differently.
    buy.m_array3.m_dwValue[0] = 700001;
    buy.m_array3.m_dwValue[1] = 600002;
    buy.m_dw4 = 33;
    buy.m_by5 = 4;
    buy.m_w6[0] = 5;
    buy.m_w6[1] = 6;
    buy.m_list7.m_byCount = 1;
    // One key of three numbers, which must come back whole and in order as CItemID(7, 8, 9).
    buy.m_list7.m_items[0] = {{7, 8, 9}};
    buy.m_by8 = 1;
    EXPECT_EQ(Dispatch(8), 1);
    const auto* offer = Opened<CSelectShipPartBuyData>(30010);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->m_nFirstValue, 200);
    EXPECT_EQ(offer->m_nSecondValue, 0);
    EXPECT_EQ(offer->m_nThirdValue, 33);
    EXPECT_EQ(offer->m_byValue, 4);
    EXPECT_EQ(offer->m_wValues[1], 6);
    ASSERT_EQ(offer->m_shopParts.GetSize(), 2);
    EXPECT_EQ(offer->m_shopParts[1].GetItemId(), 600002);
    ASSERT_EQ(offer->m_playerParts.GetSize(), 1);
    EXPECT_EQ(*offer->m_playerParts[0].GetItemKey(), CItemID(7, 8, 9));
    EXPECT_EQ(OpenedValues(30010), (std::vector<LONG>{1}));
    EXPECT_EQ(Own().GetMoney(), 4000);

    // Type 9: the part count and the flag; none opens nothing.
    controller.EndCommand();
    Clear();
    auto& sell = Record<SDataList9>();
    sell.m_dw1 = 10;
    sell.m_by2 = 1;
    sell.m_dw3 = 2;
    sell.m_list4.m_byCount = 2;
    sell.m_by5 = 0;
    EXPECT_EQ(Dispatch(9), 1);
    const auto* selling = Opened<CSelectShipPartSellData>(30011);
    ASSERT_NE(selling, nullptr);
    EXPECT_EQ(selling->m_nPartCount, 2);
    EXPECT_EQ(selling->m_nThirdValue, 2);
    EXPECT_EQ(OpenedValues(30011), (std::vector<LONG>{0}));
    controller.EndCommand();
    // Just the count changes; there is no Clear, so money and the other fields keep their values
    // and the missing parts alone make the dispatch return 0.
    sell.m_list4.m_byCount = 0;
    EXPECT_EQ(Dispatch(9), 0);
    // EndCommand removed the sell window opened above, so null here means that the second dispatch
    // opened no new one.
    EXPECT_EQ(controller.FindWindow(30011), nullptr);

    // List kind 8 with no shop part: an empty shop list and the player's
    // parts.
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 8, 1, 1), 1);
    KeepingWindow* shop = Keep("CSelectShipPartBuyWindow", 30010);
    // Starts at -1, so a callback that never ran cannot pass for a delivered but empty shop list.
    int shopCount = -1;
    std::vector<std::pair<LONG, BYTE>> player;
    shop->onAnswer = [&](const SCommandWindowAnswer& a) {
        // The shop's parts are record 0 and the player's are record 1. The empty shop list must
        // still be delivered, or the player's parts would move to the wrong place.
        shopCount = int(Delivered<CShipPartsArray>(a, 0).GetSize());
        const CShipPartsArray& p = Delivered<CShipPartsArray>(a, 1);
        for (INT_PTR i = 0; i < p.GetSize(); ++i) player.emplace_back(p[i].GetFittedShipId(), p[i].GetSlot());
    };
    // Zeroed, so the first count is 0 and the shop has no parts. Answer gets no entry count here
    // because the structure carries its own two.
    SUIList8 lists = {};
    lists.m_byCount2 = 1;
    lists.m_list2[0].m_item.m_nItemID = 600001;
    // The item's value is the id of the ship the part is fitted to, so this entry reads as ship 3,
    // slot 1.
    lists.m_list2[0].m_item.m_nValue = 3;
    lists.m_list2[0].m_item.m_bySlot = 1;
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(8, &lists)), 1);
    EXPECT_EQ(shopCount, 0);
    EXPECT_EQ(player, (std::vector<std::pair<LONG, BYTE>>{{3, 1}}));

    // List kind 9: a cannon keeps its cannon value, a sail does not.
    KeepingWindow* sellWindow = Keep("CSelectShipPartSellWindow", 30011);
    CShipPartsArray sold;
    sellWindow->onAnswer = [&](const SCommandWindowAnswer& a) { sold.Copy(Delivered<CShipPartsArray>(a, 0)); };
    SKeyedPricedItem parts[2] = {};
    parts[0].m_item.m_nItemID = 700001;
    // Both entries carry the 9, so the item id alone decides: 700001 keeps it as its cannon value,
    // 600001 ends up with 0.
    parts[0].m_item.m_byG = 9;
    parts[0].m_item.m_nPrice = -5;
    // The available count becomes the part's amount, and the price of -5 set above stays signed.
    parts[0].m_item.m_byAvailable = 3;
    parts[1].m_item.m_nItemID = 600001;
    parts[1].m_item.m_byG = 9;
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(9, parts, 2)), 1);
    ASSERT_EQ(sold.GetSize(), 2);
    EXPECT_EQ(sold[0].GetCannonValue(), 9);
    EXPECT_EQ(sold[1].GetCannonValue(), 0);
    EXPECT_EQ(sold[0].GetUnitPrice(), -5);
    EXPECT_EQ(sold[0].GetAmount(), 3);
}

// Type 72 reaches the cargo window in three forms, each with its own layout: a record that opens
// it, a value answer with supplies and goods, and a list answer with goods only. Type 14 then
// opens the supply window.
TEST_F(ShipListsTest, CargoAndSupplies)
{
    // Record type 72 without diversions: an empty divert map.
    auto& cargo = Record<SDataList72>();
    cargo.m_dw1 = kSailor;
    // The hold capacity comes first, then the quantities of the four supplies. The supplies have
    // no ids in the record; they follow from the position, 1400100 + 100 * index, so index 2 is
    // 1400300.
    const WORD w2[5] = {150, 1, 2, 3, 4};
    std::memcpy(cargo.m_w2, w2, sizeof w2);
    cargo.m_list3.m_byCount = 1;
    cargo.m_list3.m_items[0] = {{1, 2, 3}};
    cargo.m_by4 = 1;
    EXPECT_EQ(Dispatch(72), 1);
    const auto* held = Opened<CShipCargoData>(30088);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetHoldCapacity(), 150u);
    ASSERT_EQ(held->GetSupplies().GetSize(), 4);
    EXPECT_EQ(held->GetSupplies()[2].GetItemId(), 1400300);
    EXPECT_EQ(held->GetSupplies()[3].GetQuantity(), 4);
    ASSERT_EQ(held->GetGoods().GetSize(), 1);
    EXPECT_EQ(*held->GetGoods()[0].GetItemKey(), CItemID(1, 2, 3));
    EXPECT_TRUE(held->GetDivertMap().IsEmpty());
    EXPECT_EQ(OpenedValues(30088), (std::vector<LONG>{LONG(kSailor), 1}));
    // Two diversions: supply index 1 and an index above 3 (supply id 0).
    controller.EndCommand();
    // The record is reused without a Clear, so its supplies and goods stay as they were and the
    // diversions are the one change.
    cargo.m_list5.m_byCount = 2;
    // Item 1600001 is replaced by supply index 1, that is 1400100 + 100 = 1400200, at a rate of
    // 25. The item id is the key of the map.
    cargo.m_list5.m_items[0] = {1600001, {1, 25}};
    // Index 4 is past the four supplies. The rule is still stored under its item, with supply id 0
    // instead of an id made up from the index.
    cargo.m_list5.m_items[1] = {1600002, {4, 30}};
    EXPECT_EQ(Dispatch(72), 1);
    // Fetched again because the window that the old pointer came from ended with its command.
    held = Opened<CShipCargoData>(30088);
    ASSERT_NE(held, nullptr);
    CDivertData rule;
    ASSERT_TRUE(held->GetDivertMap().Lookup(1600001, rule));
    EXPECT_EQ(rule.m_nSupplyId, 1400200);
    EXPECT_EQ(rule.m_dwRate, 25u);
    ASSERT_TRUE(held->GetDivertMap().Lookup(1600002, rule));
    EXPECT_EQ(rule.m_nSupplyId, 0);

    // Value answer 72 with no goods: empty goods, the four supplies.
    KeepingWindow* window = Keep("CShipCargoWindow", 30088);
    CShipCargoArray supplies, goods;
    window->onAnswer = [&](const SCommandWindowAnswer& a) {
        supplies.Copy(Delivered<CShipCargoArray>(a, 0));
        goods.Copy(Delivered<CShipCargoArray>(a, 1));
    };
    SUISubmit72 values = {};
    // Four quantities by position as in the record, but with no hold capacity before them; 5 + 6 +
    // 7 + 8 gives the total of 26.
    const WORD w3[4] = {5, 6, 7, 8};
    std::memcpy(values.m_w3, w3, sizeof w3);
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(72, &values)), 1);
    EXPECT_EQ(goods.GetSize(), 0);
    ASSERT_EQ(supplies.GetSize(), 4);
    EXPECT_EQ(supplies[0].GetItemId(), 1400100);
    EXPECT_EQ(supplies[3].GetQuantity(), 8);
    EXPECT_EQ(supplies.GetTotalQuantity(), 26);
    // List kind 72: keyed goods with their quantity.
    SKeyedItem items[1] = {};
    items[0].m_item.m_dwKey[0] = 5;
    items[0].m_item.m_nItemID = 1600001;
    items[0].m_item.m_nQuantity = 12;
    CShipCargoArray listed;
    // Takes the place of the earlier callback. In the list answer record 0 is the goods, while in
    // the value answer it was the supplies.
    window->onAnswer = [&](const SCommandWindowAnswer& a) { listed.Copy(Delivered<CShipCargoArray>(a, 0)); };
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(72, items, 1)), 1);
    ASSERT_EQ(listed.GetSize(), 1);
    EXPECT_EQ(listed[0].GetQuantity(), 12);
    // The parts of the key that the entry leaves at 0 stay 0 in the item's key.
    EXPECT_EQ(*listed[0].GetItemKey(), CItemID(5, 0, 0));

    // Record type 14: four supplies with their ids, amounts and prices.
    controller.EndCommand();
    Clear();
    auto& supply = Record<SDataList14>();
    supply.m_dw1 = 321;
    supply.m_w2[0] = 1;
    supply.m_w2[1] = 2;
    supply.m_by3 = 3;
    // The window keeps the words of m_w2 and m_w4 in one row, two and then three, so m_w4[2] is
    // m_wValues[4]. The single bytes 3 and 6 form a row of their own.
    supply.m_w4[2] = 5;
    supply.m_by5 = 6;
    // Amount and unit price. The price travels as 16 unsigned bits, 65516 for -20, and must be
    // widened with its sign to give -20 again.
    supply.m_pair6[0] = {10, WORD(-20)};
    supply.m_pair6[3] = {40, 80};
    EXPECT_EQ(Dispatch(14), 1);
    EXPECT_EQ(Own().GetMoney(), 321);
    ASSERT_FALSE(host.windows.empty());
    EXPECT_EQ(host.windows.back(), "CSelectSupplyWindow");
    const auto* offer = Opened<CSupplyData>(0);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->m_wValues[1], 2);
    EXPECT_EQ(offer->m_wValues[4], 5);
    EXPECT_EQ(offer->m_byValues[0], 3);
    EXPECT_EQ(offer->m_byValues[1], 6);
    ASSERT_EQ(offer->m_goods.GetSize(), 4);
    EXPECT_EQ(offer->m_goods[0].m_nGoodsId, 1400100);
    EXPECT_EQ(offer->m_goods[0].m_wAmount, 10);
    EXPECT_EQ(offer->m_goods[0].m_llUnitPrice, -20);
    EXPECT_EQ(offer->m_goods[3].m_nGoodsId, 1400400);
    EXPECT_EQ(offer->m_goods[3].m_llUnitPrice, 80);
    EXPECT_EQ(offer->m_goods[3].m_wValue, 0);
}

// Types 70, 71 and 79 open windows of their own, while type 74 arrives as a record too but answers
// a window that is already open.
TEST_F(ShipListsTest, ShipInformationEquipmentSelectionAndSailDesigns)
{
    // Type 70 for a character in sight: the ship and its mirrors.
    auto& info = Record<SDataList70>();
    info.m_dw1 = kSailor;
    info.m_by2[0] = 2;
    info.m_by2[1] = 10;
    std::strcpy(info.m_text3.m_szText, "Wind");
    // Each word is 100 plus its index: sailors 102 is index 2, hold capacity 109 is index 9, the
    // mirror 110 is index 10 and the second information value is the last, 112.
    for (int i = 0; i < 13; ++i) info.m_w6[i] = WORD(100 + i);
    info.m_dw7 = 0x5;
    EXPECT_EQ(Dispatch(70), 1);
    const auto* shown = Opened<CShipInfoWindowData>(30086);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::u16string(shown->GetShip().GetName()), u"Wind");
    EXPECT_EQ(shown->GetShip().GetSailors(), 102);
    EXPECT_EQ(shown->GetShip().GetHoldCapacity(), 109);
    EXPECT_EQ(shown->GetInfoValue2(), 112u);
    EXPECT_EQ(shown->GetShip().GetTroubleFlags(), 5u);
    // The copies go to the character the record names, found by its id.
    CCoreCharacter* sailor = core.FindCharacter(int(kSailor));
    EXPECT_EQ(sailor->m_values.wShipSailors, 102);
    EXPECT_EQ(sailor->m_values.wShipDurability, 100);
    EXPECT_EQ(sailor->m_values.wShipMirror, 110);
    // A character not in sight: nothing opens.
    controller.EndCommand();
    // Nothing but the id changes, so the unknown character alone stops the window from opening.
    info.m_dw1 = 0x01000099;
    EXPECT_EQ(Dispatch(70), 0);
    EXPECT_EQ(controller.FindWindow(30086), nullptr);

    // Type 71: fees, slots, parts by key and the flag.
    Clear();
    auto& equip = Record<SDataList71>();
    equip.m_dw1[0] = kSailor;
    // The values are 10 to 60 by position, so the emblem fee of 60 is the sixth.
    for (int i = 0; i < 6; ++i) equip.m_w2[i] = WORD(10 * (i + 1));
    const BYTE by3[9] = {4, 10, 3, 2, 1, 1, 2, 1, 0};
    std::memcpy(equip.m_by3, by3, sizeof by3);
    equip.m_w4[0] = 300;
    equip.m_w4[1] = 120;
    equip.m_by5 = 7;
    // The one part has an all-zero key, and it still counts as an entry of the store.
    equip.m_list6.m_byCount = 1;
    equip.m_by7 = 1;
    EXPECT_EQ(Dispatch(71), 1);
    const auto* fitting = Opened<SShipEquipRecord>(30087);
    ASSERT_NE(fitting, nullptr);
    EXPECT_EQ(fitting->ship.GetShipId(), 4u);
    EXPECT_EQ(fitting->ship.GetSailSlots(), 3);
    EXPECT_EQ(fitting->ship.GetSpecialSlots(), 1);
    EXPECT_EQ(fitting->ship.GetLoadCapacity(), 300);
    EXPECT_EQ(fitting->equip.GetEmblemFee(), 60);
    EXPECT_EQ(fitting->equip.GetValue(), 7);
    EXPECT_EQ(fitting->equip.GetStore().GetSize(), 1);
    EXPECT_EQ(OpenedValues(30087), (std::vector<LONG>{LONG(kSailor), 1}));

    // Type 74 goes to the open sell ship window: slots, parts and look.
    controller.EndCommand();
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 7, 40, 3717), 1);
    KeepingWindow* sell = Keep("CSellShipWindow", 30004);
    std::vector<LONG> seen;
    // The ship is record 0 and the look is record 1. The casts need exactly these pointer types,
    // since any_cast throws on another type and at() throws on a missing record.
    sell->onAnswer = [&](const SCommandWindowAnswer& a) {
        const auto& ship = *std::any_cast<CRyShipData*>(a.records.at(0));
        const auto& look = *std::any_cast<CShipInfo*>(a.records.at(1));
        seen = {ship.GetSailSlots(),      ship.GetRigIndex(),
                ship.GetLoad(),           LONG(ship.GetPartsArray().GetSize()),
                look.m_byBytes[0],        look.m_byBytes[3],
                look.m_byBytes[4],        look.m_values[1],
                LONG(look.m_dwValues[0]), ship.GetPartsArray()[0].GetCannonValue()};
    };
    Clear();
    auto& selection = Record<SDataList74>();
    // The first byte is the sail slots, 2. The last four, 4 to 7, are the look's first four bytes,
    // and the 5 among them is also the ship's rig index.
    const BYTE by1[10] = {2, 3, 1, 1, 1, 0, 4, 5, 6, 7};
    std::memcpy(selection.m_by1, by1, sizeof by1);
    selection.m_dw2 = 77;
    // Of these bytes the first follows the four above as m_byBytes[4], and the third, 9, lands in
    // the look's m_values[1].
    selection.m_by3[0] = 8;
    selection.m_by3[2] = 9;
    selection.m_w4[0] = 40;
    selection.m_list5.m_byCount = 1;
    selection.m_list5.m_items[0].m_item.m_nItemID = 700002;
    // The part is a cannon by its id, so its 3 is kept as the cannon value, the last number
    // compared. Reading the first part is valid because the list has this entry.
    selection.m_list5.m_items[0].m_item.m_byG = 3;
    EXPECT_EQ(Dispatch(74), 1);
    EXPECT_EQ(seen, (std::vector<LONG>{2, 5, 40, 1, 4, 7, 8, 9, 77, 3}));

    // Type 79 without designs: design 0 with 10 variants only.
    controller.EndCommand();
    Clear();
    auto& designs = Record<SDataList79>();
    // Goes to the opener as a value, while the style count, 3, is part of the window's data.
    designs.m_dw1[0] = 12;
    designs.m_by2[2] = 3;
    EXPECT_EQ(Dispatch(79), 1);
    const auto* sails = Opened<CSailDesignData>(30048);
    ASSERT_NE(sails, nullptr);
    EXPECT_EQ(sails->GetStyleCount(), 3u);
    // An empty design list still gives the window one design to show.
    ASSERT_EQ(sails->GetDesigns().GetSize(), 1);
    EXPECT_EQ(sails->GetDesigns()[0].GetDesignId(), 0u);
    EXPECT_EQ(sails->GetDesigns()[0].GetVariantCount(), 10u);
    EXPECT_EQ(OpenedValues(30048), (std::vector<LONG>{12}));
}

TEST_F(ShipListsTest, RaceInformationPaintAndTheShipsName)
{
    // Type 60: the named results with their place and time; the five
    // trailing bytes into the last five values.
    auto& race = Record<SDataList60>();
    for (int i = 0; i < 4; ++i) race.m_dw1[i] = DWORD(i + 1);
    race.m_by2[0] = 5;
    race.m_by2[1] = 6;
    race.m_dw3 = 7;
    std::strcpy(race.m_entry4[0].m_text1.m_szText, "Hope");
    race.m_entry4[0].m_dw2 = 3599;
    // Slots 0 and 9 are named and those between are not. Unnamed slots are skipped, so two results
    // remain, and each keeps its slot number as its value: 0 and 9, not 0 and 1.
    std::strcpy(race.m_entry4[9].m_text1.m_szText, "Wind");
    race.m_entry4[9].m_dw2 = 3600;
    // The 8 is read back through GetValue6, and 9 to 12 are the later values 0 to 3, so later
    // value 3 is 12.
    const BYTE by5[5] = {8, 9, 10, 11, 12};
    std::memcpy(race.m_by5, by5, sizeof by5);
    EXPECT_EQ(Dispatch(60), 1);
    const auto* info = Opened<CShipRaceInfoData>(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetValue(3), 4);
    EXPECT_EQ(info->GetByte2(), 6);
    EXPECT_EQ(info->GetValue5(), 7);
    EXPECT_EQ(info->GetValue6(), 8);
    EXPECT_EQ(info->GetLaterValue(3), 12);
    ASSERT_EQ(info->GetRecords().GetSize(), 2);
    EXPECT_EQ(info->GetRecords()[1].GetName(), CString(u"Wind"));
    EXPECT_EQ(info->GetRecords()[1].GetValue(), 9);
    EXPECT_EQ(info->GetRecords()[1].GetTime(), 3600);
    EXPECT_EQ(info->GetRecords()[0].GetValue(), 0);

    // Type 80: the paint window gets the first value only.
    controller.EndCommand();
    Clear();
    Record<SDataList80>().m_dw1[0] = 44;
    // Record gives the same buffer on each call, so both values are in one record. The 45 is there
    // to show that the opener does not get it.
    Record<SDataList80>().m_dw1[1] = 45;
    EXPECT_EQ(Dispatch(80), 1);
    EXPECT_EQ(OpenedValues(30047), (std::vector<LONG>{44}));

    // Value answer 61: the ship's name reaches the ship information window.
    KeepingWindow* window = Keep("CShipInfoWindow", 30086);
    CString name;
    window->onAnswer = [&](const SCommandWindowAnswer& a) { name = Delivered<CString>(a, 0); };
    // The payload of this value answer is the string itself, not a structure around it.
    const CString text(u"Aurora");
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(61, &text)), 1);
    EXPECT_EQ(name, CString(u"Aurora"));
    EXPECT_EQ(window->GetAnswers().back().serial, 9);
}

// The socket's decoding of a list and the builder agree on the order of
// the fields: a kind-7 answer as the server sends it.
class ToDispatch : public ISocketNotifySink {
public:
    explicit ToDispatch(CDataListDispatch& d) : dispatch(d) {}
    // A reference, so the dispatch has to outlive the sink.
    CDataListDispatch& dispatch;
    // Adds up what the dispatch returns, so 1 means that one list answer was accepted; 0 would
    // mean that none arrived or that it was refused.
    int dispatched = 0;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        // The pair is the message's 17/5. It has to be checked before the cast, because the notice
        // holds a plain object pointer and just this kind of notice is known here to carry a list
        // answer.
        if (notice.category == 17 && notice.subtype == 5)
            dispatched += dispatch.DispatchListAnswer(
                *static_cast<CUIRecvObj*>(static_cast<CObject*>(notice.object.GetAddress())));
    }
};

// Follows one message the whole way: the socket decodes the bytes, the sink passes the decoded
// object to the dispatch, and the open sell window gets the built ship. A field read in another
// order would shift the values after it.
TEST_F(ShipListsTest, AShipListFromTheWire)
{
    // 17/5, serial 5, result 1, kind 7, one ship: kind 10, id 2, name
    // "Hope", look 0x81, price 1500, sailors 21, load 22, hold loads 23 and
    // 24; performances 101 to 104 and 11 to 14; durability 500 of 600,
    // 40 required sailors, capacities 400, 300 and 500; available, levels
    // 5, 6, 7.
    const BYTE message[] = {0x11, 0x05, 0x00, 0x05, 0x00, 0x01, 0x07, 0x01, 0x0A, 0x02, 0x04, 'H',  'o',  'p',
                            'e',  0x81, 0x00, 0x00, 0x05, 0xDC, 0x00, 0x15, 0x00, 0x16, 0x00, 0x17, 0x00, 0x18,
                            0x00, 0x65, 0x00, 0x66, 0x00, 0x67, 0x00, 0x68, 0x0B, 0x0C, 0x0D, 0x0E, 0x01, 0xF4,
                            0x02, 0x58, 0x00, 0x28, 0x01, 0x90, 0x01, 0x2C, 0x01, 0xF4, 0x01, 0x05, 0x06, 0x07};
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 7, 40, 3717), 1);
    KeepingWindow* sell = Keep("CSellShipWindow", 30004);
    CRyShipDataArray got;
    sell->onAnswer = [&](const SCommandWindowAnswer& a) { got.Copy(Delivered<CRyShipDataArray>(a, 0)); };
    CRySocket wire;
    ToDispatch sink(dispatch);
    wire.SetNotifySink(&sink);
    // The message is constant, and the socket is handed a buffer that can be written to, so it
    // gets a copy.
    std::vector<BYTE> bytes(std::begin(message), std::end(message));
    EXPECT_EQ(wire.OnGameMessage(bytes.data(), int(bytes.size())), 0);
    // The sink is declared after the socket and so is destroyed before it; detaching it keeps the
    // socket from holding a pointer to a dead object.
    wire.SetNotifySink(nullptr);
    EXPECT_EQ(sink.dispatched, 1);
    ASSERT_EQ(got.GetSize(), 1);
    const CRyShipData& ship = got[0];
    EXPECT_EQ(ship.GetShipType(), 10);
    EXPECT_EQ(ship.GetShipId(), 2u);
    EXPECT_EQ(std::u16string(ship.GetName()), u"Hope");
    EXPECT_EQ(ship.GetLookValue(), 0x81);
    EXPECT_EQ(ship.GetPrice(), 1500);
    EXPECT_EQ(ship.GetSailors(), 21);
    EXPECT_EQ(ship.GetHoldLoad2(), 24);
    EXPECT_EQ(ship.GetPerformance1Base(), 101);
    EXPECT_EQ(ship.GetPerformance6(), 14);
    EXPECT_EQ(ship.GetMaxDurability(), 600);
    EXPECT_EQ(ship.GetRequiredSailors(), 40);
    EXPECT_EQ(ship.GetTotalCapacity(), 1200);
    EXPECT_EQ(ship.GetRequiredLevel(2), 7);
    // The message has no lead mark among the fields listed above; the builder sets it, since this
    // is the first ship of a kind-7 list.
    EXPECT_EQ(ship.GetLeadMark(), 1u);
}

}  // namespace
