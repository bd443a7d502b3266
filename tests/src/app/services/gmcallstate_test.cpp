// The GM call record: the queue of call kinds, state and texts, reset.
#include <gtest/gtest.h>

#include "app/services/gmcallstate.h"

namespace {

// Drives a call record through its setters and getters. The call kinds are checked as a first-in,
// first-out queue that can be looked at or taken from. A new record and a reset one are then held
// against one shared list of start values, so the two must agree.
TEST(GmCallState, QueueOfCallKinds)
{
    CGmCallState s;
    // An empty queue gives 0 and keeps nothing, with or without removal.
    EXPECT_EQ(s.TakeCallKind(FALSE), 0);
    EXPECT_EQ(s.TakeCallKind(TRUE), 0);
    EXPECT_EQ(s.GetCallKindCount(), 0);

    s.AddCallKind(2);
    s.AddCallKind(4);
    // Kind 0 is queued like the others, so a result of 0 does not by itself mean an empty queue;
    // the count tells them apart. The last two steps show both cases.
    s.AddCallKind(0);
    struct Step {
        BOOL remove;
        int kind;
        int left;
    } steps[] = {{FALSE, 2, 3}, {TRUE, 2, 2}, {FALSE, 4, 2}, {TRUE, 4, 1}, {TRUE, 0, 0}, {TRUE, 0, 0}};
    for (const Step& st : steps) {
        EXPECT_EQ(s.TakeCallKind(st.remove), st.kind);
        EXPECT_EQ(s.GetCallKindCount(), st.left);
    }
}

TEST(GmCallState, ConstructionAndResetGiveTheStartValues)
{
    CGmCallState s;
    auto expectStart = [](const CGmCallState& r) {
        EXPECT_EQ(r.GetState(), 1);
        EXPECT_EQ(r.GetValue(), 0);
        EXPECT_EQ(r.GetCallKindCount(), 0);
        EXPECT_EQ(r.GetCallNumber(), 0);
        EXPECT_TRUE(r.GetCallText().IsEmpty());
        EXPECT_EQ(r.GetPartnerId(), 0);
        EXPECT_TRUE(r.GetPartnerName().IsEmpty());
        EXPECT_TRUE(r.GetSpareText().IsEmpty());
    };
    expectStart(s);

    s.SetState(7, -12);
    s.AddCallKind(3);
    s.SetCallNumber(55);
    s.SetCallText(u"accepted");
    s.SetPartnerId(9);
    s.SetPartnerName(u"GM Ann");
    EXPECT_EQ(s.GetState(), 7);
    EXPECT_EQ(s.GetValue(), -12);
    EXPECT_EQ(s.GetCallNumber(), 55);
    EXPECT_EQ(s.GetCallText(), CString(u"accepted"));
    EXPECT_EQ(s.GetPartnerId(), 9);
    EXPECT_EQ(s.GetPartnerName(), CString(u"GM Ann"));

    // Null texts store empty texts.
    s.SetCallText(nullptr);
    s.SetPartnerName(nullptr);
    EXPECT_TRUE(s.GetCallText().IsEmpty());
    EXPECT_TRUE(s.GetPartnerName().IsEmpty());

    // The null texts above left the call text empty, so it is filled again to give Reset a text to
    // clear.
    s.SetCallText(u"x");
    s.Reset();
    expectStart(s);
}

}  // namespace
