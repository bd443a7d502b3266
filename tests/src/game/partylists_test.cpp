// The party leader and lay-off lists: members the party holds take its
// names and flags, others an empty name and value 0; an empty list opens
// nothing.
#include <cstring>

#include "../game/model/command_fixture.h"
#include "game/datalistdispatch.h"
#include "game/model/party.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"

namespace {

using namespace commandtest;

// Sends window records through the data-list dispatch against a party that holds kSailor alone. A
// test fills the shared record, dispatches it as kind 57 or 58 and reads the items back from the
// window the controller opened.
class PartyListsTest : public CommandControllerTest {
protected:
    void SetUp() override
    {
        CommandControllerTest::SetUp();
        host.windowsCreated = TRUE;
        dispatch.SetParty(&party);
        CRyPartyMember member;
        member.m_dwID = kSailor;
        member.m_strName = u"Sailor";
        member.m_byFlag = 2;
        party.AddMember(member);
    }
    // The notice points at the fixture's record and does not copy it, so what a test has written
    // there by the time of the dispatch is what gets read.
    CUINotifyObj WindowRecord(int type)
    {
        CUINotifyObj notice;
        notice.m_wListKind = WORD(type);
        notice.m_pRecord = &record;
        return notice;
    }
    CDataListDispatch dispatch{controller, &core};
    CRyParty party;
    SDataList57 record{};
};

TEST_F(PartyListsTest, MembersTakeWhatThePartyKnows)
{
    // The record is still zeroed, so its member count is 0.
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(57)), 0);
    EXPECT_TRUE(host.windows.empty());
    record.m_list1.m_byCount = 2;
    record.m_list1.m_items[0] = {kSailor, {1, 2, 3, 4}};
    record.m_list1.m_items[1] = {kMerchant, {5, 6, 7, 8}};
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(58)), 1);
    ASSERT_EQ(host.windows, (std::vector<std::string>{"CSelectLayoffWindow"}));
    auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(0));
    ASSERT_NE(window, nullptr);
    // The pointer form of any_cast gives null when another type is held, so a mismatch fails the
    // next assertion instead of throwing.
    const auto* members = std::any_cast<CPartyMemberItemArray>(&window->GetInit().record);
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->GetSize(), 2);
    const CPartyMemberItem& known = (*members)[0];
    EXPECT_EQ(known.GetName(), CString(u"Sailor"));
    EXPECT_EQ(known.GetMemberByte(), 2);
    EXPECT_EQ(known.GetValue(), 4);
    EXPECT_EQ(known.GetValueC(), 3);
    const CPartyMemberItem& stranger = (*members)[1];
    EXPECT_TRUE(stranger.GetName().IsEmpty());
    EXPECT_EQ(stranger.GetMemberByte(), 0);
    // The record carried 8 as the fourth number of this member, yet the value is 0; the first
    // number, 5, still arrives.
    EXPECT_EQ(stranger.GetValue(), 0);
    EXPECT_EQ(stranger.GetValueA(), 5);
}

}  // namespace
