/*
 * Checks the queue that holds messages for the player. There is one place for a fatal warning,
 * which is read without being removed, and a list of other warnings, which are looked at oldest
 * first and removed by number. Both kinds draw their numbers from one counter, which wraps to 1
 * and is not reset by clearing. The last test covers the global access to the current queue.
 */
#include "scenes/warningqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "numbered_messages.h"

namespace {

// The messages come out as "id:first/second", so a check shows both which message was chosen and
// which numbers went into it. The map is built once and shared by the tests.
const CFormatMessageMap& CaptionMessages()
{
    static const CFormatMessageMap* const map = testsupport::MakeNumberedMessages({1141, 1146, 1190});
    return *map;
}

class WarningQueueTest : public ::testing::Test {
protected:
    WarningQueueTest() { context.SetGameMessageMap(0, &CaptionMessages()); }

    static std::u16string W(const CString& s) { return std::u16string(s.GetString()); }

    CDataContext context;
    CWarningQueue queue;
};

TEST_F(WarningQueueTest, FirstFatalWarningHoldsUntilCleared)
{
    CWarningMessageElement out;
    EXPECT_FALSE(queue.TakeFatalWarning(out));

    queue.PostFatalCode(2, 10054);
    // While a fatal warning is set, this one and the next code are dropped. They use up no number
    // either: the notice further down gets 2.
    queue.PostFatalWarning(CString(u"later"));
    queue.PostFatalCode(3, 3);
    ASSERT_TRUE(queue.TakeFatalWarning(out));
    EXPECT_EQ(out.m_dwSequence, 1u);
    EXPECT_EQ(W(out.m_strText), u"1141:2/10054");
    EXPECT_EQ(W(out.m_strCaption), u"1146:2/10054");
    EXPECT_EQ(out.m_nKind, CWarningMessageElement::FATAL_QUESTION);
    // Taking it leaves it set.
    ASSERT_TRUE(queue.TakeFatalWarning(out));
    EXPECT_EQ(W(out.m_strText), u"1141:2/10054");

    // The notice replaces it and asks only for a confirmation.
    queue.PostFatalNotice(CString(u"once"));
    ASSERT_TRUE(queue.TakeFatalWarning(out));
    EXPECT_EQ(out.m_dwSequence, 2u);
    EXPECT_EQ(W(out.m_strText), u"once");
    EXPECT_EQ(W(out.m_strCaption), u"1190:0/0");  // no numbers given
    EXPECT_EQ(out.m_nKind, CWarningMessageElement::FATAL_NOTICE);

    queue.ClearWarnings();
    EXPECT_FALSE(queue.TakeFatalWarning(out));
    queue.PostFatalWarning(CString(u"kicked"));
    ASSERT_TRUE(queue.TakeFatalWarning(out));
    // Clearing empties the queue but does not restart the counter.
    EXPECT_EQ(out.m_dwSequence, 3u);
    EXPECT_EQ(W(out.m_strText), u"kicked");
    EXPECT_EQ(W(out.m_strCaption), u"1146:0/0");
    EXPECT_EQ(out.m_nKind, CWarningMessageElement::FATAL_QUESTION);
}

TEST_F(WarningQueueTest, WarningsQueueOldestFirstAndGoByNumber)
{
    CWarningMessageElement out;
    queue.PostWarning(CString(u"none"), 0);
    EXPECT_FALSE(queue.PeekWarning(out));
    EXPECT_EQ(queue.GetWarningCount(), 0);

    queue.PostWarning(CString(u"a"), 2);
    queue.PostWarning(CString(u"b"), 5);
    ASSERT_TRUE(queue.PeekWarning(out));
    EXPECT_EQ(out.m_dwSequence, 1u);  // kind 0 took no number
    EXPECT_EQ(W(out.m_strText), u"a");
    // A plain warning has no caption of its own here; its text serves as both.
    EXPECT_EQ(W(out.m_strCaption), u"a");
    EXPECT_EQ(out.m_nKind, 2);
    ASSERT_TRUE(queue.PeekWarning(out));  // still queued
    EXPECT_EQ(out.m_dwSequence, 1u);
    // Non-fatal warnings leave the fatal one alone.
    EXPECT_FALSE(queue.HasFatalWarning());

    queue.RemoveWarning(1);
    ASSERT_TRUE(queue.PeekWarning(out));
    EXPECT_EQ(W(out.m_strText), u"b");
    EXPECT_EQ(out.m_nKind, 5);
    // A number that is not queued is ignored.
    queue.RemoveWarning(99);
    EXPECT_EQ(queue.GetWarningCount(), 1);

    queue.ClearWarnings();
    EXPECT_FALSE(queue.PeekWarning(out));
}

TEST_F(WarningQueueTest, NumbersWrapToOneAndRepeat)
{
    // Started near the end of the numbers, the counter comes round to 1;
    // fatal and non-fatal posts share it.
    CWarningQueue late(CWarningQueue::kLastSequence - 1);
    std::vector<DWORD> numbers;
    CWarningMessageElement out;
    for (int i = 0; i < 4; ++i) {
        late.PostWarning(CString(u"w"), 1);
        late.PostFatalNotice(CString(u"n"));
        ASSERT_TRUE(late.TakeFatalWarning(out));
        numbers.push_back(out.m_dwSequence);
    }
    // The constructor argument is the first number given out. The warnings take 0x7FFFFFFD, 1, 3
    // and 5, the notices the numbers in between.
    EXPECT_EQ(numbers, (std::vector<DWORD>{0x7FFFFFFEu, 2u, 4u, 6u}));
    ASSERT_TRUE(late.PeekWarning(out));
    EXPECT_EQ(out.m_dwSequence, 0x7FFFFFFDu);

    CWarningQueue again(CWarningQueue::kLastSequence);
    again.PostWarning(CString(u"first"), 1);   // 0x7FFFFFFE
    again.PostWarning(CString(u"second"), 1);  // 1
    again.PostWarning(CString(u"third"), 1);   // 2
    ASSERT_TRUE(again.PeekWarning(out));
    // The oldest is the one posted first, not the one with the lowest number; after the wrap the
    // later warnings have smaller numbers.
    EXPECT_EQ(out.m_dwSequence, CWarningQueue::kLastSequence);
    again.RemoveWarning(CWarningQueue::kLastSequence);
    ASSERT_TRUE(again.PeekWarning(out));
    EXPECT_EQ(out.m_dwSequence, 1u);
    EXPECT_EQ(again.GetWarningCount(), 2);
}

TEST(WarningQueueCurrent, TheNewestQueueAnswers)
{
    CWarningQueue outer;
    {
        // The newer queue takes over while it exists, and its end gives the place back to the
        // outer one.
        CWarningQueue inner;
        EXPECT_EQ(&GetWarningQueue(), &inner);
    }
    EXPECT_EQ(&GetWarningQueue(), &outer);
}

}  // namespace
