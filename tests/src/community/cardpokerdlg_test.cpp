// The card game host and the poker dialog on the window rig: card mode in
// and out, the enter child's ready and start buttons, the game child's bet
// buttons, calculator and questions with the requests the test game server
// receives, the rows, slides, result names and banner on the recorded draw
// lists, and the card stills.
#include "community/cardpokerdlg.h"

#include <gtest/gtest.h>

#include <tuple>

#include "../ui/command_window_fixture.h"
#include "community/chatcommands.h"
#include "card_stills.h"

namespace {

using uitest::kFacilityCharacter;
using uitest::kOwnCharacter;
constexpr LONG kOwn = LONG(kOwnCharacter);
constexpr LONG kDealer = LONG(kFacilityCharacter);

// What card mode asked of the rest of the client, in order.
class CRecordingCardModeHost : public ICardModeHost {
public:
    std::vector<std::string> calls;
    CDxWindow* root = nullptr;
    void SetChatCompact(BOOL compact) override { calls.push_back(compact ? "chat compact" : "chat normal"); }
    void SendHudPartCommand(int part, int command, int value) override
    {
        calls.push_back("part " + std::to_string(part) + " " + std::to_string(command) + " " + std::to_string(value));
    }
    void ShowTitleWindow(int image, int text, int centred) override
    {
        calls.push_back("title " + std::to_string(image) + " " + std::to_string(text) + " " + std::to_string(centred));
    }
    void HideTitleWindow() override { calls.push_back("title off"); }
    void DeactivateTopWindow() override { calls.push_back("deactivate"); }
    void ResetCommands() override { calls.push_back("reset"); }
    CDxWindow* GetDesktopRoot() override { return root; }
};

class CardPokerDialogTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages(
            {424, 502, 912, 913, 914, 916, 917, 3414, 9096, 27010, 27011, 27012, 27016, 27017, 27019, 27021, 27022});
        CDataContext::Current().SetGameMessageMap(0, messages);
        ASSERT_TRUE(OpenBaseStillCaches());
        outer_.root = windows_.GetRootWindow();
        state_.SetLinks({[] { return kOwn; }, [this] { return LONG(core_.GetMyCharacter()->GetMoney()); },
                         [this] { outer_.ResetCommands(); }, [this] { host_.OpenPokerDialog(); },
                         [this] { host_.LeaveCardMode(); }});
        host_.SetLinks({&state_, &sock_, &core_, &outer_});
        sock_.SetCardPokerState(&state_);
        SetPurse(1000);
    }
    void TearDown() override
    {
        host_.CloseCardWindows();
        sock_.SetCardPokerState(nullptr);
        CommandWindowTest::TearDown();
    }
    // A table of the own character and the dealer, its dialog open and its
    // children made.
    CCardPokerDlg& OpenTable(LONG hostId = kOwn)
    {
        host_.SetScene(reinterpret_cast<CGameScene*>(&sceneToken_));
        state_.OnTableCreated(9, hostId, 100, 500, 50);
        const LONG ids[2] = {kOwn, kDealer};
        state_.SetMembers(2, ids);
        for (LONG id : ids) state_.SetMemberGold(id, 1000);
        Frame();
        auto* dialog = dynamic_cast<CCardPokerDlg*>(host_.FindWindow(CCardPokerDlg::WINDOW_ID));
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // The game's deal with the dealer first, then the own turn in a phase.
    void Deal(int phase, LONG turn = kOwn)
    {
        const LONG ids[2] = {kDealer, kOwn};
        state_.StartGame(2, ids);
        const BYTE own[5] = {0x0C, 0x1B, 0x2A, 0x39, 0x08};
        const BYTE other[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
        state_.SetSeatCards(kOwn, own);
        state_.SetSeatCards(kDealer, other);
        state_.SetSeatBet(kOwn, 100);
        state_.SetSeatBet(kDealer, 100);
        state_.SetTurn(turn);
        if (phase != 2) state_.SetPhase(phase);
        Frame();
    }
    void Frame()
    {
        windows_.Update();
        windows_.Update();
    }
    static bool Shown(CDxWindow& window, int id)
    {
        CDxWindow* control = window.GetDlgItem(id);
        return control && control->IsWindowVisible();
    }
    static bool Enabled(CDxWindow& window, int id)
    {
        CDxWindow* control = window.GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    static std::vector<uitest::SDrawn> Drawn(CRyBaseWindow& window)
    {
        return uitest::ReadDrawList(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT));
    }
    static std::vector<uitest::SDrawn> Graphics(CRyBaseWindow& window, int graphic)
    {
        std::vector<uitest::SDrawn> out;
        for (const auto& d : Drawn(window))
            if (d.graphic == graphic && d.stillNumber < 0) out.push_back(d);
        return out;
    }
    static std::vector<uitest::SDrawn> Stills(CRyBaseWindow& window, int group)
    {
        std::vector<uitest::SDrawn> out;
        for (const auto& d : Drawn(window))
            if (d.stillGroup == group) out.push_back(d);
        return out;
    }

    CCardPokerState state_;
    CRecordingCardModeHost outer_;
    CCardGameHost host_;
};

TEST_F(CardPokerDialogTest, CardModeNeedsASceneAndLeavingRestoresEverything)
{
    host_.OpenPokerDialog();
    EXPECT_EQ(host_.CountWindows(), 0);
    EXPECT_FALSE(host_.IsInCardMode());
    EXPECT_EQ(outer_.calls, std::vector<std::string>{"reset"});

    // The command controller's community answers card mode from the host:
    // shortcuts are refused while it lasts.
    struct : IChatWindowHost {
        CRySocket* GetChatSocket() override { return nullptr; }
        BOOL PlayerHasCompany() override { return FALSE; }
        BOOL IsGmConversationOpen() override { return FALSE; }
        LONG GetGmChatId() override { return 0; }
        CString GetTargetObjectName() override { return CString(); }
        std::vector<SEmotion> GetEmotions() override { return {}; }
    } chat;
    CChatCommands community(chat, host_);
    EXPECT_FALSE(community.IsCardMode());
    outer_.calls.clear();
    host_.SetScene(reinterpret_cast<CGameScene*>(&sceneToken_));
    host_.OpenPokerDialog();
    EXPECT_TRUE(community.IsCardMode());
    EXPECT_EQ(outer_.calls,
              (std::vector<std::string>{"reset", "chat compact", "part 1 5 0", "part 0 1 0", "title 95 3414 0"}));
    EXPECT_TRUE(host_.IsInCardMode());
    EXPECT_EQ(host_.GetImageId(), 95);
    CRyBaseWindow* dialog = host_.FindWindow(CCardPokerDlg::WINDOW_ID);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(CCardPokerDlg)));
    EXPECT_EQ(dialog->GetParent(), windows_.GetRootWindow());

    outer_.calls.clear();
    host_.LeaveCardMode();
    EXPECT_EQ(outer_.calls, (std::vector<std::string>{"reset", "title off", "chat normal", "part 1 5 1", "part 0 1 1",
                                                      "deactivate", "reset"}));
    EXPECT_FALSE(host_.IsInCardMode());
    EXPECT_FALSE(community.IsCardMode());
    EXPECT_EQ(host_.GetImageId(), 0);
    EXPECT_EQ(host_.CountWindows(), 0);

    // The end of another scene keeps the windows; the end of the attached
    // one closes them.
    host_.OpenPokerDialog();
    char other = 0;
    host_.DetachScene(reinterpret_cast<CGameScene*>(&other));
    EXPECT_EQ(host_.CountWindows(), 1);
    host_.DetachScene(reinterpret_cast<CGameScene*>(&sceneToken_));
    EXPECT_EQ(host_.CountWindows(), 0);
    EXPECT_EQ(host_.GetScene(), nullptr);
}

