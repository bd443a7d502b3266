/*
 * Checks that Current and Find answer the newest living object of a class derived from
 * CCurrentContext. Objects join when built and leave when destroyed, in whatever order, and the
 * rest stay reachable. With none alive Find answers null, while Current ends the process.
 */
#include "common/currentcontext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Service : CCurrentContext<Service> {
    int value = 0;
};

TEST(CurrentContext, NewestAliveIsCurrent)
{
    Service outer;
    outer.value = 1;
    EXPECT_EQ(&Service::Current(), &outer);
    {
        Service inner;
        EXPECT_EQ(&Service::Current(), &inner);
        EXPECT_EQ(Service::Current().value, 0);  // fresh, nothing carried over
    }
    EXPECT_EQ(&Service::Current(), &outer);
    EXPECT_EQ(Service::Current().value, 1);
}

TEST(CurrentContext, NoneAliveIsAFaultThatNamesTheKindButFindAnswersNull)
{
    // This style starts the test program anew for the death check instead of continuing from a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death checks mean something only if no earlier test left a Service alive.
    ASSERT_EQ(Service::Find(), nullptr);
    EXPECT_DEATH(Service::Current(), "no current .*Service is alive");
    {
        Service gone;
        EXPECT_EQ(Service::Find(), &gone);
    }
    // An object that has ended leaves nothing behind to serve.
    EXPECT_EQ(Service::Find(), nullptr);
    EXPECT_DEATH(Service::Current(), "no current .*Service is alive");
}

TEST(CurrentContext, OneEndingOutOfOrderLeavesTheOthersChained)
{
    auto first = std::make_unique<Service>();
    auto second = std::make_unique<Service>();
    auto third = std::make_unique<Service>();
    second.reset();  // neither the newest nor the oldest
    EXPECT_EQ(&Service::Current(), third.get());
    third.reset();
    EXPECT_EQ(&Service::Current(), first.get());  // second is no longer reachable
    first.reset();
    EXPECT_EQ(Service::Find(), nullptr);
}

}  // namespace
