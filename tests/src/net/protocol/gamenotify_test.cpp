// The registry of the game notification handlers by category.
#include <gtest/gtest.h>

#include "net/protocol/gamenotify.h"

namespace {

class Handler : public IGameNotifyHandler {
public:
    void OnGameNotify(int, int, int, int, void*) override {}
};

TEST(GameNotifyRegistry, OneHandlerPerCategoryReplacedAndRemoved)
{
    Handler a;
    Handler b;
    EXPECT_EQ(SetGameNotifyHandler(101, &a), nullptr);
    EXPECT_EQ(GetGameNotifyHandler(101), &a);
    EXPECT_EQ(GetGameNotifyHandler(100), nullptr);
    EXPECT_EQ(SetGameNotifyHandler(101, &b), &a);
    EXPECT_EQ(GetGameNotifyHandler(101), &b);
    EXPECT_EQ(SetGameNotifyHandler(101, nullptr), &b);
    EXPECT_EQ(GetGameNotifyHandler(101), nullptr);

    for (int outside : {-1, 256, 100000}) {
        EXPECT_EQ(SetGameNotifyHandler(outside, &a), nullptr) << outside;
        EXPECT_EQ(GetGameNotifyHandler(outside), nullptr) << outside;
    }
}

}  // namespace
