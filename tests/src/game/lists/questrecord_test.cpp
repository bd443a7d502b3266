// The quest record: outline and progress reset and copy, step icons,
// counter totals, the party list and the quest kind.
#include <gtest/gtest.h>

#include "game/model/questrecord.h"

namespace {

// Exercises the quest model directly, with no window or dispatcher involved. This helper builds
// steps with a fixed text for the tests that need them. The tests fill progress, outline and party
// list objects with marked values, run one reset, copy or lookup function, and compare what
// changed with what had to stay. Counter totals are derived from a base and a list of values, so
// they are also used to prove that a copied progress still computes the same result.
CQuestInfoStep Step(DWORD id, BYTE type, BYTE done, DWORD value)
{
    CQuestInfoStep step;
    step.InitStep(id, type, done, CString(u"step"), value);
    return step;
}

}  // namespace

TEST(QuestRecord, StepDisplayIndex)
{
    struct Case {
        BYTE type;
        BYTE done;
        DWORD value;
        int index;
    };
    // The finished rows fit type + 1 up to type 5 and type + 2 from 6 to 12, because type 6 takes
    // two extra indexes while unfinished: 7 with value 0 and 15 with value 4. Finished types 13
    // and 255 fall back to 0. The {7, 1, 9, 9} row shows a finished step of that type getting its
    // plain index despite a nonzero value.
    const Case cases[] = {
        {6, 0, 0, 7}, {6, 0, 4, 15},  {0, 1, 0, 1},  {5, 1, 0, 6},   {6, 1, 0, 8},
        {7, 1, 9, 9}, {12, 1, 0, 14}, {13, 1, 0, 0}, {255, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStepDisplayIndex(Step(1, c.type, c.done, c.value)), c.index)
            << int(c.type) << "/" << int(c.done) << "/" << c.value;
}

TEST(QuestRecord, InitStepEmptiesTheSecondText)
{
    CQuestInfoStep step;
    // Stale text is planted first, so the later emptiness check proves that InitStep clears it.
    step.m_strText2 = u"old";
    step.InitStep(4, 2, 1, CString(u"first"), 9);
    EXPECT_EQ(step.m_dwId, 4u);
    EXPECT_EQ(step.m_strText1, CString(u"first"));
    EXPECT_TRUE(step.m_strText2.IsEmpty());
    EXPECT_EQ(step.m_dwValue, 9u);
}

TEST(QuestRecord, CounterTotalIsTheBasePlusTheFirstMembers)
{
    CQuestProgress progress;
    // Group index 1 feeds GetCounterTotal2; the numbered getters count from one. The reference
    // lets the loop below change the group inside progress.
    SQuestCounterGroup& group = progress.m_counters.m_groups[1];
    group.m_nBase = 10;
    for (LONG v : {1, 2, 4}) group.m_values.Add(v);
    // The member count is clamped to the values present: 2 gives 10 + 1 + 2 = 13, 3 gives 17, and
    // 9 also gives 17 instead of reading past the end. Zero and negative counts leave the base,
    // 10.
    const std::pair<LONG, LONG> cases[] = {{0, 10}, {-3, 10}, {2, 13}, {3, 17}, {9, 17}};
    for (const auto& [members, total] : cases) {
        group.m_nMembers = members;
        EXPECT_EQ(GetCounterTotal2(progress), total) << members;
    }
    // Group 1 still totals 17 here, so these zeros show that the groups do not leak into each
    // other.
    EXPECT_EQ(GetCounterTotal1(progress), 0);
    EXPECT_EQ(GetCounterTotal4(progress), 0);
}

TEST(QuestRecord, ResetClearsTheOutlineButItsNameAndResetsTheProgress)
{
    CQuestRecord record;
    // A new record starts in state 3, the same state a reset returns to.
    EXPECT_EQ(record.GetProgress().m_dwState, 3u);
    record.m_dwId = 77;
    record.m_strName = u"Silk road";
    record.m_key = CItemID(1, 2, 3);
    record.m_dwValue6 = 5;
    // This reference is read again after the reset, so the checks rely on ResetQuest changing the
    // progress in place.
    CQuestProgress& progress = record.GetProgress();
    progress.m_dwValue1 = 1;
    // Moves the state off its default, so finding 3 later must come from the reset.
    progress.m_dwState = 0;
    progress.m_dwValue3 = 2;
    progress.m_dwValue5 = 4;
    progress.m_strText = u"kept";
    progress.AddStep(Step(1, 0, 0, 0));

    ResetQuest(record);
    EXPECT_EQ(record.GetOutline().m_dwId, 0u);
    EXPECT_TRUE(record.m_key.IsNull());
    EXPECT_EQ(record.m_dwValue6, 0u);
    EXPECT_EQ(record.m_strName, CString(u"Silk road"));
    EXPECT_EQ(progress.m_dwValue1, 0u);
    EXPECT_EQ(progress.m_dwState, 3u);
    EXPECT_EQ(progress.m_dwValue3, 0u);
    EXPECT_EQ(progress.m_dwValue5, 0u);
    // The progress text and its steps survive a reset; a caller that wants them gone has to
    // replace them, as SetProgress does.
    EXPECT_EQ(progress.m_strText, CString(u"kept"));
    EXPECT_EQ(progress.m_steps.GetCount(), 1);
}

TEST(QuestRecord, SetProgressReplacesStepsAndCounters)
{
    CQuestRecord record;
    // Three old steps against one new one: appending would leave four, and overwriting only the
    // head would leave three.
    record.GetProgress().AddStep(Step(1, 0, 0, 0));
    record.GetProgress().AddStep(Step(2, 0, 0, 0));
    record.GetProgress().AddStep(Step(3, 0, 0, 0));

    CQuestProgress progress;
    progress.m_dwState = 1;
    progress.m_strText = u"sail";
    progress.AddStep(Step(8, 6, 1, 0));
    progress.m_current = Step(9, 2, 0, 5);
    progress.m_byBlock[15] = 0xAB;
    // With one member counted, the total is 100 + 7 = 107; a copy that lost the count or the
    // values would not reach it.
    progress.m_counters.m_groups[3].m_nMembers = 1;
    progress.m_counters.m_groups[3].m_nBase = 100;
    LONG v = 7;
    progress.m_counters.m_groups[3].m_values.Add(v);
    DWORD extra = 5;
    // This list sits beside the groups and is separate from their own values, so it is checked on
    // its own.
    progress.m_counters.m_values.Add(extra);

    SetProgress(record, progress);
    const CQuestProgress& held = record.GetProgress();
    EXPECT_EQ(held.m_dwState, 1u);
    EXPECT_EQ(held.m_strText, CString(u"sail"));
    ASSERT_EQ(held.m_steps.GetCount(), 1);
    EXPECT_EQ(held.m_steps.GetHead().m_dwId, 8u);
    EXPECT_EQ(held.m_current.m_dwValue, 5u);
    EXPECT_EQ(held.m_byBlock[15], 0xAB);
    EXPECT_EQ(GetCounterTotal4(held), 107);
    ASSERT_EQ(held.m_counters.m_values.GetSize(), 1);
    EXPECT_EQ(held.m_counters.m_values[0], 5u);
}

TEST(QuestRecord, OutlineCopyTakesEveryField)
{
    CQuestOutline outline;
    outline.m_dwId = 3;
    outline.m_strName = u"Pearls";
    // Uses an element past the first, so copying just the start of the array would be noticed.
    outline.m_wValues[2] = 9;
    outline.m_dwValueC = 4;
    CQuestOutline copy;
    copy.CopyFrom(outline);
    EXPECT_EQ(copy.m_dwId, 3u);
    EXPECT_EQ(copy.m_strName, CString(u"Pearls"));
    EXPECT_EQ(copy.m_wValues[2], 9);
    EXPECT_EQ(copy.m_dwValueC, 4u);
}

TEST(QuestRecord, PartyListCopyLeavesExactlyTheCopies)
{
    CQuestPartyInfoList source;
    for (DWORD id : {1u, 2u}) {
        auto info = std::make_unique<CQuestPartyInfo>();
        info->m_dwId = id;
        info->m_strName = u"mate";
        // The list takes over the object, leaving info null after the move.
        source.Add(std::move(info));
    }
    CQuestPartyInfoList target;
    // The target starts longer than the source, so the copy must drop the surplus entries as well
    // as fill in the new ones.
    for (int i = 0; i < 5; ++i) target.Add(std::make_unique<CQuestPartyInfo>());
    target.CopyFrom(source);
    ASSERT_EQ(target.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Differing pointers prove a deep copy: each list owns its entries, so emptying the target
        // cannot free the source's objects.
        EXPECT_NE(target.GetAt(i), source.GetAt(i));
        EXPECT_EQ(target.GetAt(i)->m_dwId, DWORD(i + 1));
        EXPECT_EQ(target.GetAt(i)->m_strName, CString(u"mate"));
    }
    target.DeleteAll();
    EXPECT_TRUE(target.IsEmpty());
}

TEST(QuestRecord, MapQuestKind)
{
    // Kinds 0 to 3 map to kind + 2, as in 3 to 5, and the values just outside that range, -1 and
    // 4, give -1.
    const std::pair<int, int> cases[] = {{-1, -1}, {0, 2}, {1, 3}, {3, 5}, {4, -1}};
    for (const auto& [kind, mapped] : cases) EXPECT_EQ(MapQuestKind(kind), mapped) << kind;
}
