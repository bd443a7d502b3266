// The party handlers: the party list, joins and departures with their
// messages, leader changes, member status, invitations, and the party
// answers with the recruitment entry.
#include "game/routing/partyrouting.h"

#include <cstring>

#include "community_test_util.h"
#include "../commands/command_fixture.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_party.h"

namespace {

using namespace communitytest;

// Each test hands notify objects straight to the routing, then checks the party list, the
// controller and the calls recorded by the host. PlayedLines() gives only the lines played since
// it was last asked, so each check covers just the steps before it.
class PartyRoutingTest : public CommunityFixture {
protected:
    PartyRoutingTest() { AddCharacter(300, u"Cid"); }
    // The object travels as a void pointer, so the compiler cannot check it: each caller must pass
    // the type that its category and subtype expect.
    void Notify(int category, int subtype, void* object) { routing.OnGameNotify(4, category, subtype, 0, object); }
    void Chara(int subtype, DWORD id)
    {
        CCharaBaseInfoNotifyObj obj;
        obj.m_nCharaID = LONG(id);
        Notify(105, subtype, &obj);
    }
    std::vector<DWORD> Ids() const
    {
        std::vector<DWORD> ids;
        // GetNext returns the element at pos and then advances pos, so the loop has no step of its
        // own.
        for (POSITION pos = party.GetHeadPosition(); pos;) ids.push_back(party.GetNext(pos).m_dwID);
        return ids;
    }

