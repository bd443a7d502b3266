// The player trade and the own stall in the running client against the
// test game server. Trade: the server pairs the player with the partner
// (108/2: 10,000 gold, ten of the first supply and one potion pending by
// key), the window asks the potion's details (16/4) and the answer fills
// the belongings; gold and the potion go into the offer, Present sends
// 16/6, whose answer comes with both offers (108/11) and the confirm step;
// Confirm sends 16/8, whose answer ends the trade (108/6) and the window
// leaves (16/2) as it goes. Stall: the stall answer (109/3, type 75) opens
// the own stall window, its keys' details come by the answer hook, a potion
// is set on the stall and Open sends the stall (17/4 code 75).
#include "facility_fixture.h"
#include "windows/shop/bazaarwindows.h"
#include "windows/social/tradewindow.h"

namespace {

using facilitytest::Put16;
using facilitytest::Put32;

constexpr DWORD kPartner = 0x01000002;
constexpr LONG kPotion = 1500001;

// One side of the outcome: no gold, no load, a hold of 10, nothing else.
constexpr const char* kCleanSide = "00 00 00 00 00 00 00 00 00 0A 00 00 00 00 ";

// 16/4 answers the potion (key 1): available, kind 15, value 0, 5 of it.
// 16/6 answers and both offers follow with clean outcomes, the partner
// offering 300 gold. 16/8 answers and the trade ends.
const std::string kTradeScript = std::string(
                                     "on 16/4 : 10 04 {serial} 00 01 01 00 00 "
                                     "00 00 00 01 00 00 00 00 00 00 00 01 01 00 16 E3 61 00 00 00 05\n") +
                                 "on 16/6 : 10 06 {serial} 00 01 ; 6C 0B 00 00 00 00 " + kCleanSide + kCleanSide +
                                 "00 00 01 2C 00 00 00 00 00 00 00 00 00\n"
                                 "on 16/8 : 10 08 {serial} 00 01 ; 6C 06 00 00 00 00\n";

class TradeAppTest : public FacilityAppTest {};

TEST_F(TradeAppTest, ATradeRunsThroughItsTwoStepsInTheRunningClient)
{
    ConnectTo(kTradeScript, kPartner);
    if (HasFatalFailure()) return;
    // 108/2: the partner, 10,000 gold, hold 100, five sailors, ten of the
    // first supply, one key pending in the first list from index 0.
    testserver::Bytes opened = {108, 2};
    Put32(opened, kPartner);
    Put32(opened, 10000);
    Put16(opened, 0);
    Put16(opened, 100);
    Put16(opened, 5);
    Put32(opened, 0);
    for (WORD supply : {10, 0, 0, 0}) Put16(opened, supply);
    for (WORD count : {1, 0, 0}) Put16(opened, count);
    for (DWORD v : {1u, 0u, 1u}) Put32(opened, v);
    opened.insert(opened.end(), {0, 0, 0});
    ASSERT_TRUE(server.Push({opened}));

    CTradeWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CTradeWindow*>(Controller().FindWindow(CTradeWindow::WINDOW_ID));
        return window && window->IsLoaded();
    }));
    ASSERT_EQ(AllOf(16, 4).size(), 1u);
    ASSERT_EQ(window->GetBelongings().GetCount(), 3);  // gold, the supply, the potion
    auto* show = dynamic_cast<CTradeShowStepChild*>(window->GetStepChild());
    ASSERT_NE(show, nullptr);
    const auto find = [&](LONG id) -> CTradeBaseData* {
        for (int i = 0; i < window->GetBelongings().GetCount(); ++i)
            if (window->GetBelongings().GetAt(i)->GetItemId() == id) return window->GetBelongings().GetAt(i);
        return nullptr;
    };
    ASSERT_NE(find(0), nullptr);
    ASSERT_NE(find(kPotion), nullptr);
    // 2,500 gold through the calculator, the potion whole.
    show->ChooseEntry(find(0));
    ASSERT_TRUE(show->GetCalculator().HasParentOrChild());
    for (int digit : {2, 5, 0, 0}) show->GetCalculator().AppendDigit(digit);
    show->OnCommand(CTradeShowStepChild::ID_CALC, CRyCalcWin::CODE_OK, 0);
    show->MoveToOffer(find(kPotion), 5);
    ASSERT_EQ(window->GetOffer().GetCount(), 2);

    Click(window->GetDlgItem(CTradeWindow::ID_PRESENT));
    const testserver::Bytes* offer = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (offer = LastOf(16, 6)) != nullptr; }));
    // Gold 2,500, no supplies, no ship, two elements: gold's all zero, the
    // potion's key and five.
    testserver::Bytes expected;
    Put32(expected, 2500);
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 2});
    expected.insert(expected.end(), 14, 0);
    for (DWORD v : {1u, 0u, 1u}) Put32(expected, v);
    Put16(expected, 5);
    ASSERT_GE(offer->size(), expected.size());
    EXPECT_EQ(testserver::Bytes(offer->end() - std::ptrdiff_t(expected.size()), offer->end()), expected);

    // Both offers arrive: the confirm step with the partner's gold.
    ASSERT_TRUE(PollUntil([&] { return window->GetOwnStage() == 2; }));
    ASSERT_NE(dynamic_cast<CTradeConfirmStepChild*>(window->GetStepChild()), nullptr);
    EXPECT_EQ(window->GetPartnerOffer().GetMoney(), 300);
    EXPECT_TRUE(window->IsWindowEnabled());
    ASSERT_NE(window->GetDlgItem(CTradeWindow::ID_CONFIRM), nullptr);
    ASSERT_TRUE(window->GetDlgItem(CTradeWindow::ID_CONFIRM)->IsWindowEnabled());

    Click(window->GetDlgItem(CTradeWindow::ID_CONFIRM));
    ASSERT_TRUE(PollUntil([&] { return LastOf(16, 8) != nullptr; }));
    // 108/6 ends the command; the window leaves as it goes.
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CTradeWindow::WINDOW_ID) == nullptr; }));
    EXPECT_FALSE(Controller().IsCommandActive());
    EXPECT_TRUE(PollUntil([&] { return LastOf(16, 2) != nullptr; }));
}

