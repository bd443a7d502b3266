// The market's goods data: price rounding, the purchase lines' package
// units and totals, the sell lines' counts and order.
#include <gtest/gtest.h>

#include "game/model/marketgoods.h"

// Checks the arithmetic and bookkeeping behind a market's buying and selling lines on small
// hand-built objects, with no server or files involved. Purchase lines gather packages into
// numbered slots, whose sizes turn counts into units and whose prices give the total; a list sums
// the units over its lines. Sell lines and shop stock are counted down and stop at zero. The
// remaining cases cover value copies and what the small display items return by default and after
// construction.
TEST(MarketGoods, RoundToSignificantDigits)
{
    struct Case {
        LONG value;
        int digits;
        LONG expected;
    };
    // A half rounds up: 1050 at two digits is 10.5 hundreds, so 1100. Rounding may add a digit, as
    // 99950 becomes 100000, and zero digits turns 5 into 10. With twelve digits asked, 2147483647
    // has fewer and comes back unchanged.
    const Case cases[] = {
        {12345, 3, 12300},
        {12355, 3, 12400},
        {999, 3, 999},
        {0, 3, 0},
        {-5, 3, -5},
        {1050, 2, 1100},
        {149, 1, 100},
        {2147483647, 1, 2000000000},
        {5, 0, 10},
        {99950, 3, 100000},
        {2147483647, 12, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToSignificantDigits(c.value, c.digits), c.expected) << c.value << " " << c.digits;
}

TEST(MarketGoods, PurchaseLineUnitsAndTotals)
{
    CTradeShipData line;
    line.AddPackages(4, 3, 700);
    line.AddPackages(0, 1, 15);
    EXPECT_EQ(line.GetPackageUnitsTotal(), 61u);  // 3 x 20 + 1 x 1
    // Held units join the unit count, 61 + 5 = 66, but not the price, which stays 2115.
    line.m_nHeld = 5;
    EXPECT_EQ(line.GetUnitsWithHeld(), 66);
    EXPECT_EQ(line.GetTotalPrice(), 3 * 700 + 15);
    line.AddPackages(4, 1, 650);  // the count adds up, the price is the last one
    EXPECT_EQ(line.GetSlot(4).nCount, 4);
    EXPECT_EQ(line.GetTotalPrice(), 4 * 650 + 15);
    line.AddPackages(8, 1, 1);  // no slot 8
    EXPECT_EQ(line.GetPackageUnitsTotal(), 81u);
    // Clearing drops the counts but keeps the slot's own index.
    line.ClearPackages();
    EXPECT_EQ(line.GetPackageUnitsTotal(), 0u);
    EXPECT_EQ(line.GetSlot(4).nIndex, 4);

    CTradeShipDataList list;
    for (int slot : {7, 1}) {
        auto* purchase = new CTradeShipData;
        purchase->AddPackages(slot, 2, 1);
        list.AddTail(purchase);
    }
    EXPECT_EQ(list.GetPackageUnitsTotal(), 404u);  // 2 x 200 + 2 x 2
    // Index 8 lies past the last slot and counts as no units, where index 5 stands for 50.
    CShopTradePackage package;
    package.m_nIndex = 8;
    EXPECT_EQ(package.GetUnits(), 0);
    package.m_nIndex = 5;
    EXPECT_EQ(package.GetUnits(), 50);
}

TEST(MarketGoods, SellLinesCountsSearchAndOrder)
{
    CTradeSellShipData line;
    line.m_wCount = 4;
    EXPECT_EQ(line.TakeCount(10), 0);
    line.AddCount(7);
    // The answer is what remains, not what was taken: 0 + 7 - 3 = 4.
    EXPECT_EQ(line.TakeCount(3), 4);

    CTradeSellShipDataList list;
    // 0x80000000 must sort last, so orders compare as unsigned; a signed compare would put it
    // first.
    for (DWORD order : {3u, 0x80000000u, 1u}) {
        auto* sell = new CTradeSellShipData;
        sell->m_dwOrder = order;
        sell->m_nGoodsId = LONG(order) + 1;
        list.AddTail(sell);
    }
    list.Sort();
    std::vector<DWORD> orders;
    for (POSITION pos = list.GetHeadPosition(); pos;) orders.push_back(list.GetNext(pos)->m_dwOrder);
    EXPECT_EQ(orders, (std::vector<DWORD>{1u, 3u, 0x80000000u}));
    // Ids were set to order + 1, so id 4 finds the line of order 3.
    EXPECT_EQ(list.FindByGoodsId(4)->m_dwOrder, 3u);
    EXPECT_EQ(list.FindByGoodsId(99), nullptr);

    CTradeShopData shop;
    shop.m_nStock = 5;
    // Taking 8 from a stock of 5 stops at 0 instead of going negative.
    shop.TakeStock(8);
    EXPECT_EQ(shop.m_nStock, 0);
    CMarketData market;
    EXPECT_TRUE(std::u16string(market.GetName()).empty());
}

TEST(MarketGoods, ShopGoodsCopyTheirPackages)
{
    CTradeGoodsBuyData::CShopGoods goods;
    CTradeGoodsBuyData::CPackage package{100, 100, 2};
    goods.m_packages.AddTail(package);
    CTradeGoodsBuyData::CShopGoods copy = goods;
    // The copy has its own package list, so a new price in it leaves the source at 100.
    copy.m_packages.GetHead().m_llPrice = 5;
    EXPECT_EQ(goods.m_packages.GetHead().m_llPrice, 100);
    EXPECT_EQ(copy.m_packages.GetCount(), 1);
}

TEST(MarketGoods, DepositAndProcessItemsKeepWhatTheyAreMadeWith)
{
    const CTradeGoodsDepositItem empty;
    EXPECT_EQ(empty.GetId(), -1);
    EXPECT_TRUE(empty.GetText().IsEmpty());
    EXPECT_EQ(empty.GetPointer(), nullptr);
    EXPECT_EQ(empty.GetValue(3), 0);
    int anchor = 0;
    const CTradeGoodsProcessItem item(1, 1400001, CString(u"Wine"), 2, &anchor, 3, 4, 5, 6);
    EXPECT_EQ(item.GetByteA(), 1);
    EXPECT_EQ(item.GetId(), 1400001);
    EXPECT_TRUE(std::u16string(item.GetText().GetString()) == u"Wine");
    EXPECT_EQ(item.GetByteB(), 2);
    EXPECT_EQ(item.GetPointer(), &anchor);
    EXPECT_EQ(item.GetValue(0), 3);
    EXPECT_EQ(item.GetValue(3), 6);
    // Index 4 is past the four values given and answers 0.
    EXPECT_EQ(item.GetValue(4), 0);
}