// A card game runs while card mode holds the player or while the linked
// table is open, each without the other too; the hosts of the commands and
// of the characters both take this answer.
TEST_F(CardPokerDialogTest, ACardGameRunsInCardModeOrWithTheTableOpen)
{
    EXPECT_FALSE(host_.IsCardGameRunning());
    state_.OpenTable(7, kOwn, 100, 500, 50);
    EXPECT_FALSE(host_.IsInCardMode());
    EXPECT_TRUE(host_.IsCardGameRunning());
    state_.CloseTable();
    EXPECT_FALSE(host_.IsCardGameRunning());

    host_.SetScene(reinterpret_cast<CGameScene*>(&sceneToken_));
    host_.OpenPokerDialog();
    EXPECT_FALSE(state_.IsOpen());
    EXPECT_TRUE(host_.IsCardGameRunning());
    host_.LeaveCardMode();
    EXPECT_FALSE(host_.IsCardGameRunning());

    // Without a linked table only card mode counts.
    state_.OpenTable(7, kOwn, 100, 500, 50);
    host_.SetLinks({nullptr, &sock_, &core_, &outer_});
    EXPECT_FALSE(host_.IsCardGameRunning());
}

TEST_F(CardPokerDialogTest, EnterChildReadyAndStartFollowTheMembers)
{
    CCardPokerDlg& dialog = OpenTable();
    ASSERT_TRUE(dialog.AreChildrenCreated());
    CCardPokerEnterChild& enter = dialog.GetEnterChild();
    ASSERT_TRUE(enter.IsWindowVisible());
    EXPECT_FALSE(dialog.GetGameChild().IsWindowVisible());
    EXPECT_EQ(dialog.GetRect().right - dialog.GetRect().left, 400 + enter.GetExtra());

    const struct {
        const char* what;
        BYTE ownReady, dealerReady;
        LONG purse;
        BOOL running;
        bool ready, start;
    } cases[] = {
        {"nobody ready", 0, 0, 1000, FALSE, true, false},
        {"one ready", 0, 1, 1000, FALSE, true, false},
        {"own ready", 1, 0, 1000, FALSE, false, false},
        {"both ready", 1, 1, 1000, FALSE, false, true},
        {"both ready while a game runs", 1, 1, 1000, TRUE, false, false},
        {"less gold than the stake", 0, 1, 99, FALSE, false, false},
        {"exactly the stake", 0, 1, 100, FALSE, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPurse(c.purse);
        state_.gameRunning = c.running;
        state_.SetMemberReady(kOwn, c.ownReady);
        state_.SetMemberReady(kDealer, c.dealerReady);
        Frame();
        EXPECT_EQ(Enabled(enter, CCardPokerEnterChild::ID_READY), c.ready);
        EXPECT_EQ(Enabled(enter, CCardPokerEnterChild::ID_START), c.start);
    }

    // Ready goes out and disables the buttons but the leave button.
    SetPurse(1000);
    state_.gameRunning = FALSE;
    state_.SetMemberReady(kOwn, 0);
    Frame();
    ASSERT_TRUE(Enabled(enter, CCardPokerEnterChild::ID_READY));
    enter.OnCommand(CCardPokerEnterChild::ID_READY, 0, 0);
    EXPECT_FALSE(Enabled(enter, CCardPokerEnterChild::ID_READY));
    EXPECT_TRUE(Enabled(enter, CCardPokerChildBase::ID_LEAVE));
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 22);
    EXPECT_EQ(sent[0][1], 2);
    EXPECT_TRUE(state_.IsRequestPending());
}

