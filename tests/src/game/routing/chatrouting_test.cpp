// The chat handlers: lines with their prefixes, emotions, recent names and
// balloons; dice, peep lines and announcements; the room notices and room
// answers kept on the rooms of the community host.
#include "game/routing/chatrouting.h"

#include "community_test_util.h"
#include "data/mempack.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chat.h"

namespace {

using namespace communitytest;

class ChatRoutingTest : public CommunityFixture {
protected:
    ChatRoutingTest()
    {
        // One emotion record: id 9, no name, motion 12, action code 5, no codes.
        const BYTE record[] = {1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 12, 0, 5, 0, 0xFF, 0xFF};
        CMemPack pack(record, DWORD(sizeof record));
        EXPECT_TRUE(core.m_tables.m_emotions.Load(pack));
        host.emotionTexts[9] = 5;
        host.rooms.push_back({70, u"Deck", kOther, {{kOwn, u"Me", 0}, {kOther, u"Bob", 1}}});
    }
    void Notify(int category, int subtype, void* object, int event = 4, int value = 0)
    {
        routing.OnGameNotify(event, category, subtype, value, object);
    }
    CChatNotifyObj Line(LONG kind, DWORD speaker, const char16_t* name, const char16_t* text, LONG emotion = 0)
    {
        CChatNotifyObj obj;
        obj.m_nKind = kind;
        obj.m_nCharaID = LONG(speaker);
        obj.m_strName = name;
        obj.m_strText = text;
        obj.m_nEmotionID = emotion;
        return obj;
    }

    CChatRouting routing{controller, &core, party, host};
};

TEST_F(ChatRoutingTest, LinesByChannel)
{
    struct Case {
        const char* name;
        LONG kind;
        DWORD speaker;
        Calls played;
        size_t recent2;
    } cases[] = {
        {"say from another", 0, kOther, {"line 0/0 hello by #2206(Bob,,0,0)"}, 1},
        {"say from the player", 0, kOwn, {"line 0/0 hello by #2206(Bob,,0,0)"}, 0},
        {"shout", 1, kOther, {"line 1/0 hello by #2207(Bob,,0,0)"}, 1},
        {"party from a non-member", 3, 300, {"line 3/0 hello by #2205(Bob,,0,0)"}, 0},
        {"company", 4, kOther, {"line 4/0 hello by #2208(Bob,,0,0)"}, 0},
        {"tell", 6, kOther, {"line 6/0 hello by #2210(Bob,,0,0)"}, 0},
        {"kind above 7 takes the name as prefix", 8, kOther, {"line 8/0 hello by Bob"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.recent[2].clear();
        host.recent[0].clear();
        // The player's own line: its speaker name is the player's.
        CChatNotifyObj obj = Line(c.kind, c.speaker, c.speaker == kOwn ? u"Me" : u"Bob", u"hello");
        if (c.speaker == kOwn) obj.m_strName = u"Me";
        Notify(104, 1, &obj);
        Calls played = Played();
        if (c.speaker == kOwn) {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0], "line 0/0 hello by #2206(Me,,0,0)");
        } else {
            EXPECT_EQ(played, c.played);
        }
        EXPECT_EQ(host.recent[2].size(), c.recent2);
    }
    CChatNotifyObj tell = Line(6, kOther, u"Bob", u"psst");
    Notify(104, 1, &tell);
    ASSERT_EQ(host.recent[0].size(), 1u);
    EXPECT_EQ(host.recent[0][0], CString(u"Bob"));
}

TEST_F(ChatRoutingTest, EmotionLines)
{
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* target;
        Calls played;
    } cases[] = {
        {"no target, no text", u"", u"", {"line 0/0 #10005(Bob,,0,0) by #2206(Bob,,0,0)"}},
        {"target, no text", u"", u"Ann", {"line 0/0 #11005(Bob,Ann,0,0) by #2206(Bob,,0,0)"}},
        {"no target, text", u"hi", u"", {"line 0/0 #12005(Bob,hi,0,0) by #2206(Bob,,0,0)"}},
        {"two quotes", u"\"\"", u"", {}},
        {"two right quotes with a target", u"\u201D\u201D", u"Ann", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->m_nLastMotion = -1;
        CChatNotifyObj obj = Line(0, kOther, u"Bob", c.text, 9);
        obj.m_strExtraName2 = c.target;
        Notify(104, 1, &obj);
        EXPECT_EQ(Played(), c.played);
        // The motion plays whatever becomes of the line.
        EXPECT_EQ(other->m_nLastMotion, 12);
        EXPECT_EQ(other->GetActionCode(), 5);
    }
    // An emotion without a text entry drops the line.
    CChatNotifyObj unknown = Line(0, kOther, u"Bob", u"hi", 77);
    Notify(104, 1, &unknown);
    EXPECT_TRUE(Played().empty());
}

TEST_F(ChatRoutingTest, PartyBalloonsOnlyForMembers)
{
    CChatNotifyObj line = Line(3, kOther, u"Bob", u"ahoy");
    Notify(104, 1, &line);
    EXPECT_EQ(Played(), (Calls{"line 3/0 ahoy by #2205(Bob,,0,0)"}));
    party.AddMember(Member(kOwn, u"Me"));
    party.AddMember(Member(kOther, u"Bob"));
    Notify(104, 1, &line);
    // The balloon shows at once, the line with the next frame.
    EXPECT_EQ(Played(), (Calls{"balloon 200 3 ahoy", "talk 200 12", "line 3/0 ahoy by #2205(Bob,,0,0)"}));
    // Flag 0x8000 shows a balloon on any channel; 0x4000 adds a text notice.
    CChatNotifyObj shout = Line(1, 300, u"Cid", u"yo");
    shout.m_nFlags = 0xC000;
    Notify(104, 1, &shout);
    const Calls played = Played();
    EXPECT_NE(std::find(played.begin(), played.end(), "balloon 300 1 yo"), played.end());
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST_F(ChatRoutingTest, DiceGmNoticeAndAnnouncements)
{
    CDiceNotifyObj dice;
    dice.m_strName = u"Bob";
    Notify(104, 2, &dice);
    EXPECT_TRUE(Played().empty());
    dice.m_nValue1 = 3;
    dice.m_nValue2 = 6;
    Notify(104, 2, &dice);
    EXPECT_EQ(Played(), (Calls{"line 7/1 #4900(Bob,,3,6)"}));
    CGMCommandNotifyObj gm;
    gm.m_strText = u"gm";
    Notify(104, 3, &gm);
    CChatNotifyObj notice;
    notice.m_strText = u"notice";
    Notify(104, 4, &notice);
    EXPECT_EQ(Played(), (Calls{"line 10/63 gm", "line 4/33 notice"}));
    CChatNotifyObj announce;
    announce.m_strText = u"storm";
    Notify(120, 1, &announce);
    EXPECT_EQ(Played(), (Calls{"line 10/63 storm"}));
    Notify(120, 3, nullptr);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"error 1184"}));
}

