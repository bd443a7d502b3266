#include "common/currentcontext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Service : CCurrentContext<Service> {
    int value = 0;
};

TEST(CurrentContext, NewestAliveIsCurrentAndADefaultServesWithNone)
{
    Service& fallback = Service::Current();
    fallback.value = 7;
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
    }
    // The default keeps what it was given and is never made current over a
    // later object.
    EXPECT_EQ(&Service::Current(), &fallback);
    EXPECT_EQ(Service::Current().value, 7);
    Service later;
    EXPECT_EQ(&Service::Current(), &later);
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
    EXPECT_NE(&Service::Current(), nullptr);
}

}  // namespace