TEST_F(CardPokerDialogTest, OnlyTheHostHasAStartButtonAndAPlayingMemberIsLabelled)
{
    CCardPokerDlg& guest = OpenTable(kDealer);
    EXPECT_EQ(guest.GetEnterChild().GetDlgItem(CCardPokerEnterChild::ID_START), nullptr);
    EXPECT_NE(guest.GetEnterChild().GetDlgItem(CCardPokerEnterChild::ID_READY), nullptr);

    // The dealer plays, the own character (not dealt in) watches.
    const LONG dealer[1] = {kDealer};
    state_.SetMemberReady(kOwn, 1);
    state_.StartGame(1, dealer);
    state_.SetMemberReady(kOwn, 1);
    Frame();
    CCardPokerCharaInfoListChild& list = guest.GetEnterChild().GetList();
    ASSERT_EQ(list.GetCount(), 2);
    DrawWindowFrames(1, "cardpoker_members");
    const auto playing = uitest::DrawnMessages(list.GetItemList(), 917);
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].colour, 0xFFFF8080u);
    EXPECT_EQ(uitest::DrawnMessages(list.GetItemList(), 916).size(), 1u);
}

TEST_F(CardPokerDialogTest, BetButtonsByPhaseGoldAndPendingBet)
{
    CCardPokerDlg& dialog = OpenTable();
    CCardPokerGameChild& game = dialog.GetGameChild();
    using G = CCardPokerGameChild;
    const struct {
        const char* what;
        int phase;
        LONG currentBet;
        LONG purse;
        bool call, raise, raiseShown;
    } cases[] = {
        {"betting", 3, 100, 1000, true, true, true},
        {"final betting has no raise", 4, 100, 1000, true, false, false},
        {"enough to call, not to raise", 3, 200, 120, true, false, true},
        {"too little gold: only fold", 4, 300, 100, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPurse(c.purse);
        state_.currentBet = c.currentBet;
        Deal(c.phase);
        ASSERT_TRUE(game.IsWindowVisible());
        EXPECT_TRUE(Shown(game, G::ID_CALL));
        EXPECT_TRUE(Shown(game, G::ID_FOLD));
        EXPECT_EQ(Shown(game, G::ID_RAISE), c.raiseShown);
        EXPECT_FALSE(Shown(game, G::ID_EXCHANGE));
        EXPECT_TRUE(Enabled(game, G::ID_FOLD));
        EXPECT_EQ(Enabled(game, G::ID_CALL), c.call);
        EXPECT_EQ(Enabled(game, G::ID_RAISE) && Shown(game, G::ID_RAISE), c.raise);
    }
    // Bets from the server that lie further apart than a 32-bit value holds:
    // four thousand million to pay is more than the purse.
    SetPurse(1000);
    state_.currentBet = 2000000000;
    Deal(3);
    state_.SetSeatBet(kOwn, -2000000000);
    game.Refresh();
    EXPECT_TRUE(Enabled(game, G::ID_FOLD));
    EXPECT_FALSE(Enabled(game, G::ID_CALL));
    EXPECT_FALSE(Enabled(game, G::ID_RAISE));

    // The calculator's range: the smaller of the minimum raise and the upper
    // bound to the smaller of the maximum raise and the own gold.
    const struct {
        LONG purse, maxRaise, minRaise;
        DWORD maximum, minimum;
    } ranges[] = {{1000, 500, 50, 500, 50}, {300, 500, 50, 300, 50}, {40, 500, 50, 40, 40}};
    for (const auto& r : ranges) {
        SetPurse(r.purse);
        state_.maxRaise = r.maxRaise;
        state_.minRaise = r.minRaise;
        game.OnCommand(G::ID_RAISE, 0, 0);
        ASSERT_TRUE(game.GetCalculator().HasParentOrChild()) << r.purse;
        EXPECT_EQ(game.GetCalculator().GetParam().maximum, r.maximum);
        EXPECT_EQ(game.GetCalculator().GetParam().minimum, r.minimum);
        EXPECT_EQ(game.GetCalculator().GetParam().user, DWORD(G::ID_RAISE));
    }
    game.OnCommand(G::ID_CALC, CRyCalcWin::CODE_CANCEL, int(G::ID_RAISE));
    EXPECT_FALSE(game.GetCalculator().HasParentOrChild());

    // Fold asks first; the answer no sends nothing.
    SetPurse(1000);
    state_.currentBet = 100;
    Deal(3);
    game.OnCommand(G::ID_FOLD, 0, 0);
    ASSERT_TRUE(game.GetFoldQuestion().HasParentOrChild());
    game.OnCommand(G::ID_QUESTION, 1, 0);
    EXPECT_FALSE(game.GetFoldQuestion().HasParentOrChild());
    EXPECT_EQ(PendingRequestCount(), 0u);

    // A call sends 22/6 and disables the three at once.
    game.OnCommand(G::ID_CALL, 0, 0);
    for (int id : {G::ID_CALL, G::ID_RAISE, G::ID_FOLD}) EXPECT_FALSE(Enabled(game, id)) << std::hex << id;
    EXPECT_EQ(state_.pendingBet, CCardPokerState::PENDING_CALL);
    auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::vector<BYTE>(sent[0].begin(), sent[0].begin() + 2), (std::vector<BYTE>{22, 6}));
    // The next refresh keeps them off while the bet is pending.
    Frame();
    EXPECT_FALSE(Enabled(game, G::ID_CALL));

    // Ten seconds without an answer bring the buttons back; a raise through
    // the calculator sends the amount as 32 bits.
    state_.Tick(9.9f);
    Frame();
    EXPECT_FALSE(Enabled(game, G::ID_CALL));
    state_.Tick(0.2f);
    Frame();
    EXPECT_TRUE(Enabled(game, G::ID_CALL));
    ASSERT_TRUE(Enabled(game, G::ID_RAISE));
    game.OnCommand(G::ID_RAISE, 0, 0);
    ASSERT_TRUE(game.GetCalculator().HasParentOrChild());
    // 3, 0, 0 typed: 300 gold.
    for (int key : {int(CRyCalcWin::ID_1) + 2, int(CRyCalcWin::ID_0), int(CRyCalcWin::ID_0)})
        game.GetCalculator().OnCommand(key, 0, 0);
    const DWORD amount = game.GetCalculator().GetValue();
    EXPECT_EQ(amount, 300u);
    game.OnCommand(G::ID_CALC, CRyCalcWin::CODE_OK, int(G::ID_RAISE));
    EXPECT_FALSE(game.GetCalculator().HasParentOrChild());
    EXPECT_EQ(state_.pendingBet, CCardPokerState::PENDING_RAISE);
    for (int id : {G::ID_CALL, G::ID_RAISE, G::ID_FOLD}) EXPECT_FALSE(Enabled(game, id)) << std::hex << id;
    sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 8u);
    EXPECT_EQ(sent[0][1], 7);
    EXPECT_EQ(std::vector<BYTE>(sent[0].begin() + 4, sent[0].end()),
              (std::vector<BYTE>{BYTE(amount >> 24), BYTE(amount >> 16), BYTE(amount >> 8), BYTE(amount)}));
}