TEST_F(ChatRoutingTest, PeepLines)
{
    CPeepChatNotifyObj peep;
    peep.m_nCharaID = 300;
    peep.m_strExtraName1 = u"Cid";
    peep.m_nCharaID2 = 400;
    peep.m_strName2 = u"Dan";
    peep.m_strText = u"psst";
    peep.m_byExtra = 1;
    Notify(104, 40, &peep);
    EXPECT_EQ(Played(), (Calls{"line 0/32769 Cid(300) -> Dan(400) Say", "line 0/32769   >> psst"}));
    peep.m_byExtra = 22;
    Notify(104, 40, &peep);
    EXPECT_EQ(Played(), (Calls{"line 5/5 Cid(300) -> Dan(400) ChatRoom", "line 5/5   >> psst"}));
    // With an emotion: the emotion's message.
    peep.m_byExtra = 1;
    peep.m_nEmotionID = 9;
    Notify(104, 40, &peep);
    EXPECT_EQ(Played(), (Calls{"line 7/32769 Cid(300) Emotion", "line 7/32769   >> #11005(Cid,Dan,0,0)"}));
    // Without an emotion, only while the main scene is current.
    host.mainScene = FALSE;
    peep.m_nEmotionID = 0;
    Notify(104, 40, &peep);
    EXPECT_TRUE(Played().empty());
}

TEST_F(ChatRoutingTest, RoomLinesAndInvitations)
{
    CChatNotifyObj line = Line(5, kOther, u"Robert", u"hi");
    line.m_nRoomID = 70;
    Notify(104, 22, &line);
    // Slot 0 filters with 5; the member's name stands for the speaker.
    EXPECT_EQ(Played(), (Calls{"line 5/5 hi by #2213(Bob,,1,0)"}));
    line.m_nRoomID = 71;
    Notify(104, 22, &line);
    EXPECT_EQ(Played(), (Calls{"line 5/32769 hi"}));
    CReplyNotifyObj invite;
    invite.m_nKind = 4;
    invite.m_nID = 300;
    invite.m_nID2 = 71;
    Notify(104, 23, &invite);
    EXPECT_EQ(controller.GetReplyElements().GetCount(), 1);
    CRoomNotifyObj gone;
    gone.m_nRoomID = 71;
    Notify(104, 27, &gone);
    EXPECT_TRUE(controller.GetReplyElements().IsEmpty());
}

