// The sea battle's message list: at most 16 lines, the oldest first to go,
// each shown for 6.5 seconds; a line with system copy also reaches the chat
// log.
#include <gtest/gtest.h>

#include "test_support.h"
#include "world/ships/shipmodeldata.h"

namespace {

TEST(BattleObjectList, SixteenLinesForSixAndAHalfSeconds)
{
    // The lines are stamped by the clock; all twenty in one millisecond.
    testsupport::FakeClock clock(1000);
    CBattleObjectList list;
    for (int i = 0; i < 20; ++i) list.AddLine(CString(u"line"), i);
    ASSERT_EQ(list.GetLines().size(), 16u);
    EXPECT_EQ(list.GetLines().front().nValue, 4);
    EXPECT_EQ(list.GetLines().back().nValue, 19);

    const DWORD shown = list.GetLines().front().dwShownAt;
    list.Expire(shown + 6499);
    EXPECT_EQ(list.GetLines().size(), 16u);
    list.Expire(shown + 6500);
    EXPECT_TRUE(list.GetLines().empty());

    list.AddLineAndSystem(CString(u"sunk"), -1);
    ASSERT_EQ(list.GetLines().size(), 1u);
    EXPECT_EQ(list.GetLines()[0].nValue, -1);
    list.Clear();
    EXPECT_TRUE(list.GetLines().empty());
}

}  // namespace
