// The company shop, bazaar and equipment shop records: defaults, the key
// list states, and copies that own their own wrappers.
#include <gtest/gtest.h>

#include <memory>

#include "game/model/shopdata.h"

namespace {

// Returns the item as a base pointer because AddItem takes a reference to exactly that type. The
// unit price is the same for all items made here, so two calls with one id differ only in count
// and key.
std::unique_ptr<CItemBaseData> Goods(LONG id, LONG count, DWORD key)
{
    auto item = std::make_unique<COtherItem>(id);
    item->SetCount(count);
    item->SetItemKey(CItemID(key, 0, 0));
    item->SetUnitPrice(250);
    return item;
}

}  // namespace

TEST(ShopData, KeyListListsTheFirstNEntries)
{
    const CItemID keys[5] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    CIndexPackArray list;
    // All five keys are appended whatever the count says; the count of 2 only decides how many of
    // them, from the front, get state 1.
    AppendKeyList(list, keys, 5, 2);
    ASSERT_EQ(list.GetSize(), 5);
    const DWORD states[5] = {1, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].m_dwState, states[i]) << i;
        EXPECT_EQ(list[i].m_key, keys[i]) << i;
    }
    // A count byte larger than the list lists every entry.
    CIndexPackArray all;
    AppendKeyList(all, keys, 3, 200);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(all[i].m_dwState, 1u);
}

TEST(ShopData, ExhibitRecordStartsEmptyAndMergesEqualCountableItems)
{
    CHongShopExhibitData data;
    // The last value starts at 1 while value 1 starts at 0, so a copy test has to store something
    // other than 1 here to prove anything.
    EXPECT_EQ(data.GetLastValue(), 1u);
    EXPECT_EQ(data.GetValue1(), 0);
    EXPECT_TRUE(data.GetItemList().IsEmpty());
    EXPECT_FALSE(data.GetItemList().GetStrictFlag());

    auto first = Goods(1400001, 3, 1);
    auto second = Goods(1400001, 4, 2);
    EXPECT_EQ(data.GetItemList().AddItem(first), 1);
    // AddItem returns 1 when the list gains an entry and 0 when the item was merged into one. The
    // keys 1 and 2 differ, yet the counts still add up to 3 + 4 = 7 in a single entry.
    EXPECT_EQ(data.GetItemList().AddItem(second), 0);
    ASSERT_EQ(data.GetItemList().GetCount(), 1);
    EXPECT_EQ(data.GetItemList().GetAt(0)->GetCount(), 7);
}

