// The card poker table kept by its notices: the countdown sounds of the own
// turn, the result sounds, the seat counts checked against the table, and
// the notices ignored while no table is open.
#include "community/cardpoker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr LONG kOwn = 0x01000001;
constexpr LONG kOther = 0x01000002;

class CardPokerTest : public testing::Test {
protected:
    CCardPokerState state;
    std::vector<int> sounds;
    CCardPokerHandlers handlers{state,
                                {[] { return kOwn; }, [this](int s, bool) { sounds.push_back(s); }, nullptr, nullptr}};

    void Notice(int subtype, CObject& object) { handlers.OnGameNotify(4, 116, subtype, 0, &object); }
    void Open()
    {
        CCardPokerCreateField table;
        table.m_nValue[0] = 3;
        Notice(1, table);
        ASSERT_TRUE(state.IsActive());
    }
    void Countdown(LONG id, int total, int remaining)
    {
        CCardPokerGameThinkingTime time;
        time.m_nValue2 = id;
        time.m_byValue1 = BYTE(total);
        time.m_byValue2 = BYTE(remaining);
        Notice(32, time);
    }
};

TEST_F(CardPokerTest, CountdownSoundsAtHalfAndTenthOfTheOwnTurn)
{
    Open();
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
    EXPECT_FALSE(state.IsChanged());
    Countdown(kOwn, 100, 0);
    EXPECT_TRUE(state.IsChanged());
}

TEST_F(CardPokerTest, ResultSoundsOfTheOwnSeat)
{
    Open();
    CCardPokerPlayMember seats;
    seats.m_byCount = 2;
    seats.m_nID[0] = kOther;
    seats.m_nID[1] = kOwn;
    Notice(24, seats);
    EXPECT_TRUE(state.IsSeated());

    CCardPokerGameResult result;
    result.m_byCount = 2;
    result.m_nID[0] = kOther;
    result.m_nID[1] = kOwn;
    result.m_wSeatValue[1] = 7;
    Notice(61, result);
    EXPECT_EQ(sounds, std::vector<int>{2829});
    EXPECT_EQ(state.GetPhase(), 5);
    EXPECT_EQ(state.GetSeat(1).wResult, 7);
    sounds.clear();
    result.m_bSeatFlag[1] = 1;
    Notice(61, result);
    EXPECT_EQ(sounds, std::vector<int>{2828});
}

TEST_F(CardPokerTest, SeatCountsAreHeldToTheTable)
{
    Open();
    CCardPokerPlayMember seats;
    seats.m_byCount = 200;
    for (LONG& id : seats.m_nID) id = kOther;
    Notice(24, seats);
    EXPECT_EQ(state.GetSeat(POKER_SEATS - 1).nId, kOther);
    EXPECT_FALSE(state.IsSeated());
}

TEST_F(CardPokerTest, NoticesWaitForAnOpenTableAndTheTurnSound)
{
    CCardPokerGameReady ready;
    Notice(10, ready);
    EXPECT_EQ(state.GetPhase(), 0);
    CCardPokerGameStartResult start;
    Notice(60, start);
    EXPECT_EQ(sounds, std::vector<int>{2827});

    Open();
    CCardPokerPlayMember seats;
    seats.m_byCount = 1;
    seats.m_nID[0] = kOwn;
    Notice(24, seats);
    CCardPokerGameOrderPlayer turn;
    turn.m_nValue2 = kOwn;
    Notice(31, turn);
    EXPECT_EQ(state.GetTurn(), kOwn);
    EXPECT_EQ(sounds.back(), 2825);

    CCardPokerDestroyField closed;
    Notice(2, closed);
    EXPECT_FALSE(state.IsActive());
}

TEST_F(CardPokerTest, AnswersEndTheWait)
{
    state.RecordPokerCommand(4);
    EXPECT_TRUE(state.IsWaiting());
    handlers.OnGameNotify(5, 22, 4, -3, nullptr);
    EXPECT_FALSE(state.IsWaiting());
    EXPECT_EQ(state.GetLastAnswer(), -3);
}

}  // namespace