TEST_F(TradeAppTest, AnotherPlayersTradeRequestWaitsForTheAnswerAndTheAnswerReachesTheServer)
{
    ConnectTo("", kPartner);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Controller().GetReplyElements().IsEmpty());
    // 108/1: the partner "Rowan" asks to trade.
    testserver::Bytes asked = {108, 1};
    Put32(asked, kPartner);
    asked.insert(asked.end(), {5, 'R', 'o', 'w', 'a', 'n'});
    ASSERT_TRUE(server.Push({asked}));
    ASSERT_TRUE(PollUntil([&] { return !Controller().GetReplyElements().IsEmpty(); }));
    const CReplyElement& request = Controller().GetReplyElements().GetHead();
    EXPECT_EQ(request.m_dwType, DWORD(CReplyElement::TYPE_TRADE));
    EXPECT_EQ(request.m_strName, CString(u"Rowan"));
    EXPECT_EQ(request.GetValue(), kPartner);
    // The reply button offers it; the player says yes to its question.
    ASSERT_EQ(Controller().GetReplyButtons().GetCount(), 1);
    ASSERT_EQ(Controller().ShowReplies(), 1);
    ASSERT_TRUE(Controller().IsYesNoOpen());
    EXPECT_EQ(Controller().OnYesNoAnswer(TRUE), 1);
    EXPECT_TRUE(Controller().GetReplyElements().IsEmpty());
    // 16/3 accepts the partner's request by its id.
    const testserver::Bytes* accept = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (accept = LastOf(16, 3)) != nullptr; }));
    ASSERT_GE(accept->size(), 4u);
    testserver::Bytes id;
    Put32(id, kPartner);
    EXPECT_EQ(testserver::Bytes(accept->end() - 4, accept->end()), id);
}

// ---- The own stall ----------------------------------------------------------------------------