TEST_F(CardPokerDialogTest, RowsDealingSlidesAndMarkedCards)
{
    CCardPokerDlg& dialog = OpenTable();
    CCardPokerGameChild& game = dialog.GetGameChild();
    Deal(2);
    // Two rows: the dealer's at the top, the own row last at 248; the turn
    // marker stands on the own row.
    const auto markers = Graphics(game, 288);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].rect.top, 248 + 4);
    const auto cards = Stills(game, 6);
    ASSERT_EQ(cards.size(), 10u);
    // The dealer's cards face down at y 16, the own ones at 254.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(cards[k].stillNumber, 9999);
        EXPECT_EQ(cards[5 + k].stillNumber, int(GetCardStillNumber(state_.seats[1].cards[k])));
    }

    // The deal slides: card k of row i waits (i + 2k) x 250 ms.
    state_.changeFlags = 0;
    const LONG ids[2] = {kDealer, kOwn};
    state_.StartGame(2, ids);
    const BYTE own[5] = {0x0C, 0x1B, 0x2A, 0x39, 0x08};
    state_.SetSeatCards(kOwn, own);
    state_.SetTurn(kOwn);
    game.UpdateGame(state_.TakeChangeFlags());
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 5; ++k) {
            const SCardSlide& slide = game.GetSlide(i * 5 + k);
            EXPECT_TRUE(slide.armed);
            EXPECT_EQ(slide.delay, (i + 2 * k) * 250) << i << " " << k;
            EXPECT_EQ(slide.startX, 532);
        }
    // The first card waits nothing: after 10 ms it moved 20 pixels, still
    // outside the dialog; at 17 ms it enters with sound 2826.
    TakeSounds();
    game.OnTimer(10);
    EXPECT_EQ(game.GetSlide(0).card->GetRect().left, 512);
    EXPECT_TRUE(TakeSounds().empty());
    game.OnTimer(7);
    EXPECT_EQ(game.GetSlide(0).card->GetRect().left, 498);
    EXPECT_TRUE(TakeSounds().empty());
    game.OnTimer(1);
    EXPECT_EQ(game.GetSlide(0).card->GetRect().left, 496);
    EXPECT_EQ(TakeSounds(), std::vector<int>{2826});
    for (int step = 0; step < 400; ++step) game.OnTimer(10);
    EXPECT_TRUE(game.GetSlide(9).finished);
    EXPECT_EQ(game.GetSlide(9).card->GetRect().left, 292 + 36 * 4);

    // A marked card before the own exchange is tinted.
    game.OnCommand(CCardPokerGameChild::ID_CARD + 2, 0, 0);
    const auto tinted = Stills(game, 6);
    ASSERT_EQ(tinted.size(), 10u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(tinted[5 + k].colour, k == 2 ? 0xFFFFBFA3u : 0xFFFFFFFFu) << k;
    EXPECT_EQ(Graphics(game, 262).size(), 1u);
}

