// A card poker table in the running client against the test game server:
// the join command on a character sends its id, the server's table notice
// puts the client into card mode with the poker dialog (the chat window
// compact, the banner up), the member list fills the enter child, ready is
// sent, the deal and the turn bring up the game child, two cards selected
// and exchanged go out with their bytes, and the table's end gives the HUD
// and the chat window back.
#include "community/cardpokerdlg.h"
#include "community/chatwindow.h"
#include "facility_fixture.h"
#include "ui/titlewindow.h"
#include "world/characters/charaworld.h"

namespace {

using facilitytest::Put32;

constexpr DWORD kDealer = 0x01000002;
constexpr DWORD kTable = 7;

// The talk answers with the dealer's command 41 (join the table); the
// ready (22/2) and the exchange (22/5) are answered with success.
constexpr const char* kScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 29 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 22/2 : 16 02 {serial} 00 01\n"
    "on 22/5 : 16 05 {serial} 00 01\n";

testserver::Bytes Notice(int type) { return testserver::Bytes{116, std::uint8_t(type)}; }

class CardPokerAppTest : public FacilityAppTest {
protected:
    CCardGameHost& Host() { return app->GetCardGameHost(); }
    CCardPokerDlg* Dialog() { return dynamic_cast<CCardPokerDlg*>(Host().FindWindow(CCardPokerDlg::WINDOW_ID)); }
    void Push(const testserver::Bytes& message) { ASSERT_TRUE(server.Push({message})); }
};

TEST_F(CardPokerAppTest, ATableFromJoinToExchangeAndBack)
{
    ConnectTo(kScript, kDealer);
    if (HasFatalFailure()) return;
    app->GetGameCore().GetMyCharacter()->SetMoney(1000);
    // The field shows the chat window, pulled up to 300 pixels.
    CChatWindow* chat = GetMainFrame()->GetChatWindow();
    ASSERT_TRUE(chat && chat->IsWindowVisible());
    const RECT chatRect = chat->GetRect();
    chat->MoveWindow(chatRect.left, chatRect.bottom - 300, CChatWindow::WIDTH, 300);
    ASSERT_EQ(chat->GetRect().bottom - chat->GetRect().top, 300);

    // Command 41 on the dealer asks to join its table with its id.
    PressCommand(kDealer, 41);
    if (HasFatalFailure()) return;
    const testserver::Bytes* sent = nullptr;
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(22, 1)) != nullptr; }));
    EXPECT_EQ(testserver::Bytes(sent->begin() + 4, sent->end()), (testserver::Bytes{1, 0, 0, 2}));
    EXPECT_FALSE(Host().IsInCardMode());

    // The table opens (the own character hosts it, stake 100): card mode.
    testserver::Bytes create = Notice(1);
    for (std::uint32_t v : {kTable, std::uint32_t(kOwn), 100u, 500u, 50u}) Put32(create, v);
    create.push_back(0);
    Push(create);
    ASSERT_TRUE(PollUntil([&] { return Dialog() != nullptr; }));
    EXPECT_TRUE(Host().IsInCardMode());
    EXPECT_EQ(GetTitleWindowImage(), 95);
    EXPECT_EQ(GetTitleWindowText(), 3414);
    EXPECT_TRUE(chat->IsCollapsed());
    EXPECT_EQ(chat->GetRect().bottom - chat->GetRect().top, 160);
    // Shortcuts are refused while the table lasts, and the characters see
    // the same game.
    EXPECT_TRUE(app->GetCommandHost().IsCardGameRunning());
    EXPECT_TRUE(GetCharaWorld()->IsCardGameRunning());

    // The members: the own character and the dealer (ready).
    testserver::Bytes members = Notice(20);
    Put32(members, kTable);
    members.push_back(2);
    for (std::uint32_t id : {std::uint32_t(kOwn), std::uint32_t(kDealer)}) {
        Put32(members, id);
        Put32(members, 1000);
        Put32(members, 0);
        members.push_back(id == kDealer ? 1 : 0);
    }
    Push(members);
    CCardPokerDlg* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    CCardPokerEnterChild& enter = dialog->GetEnterChild();
    ASSERT_TRUE(PollUntil([&] { return enter.IsWindowVisible() && enter.GetList().GetCount() == 2; }));
    EXPECT_FALSE(dialog->GetGameChild().IsWindowVisible());
    // The dialog and its children hang under the desktop root.
    EXPECT_EQ(dialog->GetParent(), CDxWindowManager::GetInstance().GetRootWindow());
    ASSERT_NE(enter.GetDlgItem(CCardPokerEnterChild::ID_READY), nullptr);
    ASSERT_TRUE(enter.GetDlgItem(CCardPokerEnterChild::ID_READY)->IsWindowEnabled());
    Click(enter.GetDlgItem(CCardPokerEnterChild::ID_READY));
    ASSERT_TRUE(PollUntil([&] { return LastOf(22, 2) != nullptr; }));
    EXPECT_EQ(LastOf(22, 2)->size(), 4u);

    // The deal (the dealer first, then the own hand) and the own turn.
    const std::uint8_t hand[5] = {0x0C, 0x1B, 0x2A, 0x39, 0x08};
    testserver::Bytes deal = Notice(11);
    Put32(deal, kTable);
    deal.push_back(2);
    for (std::uint32_t id : {std::uint32_t(kDealer), std::uint32_t(kOwn)}) {
        Put32(deal, id);
        Put32(deal, 100);
        for (std::uint8_t card : hand) deal.push_back(id == kOwn ? card : 0xFF);
    }
    Push(deal);
    testserver::Bytes turn = Notice(31);
    Put32(turn, kTable);
    Put32(turn, kOwn);
    Push(turn);
    CCardPokerGameChild& game = dialog->GetGameChild();
    ASSERT_TRUE(PollUntil([&] {
        CDxWindow* card = game.GetDlgItem(CCardPokerGameChild::ID_CARD + 4);
        return game.IsWindowVisible() && card && card->IsWindowVisible() && card->IsWindowEnabled();
    }));
    EXPECT_FALSE(enter.IsWindowVisible());
    EXPECT_EQ(app->GetCardPokerState().phase, 2);

    // Cards 1 and 3 marked, then the exchange.
    Click(game.GetDlgItem(CCardPokerGameChild::ID_CARD + 1));
    Click(game.GetDlgItem(CCardPokerGameChild::ID_CARD + 3));
    EXPECT_EQ(app->GetCardPokerState().selectedCount, 2);
    Click(game.GetDlgItem(CCardPokerGameChild::ID_EXCHANGE));
    ASSERT_TRUE(PollUntil([&] { return (sent = LastOf(22, 5)) != nullptr; }));
    EXPECT_EQ(testserver::Bytes(sent->begin() + 4, sent->end()), (testserver::Bytes{2, 0x1B, 0x39}));

    // The table closes: the HUD and the chat window come back.
    testserver::Bytes destroy = Notice(2);
    Put32(destroy, kTable);
    Push(destroy);
    ASSERT_TRUE(PollUntil([&] { return !Host().IsInCardMode(); }));
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(Host().CountWindows(), 0);
    EXPECT_FALSE(app->GetCommandHost().IsCardGameRunning());
    EXPECT_FALSE(GetCharaWorld()->IsCardGameRunning());
    EXPECT_FALSE(chat->IsCollapsed());
    EXPECT_EQ(chat->GetRect().bottom - chat->GetRect().top, 300);
}

}  // namespace
