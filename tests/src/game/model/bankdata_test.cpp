// The safe-deposit box entries and arrays, the gold amounts and the
// insurance plans.
#include <gtest/gtest.h>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "game/model/bankdata.h"
#include "test_support.h"
#include "text_tables.h"

namespace {

// The key number fills the first of the three key words, which is all these tests need to tell
// entries apart.
CSDBoxItem Entry(LONG id, DWORD key, WORD count = 1)
{
    CSDBoxItem item;
    item.SetItemId(id);
    item.SetKey(key, 0, 0);
    item.SetCount(count);
    return item;
}

CSDBoxItemArray Array(std::initializer_list<CSDBoxItem> items)
{
    CSDBoxItemArray array;
    // The elements of an initializer list are const, so the loop takes each by value to hand Add
    // an object it may modify.
    for (CSDBoxItem item : items) array.Add(item);
    return array;
}

}  // namespace

TEST(BankData, LockStateAndSelectableByItemGroup)
{
    struct Case {
        const char* name;
        LONG id;
        BYTE slot;       // equipment
        LONG fitted;     // ship part
        LONG reference;  // ship part
        int lock;
    };
    // The fields of the other item groups are filled too, to show that only those of the entry's
    // own group count. The goods row has slot 2 and ship 6 against reference 5, yet its lock state
    // is 0.
    const Case cases[] = {
        {"worn piece", 100001, 2, 0, 0, 1},
        {"piece not worn", 100001, 255, 0, 0, 0},
        {"part not fitted", 700001, 255, 0, 5, 0},
        {"part on the reference ship", 700001, 255, 5, 5, 1},
        {"part on another ship", 700001, 255, 6, 5, 2},
        {"goods", 1400001, 2, 6, 5, 0},
    };
    for (const Case& c : cases) {
        CSDBoxItem item = Entry(c.id, 1);
        item.GetEquipData().m_bySlot = c.slot;
        item.GetPartsData().SetFittedShipId(c.fitted);
        item.GetPartsData().SetReferenceShipId(c.reference);
        EXPECT_EQ(item.GetLockState(), c.lock) << c.name;
        // A locked entry is never selectable, whatever its field says.
        EXPECT_EQ(item.IsSelectable(), c.lock ? 0u : 1u) << c.name;
        // The field can only take selectability away: an unlocked entry obeys the 0, and a locked
        // one was at 0 already.
        item.SetSelectable(0);
        EXPECT_EQ(item.IsSelectable(), 0u) << c.name;
    }
}

TEST(BankData, InitClearsTheEntry)
{
    CSDBoxItem item = Entry(100001, 4, 3);
    item.SetPrice(9);
    item.SetSelectable(0);
    item.GetEquipData().m_bySlot = 1;
    item.Init();
    EXPECT_EQ(item.GetItemId(), 0);
    EXPECT_TRUE(item.GetKey().IsNull());
    EXPECT_EQ(item.GetCount(), 0);
    EXPECT_EQ(item.GetPrice(), 0u);
    // Init does not zero everything: a cleared entry is selectable again, and its slot is
    // EQUIP_NO_SLOT.
    EXPECT_EQ(item.IsSelectable(), 1u);
    EXPECT_EQ(item.GetEquipData().m_bySlot, EQUIP_NO_SLOT);
}

TEST(BankData, FindAndRemoveMatchCountableItemsByIdOthersByKey)
{
    // Two pieces of equipment share one id and two countable entries share another, so a match by
    // id and a match by key give different elements.
    CSDBoxItemArray array = Array({Entry(100001, 1), Entry(1400001, 2, 5), Entry(1400001, 3, 6), Entry(100001, 4)});
    // A countable entry with an unknown key finds the first of its id.
    const CSDBoxItem goods = Entry(1400001, 99);
    ASSERT_NE(array.Find(goods), nullptr);
    EXPECT_EQ(array.Find(goods)->GetCount(), 5);
    EXPECT_EQ(array.Find(Entry(100001, 99)), nullptr);
    EXPECT_EQ(array.Find(Entry(100001, 4)), &array[3]);
    EXPECT_EQ(array.FindByKey(3, 0, 0), &array[2]);
    EXPECT_EQ(array.FindByItemId(100001), &array[0]);

    // Only the first entry with the id goes, although the key 99 matches neither; the entry with
    // key 3 moves up to index 1. Equipment with an unknown key removes nothing and answers 0.
    EXPECT_EQ(array.Remove(goods), 1);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[1].GetKey(), CItemID(3, 0, 0));
    EXPECT_EQ(array.Remove(Entry(100001, 99)), 0);
    EXPECT_EQ(array.Remove(Entry(100001, 4)), 1);
    EXPECT_EQ(array.GetSize(), 2);
}

TEST(BankData, DiffersIgnoresOrderButSeesCountsAndMissingItems)
{
    const CSDBoxItemArray mine = Array({Entry(100001, 1), Entry(1400001, 2, 3)});
    // The countable entry has key 2 here and key 7 there and still counts as equal, because its id
    // and count agree. Two cases down, equipment with the same id but key 5 instead of 1 is a
    // difference.
    EXPECT_EQ(mine.Differs(Array({Entry(1400001, 7, 3), Entry(100001, 1)})), 0);
    EXPECT_EQ(mine.Differs(Array({Entry(100001, 1), Entry(1400001, 2, 4)})), 1);
    EXPECT_EQ(mine.Differs(Array({Entry(100001, 5), Entry(1400001, 2, 3)})), 1);
    EXPECT_EQ(mine.Differs(Array({Entry(100001, 1)})), 1);
    EXPECT_EQ(CSDBoxItemArray().Differs(CSDBoxItemArray()), 0);
}

