// The card poker table kept by its notices: a whole game's notices in order,
// the notices ignored while no table is open, lists longer than the table,
// the reconnect, the thinking-time and result sounds, the request
// bookkeeping with its time-out, and the own card selection.
#include "community/cardpoker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// SetUp links this id as the player's own. The other two stand for opponents.
constexpr LONG kOwn = 0x01000001;
constexpr LONG kOther = 0x01000002;
constexpr LONG kThird = 0x01000003;
constexpr LONG kTable = 77;

// Feeds notices to the handlers and reads the outcome from the state. Sounds and calls to the
// outside end up in the members below, where a test can compare them.
class CardPokerTest : public testing::Test {
protected:
    CCardPokerState state;
    std::vector<int> sounds;
    LONG ownGold = 1000;
    int dialogsOpened = 0;
    int cardModesLeft = 0;
    int commandResets = 0;
    // Declared after state because it is built from it, and members are constructed in the order
    // of declaration.
    CCardPokerHandlers handlers{state, {[this](int s, bool) { sounds.push_back(s); }}};

    void SetUp() override
    {
        // The links go by position: own id, own gold, command reset, dialog opening, leaving the
        // card mode. Gold is read through the link at the time of the call, so a test can change
        // ownGold later.
        state.SetLinks({[] { return kOwn; }, [this] { return ownGold; }, [this] { ++commandResets; },
                        [this] { ++dialogsOpened; }, [this] { ++cardModesLeft; }});
    }
    // Table notices come as event 4 with category 116. Answers to commands use event 5 with
    // category 22 and are sent by hand in the request test.
    void Notice(int subtype, CObject& object) { handlers.OnGameNotify(4, 116, subtype, 0, &object); }
    void Open(LONG host = kOwn)
    {
        // The five values are the table id, the host, the stake, the highest raise and the lowest
        // raise.
        CCardPokerCreateField table;
        const LONG values[5] = {kTable, host, 100, 500, 50};
        std::copy(values, values + 5, table.m_nValue);
        Notice(1, table);
        ASSERT_TRUE(state.IsOpen());
    }
    // Total and remaining time travel as bytes, so keep both between 0 and 255.
    void Countdown(LONG id, int total, int remaining)
    {
        CCardPokerGameThinkingTime time;
        time.m_nValue2 = id;
        time.m_byValue1 = BYTE(total);
        time.m_byValue2 = BYTE(remaining);
        Notice(32, time);
    }
    // The copy has no limit of its own, so pass no more ids than m_nID holds.
    void Seat(std::initializer_list<LONG> ids)
    {
        CCardPokerPlayMember seats;
        seats.m_byCount = BYTE(ids.size());
        std::copy(ids.begin(), ids.end(), seats.m_nID);
        Notice(24, seats);
    }
};

