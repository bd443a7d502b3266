// The party leader and lay-off lists: members the party holds take its
// names and flags, others an empty name and value 0; an empty list opens
// nothing.
#include <cstring>

#include "../commands/command_fixture.h"
#include "game/lists/datalistdispatch.h"
#include "game/model/party.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

// Feeds list records through a data list dispatcher and reads back the payload of the window that
// opens. The fixture binds the dispatcher to a party holding one member, so a lookup by id can
// both hit and miss. Each test fills a record, dispatches a notice pointing at it, then finds the
// window at index 0 and unpacks its init record with any_cast. The party, the record and the
// controller are shared between the fixture and the dispatcher.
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
    // The notice points at the fixture's record instead of copying it, so fill the record before
    // dispatching. Kinds 57 and 58 both go through this one struct.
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
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(57)), 0);
    EXPECT_TRUE(host.windows.empty());
    // The count decides how many items are read, so it must match the entries filled below.
    record.m_list1.m_byCount = 2;
    record.m_list1.m_items[0] = {kSailor, {1, 2, 3, 4}};
    record.m_list1.m_items[1] = {kMerchant, {5, 6, 7, 8}};
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(58)), 1);
    ASSERT_EQ(host.windows, (std::vector<std::string>{"CSelectLayoffWindow"}));
    auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(0));
    ASSERT_NE(window, nullptr);
    // The pointer form of any_cast yields null on a type mismatch, so the assertion below also
    // proves the payload's type.
    const auto* members = std::any_cast<CPartyMemberItemArray>(&window->GetInit().record);
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->GetSize(), 2);
    const CPartyMemberItem& known = (*members)[0];
    EXPECT_EQ(known.GetName(), CString(u"Sailor"));
    EXPECT_EQ(known.GetMemberByte(), 2);
    // The value comes from the fourth byte and value C from the third, so {1, 2, 3, 4} gives 4 and
    // 3.
    EXPECT_EQ(known.GetValue(), 4);
    EXPECT_EQ(known.GetValueC(), 3);
    const CPartyMemberItem& stranger = (*members)[1];
    EXPECT_TRUE(stranger.GetName().IsEmpty());
    EXPECT_EQ(stranger.GetMemberByte(), 0);
    // The record's fourth byte is 8, yet the value is 0 because the party has no such id; value A
    // still takes the first byte, 5.
    EXPECT_EQ(stranger.GetValue(), 0);
    EXPECT_EQ(stranger.GetValueA(), 5);
}

TEST_F(PartyListsTest, TheJoinListCarriesTheEntryAndItsMembers)
{
    SDataList59 join{};
    join.m_by1[0] = 12;
    join.m_by1[2] = 30;
    std::strcpy(join.m_text2.m_szText, "Crew");
    std::strcpy(join.m_text3.m_szText, "come");
    // 0x09 is 1 + 2 * 4: bit 0 gives condition mode 1, and the bits from bit 2 up give category 2.
    join.m_by4 = 0x09;  // conditions on, category 2
    // One bit per condition: 0x21 sets bits 0 and 5, so condition 1 reads 0.
    join.m_by5[0] = 0x21;
    join.m_w6 = 10;
    join.m_w7 = 40;
    join.m_list8.m_byCount = 1;
    std::strcpy(join.m_list8.m_items[0].m_text1.m_szText, "Bo");
    join.m_list8.m_items[0].m_by2[0] = 7;
    join.m_list8.m_items[0].m_by2[3] = 9;
    CUINotifyObj notice;
    notice.m_wListKind = 59;
    notice.m_nValueB = LONG(kSailor);
    notice.m_pRecord = &join;
    EXPECT_EQ(dispatch.DispatchWindowRecord(notice), 1);
    EXPECT_EQ(core.GetMyCharacter()->m_values.nLevel[0], 12);
    EXPECT_EQ(core.GetMyCharacter()->m_values.nLevel[2], 30);
    auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(0));
    ASSERT_NE(window, nullptr);
    const auto* data = std::any_cast<CPartyRecruitData>(&window->GetInit().record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->recruit.GetName(), CString(u"Crew"));
    EXPECT_EQ(data->recruit.GetConditionMode(), 1);
    EXPECT_EQ(data->recruit.GetCategory(), 2);
    EXPECT_EQ(data->recruit.GetCondition(0), 1);
    EXPECT_EQ(data->recruit.GetCondition(1), 0);
    EXPECT_EQ(data->recruit.GetCondition(5), 1);
    EXPECT_EQ(data->recruit.GetRangeMax(), 40);
    ASSERT_EQ(data->members.GetSize(), 1);
    EXPECT_EQ(data->members[0].GetName(), CString(u"Bo"));
    // Here the value comes from byte 0 and value C from byte 3, unlike the member lists of kinds
    // 57 and 58.
    EXPECT_EQ(data->members[0].GetValue(), 7);
    EXPECT_EQ(data->members[0].GetValueC(), 9);
}

}  // namespace
