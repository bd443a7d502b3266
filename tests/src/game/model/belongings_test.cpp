// The bag binder arrays, the belongings record and the belongings window's
// wrapper list.
#include <gtest/gtest.h>

#include <memory>

#include "game/model/belongings.h"

namespace {

COtherItem Goods(LONG id, DWORD key, LONG count = 1)
{
    COtherItem item(id);
    item.SetItemKey(CItemID(key, 0, 0));
    item.SetCount(count);
    return item;
}

// Heap copy of Goods for the wrapper list, which works on owned pointers where the bag binder
// array holds the items themselves.
std::unique_ptr<CItemBaseData> Wrapper(LONG id, DWORD key, LONG count = 1)
{
    return std::make_unique<COtherItem>(Goods(id, key, count));
}

std::unique_ptr<CItemBaseData> Claim(BYTE flag)
{
    auto claim = std::make_unique<CShipClaim>();
    claim->SetClaimFlag(flag);
    claim->SetCount(1);
    return claim;
}

}  // namespace

TEST(Belongings, AddCountMergesCountableItemsAndAppendsOthersInOrder)
{
    CBagBinderItemArray array;
    // The answer is 1 when a new element was added and 0 when the quantity went into an existing
    // one. The second item has another key and still merges, 3 + 5 = 8, because its id is
    // countable.
    EXPECT_EQ(array.AddCount(Goods(1400001, 1), 3), 1);
    EXPECT_EQ(array.AddCount(Goods(1400001, 2), 5), 0);
    ASSERT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array[0].GetCount(), 8);

    // A plain item of the same id is another element; the array stays in
    // display order (kind 14 before kind 13).
    EXPECT_EQ(array.AddCount(Goods(1300001, 3, 9), 1), 1);
    EXPECT_EQ(array.AddCount(Goods(1300001, 4), 1), 1);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[0].GetItemId(), 1400001);
    EXPECT_EQ(array[1].GetCount(), 1);  // the quantity given, not the item's
    EXPECT_EQ(array.FindByItemId(1300001), &array[1]);
    // Only the key decides: an item with id 1 and key 4 is found, and the right id with key 5 is
    // not.
    EXPECT_TRUE(array.ContainsKey(Goods(1, 4)));
    EXPECT_FALSE(array.ContainsKey(Goods(1300001, 5)));
}

TEST(Belongings, RemoveCountByKey)
{
    struct Case {
        LONG held;
        LONG removed;
        int answer;
        int left;  // -1: the element is gone
    };
    // Taking more than is held is no error: removing 5 of 3 drops the element and answers 1, just
    // as removing exactly 3 does. Only a partial removal answers 0.
    const Case cases[] = {{3, 3, 1, -1}, {3, 2, 0, 1}, {3, 5, 1, -1}};
    for (const Case& c : cases) {
        CBagBinderItemArray array;
        array.AddCount(Goods(1400001, 7), c.held);
        EXPECT_EQ(array.RemoveCount(Goods(1400001, 7), c.removed), c.answer) << c.removed;
        if (c.left < 0) {
            EXPECT_EQ(array.GetSize(), 0) << c.removed;
        } else {
            ASSERT_EQ(array.GetSize(), 1);
            EXPECT_EQ(array[0].GetCount(), c.left);
        }
    }
    CBagBinderItemArray array;
    array.AddCount(Goods(1400001, 7), 3);
    // An unknown key also answers 1 and leaves the 3 in place, so the answer alone does not tell
    // whether something was removed.
    EXPECT_EQ(array.RemoveCount(Goods(1400001, 8), 1), 1);
    EXPECT_EQ(array[0].GetCount(), 3);
}

TEST(Belongings, SortComparesItemIdsUnsigned)
{
    CBagBinderItemArray array;
    // Read as unsigned, -2000000000 is 2294967296, which is above 3000000. A signed comparison
    // would leave the two in the order in which they were added.
    COtherItem negative = Goods(-2000000000, 1);
    COtherItem plain = Goods(3000000, 2);
    array.Add(negative);
    array.Add(plain);
    array.Sort();
    // Both rank last; as unsigned numbers the negative id is the larger.
    EXPECT_EQ(array[0].GetItemId(), 3000000);
    EXPECT_EQ(array[1].GetItemId(), -2000000000);
}