TEST(ShopData, ExhibitCopyMakesNewWrappersWithEqualContents)
{
    CHongShopExhibitData data;
    data.SetValue1(-5);
    data.SetValue2(2);
    data.SetValue4(4);
    // 0 differs from the starting value of 1, so it can reach the new record only by being copied.
    data.SetLastValue(0);
    auto goods = Goods(1400001, 3, 9);
    data.GetItemList().AddItem(goods);
    // A piece of equipment with a skill list of its own shows that the copy goes down into nested
    // arrays and not just to the item list.
    auto equip = std::make_unique<CEquipItem>();
    equip->GetEquipData().m_nItemId = 100001;
    SSkillPack skill = {7, 2};
    equip->GetEquipData().m_skills.Add(skill);
    // The pointer is moved into a base pointer first, since a reference to the derived unique_ptr
    // would not bind to AddItem's parameter.
    std::unique_ptr<CItemBaseData> piece = std::move(equip);
    data.GetItemList().AddItem(piece);
    const CItemID key(3, 0, 0);
    AppendKeyList(data.GetSecondKeyList(), &key, 1, 1);

    CHongShopExhibitData copy(data);
    ASSERT_EQ(copy.GetItemList().GetCount(), 2);
    // Different addresses with equal contents mean that the two records do not share wrappers, so
    // destroying one leaves the other's items alive.
    for (int i = 0; i < 2; ++i) EXPECT_NE(copy.GetItemList().GetAt(i), data.GetItemList().GetAt(i));
    EXPECT_TRUE(copy.GetItemList().SameContents(data.GetItemList()));
    // The cast succeeds only if the copy kept the derived type; a wrapper copied as its base would
    // have lost the equipment data.
    const auto* copied = dynamic_cast<const CEquipItem*>(copy.GetItemList().GetAt(1));
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->GetEquipData().m_skills.GetSize(), 1);
    EXPECT_EQ(copied->GetEquipData().m_skills[0].m_dwSkillId, 7u);
    EXPECT_EQ(copy.GetValue1(), -5);
    EXPECT_EQ(copy.GetValue2(), 2);
    EXPECT_EQ(copy.GetValue4(), 4);
    EXPECT_EQ(copy.GetLastValue(), 0u);
    ASSERT_EQ(copy.GetSecondKeyList().GetSize(), 1);
    EXPECT_EQ(copy.GetSecondKeyList()[0].m_key, key);

    // Assigning over a filled record replaces its wrappers.
    CHongShopExhibitData other;
    auto extra = Goods(1600001, 1, 1);
    other.GetItemList().AddItem(extra);
    other = data;
    // The count is 2 and not 3: the item added before the assignment is gone instead of being kept
    // beside the new ones.
    EXPECT_EQ(other.GetItemList().GetCount(), 2);
    EXPECT_TRUE(other.GetItemList().SameContents(data.GetItemList()));
}

TEST(ShopData, BuyRecordCopiesItsExtraByteTheWatchRecordKeepsItsOwn)
{
    CHongShopBuyData buy;
    buy.SetExtraByte(9);
    buy.SetPairCount(2);
    int id = 42;
    buy.GetIdList().Add(id);
    // An entry further into the array is filled, so a copy that took only the first one would
    // fail.
    buy.GetEquipData()[5].m_nItemId = 100002;
    CHongShopBuyData buyCopy;
    // The target is built first and then assigned, which exercises the assignment operator and not
    // the copy constructor.
    buyCopy = buy;
    EXPECT_EQ(buyCopy.GetExtraByte(), 9);
    EXPECT_EQ(buyCopy.GetPairCount(), 2);
    ASSERT_EQ(buyCopy.GetIdList().GetSize(), 1);
    EXPECT_EQ(buyCopy.GetIdList()[0], 42);
    EXPECT_EQ(buyCopy.GetEquipData()[5].m_nItemId, 100002);

    CBazaarWatchData watch;
    watch.SetValue3(7);
    SIDNumPack pair = {1400001, 5};
    watch.GetItemCounts().Add(pair);
    CBazaarWatchData watchCopy;
    watchCopy = watch;
    EXPECT_EQ(watchCopy.GetValue3(), 7);
    // The count is looked up by item id, not by position in the list.
    EXPECT_EQ(watchCopy.GetItemCounts().GetNumOf(1400001), 5);
}

TEST(ShopData, BazaarInfoNameAndRecordsNeverFilled)
{
    CBazaarInfoData info;
    info.SetName(nullptr);
    EXPECT_TRUE(info.GetName().IsEmpty());
    info.SetName(u"Stall");
    EXPECT_EQ(info.GetName(), CString(u"Stall"));
    // Records that were never filled are destroyed without leaving anything
    // behind (the leak checker of the sanitizer build watches).
    auto never = std::make_unique<CHongShopExhibitData>();
    auto buy = std::make_unique<CSelectEquipItemBuyData>();
    EXPECT_EQ(buy->GetEntryCount(), 0);
    // The entries can be read while the entry count is still 0, and they start with the marker for
    // no slot, not with slot 0.
    EXPECT_EQ(buy->GetEquipData()[0].m_bySlot, EQUIP_NO_SLOT);
    CSelectEquipItemSellData sell;
    EXPECT_TRUE(sell.GetList().IsEmpty());
}
