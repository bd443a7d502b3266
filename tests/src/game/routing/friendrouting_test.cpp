// The friend notices (category 113) and the ignore-list, friend and status
// answers of category 19 that the list routing handles beside the mirrored
// lists.
#include "community_test_util.h"
#include "game/routing/listrouting.h"
#include "game/model/ignorelist.h"
#include "game/model/mirroredlists.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_friend.h"

namespace {

using namespace communitytest;

// Sends friend notices and list answers through the mirrored-list routing and reads the outcome
// from the controller's pending replies, the played lines or the player's character. The routing
// is declared last because it is built on the lists and the ignore data above it.
class FriendRoutingTest : public CommunityFixture {
protected:
    // The event comes late here so that it can default to 4, a success; OnGameNotify takes it
    // first.
    void Notify(int category, int subtype, void* object, int event = 4, int value = 0)
    {
        routing.OnGameNotify(event, category, subtype, value, object);
    }
    SMirroredLists lists{nullptr};
    CIgnoreData ignore{nullptr};
    CMirroredListRouting routing{lists, &ignore, &controller, &core};
};

TEST_F(FriendRoutingTest, FriendNotices)
{
    CReplyNotifyObj request;
    request.m_nKind = 5;
    request.m_nID = LONG(kOther);
    request.m_nID2 = LONG(kOther);
    request.m_strName = u"Bob";
    Notify(113, 1, &request);
    EXPECT_EQ(controller.GetReplyElements().GetCount(), 1);
    CCharaBaseInfoNotifyObj chara;
    chara.m_nCharaID = LONG(kOther);
    chara.m_strName = u"Bob";
    // Names the character whose request is pending, and that takes the request away again.
    Notify(113, 4, &chara);
    EXPECT_TRUE(controller.GetReplyElements().IsEmpty());
    Notify(113, 2, &chara);
    Notify(113, 3, &chara);
    chara.m_nCharaID = 999;  // not in sight: nothing
    Notify(113, 3, &chara);
    // The lines are read once, after all the notices: the request and its removal left none, so
    // just subtypes 2 and 3 for Bob show.
    EXPECT_EQ(PlayedLines(), (Calls{"line 10/63 #3218(Bob,,0,0)", "line 10/63 #3219(Bob,,0,0)"}));
}

TEST_F(FriendRoutingTest, IgnoreAnswers)
{
    struct Case {
        int subtype;
        int result;
        LONG show;
        Calls lines;
    } cases[] = {
        {13, 1, 1, {"line 10/63 #3224(Ann,,0,0)"}},     {13, 1, 0, {}},
        {13, -2310, 0, {"line 10/63 #3225(Ann,,0,0)"}}, {13, -7050, 0, {"line 10/63 #3230(Ann,,0,0)"}},
        {13, -9, 0, {"line 10/63 #3228(Ann,,0,0)"}},    {14, 1, 0, {}},
        {14, -2311, 0, {"line 10/63 #3229(,,0,0)"}},    {14, -9, 0, {"line 10/63 #1139(,,0,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.subtype) + " " + std::to_string(c.result));
        CIgnoreAddNotifyObj added;
        added.m_strName = u"Ann";
        added.m_nValue = c.show;
        CIgnoreDelNotifyObj deleted;
        // The cast gives both branches one pointer type. A result of 1 travels as event 4, any
        // other as event 5.
        Notify(19, c.subtype, c.subtype == 13 ? static_cast<void*>(&added) : &deleted, c.result == 1 ? 4 : 5, c.result);
        EXPECT_EQ(PlayedLines(), c.lines);
    }
}

TEST_F(FriendRoutingTest, OwnStatusIsStored)
{
    CStatusSettingNotifyObj status;
    status.m_byValue1 = 4;
    status.m_strComment = u"gone fishing";
    Notify(19, 21, &status);
    // The notice names no character; its values land on the player's own.
    EXPECT_EQ(own->m_values.byUserState, 4);
    EXPECT_EQ(own->m_values.strComment, CString(u"gone fishing"));
}

}  // namespace