TEST_F(ChatRoutingTest, RoomNotices)
{
    CRoomNotifyObj notice;
    notice.m_nRoomID = 70;
    // A member joining again: role reset, still announced.
    host.rooms[0].members[1].role = 2;
    notice.m_nCharaID = LONG(kOther);
    notice.m_strName2 = u"Bob";
    Notify(104, 20, &notice);
    EXPECT_EQ(host.rooms[0].members[1].role, 0);
    EXPECT_EQ(Played(), (Calls{"line 10/63 #4509(Bob,Deck,0,0)"}));
    // The player leaves a room with others present, then the last one.
    notice.m_nCharaID = LONG(kOwn);
    Notify(104, 21, &notice);
    EXPECT_EQ(Played(), (Calls{"line 10/63 #4510(Deck,,0,0)"}));
    EXPECT_TRUE(host.rooms.empty());
    host.rooms.push_back({72, u"Hold", kOwn, {{kOwn, u"Me", 1}}});
    notice.m_nRoomID = 72;
    Notify(104, 24, &notice);
    EXPECT_EQ(Played(), (Calls{"line 10/63 #4513(Hold,,0,0)"}));
    EXPECT_TRUE(host.rooms.empty());
    // The player's new room: the owner its first member.
    CRoomNotifyObj made;
    made.m_nRoomID = 74;
    made.m_strName1 = u"Aft";
    made.m_nCharaID = LONG(kOwn);
    made.m_strName2 = u"Me";
    Notify(104, 26, &made);
    ASSERT_EQ(host.rooms.size(), 1u);
    EXPECT_EQ(host.rooms[0].owner, kOwn);
    EXPECT_EQ(host.rooms[0].members[0].role, 1);
    host.rooms.clear();
    EXPECT_TRUE(Played().empty());
    // Unknown rooms are ignored.
    Notify(104, 33, &notice);
    EXPECT_TRUE(Played().empty());
    // A new owner renames the room and re-addresses the chat window.
    host.rooms.push_back({73, u"Bow", kOwn, {{kOwn, u"Me", 1}, {kOther, u"Bob", 0}}});
    host.chatMode = 2;
    notice.m_nRoomID = 73;
    notice.m_nCharaID = LONG(kOther);
    Notify(104, 28, &notice);
    EXPECT_EQ(host.rooms[0].owner, kOther);
    EXPECT_EQ(host.rooms[0].name, CString(u"Bob"));
    EXPECT_EQ(host.rooms[0].members[1].role, 1);
    EXPECT_EQ(Played(), (Calls{"line 10/63 #3223(Bow,Bob,0,0)"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"room window", "chat mode 2 Bob"}));
    // A guest is added, then leaves; the room closes.
    notice.m_nCharaID = 500;
    notice.m_strName2 = u"Eve";
    Notify(104, 29, &notice);
    EXPECT_EQ(host.rooms[0].members.back().role, 2);
    Notify(104, 30, &notice);
    Notify(104, 33, &notice);
    EXPECT_EQ(Played(),
              (Calls{"line 10/63 #4501(Eve,,0,0)", "line 10/63 #4505(Eve,,0,0)", "line 10/63 #4513(Bob,,0,0)"}));
    EXPECT_TRUE(host.rooms.empty());
}

TEST_F(ChatRoutingTest, RoomAnswers)
{
    char sceneToken = 0;
    controller.Attach(reinterpret_cast<CMainScene*>(&sceneToken));
    // Results of answers 1, 2 and 5: only the listed ones show.
    Notify(11, 1, nullptr, 4, 1);
    Notify(11, 5, nullptr, 5, -2229);
    // Display kind 2 rings its sound.
    EXPECT_EQ(Played(), (Calls{"line 10/63 #2225(,,0,0)", "SE 1539"}));
    // A create answer with room id 0 ends the wait.
    CRoomJoinNotifyObj join;
    join.m_nSerial = 9;
    controller.BeginWaiting(9);
    ASSERT_TRUE(controller.IsWaiting());
    Notify(11, 20, &join);
    EXPECT_EQ(Played(), (Calls{"line 10/63 #4507(,,0,0)"}));
    EXPECT_FALSE(controller.IsWaiting());
    // The answer's room with its members and the player takes the last slot.
    host.rooms.push_back({1, u"a", 0, {}});
    join.m_nRoomID = 80;
    join.m_strRoomName = u"New";
    join.m_nOwner = 300;
    join.m_nCount = 1;
    join.m_members[0].m_nCharaID = 300;
    join.m_members[0].m_strName = u"Cid";
    join.m_members[0].m_byState = 1;
    Notify(11, 20, &join);
    ASSERT_EQ(host.rooms.size(), 3u);
    EXPECT_EQ(host.rooms[2].members.size(), 2u);
    EXPECT_EQ(host.rooms[2].members[1].id, kOwn);
    EXPECT_EQ(Played(), (Calls{"line 10/63 #4503(New,,0,0)"}));
    // A room the manager refuses (every slot taken) shows nothing; the wait
    // still ends.
    controller.BeginWaiting(9);
    join.m_nRoomID = 81;
    Notify(11, 20, &join);
    EXPECT_TRUE(Played().empty());
    EXPECT_FALSE(controller.IsWaiting());
    // A tell echo that failed.
    CChatNotifyObj echo;
    echo.m_nKind = 6;
    echo.m_nFlags = 127;
    echo.m_nResult = -7004;
    echo.m_strName = u"Ann";
    echo.m_strText = u"yo";
    Notify(11, 6, &echo, 5, -7004);
    EXPECT_EQ(Played(), (Calls{"line 6/127 yo by #2211(Ann,,0,0)", "line 10/63 #2201(,,0,0)", "SE 1539"}));
    EXPECT_EQ(host.recent[1], (std::vector<CString>{CString(u"Ann")}));
}

}  // namespace
