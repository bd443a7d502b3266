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
    CGameNotifyHandlers handlers;
    Handler a;
    Handler b;
    EXPECT_EQ(handlers.Register(101, &a), nullptr);
    EXPECT_EQ(handlers.Find(101), &a);
    EXPECT_EQ(handlers.Find(100), nullptr);
    EXPECT_EQ(handlers.Register(101, &b), &a);
    EXPECT_EQ(handlers.Find(101), &b);
    EXPECT_EQ(handlers.Register(101, nullptr), &b);
    EXPECT_EQ(handlers.Find(101), nullptr);

    for (int outside : {-1, 256, 100000}) {
        EXPECT_EQ(handlers.Register(outside, &a), nullptr) << outside;
        EXPECT_EQ(handlers.Find(outside), nullptr) << outside;
    }
}

}  // namespace