TEST_F(CardPokerDialogTest, ResultNamesBannerAndFoldedPlayers)
{
    CCardPokerDlg& dialog = OpenTable();
    CCardPokerGameChild& game = dialog.GetGameChild();
    Deal(3, kDealer);
    const struct {
        const char* what;
        LONG ownRank;
        BYTE ownAction;
        LONG dealerRank;
        int names;
        int banner;
    } cases[] = {
        {"both named, the dealer wins", 2, 1, 8, 2, 131242},
        {"the own player folded", 2, 3, 4, 1, 131241},
        {"a rank past the table draws nothing", 10, 1, 1, 1, 131240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state_.SetSeatResult(kOwn, c.ownRank, FALSE);
        state_.SetSeatAction(kOwn, c.ownAction);
        state_.SetSeatResult(kDealer, c.dealerRank, TRUE);
        state_.ShowResult();
        game.UpdateGame(state_.TakeChangeFlags());
        const auto names = Stills(game, 0);
        ASSERT_EQ(int(names.size()), c.names);
        EXPECT_EQ(names[0].stillNumber, 2000 + int(c.dealerRank));
        EXPECT_EQ(names[0].colour & 0x00FFFFFF, 0x00FFFFFFu);
        const auto banner = Graphics(game, c.banner);
        ASSERT_EQ(banner.size(), 1u);
        EXPECT_EQ(game.GetBannerTimer(), 3500);
        // Every card is open.
        for (const auto& card : Stills(game, 6)) EXPECT_NE(card.stillNumber, 9999);
        state_.SetPhase(3);
    }

    // The banner slides in until 2750 ms remain, rests, and fades out over
    // the last 750 ms; the names fade in from 750 to 250 ms.
    CSprite* banner = game.GetBanner();
    ASSERT_NE(banner, nullptr);
    const LONG rest = game.GetBanner()->GetRect().left;
    game.OnUpdate(375);
    EXPECT_EQ(banner->GetRect().left, rest - 100);
    const LONG place = rest - 200;
    game.OnUpdate(375);
    EXPECT_EQ(banner->GetRect().left, place);
    game.OnUpdate(1000);
    EXPECT_EQ(banner->GetRect().left, place);
    CStillSprite* name = game.GetHandName(0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetColour() >> 24, 0u);
    game.OnUpdate(1000 + 375);
    EXPECT_EQ(banner->GetRect().left, place - 100);
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_EQ(name->GetColour() >> 24, 191u);
    game.OnUpdate(375);
    EXPECT_EQ(game.GetBannerTimer(), 0);
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_EQ(name->GetColour() >> 24, 255u);
}

TEST_F(CardPokerDialogTest, TheOwnCardsShowTheirStillsAndTheMarkedOneTinted)
{
    CCardPokerDlg& dialog = OpenTable();
    CCardPokerGameChild& game = dialog.GetGameChild();
    Deal(2);
    game.OnCommand(CCardPokerGameChild::ID_CARD + 2, 0, 0);
    const d3d9test::Pixels p = DrawWindowFrames(2, "cardpoker_hand", 0xFF000000);
    CRyDrawLink* list = game.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    const auto cards = Stills(game, 6);
    ASSERT_EQ(cards.size(), 10u);
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
        return true;
    };
    const auto tinted = [](std::uint32_t colour) {
        std::uint32_t out = 0;
        for (int shift : {0, 8, 16})
            out |= (((colour >> shift) & 0xFF) * ((CCardPokerGameChild::kMarkedTint >> shift) & 0xFF) / 255) << shift;
        return out;
    };
    for (int k = 0; k < 5; ++k) {
        const uitest::SDrawn& card = cards[5 + k];
        EXPECT_EQ(card.rect.left, 292 + 36 * k);
        EXPECT_EQ(card.rect.top, 254);
        const RECT r = list->LocalToScreenRect(card.rect);
        // Below the exchange mark, which sits 20 pixels right of a marked card.
        const std::uint32_t shown = p.at(UINT(r.left + 8), UINT(r.top + 24)) & 0xFFFFFF;
        const std::uint32_t suit = datagen::CardSuitColour(state_.seats[1].cards[k] >> 4) & 0xFFFFFF;
        EXPECT_TRUE(near(shown, k == 2 ? tinted(suit) : suit)) << k << " " << std::hex << shown;
    }
}

TEST(CardStill, NumbersBySuitAndRank)
{
    const std::tuple<BYTE, DWORD> cases[] = {{0x0C, 4001}, {0x00, 4002}, {0x0B, 4013}, {0x1C, 3001}, {0x25, 2007},
                                             {0x30, 1002}, {0x3C, 1001}, {0xFF, 9999}, {0x4C, 9999}, {0x0D, 9999}};
    for (const auto& [card, still] : cases) EXPECT_EQ(GetCardStillNumber(card), still) << int(card);
}

}  // namespace
