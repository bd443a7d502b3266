// The market window: both price lists from the opening record, the rows'
// trend marks, rate colours and bars, and the row width of a goods the item
// table does not name.
#include "trade_fixture.h"
#include "draw2d/fontmanager.h"
#include "data/datacontext.h"

namespace {

using namespace tradetest;

// Trend and rate are both SHORT and sit side by side, so swapped arguments still compile: the
// third is the trend, the fourth the rate.
CMarketData Line(LONG goodsId, LONGLONG price, SHORT trend, SHORT rate)
{
    CMarketData line;
    line.m_nItemId = goodsId;
    line.m_llValue = price;
    line.m_nSmall1 = trend;
    line.m_nSmall2 = rate;
    return line;
}

TEST_F(TradeWindowTest, TheMarketShowsBothListsAndClosingEndsTheCommand)
{
    SMarketDataLists lists;
    // The rates fall on both sides of the colour change at 100, and 450 lies above the bar's
    // maximum of 400. Adding the rate to the id gives each row its own goods, 1400100 for rate 99.
    for (SHORT rate : {99, 100, 450}) {
        CMarketData line = Line(1400001 + rate, 1000 + rate, 0, rate);
        lists.m_first.Add(line);
    }
    // A negative price and trend go through the second list. Its single row against three in the
    // first makes the counts below fail if the lists are swapped.
    CMarketData other = Line(1400009, -5, -20, 10);
    lists.m_second.Add(other);
    ASSERT_EQ(controller_.OpenMarketWindow({0, kSailor}, 18, lists), 1);
    auto* window = dynamic_cast<CMarketWindow*>(controller_.FindWindow(30058));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRect().right - window->GetRect().left, 644);
    ASSERT_EQ(window->GetLeft().GetCount(), 3);
    ASSERT_EQ(window->GetRight().GetCount(), 1);
    window->GetLeft().OnUpdate(0);
    // The rate bars: cyan below 100, orange from 100, full past the maximum.
    struct Case {
        D3DCOLOR colour;
        DWORD value;
    };
    // Entry i belongs to left row i, so the order must follow the rates added above; the row of
    // 450 reads back as 400.
    const Case bars[] = {{0xFF00FFFF, 99}, {0xFFFFC080, 100}, {0xFFFFC080, 400}};
    for (int i = 0; i < 3; ++i) {
        // This cast is not checked at run time: the null test catches an empty primitive, not one
        // of another type.
        auto* bar = static_cast<CRyBar*>(window->GetLeft().GetItemAt(i)->GetPrim(6).primitive);
        ASSERT_NE(bar, nullptr) << i;
        EXPECT_EQ(bar->GetParam().barColour, bars[i].colour) << i;
        EXPECT_EQ(bar->GetEffectiveMaximum(), 400u) << i;
        EXPECT_EQ(bar->GetEffectiveValue(), bars[i].value) << i;
    }
    window->OnCommand(CMarketWindow::ID_CLOSE, 0, 0);
    EXPECT_FALSE(controller_.IsCommandActive());
    EXPECT_EQ(controller_.FindWindow(30058), nullptr);
}

// The trends are the values next to each change of picture: -15 gives 240 and -14 gives 241, 19
// gives 243 and 20 gives 244.
TEST_F(TradeWindowTest, EachMarketRowShowsTheTrendMarkOfItsTrend)
{
    // Four rows a list, all in sight.
    const std::pair<SHORT, int> trends[] = {{-15, 240}, {-14, 241}, {-2, 241}, {-1, 242},
                                            {1, 242},   {2, 243},   {19, 243}, {20, 244}};
    SMarketDataLists lists;
    for (std::size_t i = 0; i < std::size(trends); ++i) {
        CMarketData line = Line(1400001, 1000, trends[i].first, 100);
        (i < 4 ? lists.m_first : lists.m_second).Add(line);
    }
    ASSERT_EQ(controller_.OpenMarketWindow({0, kSailor}, 18, lists), 1);
    auto* window = dynamic_cast<CMarketWindow*>(controller_.FindWindow(30058));
    ASSERT_NE(window, nullptr);
    for (CListMarketChild* side : {&window->GetLeft(), &window->GetRight()}) {
        ASSERT_EQ(side->GetCount(), 4);
        side->OnUpdate(0);
    }
    for (std::size_t i = 0; i < std::size(trends); ++i) {
        // The first four trends went left, the rest right: i = 5 is row 1 of the right list, trend
        // 2, picture 243.
        CListMarketChild& side = i < 4 ? window->GetLeft() : window->GetRight();
        const auto* mark = dynamic_cast<const CSprite*>(side.GetItemAt(int(i % 4))->GetPrim(5).primitive);
        ASSERT_NE(mark, nullptr) << trends[i].first;
        EXPECT_EQ(int(mark->GetGraphicId()), trends[i].second) << trends[i].first;
    }
    window->OnCommand(CMarketWindow::ID_CLOSE, 0, 0);
}

TEST(MarketRows, RateColoursAndTheWidthOfAnUnnamedGoods)
{
    // This test has no fixture, so it creates its own data context and fonts before calling the
    // row functions.
    CDataContext context;
    CFontManager fonts;
    EXPECT_EQ(CListMarketItem::RateColour(99), 0xFF00FFFFu);
    EXPECT_EQ(CListMarketItem::RateColour(100), 0xFFFFC080u);
    // No item table names the goods: the row keeps its least width.
    EXPECT_EQ(CListMarketChild::RowWidth(Line(1499999, 1, 0, 0)), 254);
}

}  // namespace