// The own menu's command 18, whose answer the script makes the stall record
// (109/3, type 75): may open, full durability 100, 100,000 gold, no ware on
// the stall, one key (1) among the first belongings, none among the
// second, no comment. The stall (17/4 code 75) gets its answer.
constexpr const char* kStallScript =
    "on 17/1@18 : 6D 03 {serial} 00 01 00 00 01 00 4B "
    "02 00 00 00 64 00 01 86 A0 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00\n"
    "on 17/4@75 : 11 04 {serial} 00 01 00 4B\n";

// The details of a 17/5 request of code 75: whatever was asked, the first
// belongings hold key 1, seven potions.
bool AnswerStall(const testserver::Bytes& request, std::vector<testserver::Bytes>& answers)
{
    if (request.size() < 5 || request[0] != 17 || request[1] != 5 || request[2] != 75) return false;
    testserver::Bytes a = {17, 5, request[3], request[4], 0, 1, 75, 0, 1, 0};
    for (DWORD v : {1u, 0u, 1u}) Put32(a, v);
    a.push_back(1);
    Put32(a, std::uint32_t(kPotion));
    Put16(a, 0);
    Put16(a, 7);
    answers.push_back(a);
    return true;
}

class StallAppTest : public FacilityAppTest {};

TEST_F(StallAppTest, TheOwnStallOpensFromTheOwnMenuAndItsWaresReachTheServer)
{
    ConnectTo(kStallScript, 0, AnswerStall);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Controller().ExecuteShortcut(18, FALSE), 1);
    CBazaarInfoWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CBazaarInfoWindow*>(Controller().FindWindow(CBazaarInfoWindow::WINDOW_ID));
        return window && window->IsBuilt();
    }));
    ASSERT_EQ(AllOf(17, 5, 75).size(), 1u);
    ASSERT_EQ(window->GetBelongings().GetCount(), 1);
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
    EXPECT_FALSE(window->GetDlgItem(CBazaarInfoWindow::ID_OPEN)->IsWindowEnabled());

    // Five potions at 1,200 a piece: the cell's click as the grid reports
    // it (its cells are hit-tested on drawn parts), the pads filled and the
    // dialog's OK clicked.
    window->OnCommand(CBazaarInfoWindow::ID_BELONGINGS, CSelectGridChild::CODE_CLICK, 0);
    CBazaarSettingWin& dialog = window->GetSettingWin();
    ASSERT_TRUE(dialog.HasParentOrChild());
    dialog.GetQuantityPad().Clear();
    dialog.GetQuantityPad().AppendDigit(5);
    dialog.GetPricePad().Clear();
    for (int digit : {1, 2, 0, 0}) dialog.GetPricePad().AppendDigit(digit);
    dialog.OnCommand(CBazaarSettingWin::ID_PRICE, CRyCalcWin::CODE_CHANGED, 0);
    Click(dialog.GetDlgItem(CBazaarSettingWin::ID_OK));
    ASSERT_TRUE(PollUntil([&] { return window->GetStall().GetCount() == 1; }));
    EXPECT_EQ(window->GetStall().GetAt(0)->GetCount(), 5);

    Click(window->GetDlgItem(CBazaarInfoWindow::ID_OPEN));
    const testserver::Bytes* stall = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (stall = LastOf(17, 4, 75)) != nullptr; }));
    // After the serial: target kind 0 and the own id, open, one entry (the
    // potion's key, 5, 1,200), no comment.
    testserver::Bytes expected = {0};
    Put32(expected, kOwn);
    expected.insert(expected.end(), {1, 1});
    for (DWORD v : {1u, 0u, 1u}) Put32(expected, v);
    Put16(expected, 5);
    Put32(expected, 1200);
    expected.push_back(0);
    ASSERT_GE(stall->size(), expected.size());
    EXPECT_EQ(testserver::Bytes(stall->end() - std::ptrdiff_t(expected.size()), stall->end()), expected);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CBazaarInfoWindow::WINDOW_ID) == nullptr; }));
    EXPECT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));
}

}  // namespace
