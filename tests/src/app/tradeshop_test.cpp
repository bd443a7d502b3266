// The trade shop in the running client, against the test game server:
// talking to the shop's character opens the buy window with the server's
// record, the window fetches the goods' and cargo's details, the price
// factor answer reprices the packages, a planned package is bought with
// the plan's request and the answer ends the wait; talking again opens the
// market window with both of its price lists.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app_fixture.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"
#include "ui/windowmanager.h"
#include "windows/shop/marketwindow.h"
#include "windows/shop/tradegoodswindows.h"

namespace {

constexpr DWORD kSailor = 0x01000002;
constexpr DWORD kOwn = 0x01000001;

std::string Hex8(unsigned v)
{
    char s[8];
    std::snprintf(s, sizeof s, " %02X", v & 0xFF);
    return s;
}
std::string Hex16(unsigned v) { return Hex8(v >> 8) + Hex8(v); }
std::string Hex32(unsigned v) { return Hex16(v >> 16) + Hex16(v); }

// The window record (109/3) of a type for the sailor.
std::string Record(unsigned type) { return "6D 03 {serial} 00" + Hex32(kSailor) + Hex16(type); }

// The script: the first talk opens the buy window (record 16: gold 50,000,
// capacity 300, load 40 of which 40 first, no price factor done yet (state
// 0, cost 6), one cargo key and two shop goods indexes, none announced);
// the details answer (17/5 code 16) gives the cargo entry (goods 1400002,
// 40 held) and the goods 1400001 (stock 120, levels 3 and 4 at 1,000 and
// 2,000) and 1400002 (stock 90, level 0 at 100); the price factor answer
// (109/31) gives state 1, cost 6 and 80 percent with the gauge at 30 of
// 50; the buy (17/4) is answered; a second talk opens the market with two
// and one price lines.
std::string Script()
{
    const std::string buy = Record(16) + Hex32(50000) + Hex16(300) + Hex16(40) + Hex16(40) + Hex16(0) + Hex16(0) +
                            Hex16(0) + Hex8(0) + Hex8(6) + Hex8(1) + Hex32(7) + Hex32(0) + Hex32(1) + Hex8(0) +
                            Hex8(2) + Hex8(3) + Hex8(8) + Hex8(0);
    const std::string details = "11 05 {serial} 00 01 10" + Hex8(1) + Hex32(7) + Hex32(0) + Hex32(1) + Hex32(1400002) +
                                Hex16(40) + Hex8(2) + Hex8(3) + Hex32(1400001) + Hex8(3) + Hex8(4) + Hex32(120) +
                                Hex32(1500) + Hex32(1000) + Hex32(2000) + Hex8(8) + Hex32(1400002) + Hex8(0) + Hex8(0) +
                                Hex32(90) + Hex32(100) + Hex32(100);
    const std::string factor = "6D 1F {serial}" + Hex32(kOwn) + Hex32(kSailor) + Hex8(0) + Hex8(1) + Hex16(0) +
                               Hex8(6) + Hex8(80) + Hex32(0) + Hex16(30) + Hex16(50);
    const std::string market = Record(18) + Hex8(2) + Hex32(1400001) + Hex32(1200) + Hex8(0xF0) + Hex16(99) +
                               Hex32(1400002) + Hex32(80) + Hex8(3) + Hex16(130) + Hex8(1) + Hex32(1400003) +
                               Hex32(700) + Hex8(20) + Hex16(450);
    const std::string talk = "0A 3E {serial} 00 01 01 00 00 03";
    return "once 10/62 : " + talk + " ; " + buy + "\n" + "on 17/5 : " + details + "\n" + "on 17/31 : " + factor + "\n" +
           "on 17/4 : 11 04 {serial} 00 01 00 10\n" + "on 10/62 : " + talk + " ; " + market + "\n";
}

class TradeShopTest : public AppTest {
protected:
    CCommandController& Controller() { return *GetCommandController(); }
    testserver::CTestGameServer server;

    void TearDown() override
    {
        if (app && app->GetGameSocket()) app->GetGameSocket()->Close();
        server.Stop();
        AppTest::TearDown();
    }
    template <class Done>
    bool PollUntil(Done done)
    {
        CRySocket& sock = *app->GetGameSocket();
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock.Flush();
            sock.Poll(1);
            usleep(1000);
        }
        return done();
    }
    const testserver::Bytes* LastOf(int category, int subtype) const
    {
        for (auto it = server.Messages().rbegin(); it != server.Messages().rend(); ++it)
            if ((*it)[0] == category && (*it)[1] == subtype) return &*it;
        return nullptr;
    }
};

