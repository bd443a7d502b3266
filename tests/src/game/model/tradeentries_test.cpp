// Trade entries: merging, splitting, the sort order, money and claims, the
// own offer's keys and the cautions.
#include <gtest/gtest.h>

#include <memory>

#include "game/model/item.h"
#include "game/model/tradeentries.h"

namespace {

// Makes an entry as the base pointer that AddMerge takes by reference. Id 0 makes a money entry,
// whose quantity is the amount of money.
std::unique_ptr<CTradeBaseData> Goods(LONG id, const CItemID& key, LONG quantity, WORD value = 0)
{
    auto entry = std::make_unique<CTradeItemData>(id, key, value);
    entry->SetCount(quantity);
    return entry;
}

TEST(TradeEntries, TheSameGoodsMergeAndOtherKeysStaySeparate)
{
    CTradeItemList list;
    auto first = Goods(1600001, CItemID(1, 2, 3), 30);
    auto second = Goods(1600001, CItemID(1, 2, 3), 20);
    auto other = Goods(1600001, CItemID(1, 2, 4), 5);
    // AddMerge returns 1 when the list takes the entry and 0 when its quantity was added to an
    // existing one. Only a taken entry leaves the caller's pointer.
    EXPECT_EQ(list.AddMerge(first), 1);
    EXPECT_EQ(list.AddMerge(second), 0);
    EXPECT_NE(second, nullptr);  // merged: still the caller's
    EXPECT_EQ(list.AddMerge(other), 1);
    ASSERT_EQ(list.GetCount(), 2);
    // Find compares id and key but not quantity, so a probe with quantity 0 finds the merged entry
    // of 30 + 20 = 50.
    EXPECT_EQ(list.Find(*Goods(1600001, CItemID(1, 2, 3), 0))->GetCount(), 50);
    // The sum covers both entries of kind 16 whatever their keys: 50 + 5 = 55.
    EXPECT_EQ(list.SumQuantity16(), 55);
    EXPECT_EQ(list.SumQuantity14(), 0);
    EXPECT_EQ(list.GetMoney(), 0);
    auto money = Goods(0, CItemID(), 700);
    list.AddMerge(money);
    EXPECT_EQ(list.GetMoney(), 700);
    // Money sorts first.
    EXPECT_EQ(list.GetAt(0)->GetItemId(), 0);
}

TEST(TradeEntries, SortOrderOfKindsAndClaims)
{
    CTradeItemList list;
    // The kinds named below can be read from the ids as id / 100000: 1400001 is kind 14 and 600001
    // is kind 6. The ids are added out of order, so the final order comes from the list.
    const LONG ids[] = {1200001, 1500001, 600001, 100001, 1600001, 1400001};
    for (LONG id : ids) {
        std::unique_ptr<CTradeBaseData> entry;
        if (id == 1200001) {
            auto claim = std::make_unique<CTradeShipItem>();
            // A second value of 1 gives value B 3 - 1 = 2, which puts this claim ahead of the one
            // added later with 3 - 2 = 1.
            claim->m_bySecond = 1;
            entry = std::move(claim);
        } else {
            entry = Goods(id, CItemID(id, 0, 0), 1);
        }
        list.AddMerge(entry);
    }
    // Kind 14, 16, equipment, ship parts, 15, then the claims (kind 12).
    std::vector<LONG> order;
    for (int i = 0; i < list.GetCount(); ++i) order.push_back(list.GetAt(i)->GetItemId());
    EXPECT_EQ(order, (std::vector<LONG>{1400001, 1600001, 100001, 600001, 1500001, 1200001}));
    // Claims: the fixed id and zero key, value B is 3 minus the second value.
    const CTradeBaseData* claim = list.GetAt(5);
    EXPECT_EQ(claim->GetItemKey(), CItemID());
    EXPECT_EQ(claim->GetValueB(), 2);
    // Two claims: the higher value B first.
    auto low = std::make_unique<CTradeShipItem>();
    low->m_bySecond = 2;
    low->m_byFirst = 9;  // another value A: not merged
    std::unique_ptr<CTradeBaseData> lowEntry = std::move(low);
    list.AddMerge(lowEntry);
    EXPECT_EQ(list.GetAt(5)->GetValueB(), 2);
    EXPECT_EQ(list.GetAt(6)->GetValueB(), 1);
    EXPECT_EQ(list.CountSlotEntries(), 3);  // equipment, ship part, kind 15
}

TEST(TradeEntries, SplittingMakesGoodsEntriesOnly)
{
    struct Case {
        LONG id;
        bool made;
        CItemID key;
        WORD value;
    };
    const CItemID key(7, 8, 9);
    // What a split part keeps depends on the kind. Money and kind 14 drop key and value, kind 16
    // keeps only the key, and kinds 15 and 21 keep both. Equipment and ship parts cannot be split
    // and give null.
    const Case cases[] = {
        {0, true, CItemID(), 0}, {1400001, true, CItemID(), 0}, {1500001, true, key, 33}, {2100001, true, key, 33},
        {1600001, true, key, 0}, {100001, false, {}, 0},        {600001, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The source has a key and a value of 33 for all kinds, so a zero in the part means that
        // the split dropped it.
        auto source = Goods(c.id, key, 10, 33);
        auto part = CreateTradeEntry(source.get(), 4);
        ASSERT_EQ(part != nullptr, c.made);
        if (!part) continue;
        EXPECT_EQ(part->GetItemId(), c.id);
        EXPECT_EQ(part->GetItemKey(), c.key);
        // The cast relies on split parts being goods entries, as the refused kinds have already
        // left the loop.
        EXPECT_EQ(static_cast<CTradeItemData*>(part.get())->GetValue(), c.value);
        EXPECT_EQ(part->GetCount(), 4);
    }
    CTradeEquipItem equip;
    equip.GetEquipData().m_nItemId = 100001;
    EXPECT_EQ(CreateTradeEntry(&equip, 1), nullptr);
    EXPECT_EQ(CreateTradeEntry(nullptr, 1), nullptr);
}

TEST(TradeEntries, MoneyLocksAndValues)
{
    // A new entry has item id 0 and therefore counts as money: it has its own icon and is not
    // countable.
    CTradeItemData money;
    SStillImageKey icon;
    ASSERT_TRUE(money.GetIcon(icon));
    EXPECT_EQ(icon, (SStillImageKey{2, 99, 201}));
    EXPECT_FALSE(money.IsCountable());
    // A countable entry is never locked; equipment with available 0 is.
    auto goods = Goods(1600001, CItemID(), 1);
    goods->SetAvailable(0);
    EXPECT_TRUE(goods->IsCountable());
    EXPECT_FALSE(goods->IsLocked());
    CTradeEquipItem equip;
    // The item kind picks the attribute that value B reads. Kind 4 gives attribute 5 (77); the
    // same record with an id of kind 2 gives attribute 6 (88).
    equip.GetEquipData().m_nItemId = 400001;  // kind 4: attribute 5
    equip.GetEquipData().m_dwAttr5 = 77;
    equip.GetEquipData().m_dwAttr6 = 88;
    EXPECT_EQ(equip.GetValueB(), 77);
    equip.GetEquipData().m_nItemId = 200001;
    EXPECT_EQ(equip.GetValueB(), 88);
    EXPECT_FALSE(equip.IsLocked());
    equip.SetAvailable(0);
    EXPECT_TRUE(equip.IsLocked());
}

TEST(TradeEntries, OfferKeysAndWarnings)
{
    CTradeData offer;
    EXPECT_TRUE(offer.IsEmpty());
    offer.m_keys = {CItemID(1, 0, 0), CItemID(2, 0, 0), CItemID(1, 0, 0)};
    offer.m_values = {5};
    // Only the first match is removed: the list 1, 2, 1 becomes 2, 1, and the later duplicate
    // stays.
    EXPECT_EQ(offer.RemoveKey(CItemID(1, 0, 0)), 1);
    EXPECT_EQ(offer.m_keys, (std::vector<CItemID>{CItemID(2, 0, 0), CItemID(1, 0, 0)}));
    // The second keys are a separate list that is still empty, so the key left in the first list
    // is not found here.
    EXPECT_EQ(offer.RemoveSecondKey(CItemID(1, 0, 0)), 0);
    EXPECT_EQ(offer.RemoveValue(5), 1);
    // Two keys remain in the first list, and that alone keeps the offer from being empty.
    EXPECT_FALSE(offer.IsEmpty());

    struct Case {
        LONGLONG money;
        WORD a, b, c;
        BYTE d, e, f;
        std::vector<UINT> ids;
        int flags;
    };
    // Exactly 100000000 raises no flag; one more sets 0x01. With a = 2 and b = 3, c = 4 sets 0x02
    // while c = 5 leaves it clear. In the last row, d, e, f and the id list together set the bits
    // 0x04, 0x08, 0x10 and 0x20, which add up to 0x3C.
    const Case cases[] = {
        {100000000, 0, 0, 0, 0, 0, 0, {}, 0},
        {100000001, 0, 0, 0, 0, 0, 0, {}, 0x01},
        {0, 2, 3, 4, 0, 0, 0, {}, 0x02},
        {0, 2, 3, 5, 51, 16, 4, {9}, 0x3C},
    };
    for (const Case& c : cases) {
        CTradeWarning warning;
        warning.m_llMoney = c.money;
        warning.m_wValueA = c.a;
        warning.m_wValueB = c.b;
        warning.m_wValueC = c.c;
        warning.m_byD = c.d;
        warning.m_byE = c.e;
        warning.m_byF = c.f;
        warning.m_ids = c.ids;
        EXPECT_EQ(warning.GetFlags(), c.flags) << c.money;
        EXPECT_EQ(bool(warning.HasId(9)), !c.ids.empty());
    }
}

}  // namespace