    // Built after the base class, whose controller, core, party and host it uses, and before the
    // constructor body adds Cid.
    CPartyRouting routing{controller, &core, party, host};
};

TEST_F(PartyRoutingTest, ListAsLeaderAndAsMember)
{
    CPartyNotifyObj list;
    list.m_arrMembers.Add(Member(kOwn, u"Me"));
    list.m_arrMembers.Add(Member(kOther, u"Bob"));
    list.m_arrMembers.Add(Member(300, u"Cid"));
    Notify(105, 1, &list);
    EXPECT_EQ(Ids(), (std::vector<DWORD>{kOwn, kOther, 300}));
    // The own character heads the list, so each other member gets a 2812 line and the own entry
    // gets none.
    EXPECT_EQ(PlayedLines(), (Calls{"line 3/3 #2812(Bob,,0,0)", "line 3/3 #2812(Cid,,0,0)"}));
    party.RemoveAll();
    CPartyNotifyObj led;
    led.m_arrMembers.Add(Member(kOther, u"Bob"));
    led.m_arrMembers.Add(Member(kOwn, u"Me"));
    Notify(105, 1, &led);
    // With Bob at the head, a single 2811 line names him and no 2812 line follows.
    EXPECT_EQ(PlayedLines(), (Calls{"line 3/3 #2811(Bob,,0,0)"}));
    // Without the main frame nothing is said.
    host.mainFrame = FALSE;
    party.RemoveAll();
    Notify(105, 1, &led);
    EXPECT_TRUE(PlayedLines().empty());
}

TEST_F(PartyRoutingTest, JoinLeaderAndDepartures)
{
    for (DWORD id : {kOwn, kOther, 300u}) party.AddMember(Member(id, id == kOwn ? u"Me" : u"X"));
    CCharaStatusNotifyObj joined;
    joined.m_nCharaID = 400;
    joined.m_strName = u"Dan";
    joined.m_byCodeLow = 2;
    joined.m_nGauge[0] = 7;
    joined.m_wCounter[5] = 90;
    joined.m_dwValue4 = 5;
    joined.m_byState4 = 1;
    Notify(105, 9, &joined);
    // The joiner goes in right behind the head, not at the tail.
    EXPECT_EQ(Ids(), (std::vector<DWORD>{kOwn, 400, kOther, 300}));
    const CRyPartyMember* dan = party.FindMember(400);
    EXPECT_EQ(dan->m_byFlag, 2);
    EXPECT_EQ(dan->m_wValue[0], 7);
    // Counter 5 of the notice lands in value 3 of the member, while gauge 0 keeps index 0.
    EXPECT_EQ(dan->m_wValue[3], 90);
    EXPECT_EQ(dan->m_dwValue, 5u);
    // The leader change carries a bare DWORD id, not a notify object.
    DWORD leader = 300;
    Notify(105, 10, &leader);
    EXPECT_EQ(Ids().front(), 300u);
    // The player removed: named while still listed, then gone.
    Chara(12, kOwn);
    EXPECT_FALSE(party.Contains(kOwn));
    // The 2808 line says X, the name in the party entry of 300, although the character itself was
    // added as Cid.
    EXPECT_EQ(PlayedLines(), (Calls{"line 3/3 #2812(Dan,,0,0)", "line 3/3 #2808(X,,0,0)", "line 3/3 #2813(Me,,0,0)"}));
    Chara(11, 999);  // not listed, unknown character: nothing
    EXPECT_TRUE(PlayedLines().empty());
    CPartyNotifyObj gone;
    Notify(105, 2, &gone);
    EXPECT_TRUE(party.IsEmpty());
    EXPECT_EQ(PlayedLines(), (Calls{"line 3/3 #2809(,,0,0)"}));
}

TEST_F(PartyRoutingTest, StatusFlagsAndInvitations)
{
    party.AddMember(Member(kOther, u"Bob"));
    CCharaStatusNotifyObj status;
    status.m_nCharaID = LONG(kOther);
    // 0x05 sets bits 0 and 2: gauge 0 goes to value 0 and counter 4 to value 2, while the 22 in
    // gauge 1 is ignored because bit 1 is clear.
    status.m_dwChangeMask = 0x05;
    status.m_nGauge[0] = 11;
    status.m_nGauge[1] = 22;
    status.m_wCounter[4] = 33;
    Notify(105, 21, &status);
    const CRyPartyMember* bob = party.FindMember(kOther);
    EXPECT_EQ(bob->m_wValue[0], 11);
    EXPECT_EQ(bob->m_wValue[1], 0);  // not in the mask
    EXPECT_EQ(bob->m_wValue[2], 33);
    status.m_byCodeLow = 9;
    Notify(105, 15, &status);
    // bob was fetched before this notice, so the check also relies on the entry being changed in
    // place.
    EXPECT_EQ(bob->m_byFlag, 9);
    CReplyNotifyObj invite;
    invite.m_nKind = 2;
    invite.m_nID = 300;
    invite.m_nID2 = 300;
    Notify(105, 6, &invite);
    invite.m_nKind = 3;
    Notify(105, 3, &invite);
    // Both invitations name character 300, yet they stay two entries, as their kinds differ.
    EXPECT_EQ(controller.GetReplyElements().GetCount(), 2);
    Chara(8, 300);
    EXPECT_EQ(controller.GetReplyElements().GetHead().m_dwType, 3u);
    Chara(5, 300);
    EXPECT_TRUE(controller.GetReplyElements().IsEmpty());
    Chara(4, 300);
    EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "sound 1539"), host.calls.end());
}

TEST_F(PartyRoutingTest, AnswersEndTheWaitAndOpenTheRecruitment)
{
    commandtest::RecordingHost windows;
    windows.windowsCreated = TRUE;
    controller.SetHost(&windows);
    char sceneToken = 0;
    // The pointer really addresses a single char, so the test holds only while nothing reads a
    // scene through it.
    controller.Attach(reinterpret_cast<CMainScene*>(&sceneToken));
    controller.BeginWaiting(21);
    // The first number repeats the 21 being waited for.
    SPartyReplyPair pair = {21, 1};
    Notify(12, 3, &pair);
    EXPECT_FALSE(controller.IsWaiting());
    SPartyRecruitData record{};
    std::strcpy(record.szName, "Crew");
    record.byOptionFlags = 0x06;
    CPartyNotifyObj answer;
    answer.m_nSerial = 22;
    answer.m_pRecruit = &record;
    controller.BeginWaiting(22);
    Notify(12, 16, &answer);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_TRUE(controller.IsCommandActive());
    EXPECT_EQ(windows.windows, (std::vector<std::string>{"CPartyRecruitWindow"}));
    // windows is a local that dies before the fixture's controller, so the controller must let go
    // of it here.
    controller.SetHost(nullptr);
}

}  // namespace