TEST(BankData, SortByKindRankIdThenSubValueDescending)
{
    CSDBoxItem low = Entry(100001, 1);
    low.GetEquipData().m_bySubValue = 2;
    CSDBoxItem high = Entry(100001, 2);
    high.GetEquipData().m_bySubValue = 7;
    CSDBoxItemArray array = Array({Entry(700001, 3), low, Entry(1600001, 4), high, Entry(1400001, 5)});
    array.Sort();
    // The keys show the expected order: kinds 14 and 16 first, then equipment, then the ship part.
    // Of the two pieces with id 100001 the one with sub value 7, key 2, precedes the one with 2,
    // key 1.
    const DWORD order[5] = {5, 4, 2, 1, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(array[i].GetKey().m_dwKey[0], order[i]) << i;
}

TEST(BankData, GoldAmountsFromHalvesOrSignExtendedValues)
{
    CSelectWithdrawGoldData withdraw;
    // The three-argument form takes the low half first: 0x89ABCDEF and 1 make 0x189ABCDEF. The
    // two-argument form widens a signed value, so -2 stays -2, and an amount never set reads 0.
    withdraw.SetAmount(0, 0x89ABCDEFu, 0x1u);
    withdraw.SetAmount(3, LONG(-2));
    EXPECT_EQ(withdraw.GetAmount(0), 0x189ABCDEFLL);
    EXPECT_EQ(withdraw.GetAmount(3), -2);
    EXPECT_EQ(withdraw.GetAmount(1), 0);
    CSelectDepositGoldData deposit;
    EXPECT_EQ(deposit.GetAmount(2), 0);
}

TEST(BankData, InsuranceAnswerAlwaysBuildsTwentyOnePlans)
{
    CDataContext context;
    DWORD amounts[INSURANCE_PLANS][2] = {};
    // The answer has amounts for twenty plans, and the builder puts plan 0 in front. Row 0
    // therefore belongs to plan 1 and row 19 to plan 20.
    amounts[0][0] = 1000;
    amounts[0][1] = 0xFFFFFFFFu;
    amounts[19][0] = 0x80000000u;
    CSelectInsuranceData data;
    data.Fill(3, amounts);
    data.Fill(3, amounts);  // a second answer replaces the plans
    EXPECT_EQ(data.GetCurrentPlan(), 3u);
    const CInsuranceDataArray& plans = data.GetPlans();
    ASSERT_EQ(plans.GetSize(), 21);
    SStillImageKey key;
    ASSERT_TRUE(plans[0].GetIcon(key));
    EXPECT_EQ(key, (SStillImageKey{2, 99, 900}));
    EXPECT_EQ(plans[0].GetPlan(), 0);
    EXPECT_EQ(plans[0].GetAmount1(), 0);
    ASSERT_TRUE(plans[1].GetIcon(key));
    EXPECT_EQ(key, (SStillImageKey{2, 99, 203}));
    EXPECT_EQ(plans[1].GetPlan(), 1);
    EXPECT_EQ(plans[1].GetAmount1(), 1000);
    // Each amount is read as a signed 32-bit value before it is widened: 0xFFFFFFFF becomes -1,
    // and 0x80000000 in the last row becomes -2147483648.
    EXPECT_EQ(plans[1].GetAmount2(), -1);
    EXPECT_EQ(plans[20].GetPlan(), 20);
    EXPECT_EQ(plans[20].GetAmount1(), -2147483648LL);
    EXPECT_EQ(plans[20].GetEnabled(), 1u);
    CInsuranceData named;
    // A null name is accepted and leaves the name empty.
    named.SetName(nullptr);
    EXPECT_TRUE(named.GetName().IsEmpty());
}

TEST(BankData, InsurancePlansAreNamedByTheirMessages)
{
    CDataContext context;
    testsupport::TempDir dir;
    // Two messages name all the plans: 800 is the fixed text for plan 0, and 798 takes the plan
    // number as its parameter, which gives "Plan 1" up to "Plan 20".
    const auto path = dir.Write(
        "dt000002.bin",
        datagen::MakeLocalizedFile(datagen::MakeMessageTable(
            {{798, {datagen::Lit(u"Plan "), datagen::Par(0, 1, u"%d")}}, {800, {datagen::Lit(u"None")}}}, 6)));
    CFormatMessageMap map;
    ASSERT_TRUE(map.Load(path.string()));
    // The context is given the map's address, so the map has to outlive the Fill call that looks
    // up the names.
    context.SetGameMessageMap(0, &map);
    DWORD amounts[INSURANCE_PLANS][2] = {};
    CSelectInsuranceData data;
    data.Fill(0, amounts);
    EXPECT_EQ(data.GetPlans()[0].GetName(), CString(u"None"));
    EXPECT_EQ(data.GetPlans()[1].GetName(), CString(u"Plan 1"));
    EXPECT_EQ(data.GetPlans()[20].GetName(), CString(u"Plan 20"));
}
