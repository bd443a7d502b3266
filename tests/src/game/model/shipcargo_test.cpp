// Ship cargo: finding, removing, totals, order, the divert map and the
// diversion preview.
#include <gtest/gtest.h>

#include "game/model/shipcargo.h"

namespace {

// Checks how cargo lists and the ship's cargo data find, remove, sort and convert goods. A divert
// rule is stored under the id of the goods and names a supply and a rate. UpdateGoods writes the
// rule into the matching cargo entry, while PreviewDiversion applies the rules to a copy of the
// supplies. The rules therefore have to be in the map before either of them is called.
CShipCargo Goods(LONG id, LONG quantity, DWORD key = 0)
{
    CShipCargo cargo;
    cargo.SetItemId(id);
    cargo.SetQuantity(quantity);
    cargo.SetItemKey(CItemID(key, 0, 0));
    return cargo;
}

}  // namespace

TEST(ShipCargo, TotalsFindAndRemove)
{
    CShipCargoArray array;
    EXPECT_EQ(array.GetTotalQuantity(), 0);
    // Id 1700001 occurs twice with different keys, so searching by id has to settle for the first
    // entry while the key picks out the third.
    for (CShipCargo c : {Goods(1700001, 5, 1), Goods(1700002, 7, 2), Goods(1700001, 9, 3)}) array.Add(c);
    EXPECT_EQ(array.GetTotalQuantity(), 21);
    EXPECT_EQ(array.FindByItemId(1700001), &array[0]);
    EXPECT_EQ(array.FindByItemKey(CItemID(3, 0, 0)), &array[2]);
    EXPECT_EQ(array.FindByItemKey(CItemID(4, 0, 0)), nullptr);
    EXPECT_EQ(array.RemoveByItemId(1700009), 0);
    EXPECT_EQ(array.GetSize(), 3);
    // Only the first entry with this id goes. The one with quantity 9 stays and moves from index 2
    // to 1.
    EXPECT_EQ(array.RemoveByItemId(1700001), 1);
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[1].GetQuantity(), 9);
}

TEST(ShipCargo, SortByItemId)
{
    CShipCargoArray array;
    for (LONG id : {1400300, 1400100, 1400200}) {
        CShipCargo c = Goods(id, 1);
        array.Add(c);
    }
    array.Sort();
    EXPECT_EQ(array[0].GetItemId(), 1400100);
    EXPECT_EQ(array[1].GetItemId(), 1400200);
    EXPECT_EQ(array[2].GetItemId(), 1400300);
}

TEST(ShipCargo, AssignmentReplacesTheDivertMap)
{
    CShipCargoData source;
    const LONG quantities[4] = {10, 20, 30, 40};
    // Only quantities are passed in; the item ids follow from the position, so index 2 with
    // quantity 30 becomes item 1400300.
    source.SetSupplies(quantities);
    source.SetHoldCapacity(500);
    CShipCargoData target;
    // The target gets a rule that the source does not have. If assignment merged the maps, this
    // rule would survive and divert goods that should have none.
    target.GetDivertMap().SetAt(1700001, CDivertData{1400100, 3});
    target = source;
    EXPECT_TRUE(target.GetDivertMap().IsEmpty());
    EXPECT_EQ(target.GetHoldCapacity(), 500u);
    ASSERT_EQ(target.GetSupplies().GetSize(), 4);
    EXPECT_EQ(target.GetSupplies()[2].GetItemId(), 1400300);
    EXPECT_EQ(target.GetSupplies()[2].GetQuantity(), 30);

    source.GetDivertMap().SetAt(1700002, CDivertData{1400200, 4});
    target = source;
    CDivertData rule;
    ASSERT_TRUE(target.GetDivertMap().Lookup(1700002, rule));
    EXPECT_EQ(rule.m_nSupplyId, 1400200);
    EXPECT_EQ(rule.m_dwRate, 4u);
}

TEST(ShipCargo, GoodsDetailTakesTheDivertRule)
{
    CShipCargoData data;
    // The entries start with nothing but a key. UpdateGoods uses it to find the entry that the
    // detail belongs to.
    for (DWORD key : {1u, 2u}) {
        CShipCargo entry;
        entry.SetItemKey(CItemID(key, 0, 0));
        data.GetGoods().Add(entry);
    }
    data.GetDivertMap().SetAt(1700001, CDivertData{1400300, 2});
    EXPECT_TRUE(data.UpdateGoods(Goods(1700001, 6, 1)));
    EXPECT_TRUE(data.UpdateGoods(Goods(1700005, 3, 2)));
    // Key 9 matches no entry, so the update is refused, even though there is a rule for the item
    // id.
    EXPECT_FALSE(data.UpdateGoods(Goods(1700001, 1, 9)));
    EXPECT_EQ(data.GetGoods()[0].GetQuantity(), 6);
    EXPECT_EQ(data.GetGoods()[0].GetDivertRate(), 2u);
    EXPECT_EQ(data.GetGoods()[0].GetDivertSupplyId(), 1400300);
    // No rule: nothing to divert into.
    EXPECT_EQ(data.GetGoods()[1].GetDivertRate(), 0u);
    EXPECT_EQ(data.GetGoods()[1].GetDivertSupplyId(), 0);
}

TEST(ShipCargo, DiversionPreviewStopsAtGoodsWithoutARule)
{
    CShipCargoData data;
    const LONG quantities[4] = {1, 2, 3, 4};
    data.SetSupplies(quantities);
    data.GetDivertMap().SetAt(1700001, CDivertData{1400100, 3});
    data.GetDivertMap().SetAt(1700003, CDivertData{1400400, 1});
    // The first goods turn into 5 * 3 = 15 supplies on top of the 1 in stock, which makes 16. The
    // second have no rule, so the third are not reached: supply 4 stays at 4 and does not become 4
    // + 7 * 1 = 11.
    const CShipCargo chosen[3] = {Goods(1700001, 5), Goods(1700002, 9), Goods(1700003, 7)};
    CShipCargoArray preview;
    data.PreviewDiversion(chosen, 3, preview);
    EXPECT_EQ(preview[0].GetQuantity(), 16);
    EXPECT_EQ(preview[3].GetQuantity(), 4);
    // The preview works on its own array, and the ship's supplies keep their quantity of 1.
    EXPECT_EQ(data.GetSupplies()[0].GetQuantity(), 1);
}