// The notice objects are built first because the step table stores plain pointers to them. The
// steps depend on each other: every one starts from the state its predecessor left.
TEST_F(CardPokerTest, AGameOfNoticesSetsFieldsPhasesAndChangeFlagsInOrder)
{
    using S = CCardPokerState;
    CCardPokerCreateField create;
    const LONG values[5] = {kTable, kOther, 100, 500, 50};
    std::copy(values, values + 5, create.m_nValue);
    // With this flag the table opens with a game already running, which the ready notice then
    // ends.
    create.m_bFlag = 1;
    CCardPokerMember members;
    members.m_byCount = 2;
    members.m_nID[0] = kOther;
    members.m_nID[1] = kOwn;
    members.m_nSeatValue1[1] = 900;  // gold
    members.m_nSeatValue2[1] = -40;  // winnings
    // The seat bytes arrive as the ready flags, so both members count as ready until the deal
    // clears them.
    members.m_bySeatByte[0] = 1;
    members.m_bySeatByte[1] = 1;
    CCardPokerGameReady ready;
    CCardPokerPlayMember players;
    players.m_byCount = 2;
    players.m_nID[0] = kOther;
    players.m_nID[1] = kOwn;
    CCardPokerGameStart deal;
    deal.m_byCount = 2;
    deal.m_nID[0] = kOther;
    deal.m_nID[1] = kOwn;
    deal.m_nSeatValue[0] = deal.m_nSeatValue[1] = 100;
    const BYTE ownCards[5] = {0x0C, 0x1B, 0x2A, 0x39, 0x08};
    std::copy(ownCards, ownCards + 5, deal.m_byCard[1]);
    // The opponent's hand is not known at the deal, so its places hold the no-card value.
    std::fill(deal.m_byCard[0], deal.m_byCard[0] + 5, BYTE(POKER_NO_CARD));
    CCardPokerGameOrderPlayer turn;
    turn.m_nValue2 = kOwn;
    CCardPokerGameThinkingTime time;
    time.m_nValue2 = kOwn;
    time.m_byValue1 = 30;
    // 20 of 30 seconds is still above the half mark of 15, so this countdown plays no sound.
    time.m_byValue2 = 20;
    CCardPokerPlayerCard exchange;
    exchange.m_nValue2 = kOther;
    // Three cards were changed, but the notice carries the whole new hand of five.
    exchange.m_byValue = 3;
    const BYTE newCards[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    std::copy(newCards, newCards + 5, exchange.m_byCard);
    CCardPokerBase betting;
    CCardPokerBetCmd raise;
    raise.m_nValue2 = kOther;
    raise.m_byValue = 2;
    CCardPokerBase finalBetting;
    CCardPokerBetCmd fold;
    fold.m_nValue2 = kOwn;
    fold.m_byValue = 3;
    CCardPokerGameResult result;
    result.m_byCount = 2;
    result.m_nID[0] = kOther;
    result.m_nID[1] = kOwn;
    result.m_wSeatValue[0] = 8;
    // Sent as 0xFFFF and read back as a signed value, so the hand rank becomes -1.
    result.m_wSeatValue[1] = WORD(-1);
    result.m_bySeatByte[0] = 2;
    result.m_bySeatByte[1] = 3;
    result.m_bSeatFlag[0] = 1;

    // For each notice subtype: the phase and the exact set of change flags expected after it, and
    // further checks where there are any.
    const struct {
        int type;
        CObject* object;
        int phase;
        DWORD flags;
        std::function<void()> check;
    } steps[] = {
        {1, &create, 1, 0,
         [&] {
             EXPECT_EQ(state.tableId, kTable);
             EXPECT_EQ(state.hostId, kOther);
             EXPECT_EQ(state.stake, 100);
             // The current bet starts out equal to the stake.
             EXPECT_EQ(state.currentBet, 100);
             EXPECT_EQ(state.maxRaise, 500);
             EXPECT_EQ(state.minRaise, 50);
             EXPECT_EQ(state.cachedGold, 1000);
             EXPECT_TRUE(state.gameRunning);
             EXPECT_EQ(dialogsOpened, 1);
             EXPECT_EQ(commandResets, 1);
         }},
        {20, &members, 1, S::CHANGED_VALUES,
         [&] {
             EXPECT_EQ(state.CountMembers(), 2);
             EXPECT_EQ(state.CountReadyMembers(), 2);
             EXPECT_EQ(state.FindMember(kOwn)->gold, 900);
             EXPECT_EQ(state.FindMember(kOwn)->winnings, -40);
         }},
        {10, &ready, 1, S::CHANGED_PHASE, [&] { EXPECT_FALSE(state.gameRunning); }},
        {24, &players, 1, 0, [&] { EXPECT_EQ(state.CountPlayers(), 2); }},
        {11, &deal, 2, S::CHANGED_PHASE | S::CHANGED_VALUES | S::CHANGED_DEAL,
         [&] {
             EXPECT_TRUE(state.gameRunning);
             // Stays set from the deal until the first turn notice, which is the next step.
             EXPECT_TRUE(state.GetFirstTurnPending());
             EXPECT_EQ(state.CountReadyMembers(), 0);
             // The seat index follows the order of the dealt list, where the own id comes second.
             EXPECT_EQ(state.GetOwnSeatIndex(), 1);
             EXPECT_EQ(std::vector<BYTE>(state.seats[1].cards, state.seats[1].cards + 5),
                       std::vector<BYTE>(ownCards, ownCards + 5));
             EXPECT_EQ(state.seats[1].bet, 100);
         }},
        {31, &turn, 2, S::CHANGED_VALUES | S::CHANGED_TURN,
         [&] {
             EXPECT_TRUE(state.IsOwnTurn());
             EXPECT_FALSE(state.GetFirstTurnPending());
         }},
        {32, &time, 2, S::CHANGED_TIME,
         [&] {
             EXPECT_EQ(state.thinkingTotal, 30);
             EXPECT_EQ(state.thinkingLeft, 20);
         }},
        {30, &exchange, 2, S::CHANGED_NEW_CARDS | S::CHANGED_VALUES | S::CHANGED_EXCHANGE,
         [&] {
             EXPECT_TRUE(state.seats[0].exchanged);
             EXPECT_EQ(state.seats[0].exchangeCount, 3);
             EXPECT_EQ(state.seats[0].cards[4], 0x05);
             // The exchange is also remembered by player, apart from the count and cards in the
             // seat.
             EXPECT_EQ(state.lastExchangerId, kOther);
         }},
        {40, &betting, 3, S::CHANGED_PHASE | S::CHANGED_VALUES, [&] { EXPECT_EQ(state.turnId, 0); }},
        {41, &raise, 3, S::CHANGED_VALUES, [&] { EXPECT_EQ(state.seats[0].action, 2); }},
        {50, &finalBetting, 4, S::CHANGED_PHASE | S::CHANGED_VALUES, nullptr},
        {52, &fold, 4, S::CHANGED_VALUES, [&] { EXPECT_EQ(state.seats[1].action, 3); }},
        {61, &result, 5, S::CHANGED_PHASE | S::CHANGED_RESULT | S::CHANGED_VALUES,
         [&] {
             EXPECT_EQ(state.seats[0].handRank, 8);
             EXPECT_TRUE(state.seats[0].winner);
             EXPECT_EQ(state.seats[1].handRank, -1);
             EXPECT_FALSE(state.seats[1].winner);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.type);
        // Cleared before the notice, so the comparison sees just the flags this step has set.
        state.changeFlags = 0;
        Notice(step.type, *step.object);
        EXPECT_EQ(state.phase, step.phase);
        EXPECT_EQ(state.changeFlags, step.flags);
        if (step.check) step.check();
    }
    // 2825 belongs to the own turn and 2829 to the result without a win. The opponent's actions
    // add nothing.
    EXPECT_EQ(sounds, (std::vector<int>{2825, 2829}));
}

TEST_F(CardPokerTest, NoticesOtherThanTheTableOnesChangeNothingWithoutATable)
{
    CCardPokerMember members;
    members.m_byCount = 1;
    members.m_nID[0] = kOwn;
    CCardPokerGameStart deal;
    deal.m_byCount = 1;
    deal.m_nID[0] = kOwn;
    CCardPokerGameOrderPlayer turn;
    turn.m_nValue2 = kOwn;
    CCardPokerGameThinkingTime time;
    time.m_nValue2 = kOwn;
    time.m_byValue1 = 10;
    CCardPokerReward reward;
    reward.m_nValue[1] = 300;
    CCardPokerBase base;
    CCardPokerGameResult result;
    result.m_byCount = 1;
    result.m_nID[0] = kOwn;
    CCardPokerGameReady ready;
    // Open was not called, so these must be dropped although several of them name the own player.
    const std::pair<int, CObject*> notices[] = {{10, &ready}, {11, &deal},  {20, &members}, {23, &reward},
                                                {31, &turn},  {32, &time},  {40, &base},    {50, &base},
                                                {51, &base},  {61, &result}};
    for (const auto& [type, object] : notices) {
        Notice(type, *object);
        EXPECT_EQ(state.changeFlags, 0u) << type;
        EXPECT_EQ(state.phase, 0) << type;
        EXPECT_EQ(state.CountMembers() + state.CountPlayers(), 0) << type;
        EXPECT_EQ(state.reward + state.turnId, 0) << type;
    }
    EXPECT_TRUE(sounds.empty());
    // The start result's sound needs no table.
    CCardPokerGameStartResult start;
    Notice(60, start);
    EXPECT_EQ(sounds, std::vector<int>{2827});
}

TEST_F(CardPokerTest, ListsLongerThanTheTableFillFivePlacesAndStartGameStops)
{
    Open();
    state.changeFlags = 0;
    // The own id stands fifth, in the last place that fits, and id 6 is the one that falls off.
    const LONG six[6] = {kOther, kThird, 4, 5, kOwn, 6};
    // FALSE reports that the list was too long, but its first five ids are taken over all the
    // same.
    EXPECT_FALSE(state.SetMembers(6, six));
    EXPECT_EQ(state.CountMembers(), 5);
    EXPECT_EQ(state.members[4].characterId, kOwn);
    EXPECT_TRUE(state.SetMemberReady(kOwn, 1));
    EXPECT_FALSE(state.SetMemberReady(6, 1));
    // SetMembers and SetMemberReady ran before, so the flags are cleared to show what StartGame
    // alone does.
    state.changeFlags = 0;
    EXPECT_FALSE(state.StartGame(6, six));
    EXPECT_EQ(state.CountPlayers(), 5);
    // The rest of the start was skipped: no deal, no ready flags cleared.
    EXPECT_FALSE(state.gameRunning);
    EXPECT_EQ(state.changeFlags & CCardPokerState::CHANGED_DEAL, 0u);
    EXPECT_TRUE(state.FindMember(kOwn)->ready);
    // Through the handler a decoded list is at most five long.
    CCardPokerPlayMember seats;
    // The count claims far more ids than the notice can hold. Each place names the opponent, so
    // the last seat shows that the list was used to its end and the own id is gone from the seats.
    seats.m_byCount = 200;
    for (LONG& id : seats.m_nID) id = kOther;
    Notice(24, seats);
    EXPECT_EQ(state.seats[POKER_SEATS - 1].characterId, kOther);
    EXPECT_EQ(state.FindSeat(kOwn), nullptr);
}

TEST_F(CardPokerTest, ReconnectRestoresMembersInPhaseOneAndTheWholeGameInPhaseFive)
{
    CCardPokerReconnect r;
    // The third value is the player whose turn it is, the seventh the reward and the eighth the
    // current bet. The others are the table, the host, the stake and the raise limits, as when a
    // table is created.
    const LONG values[8] = {kTable, kOwn, kOther, 100, 500, 50, 700, 250};
    std::copy(values, values + 8, r.m_nValue);
    // The phase to restore. It decides whether the seat list further down is used.
    r.m_byValue1 = 1;
    r.m_bFlag = 1;
    r.m_byValue2 = 30;
    r.m_byValue3 = 12;
    // The first list restores the members: gold from m_nValueA1, winnings from m_nValueB1 and
    // readiness from m_byByte1.
    r.m_byCount1 = 2;
    r.m_nID1[0] = kOwn;
    r.m_nID1[1] = kOther;
    r.m_nValueA1[0] = 800;
    r.m_nValueB1[0] = 25;
    r.m_byByte1[1] = 1;
    // The second list restores the seats, with bet, hand rank, action, exchange count and winner.
    // In phase 1 it is left out, so no player is counted although two are sent.
    r.m_byCount2 = 2;
    r.m_nID2[0] = kOwn;
    r.m_nID2[1] = kOther;
    r.m_nValueA2[1] = 250;
    r.m_wValue2[0] = 3;
    r.m_wValue2[1] = 9;
    r.m_byByteA2[0] = 1;
    // The byte 255 comes back as -1, so the exchange count is read as a signed value.
    r.m_byByteB2[1] = BYTE(-1);
    r.m_bFlag2[1] = 1;
    std::fill(r.m_byCard[1], r.m_byCard[1] + 5, BYTE(0x21));
    // The third list holds the kept cards.
    r.m_byCount3 = 2;
    r.m_byExtra[0] = 0x21;
    r.m_byExtra[1] = 0x22;
    Notice(70, r);
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(state.phase, 1);
    EXPECT_EQ(state.CountMembers(), 2);
    EXPECT_EQ(state.FindMember(kOwn)->gold, 800);
    EXPECT_EQ(state.FindMember(kOwn)->winnings, 25);
    EXPECT_TRUE(state.FindMember(kOther)->ready);
    EXPECT_EQ(state.CountPlayers(), 0);
    EXPECT_EQ(state.reward, 700);
    EXPECT_EQ(state.currentBet, 250);
    EXPECT_EQ(state.thinkingLeft, 12);
    EXPECT_EQ(state.changeFlags, DWORD(CCardPokerState::CHANGED_RESYNC));
    EXPECT_TRUE(state.gameRunning);

    // Nothing but the phase changes, so the differences below come from it alone.
    r.m_byValue1 = 5;
    Notice(70, r);
    EXPECT_EQ(state.phase, 5);
    EXPECT_EQ(state.CountPlayers(), 2);
    EXPECT_EQ(state.turnId, kOther);
    EXPECT_EQ(state.FindSeat(kOther)->handRank, 9);
    EXPECT_TRUE(state.FindSeat(kOther)->winner);
    EXPECT_EQ(state.FindSeat(kOther)->bet, 250);
    EXPECT_EQ(state.FindSeat(kOther)->exchangeCount, -1);
    EXPECT_EQ(state.FindSeat(kOwn)->action, 1);
    EXPECT_EQ(state.keptCount, 2);
    EXPECT_TRUE(state.IsKeptCard(0x22));
    // Only the resynchronisation is announced: no result banner runs.
    EXPECT_EQ(state.changeFlags, DWORD(CCardPokerState::CHANGED_RESYNC));
}

TEST_F(CardPokerTest, KeptCardsNeverPassFive)
{
    const BYTE kept[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine cards are offered and the first five stay, so card 5 is kept and card 6 is not.
    state.SetKeptCards(9, kept);
    EXPECT_EQ(state.keptCount, 5);
    EXPECT_TRUE(state.IsKeptCard(5));
    EXPECT_FALSE(state.IsKeptCard(6));
    // A negative count is taken as an empty list and clears what was kept before.
    state.SetKeptCards(-3, kept);
    EXPECT_EQ(state.keptCount, 0);
    EXPECT_FALSE(state.IsKeptCard(1));
}

TEST_F(CardPokerTest, CountdownSoundsAtHalfAndTenthOfTheOwnTurn)
{
    Open();
    // The rows build on each other, because a sound marks the moment a limit is reached. From 60
    // to 50 reaches half of 100, from 20 to 10 reaches a tenth, and 40 in between is silent. After
    // 30, a remaining time of 5 sounds even with a total of 0, but is not repeated by the next
    // row. The opponent's countdown stays silent.
    const struct {
        LONG id;
        int total;
        int remaining;
        bool sound;
    } steps[] = {
        {kOwn, 100, 60, false},   {kOwn, 100, 50, true},    {kOwn, 100, 40, false}, {kOwn, 100, 20, false},
        {kOwn, 100, 10, true},    {kOwn, 100, 30, false},   {kOwn, 0, 5, true},     {kOwn, 100, 5, false},
        {kOther, 100, 60, false}, {kOther, 100, 50, false},
    };
    for (const auto& s : steps) {
        sounds.clear();
        Countdown(s.id, s.total, s.remaining);
        EXPECT_EQ(sounds, s.sound ? std::vector<int>{1541} : std::vector<int>{}) << s.total << " " << s.remaining;
    }
    EXPECT_EQ(state.changeFlags & CCardPokerState::CHANGED_VALUES, 0u);
    // Reaching zero marks the values as changed, which the earlier countdown steps did not do, and
    // time is up.
    Countdown(kOwn, 100, 0);
    EXPECT_NE(state.changeFlags & CCardPokerState::CHANGED_VALUES, 0u);
    EXPECT_TRUE(state.IsTimeUp());
}

TEST_F(CardPokerTest, ResultSoundsOfTheOwnSeat)
{
    Open();
    Seat({kOther, kOwn});
    EXPECT_NE(state.FindSeat(kOwn), nullptr);

    CCardPokerGameResult result;
    result.m_byCount = 2;
    result.m_nID[0] = kOther;
    result.m_nID[1] = kOwn;
    // A hand rank alone makes no winner. Without the seat flag the losing sound 2829 plays.
    result.m_wSeatValue[1] = 7;
    Notice(61, result);
    EXPECT_EQ(sounds, std::vector<int>{2829});
    EXPECT_EQ(state.phase, 5);
    EXPECT_EQ(state.FindSeat(kOwn)->handRank, 7);
    sounds.clear();
    result.m_bSeatFlag[1] = 1;
    // The table is already in phase 5, and a further result is still handled. With the flag set
    // the sound is 2828.
    Notice(61, result);
    EXPECT_EQ(sounds, std::vector<int>{2828});
}

TEST_F(CardPokerTest, NoticesWaitForAnOpenTableAndTheTurnSound)
{
    CCardPokerGameReady ready;
    // No table is open yet, so the ready notice must not move the phase.
    Notice(10, ready);
    EXPECT_EQ(state.phase, 0);

    Open();
    Seat({kOwn});
    CCardPokerGameOrderPlayer turn;
    turn.m_nValue2 = kOwn;
    Notice(31, turn);
    EXPECT_EQ(state.turnId, kOwn);
    EXPECT_EQ(sounds, std::vector<int>{2825});
    turn.m_nValue2 = kOther;
    Notice(31, turn);
    // The list was not cleared, so the single entry shows that the opponent's turn added no sound.
    EXPECT_EQ(sounds, std::vector<int>{2825});

    CCardPokerDestroyField closed;
    // Closing the table also leaves the card mode, once, through the link set in SetUp.
    Notice(2, closed);
    EXPECT_FALSE(state.IsOpen());
    EXPECT_EQ(cardModesLeft, 1);
}

TEST_F(CardPokerTest, TwoRequestsInFlightAndAFailedAnswer)
{
    Open();
    // The count covers both requests, while the subtype remembers just the later one.
    state.BeginRequest(6);
    state.BeginRequest(7);
    state.pendingBet = CCardPokerState::PENDING_RAISE;
    state.exchangeSent = TRUE;
    EXPECT_EQ(state.pendingCount, 2);
    EXPECT_EQ(state.pendingSubtype, 7);
    state.Tick(4.0f);
    // A positive result settles one request. The other is still open, so the timer goes on from 10
    // - 4 = 6 seconds and the pending raise stays.
    handlers.OnGameNotify(5, 22, 6, 1, nullptr);
    EXPECT_EQ(state.pendingCount, 1);
    EXPECT_FLOAT_EQ(state.pendingTimer, 6.0f);
    EXPECT_EQ(state.pendingBet, CCardPokerState::PENDING_RAISE);
    state.changeFlags = 0;
    // A negative result for the last request undoes the raise and the exchange mark, and flags the
    // values as changed.
    handlers.OnGameNotify(5, 22, 7, -3, nullptr);
    EXPECT_FALSE(state.IsRequestPending());
    EXPECT_EQ(state.pendingTimer, 0.0f);
    EXPECT_EQ(state.pendingSubtype, 0);
    EXPECT_EQ(state.pendingBet, CCardPokerState::PENDING_NONE);
    EXPECT_FALSE(state.exchangeSent);
    EXPECT_EQ(state.changeFlags, DWORD(CCardPokerState::CHANGED_VALUES));
    // An answer without a request changes nothing.
    state.changeFlags = 0;
    // Same kind of failure, but nothing is pending now, so a late answer cannot disturb the state.
    handlers.OnGameNotify(5, 22, 2, -3, nullptr);
    EXPECT_EQ(state.changeFlags, 0u);
}

TEST_F(CardPokerTest, TenSecondsWithoutAnswerCountAsAFailure)
{
    Open();
    // Recording a command also opens a request, so the ten seconds start here.
    state.RecordPokerCommand(5);
    state.exchangeSent = TRUE;
    // Nine seconds leave one on the timer. The next tick uses it up and has the same effect as a
    // failed answer.
    for (int i = 0; i < 9; ++i) state.Tick(1.0f);
    EXPECT_TRUE(state.IsRequestPending());
    EXPECT_TRUE(state.exchangeSent);
    state.changeFlags = 0;
    state.Tick(1.0f);
    EXPECT_FALSE(state.IsRequestPending());
    EXPECT_FALSE(state.exchangeSent);
    EXPECT_EQ(state.changeFlags, DWORD(CCardPokerState::CHANGED_VALUES));
}

TEST_F(CardPokerTest, TheFrameNoticesTheOwnGoldOnlyOutsideTheExchangeWithATurn)
{
    Open();
    Seat({kOwn, kOther});
    // Gold is noticed when somebody has the turn and the phase is not 2, the exchange. The second
    // row fails on the phase, the third on the missing turn.
    const struct {
        int phase;
        LONG turn;
        bool noticed;
    } cases[] = {{3, kOther, true}, {2, kOther, false}, {3, 0, false}, {4, kOwn, true}};
    for (const auto& c : cases) {
        state.phase = c.phase;
        state.turnId = c.turn;
        state.changeFlags = 0;
        // The gold differs from the cached value in each case. Changes passed over are not lost:
        // 1010 is noticed, 1020 and 1030 are not, and the last case catches up with 1040.
        ownGold += 10;
        state.Tick(0.016f);
        EXPECT_EQ((state.changeFlags & CCardPokerState::CHANGED_GOLD) != 0, c.noticed) << c.phase << " " << c.turn;
        EXPECT_EQ(state.cachedGold == ownGold, c.noticed);
    }
}

TEST_F(CardPokerTest, TheOwnSelectionCollectsMarkedAndKeepsTheOthers)
{
    Open();
    Seat({kOwn});
    const BYTE cards[5] = {0x10, 0x21, 0x32, 0x03, 0x0C};
    state.SetSeatCards(kOwn, cards);
    state.ToggleCardSelection(1);
    state.ToggleCardSelection(4);
    state.ToggleCardSelection(2);
    // The second toggle takes the mark off again, which leaves the cards 1 and 4 selected.
    state.ToggleCardSelection(2);
    // Positions outside 0 to 4 are ignored and do not change the count.
    state.ToggleCardSelection(5);
    state.ToggleCardSelection(-1);
    EXPECT_EQ(state.selectedCount, 2);
    BYTE out[5] = {};
    // The selected cards come out in hand order: 0x21 from place 1, then 0x0C from place 4.
    EXPECT_EQ(state.CollectSelectedCards(kOwn, out), 2);
    EXPECT_EQ(out[0], 0x21);
    EXPECT_EQ(out[1], 0x0C);
    // This player has no seat, so nothing is collected.
    EXPECT_EQ(state.CollectSelectedCards(kOther, out), 0);
    // The complement of the selection is kept, here the places 0, 2 and 3, in hand order and
    // without gaps.
    state.KeepUnselectedCards();
    EXPECT_EQ(state.keptCount, 3);
    EXPECT_EQ(std::vector<BYTE>(state.keptCards, state.keptCards + 3), (std::vector<BYTE>{0x10, 0x32, 0x03}));
}

}  // namespace