TEST(Belongings, RecordDefaultsAndCopy)
{
    CBelongingsData data;
    EXPECT_EQ(data.GetCapacity(), 50);
    EXPECT_EQ(data.GetValue3(), 0);
    data.SetValue5(3, 12);
    data.GetBagItems(1).AddCount(Goods(1400001, 1), 4);
    SIndexPack pack;
    pack.m_dwState = 1;
    data.GetPackList(2).Add(pack);
    // The copy has to carry the nested arrays as well as the plain values.
    const CBelongingsData copy = data;
    EXPECT_EQ(copy.GetValue5(3), 12);
    ASSERT_EQ(copy.GetBagItems(1).GetSize(), 1);
    EXPECT_EQ(copy.GetBagItems(1)[0].GetCount(), 4);
    EXPECT_EQ(copy.GetPackList(2)[0].m_dwState, 1u);

    CBagBinderPages pages;
    EXPECT_EQ(pages.m_nValue1, 0);
    EXPECT_TRUE(pages.m_pages[3].IsEmpty());
}

TEST(Belongings, WrapperListMergesCountableItemsWithAnEqualKeyOnly)
{
    CHaveItemList list;
    auto first = Wrapper(1400001, 1, 3);
    auto sameKey = Wrapper(1400001, 1, 2);
    auto otherKey = Wrapper(1400001, 2, 2);
    // Unlike the bag binder array, this list merges only when the key is equal too. The second
    // wrapper joins the first, and the third has key 2 and becomes an entry of its own.
    EXPECT_EQ(list.AddMerge(first), 1);
    EXPECT_EQ(list.AddMerge(sameKey), 0);
    EXPECT_EQ(list.AddMerge(otherKey), 1);
    ASSERT_EQ(list.GetCount(), 2);
    // The sum runs over both entries of kind 14: 3 + 2 in the first and 2 in the second make 7.
    EXPECT_EQ(list.SumQuantity14(), 7);
    auto silk = Wrapper(1600001, 3, 4);
    list.AddMerge(silk);
    EXPECT_EQ(list.SumQuantity16(), 4);
    // Kinds 13, 14 and 16 take no slot; kind 17 does.
    auto plain = Wrapper(1300001, 4);
    list.AddMerge(plain);
    auto slotted = Wrapper(1700001, 5);
    list.AddMerge(slotted);
    EXPECT_EQ(list.CountSlotItems(), 1);
}

TEST(Belongings, WrapperListRemoveCountOfTheVeryWrapper)
{
    CHaveItemList list;
    auto goods = Wrapper(1400001, 1, 3);
    // The raw pointer stays valid after AddMerge because the list takes over this very object. The
    // test needs it to name the wrapper later.
    const CItemBaseData* held = goods.get();
    list.AddMerge(goods);
    std::unique_ptr<CItemBaseData> removed;
    // The stranger equals the held wrapper in id, key and count, but the list looks for the
    // address, so nothing is removed.
    const auto stranger = Wrapper(1400001, 1, 3);
    EXPECT_EQ(list.RemoveCount(stranger.get(), 3, removed), 0);
    EXPECT_EQ(list.GetCount(), 1);
    // A partial removal lowers the quantity from 3 to 1 and answers 0, the same answer as for an
    // unknown wrapper. Only when the last one goes is the answer 1, and the wrapper is handed back
    // to the caller through removed.
    EXPECT_EQ(list.RemoveCount(held, 2, removed), 0);
    EXPECT_EQ(held->GetCount(), 1);
    EXPECT_EQ(list.RemoveCount(held, 1, removed), 1);
    EXPECT_EQ(removed.get(), held);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Belongings, WrapperListSortsShipClaimsByTheirFlag)
{
    CHaveItemList list;
    list.SetSortFlag(FALSE);
    // The claims are added in the order 2, 0, 1, so neither the order of adding nor its reverse
    // would pass.
    for (BYTE flag : {BYTE(2), BYTE(0), BYTE(1)}) {
        auto claim = Claim(flag);
        list.AddMerge(claim);
    }
    auto goods = Wrapper(1400001, 1);
    list.AddMerge(goods);
    list.Sort();
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetAt(0)->GetItemId(), 1400001);
    // The static_cast relies on the goods having sorted to the front, which the line above checks,
    // so that places 1 to 3 hold claims.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<const CShipClaim*>(list.GetAt(i + 1))->GetClaimFlag(), i);
}

TEST(Belongings, PeruseCellIcons)
{
    // The images do not simply follow the values: 28 gives 306 and 29 gives 305. The last two
    // rows, 0 and 30, are values without an icon of their own and fall back to 301.
    const std::pair<int, LONG> cases[] = {{19, 307}, {25, 302}, {26, 303}, {27, 304},
                                          {28, 306}, {29, 305}, {0, 301},  {30, 301}};
    for (const auto& [value, image] : cases)
        EXPECT_EQ(GetPeruseCellIcon(value), (SStillImageKey{2, 99, image})) << value;
}
