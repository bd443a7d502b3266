#include "community/chatservices.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatRooms, RecentNamesNewestFirstAndCycling)
{
    CRecentNameList list;
    EXPECT_TRUE(list.CycleName(0).IsEmpty());
    list.AddName(CString(u"A"));
    list.AddName(CString(u"B"));
    list.AddName(CString(u"A"));  // whispered again: moves to the front
    EXPECT_EQ(list.GetCount(), 2);
    const char16_t* expected[] = {u"A", u"B", u"A"};
    for (const char16_t* name : expected) EXPECT_TRUE(list.CycleName(0) == CString(name));
    list.ResetCursor();
    EXPECT_TRUE(list.CycleName(0) == CString(u"A"));
}

TEST(ChatRooms, LookupsByIdNamePositionAndMember)
{
    CChatRoomManager rooms;
    CChatRoom& first = *rooms.AddRoom(7, CString(u"deck"));
    first.AddMember(CString(u"Ann"), CChatRoomMember::STATE_ACTIVE);
    first.AddMember(CString(u"Bob"), CChatRoomMember::STATE_INVITED);
    rooms.AddRoom(9, CString(u"deck"));
    const CChatRoom* room = nullptr;
    EXPECT_EQ(rooms.FindRoomByName(CString(u"deck"), &room), 1);
    EXPECT_EQ(room->GetId(), 7u);  // the first in list order
    EXPECT_EQ(rooms.FindRoomById(9, &room), 1);
    EXPECT_EQ(rooms.FindRoomById(8, &room), 0);
    EXPECT_EQ(room, nullptr);
    EXPECT_EQ(rooms.GetRoomIdAt(1), 9u);
    EXPECT_EQ(rooms.GetRoomIdAt(2), 0u);
    EXPECT_EQ(rooms.GetRoomIdAt(-1), 0u);
    const CChatRoomMember* member = nullptr;
    EXPECT_EQ(first.FindMemberByName(CString(u"Bob"), &member), 1);
    EXPECT_EQ(member->GetState(), static_cast<DWORD>(CChatRoomMember::STATE_INVITED));
    EXPECT_EQ(first.FindMemberByName(CString(u"Cid"), &member), 0);
    EXPECT_EQ(rooms.GetRecentNameList(3), nullptr);
    rooms.RemoveRoom(7);
    EXPECT_EQ(rooms.GetRoomIdAt(0), 9u);
}

TEST(ChatRooms, SlotsRolesAndMembersById)
{
    CChatRoomManager rooms;
    ASSERT_NE(rooms.AddRoom(1, CString(u"a")), nullptr);
    EXPECT_EQ(rooms.AddRoom(1, CString(u"again")), nullptr);
    ASSERT_NE(rooms.AddRoom(2, CString(u"b")), nullptr);
    CChatRoom* third = rooms.AddRoom(3, CString(u"c"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(rooms.AddRoom(4, CString(u"d")), nullptr);  // no free slot
    EXPECT_EQ(rooms.FindSlot(3), 2);
    EXPECT_EQ(rooms.FindSlot(4), -1);
    EXPECT_TRUE(third->AddMemberWithRole(70, CString(u"Eve"), CChatRoomMember::ROLE_GUEST));
    EXPECT_FALSE(third->AddMemberWithRole(70, CString(u"Eve"), CChatRoomMember::ROLE_MEMBER));
    CChatRoomMember* eve = third->FindMemberById(70);
    ASSERT_NE(eve, nullptr);
    EXPECT_EQ(eve->GetState(), DWORD(CChatRoomMember::STATE_INVITED));
    eve->SetRole(CChatRoomMember::ROLE_OWNER);
    EXPECT_EQ(eve->GetState(), DWORD(CChatRoomMember::STATE_ACTIVE));
    third->RemoveMember(70);
    EXPECT_EQ(third->GetMemberCount(), 0);
    rooms.RemoveRoom(1);
    EXPECT_NE(rooms.AddRoom(4, CString(u"d")), nullptr);
    EXPECT_EQ(rooms.FindSlot(4), 2);
}

TEST(ChatWindow, CollapseRestoreAndModes)
{
    CChatWindow chat;
    chat.Link(TRUE);
    chat.Show(TRUE);
    // Taller than the screen above it: restoring stops at the screen top.
    chat.SetRect(100, 500);
    chat.Collapse();
    EXPECT_EQ(chat.GetTop(), 340);
    chat.SetRect(40, 200);  // moved down while collapsed
    chat.Restore();
    EXPECT_EQ(chat.GetTop(), 0);
    EXPECT_TRUE(chat.IsSizeButtonShown());
    chat.Restore();
    EXPECT_EQ(chat.GetTop(), 0);

    chat.SetChatMode(3, CString(u"deck"));
    chat.SetChatMode(8, CString(u"x"));  // not a mode: ignored
    chat.SetChatMode(-1, CString(u"x"));
    EXPECT_EQ(chat.GetChatMode(), 3);
    EXPECT_TRUE(chat.GetTarget() == CString(u"deck"));
    chat.Show(FALSE);
    chat.StartWhisper(CString(u"Ann"));
    EXPECT_EQ(chat.GetChatMode(), 3);
    EXPECT_FALSE(chat.IsInputFocused());
}

}  // namespace
