// The mirrored lists in the running client: the application owns them,
// its registered handlers fill the member list from the test game server,
// and the game core's reset empties every list.
#include "../game/model/member_script.h"
#include "game/model/mirroredlists.h"
#include "game_server_fixture.h"

namespace {

class MirroredListsAppTest : public GameServerAppTest {};

TEST_F(MirroredListsAppTest, TheMemberListFillsThroughTheApplicationsHandlers)
{
    Connect(MemberScript());
    SMirroredLists& lists = app->GetMirroredLists();
    int result = 0;
    for (int tick = 0; tick < 100 && result != 3; ++tick) {
        result = lists.members.Poll(200);
        ASSERT_TRUE(TickUntil([&] { return lists.members.GetPending() == -1; }));
    }
    EXPECT_EQ(result, 3);
    ASSERT_EQ(lists.members.GetElements().size(), 20u);
    EXPECT_TRUE(lists.members.FindElement(13)->IsDetailLoaded());
    EXPECT_EQ(lists.members.CountSecondRank(), 0);
    // The game core's reset starts every list again.
    lists.friends.AddFriend(5);
    ASSERT_EQ(lists.companies.Poll(0), 0);
    app->GetGameCore().Reset();
    EXPECT_FALSE(lists.members.IsLoaded());
    EXPECT_TRUE(lists.members.GetElements().empty());
    EXPECT_EQ(lists.companies.GetPending(), -1);
    EXPECT_FALSE(lists.friends.IsLoaded());
    EXPECT_FALSE(lists.applicants.IsLoaded());
}

}  // namespace
