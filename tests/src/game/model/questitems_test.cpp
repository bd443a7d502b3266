// Quest entries, job entries and the contest record.
#include <gtest/gtest.h>

#include "game/model/questitems.h"

// Covers default values, derived amounts and copying in the quest, job and contest records. Values
// go in through setters or straight into public arrays, and the tests then compare the sums and
// flags computed from them. The contest test builds up one record in steps, so its later totals
// depend on the base values and scores written earlier.
TEST(QuestItems, NewQuestItemAndItsAmounts)
{
    CQuestItem item;
    EXPECT_EQ(item.GetId(), -1);
    EXPECT_EQ(item.GetFourthValue(), 1u);
    EXPECT_TRUE(item.GetText().IsEmpty());
    // The first argument is the low half and the second the high half of a signed 64-bit amount.
    // All bits set therefore reads as -1, and (2, 1) gives 1 * 2^32 + 2 = 0x100000002.
    item.SetFirstAmount(0xFFFFFFFFu, 0xFFFFFFFFu);
    item.SetSecondAmount(2, 1);
    EXPECT_EQ(item.GetFirstAmount(), -1);
    EXPECT_EQ(item.GetSecondAmount(), 0x100000002LL);
    CQuestItemArray array;
    array.SetSize(2);
    EXPECT_EQ(array[1].GetId(), -1);
}

TEST(QuestItems, AreItemsFilled)
{
    struct Case {
        SQuestRequiredItem items[3];
        BOOL filled;
    };
    // A row with a first value of 0 is skipped, so {0, 5} does no harm. A row with a nonzero first
    // value needs a nonzero second one, and a single failing row, as {3, 0} in the last case,
    // makes the whole result FALSE.
    const Case cases[] = {
        {{{12, 3}, {0, 0}, {0, 0}}, TRUE},
        {{{12, 0}, {0, 0}, {0, 0}}, FALSE},
        {{{0, 0}, {0, 5}, {7, 1}}, TRUE},
        {{{1, 1}, {2, 2}, {3, 0}}, FALSE},
    };
    for (const Case& c : cases) {
        CQuestItem item;
        for (int i = 0; i < 3; ++i) item.SetRequiredItem(i, c.items[i]);
        EXPECT_EQ(item.AreItemsFilled(), c.filled);
    }
}

TEST(QuestItems, JobItemDefaults)
{
    CJobItem job;
    EXPECT_EQ(job.GetFlag1(), 1u);
    EXPECT_EQ(job.GetFlag2(), 1u);
    EXPECT_EQ(job.GetAmount(), 0);
    const DWORD block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    job.SetBlock(block);
    const CJobItem copy = job;
    EXPECT_EQ(copy.GetBlockValue(9), 10u);
}

TEST(QuestItems, ContestRowsAndTotals)
{
    CContestData contest;
    const DWORD row[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) contest.m_sides[1].m_dwRows[2][i] = row[i];
    // The points weight the columns by 1, 2 and 3: 1*1 + 2*2 + 3*3 = 14. The total is the plain
    // sum, 1 + 2 + 3 = 6.
    EXPECT_EQ(contest.RowPoints(1, 2), 14u);
    EXPECT_EQ(contest.RowTotal(1, 2), 6u);
    EXPECT_EQ(contest.RowTotal(0, 0), 0u);

    for (DWORD i = 0; i < 5; ++i) contest.m_dwBase[i] = 100 * (i + 1);
    SContestSide& first = contest.m_sides[0];
    first.m_dwMembers = 2;
    const DWORD scores[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) first.m_dwScoresA[i] = first.m_dwScoresB[i] = scores[i];
    // Two members count, so the scores give 1 + 2 = 3. Side 0 adds base value 1 (200) for A and
    // base value 2 (300) for B.
    EXPECT_EQ(contest.TotalA(0), 203u);
    EXPECT_EQ(contest.TotalB(0), 303u);
    contest.m_sides[1].m_dwMembers = 9;  // no more than four members count
    for (int i = 0; i < 4; ++i) contest.m_sides[1].m_dwScoresA[i] = scores[i];
    // Side 1 uses base values 3 and 4: 400 + 1 + 2 + 4 + 8 = 415 for A, and 500 alone for B
    // because its B scores were left at zero.
    EXPECT_EQ(contest.TotalA(1), 415u);
    EXPECT_EQ(contest.TotalB(1), 500u);

    CTopScorerData top;
    top.SetName(u"Ada");
    top.SetRank(2);
    contest.GetTopScorers().Add(top);
    const CContestData copy = contest;
    ASSERT_EQ(copy.GetTopScorers().GetSize(), 1);
    EXPECT_EQ(copy.GetTopScorers()[0].GetName(), CString(u"Ada"));
    SStillImageKey key;
    ASSERT_TRUE(GetFixedItemIcon(key));
    EXPECT_EQ(key, (SStillImageKey{1, 15, 1501000}));
}
