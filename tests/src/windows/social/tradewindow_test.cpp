// The trade window follows the trade steps: the stages of each step and the
// messages of a partner who went back.
#include <gtest/gtest.h>

#include "windows/social/socialwindows.h"

namespace {

TEST(TradeWindow, StepTableAndStepBackMessages)
{
    const int stages[][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {2, 3}, {3, 2}, {3, 3}};
    for (int step = 1; step <= 7; ++step) {
        int own = -1;
        int partner = -1;
        ASSERT_TRUE(CTradeWindow::GetStepStages(step, own, partner)) << step;
        EXPECT_EQ(own, stages[step - 1][0]) << step;
        EXPECT_EQ(partner, stages[step - 1][1]) << step;
    }
    int own = 9;
    int partner = 9;
    EXPECT_FALSE(CTradeWindow::GetStepStages(0, own, partner));
    EXPECT_FALSE(CTradeWindow::GetStepStages(8, own, partner));
    EXPECT_EQ(own, 9);

    // The window: a partner going back while the own stage is not below.
    std::vector<std::pair<int, DWORD>> posted;
    SCommandWindowInit init;
    init.windowClass = "CTradeWindow";
    init.windowId = 30040;
    init.values = {100, 0x01000002};
    CTradeWindow window(init, [&](int message, DWORD partnerId) { posted.emplace_back(message, partnerId); });
    const auto step = [&](int n) {
        SCommandWindowAnswer answer;
        answer.operation = "DeliverTradeStep";
        answer.values = {n};
        window.OnWindowAnswer(answer);
    };
    step(5);  // (2, 3)
    EXPECT_EQ(window.GetOwnStage(), 2);
    EXPECT_EQ(window.GetPartnerStage(), 3);
    step(4);  // partner back to 2 with own 2: 3422
    step(1);  // partner back to 0 with own 0: 3421
    step(2);  // partner forward: nothing
    step(3);  // partner back to 0 with own 1: 3421
    step(9);  // no step: unchanged
    EXPECT_EQ(window.GetOwnStage(), 1);
    EXPECT_EQ(posted, (std::vector<std::pair<int, DWORD>>{{3422, 0x01000002}, {3421, 0x01000002}, {3421, 0x01000002}}));
    // Own stage below the partner's new stage: no message.
    EXPECT_EQ(CTradeWindow::GetStepBackMessage(1, 3, 2), 0);
    EXPECT_TRUE(window.IsTradeFlagSet());
    SCommandWindowAnswer end;
    end.operation = "EndTrade";
    window.OnWindowAnswer(end);
    EXPECT_FALSE(window.IsTradeFlagSet());
}

}  // namespace
