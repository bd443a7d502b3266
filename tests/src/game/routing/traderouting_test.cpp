// The trade notices and answers as the trade routing hands them to the
// controller and the trade window.
#include "../commands/command_fixture.h"
#include "game/routing/traderouting.h"
#include "net/protocol/notify_trade.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

class TradeRoutingTest : public CommandControllerTest {
protected:
    std::vector<std::pair<int, DWORD>> announced;
    CTradeRouting routing{controller, &core, [this](int m, DWORD id) { announced.emplace_back(m, id); }};

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        host.windowsCreated = TRUE;
    }
    CLeastCommandWindow* TradeWindow() { return dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(30040)); }
};

TEST_F(TradeRoutingTest, TradeDataOpensTheTradeWindowWithTheOffer)
{
    STradeSummary summary;
    summary.m_nA = LONG(kSailor);
    summary.m_wC = 10;
    summary.m_nF = 77;
    routing.OnGameNotify(4, 108, 2, 0, &summary);
    CLeastCommandWindow* window = TradeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(host.Called("title 24,3407"));
    EXPECT_EQ(window->GetInit().values, (std::vector<LONG>{100, LONG(kSailor)}));
    auto data = std::any_cast<std::shared_ptr<STradeWindowData>>(window->GetInit().record);
    ASSERT_NE(data, nullptr);
    // No money and no special items: an empty list.
    EXPECT_EQ(data->items.GetCount(), 0);
    EXPECT_EQ(data->dwShipId, 77u);
    EXPECT_EQ(data->wHoldLoad, 10);

    // Money and one special item; the key lists from their start indexes.
    summary.m_nB = 500;
    summary.m_wValue[1] = 3;
    summary.m_byCount[0] = 3;
    summary.m_byValue[0] = 1;
    summary.m_list1[1].m_dwValue[0] = 11;
    summary.m_list1[2].m_dwValue[0] = 12;
    auto built = CTradeRouting::BuildWindowData(summary);
    ASSERT_EQ(built->items.GetCount(), 2);
    EXPECT_EQ(built->items.GetMoney(), 500);
    ASSERT_EQ(built->offer.m_keys.size(), 2u);
    EXPECT_EQ(built->offer.m_keys[0], CItemID(11, 0, 0));
}

TEST_F(TradeRoutingTest, StepsListsAndEndsReachTheOpenTradeWindow)
{
    ASSERT_EQ(controller.OpenTradeWindow({}, {100, LONG(kSailor)}), 1);
    CLeastCommandWindow* window = TradeWindow();
    BYTE step = 5;
    routing.OnGameNotify(4, 108, 10, 0, &step);
    STradeContents contents;
    contents.m_byCount[0] = 1;
    contents.m_list1[0].m_nItemID = 1400100;
    contents.m_list1[0].m_nQuantity = 4;
    routing.OnGameNotify(4, 108, 3, 0, &contents);
    ASSERT_EQ(window->GetAnswers().size(), 2u);
    EXPECT_EQ(window->GetAnswers()[0].operation, "DeliverTradeStep");
    EXPECT_EQ(window->GetAnswers()[0].values, (std::vector<LONG>{5}));
    EXPECT_EQ(window->GetAnswers()[1].operation, "DeliverTradeItems");
    EXPECT_EQ(window->GetAnswers()[1].values, (std::vector<LONG>{1}));

    // A list answer delivers with flag 0; a failed one cancels the command
    // first (the trade window closes with it).
    STradeContents empty;
    routing.OnGameNotify(4, 16, 4, 1, &empty);
    ASSERT_EQ(window->GetAnswers().size(), 3u);
    EXPECT_EQ(window->GetAnswers()[2].values, (std::vector<LONG>{0}));
    routing.OnGameNotify(5, 16, 4, -3, &empty);
    EXPECT_FALSE(controller.IsCommandActive());
    EXPECT_EQ(TradeWindow(), nullptr);

    // The partner left: message 3420 naming the partner and the trade ends.
    ASSERT_EQ(controller.OpenTradeWindow({}, {100, LONG(kSailor)}), 1);
    LONG partner = LONG(kSailor);
    routing.OnGameNotify(4, 108, 5, 0, &partner);
    EXPECT_EQ(announced, (std::vector<std::pair<int, DWORD>>{{3420, kSailor}}));
    EXPECT_FALSE(controller.IsCommandActive());
    // The server cancelled: message 3418 and the trade ends.
    ASSERT_EQ(controller.OpenTradeWindow(), 1);
    routing.OnGameNotify(4, 108, 9, 0, nullptr);
    EXPECT_TRUE(host.Called("message 3418"));
    EXPECT_FALSE(controller.IsCommandActive());
    // The answers to the trade requests end the wait.
    ASSERT_TRUE(controller.BeginWaiting(8));
    STradeReply reply{8, 1};
    routing.OnGameNotify(4, 16, 2, 1, &reply);
    EXPECT_FALSE(controller.IsWaiting());
}

TEST_F(TradeRoutingTest, WarningsCarryBothSidesAndTheirGoods)
{
    STradeState state;
    state.m_side[0].m_nValue = 900;
    state.m_side[0].m_byCount = 2;
    state.m_side[0].m_entries[1].m_nValue = 55;
    state.m_side[1].m_wValue[2] = 4;
    state.m_nValue2 = 20;
    state.m_wValue[3] = 1;
    state.m_byCount = 1;
    state.m_items[0].m_nItemID = 2000001;  // an item of group 4 without a trade kind: id 0
    STradeWarnings warnings;
    CTradeRouting::BuildWarnings(state, warnings);
    EXPECT_EQ(warnings.own.GetMoney(), 900);
    EXPECT_TRUE(warnings.own.HasId(55));
    EXPECT_EQ(warnings.partner.GetValueC(), 4);
    EXPECT_EQ(warnings.items.GetCount(), 3);
    EXPECT_EQ(warnings.items.GetMoney(), 20);
}

}  // namespace