TEST_F(TradeShopTest, TheShopOpensFetchesDetailsBuysAPackageAndTheMarketShowsBothLists)
{
    if (!tern_is_initialized()) {
        ASSERT_EQ(tern_initialize(nullptr), 0);
    }
    Start();
    std::string error;
    ASSERT_TRUE(server.LoadScript(Script(), &error)) << error;
    ASSERT_TRUE(server.Start());
    CRySocket& sock = *app->GetGameSocket();
    ASSERT_EQ(sock.Connect("127.0.0.1", server.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
    ASSERT_TRUE(PollUntil([&] { return sock.IsConnectedNotified() && server.HasClient(); }));
    ASSERT_NE(EnterField(11), nullptr);
    app->GetGameCore().FindOrCreateCharacter(int(kSailor));
    app->GetGameCore().GetMyCharacter()->SetId(int(kOwn));

    // Talking opens the buy window with the record.
    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30006) != nullptr; }));
    auto* buy = dynamic_cast<CSelectTradeGoodsBuyWindow*>(Controller().FindWindow(30006));
    ASSERT_NE(buy, nullptr);
    EXPECT_TRUE(buy->IsWindowVisible());
    EXPECT_EQ(Controller().GetCommandCode(), 16);
    EXPECT_EQ(app->GetGameCore().GetMyCharacter()->GetMoney(), 50000);
    ASSERT_EQ(buy->GetShopGoods().GetSize(), 2);
    ASSERT_EQ(buy->GetShipGoods().GetSize(), 1);

    // The frames ask for the details (17/5 code 16: two indexes, one key)
    // and build the lists from the answer.
    ASSERT_TRUE(PollUntil([&] {
        CDxWindowManager::GetInstance().Update();
        return buy->IsBuilt();
    }));
    const testserver::Bytes* details = LastOf(17, 5);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ((*details)[2], 16);
    EXPECT_EQ(testserver::Bytes(details->begin() + 5, details->end()),
              (testserver::Bytes{2, 0, 0, 0, 3, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(buy->GetGoodsList().GetCount(), 2);
    EXPECT_EQ(buy->GetSelectedGoodsId(), 1400001);
    ASSERT_EQ(buy->GetCargo().GetCount(), 1);
    EXPECT_EQ(buy->GetCargo().GetHead()->m_nHeld, 40);
    EXPECT_EQ(buy->GetPackageGrid().GetCount(), 2);

    // The price factor: the window waits disabled, the answer reprices the
    // packages by 80 percent and shows the action gauge's values.
    buy->OnCommand(CSelectTradeGoodsBuyWindow::ID_PRICE, 0, 0);
    EXPECT_FALSE(buy->IsWindowEnabled());
    ASSERT_TRUE(PollUntil([&] { return buy->IsWindowEnabled(); }));
    ASSERT_NE(LastOf(17, 31), nullptr);
    EXPECT_EQ(buy->GetPriceFactorState(), 1);
    EXPECT_EQ(buy->GetPackages().GetHead()->m_llPrice, 800);
    ASSERT_NE(buy->GetActBar(), nullptr);
    EXPECT_EQ(buy->GetActBar()->GetParam().current, 30u);
    EXPECT_EQ(buy->GetActBar()->GetParam().maximum, 50u);

    // One level-4 package (20 units at 1,600) is bought: 17/4 code 16.
    buy->OnCommand(CSelectTradeGoodsBuyWindow::ID_PACKAGES, 0, 1);
    EXPECT_EQ(buy->GetTotalPrice(), 1600);
    EXPECT_EQ(buy->GetTotalLoad(), 60u);
    ASSERT_TRUE(buy->CanBuy());
    buy->OnCommand(CSelectTradeGoodsBuyWindow::ID_ACT, 0, 0);
    EXPECT_EQ(Controller().FindWindow(30006), nullptr);
    EXPECT_FALSE(Controller().IsCommandActive());
    ASSERT_TRUE(Controller().IsWaiting());
    const testserver::Bytes* plan = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (plan = LastOf(17, 4)) != nullptr; }));
    EXPECT_EQ(testserver::Bytes(plan->begin() + 2, plan->begin() + 4), (testserver::Bytes{0, 16}));
    EXPECT_EQ(testserver::Bytes(plan->begin() + 6, plan->end()),
              (testserver::Bytes{0, 1, 0, 0, 2, 1, 0, 0x15, 0x5C, 0xC1, 4, 0, 1, 0, 0, 6, 0x40}));
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));

    // Talking again opens the market with both lists.
    ASSERT_EQ(Controller().TalkTo(kSailor, TRUE), 1);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(30058) != nullptr; }));
    auto* market = dynamic_cast<CMarketWindow*>(Controller().FindWindow(30058));
    ASSERT_NE(market, nullptr);
    ASSERT_EQ(market->GetLeft().GetCount(), 2);
    ASSERT_EQ(market->GetRight().GetCount(), 1);
    EXPECT_EQ(market->GetFirst()[0].m_nSmall1, -16);
    EXPECT_EQ(market->GetSecond()[0].m_nSmall2, 450);
    market->OnCommand(CMarketWindow::ID_CLOSE, 0, 0);
    EXPECT_FALSE(Controller().IsCommandActive());
}

}  // namespace
