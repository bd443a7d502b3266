/*
 * Checks a three-slot room table, the members inside a room, and the short lists of recent names.
 * Rooms and members are handed over as unique_ptr, after which the tests reach them through
 * lookups that fill a raw pointer. Name lists come from the room manager or stand alone, take new
 * entries at index 0 and have a cursor for stepping through them. Every test builds its own
 * objects, so no state passes between tests, but within a test each expectation depends on the
 * calls before it.
 */
#include "community/chatservices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<CChatRoom> Room(DWORD id, const char16_t* name)
{
    return std::make_unique<CChatRoom>(id, CString(name));
}

TEST(ChatRooms, SlotsFillTheLowestFreeAndKeepTheirPlace)
{
    CChatRoomManager rooms;
    EXPECT_EQ(rooms.GetSlotCount(), 3);
    ASSERT_EQ(rooms.AddRoom(Room(1, u"a")), 1);
    ASSERT_EQ(rooms.AddRoom(Room(2, u"b")), 1);
    ASSERT_EQ(rooms.AddRoom(Room(3, u"c")), 1);
    rooms.RemoveRoom(2);
    // Rooms in slots 1 and 3: the new room takes slot 2.
    ASSERT_EQ(rooms.AddRoom(Room(4, u"d")), 1);
    // Indices count from 0, so slot 2 of the comment above is index 1.
    EXPECT_EQ(rooms.GetSlotOfRoom(4), 1);
    // Removing the first leaves slot 1 empty; the others stay.
    rooms.RemoveRoom(1);
    // An id of 0 marks an empty slot, and also answers an index outside the table, as with 3 and
    // -1 below.
    EXPECT_EQ(rooms.GetRoomIdAt(0), 0u);
    EXPECT_EQ(rooms.GetRoomIdAt(1), 4u);
    EXPECT_EQ(rooms.GetRoomIdAt(2), 3u);
    EXPECT_EQ(rooms.GetRoomCount(), 2);
    // A known id fails and changes nothing; so does a fourth room.
    EXPECT_EQ(rooms.AddRoom(Room(3, u"again")), 0);
    EXPECT_EQ(rooms.GetRoomIdAt(0), 0u);
    ASSERT_EQ(rooms.AddRoom(Room(5, u"e")), 1);
    EXPECT_EQ(rooms.GetSlotOfRoom(5), 0);
    EXPECT_EQ(rooms.AddRoom(Room(6, u"f")), 0);
    EXPECT_EQ(rooms.GetRoomCount(), 3);
    EXPECT_EQ(rooms.GetSlotOfRoom(6), -1);
    EXPECT_EQ(rooms.GetRoomIdAt(3), 0u);
    EXPECT_EQ(rooms.GetRoomIdAt(-1), 0u);
}

TEST(ChatRooms, LookupsAndMembersUniqueByCharacter)
{
    CChatRoomManager rooms;
    auto deck = Room(7, u"deck");
    deck->SetOwner(70);
    EXPECT_EQ(deck->AddMember(std::make_unique<CChatRoomMember>(70, CString(u"Ann"), 1)), 1);
    EXPECT_EQ(deck->AddMember(std::make_unique<CChatRoomMember>(71, CString(u"Bob"), 2)), 1);
    EXPECT_EQ(deck->AddMember(std::make_unique<CChatRoomMember>(70, CString(u"Ann2"), 0)), 0);
    ASSERT_EQ(rooms.AddRoom(std::move(deck)), 1);
    CChatRoom* room = nullptr;
    EXPECT_EQ(rooms.FindRoomByName(CString(u"deck"), &room), 1);
    EXPECT_EQ(rooms.FindRoomByOwner(70, &room), 1);
    // Names match by case. The pointer still holds the deck from the lookup before, so the null
    // below shows that a miss clears it.
    EXPECT_EQ(rooms.FindRoomByName(CString(u"Deck"), &room), 0);
    EXPECT_EQ(room, nullptr);
    ASSERT_EQ(rooms.FindRoomById(7, &room), 1);
    EXPECT_EQ(room->GetMemberCount(), 2);
    CChatRoomMember* member = nullptr;
    ASSERT_EQ(room->FindMemberByName(CString(u"Bob"), &member), 1);
    EXPECT_EQ(member->GetState(), CChatRoomMember::STATE_INVITED);
    EXPECT_TRUE(room->GetMemberAt(0)->IsOwner());
    EXPECT_EQ(room->IndexOfMember(71), 1);
    EXPECT_EQ(room->GetMemberCharacterAt(2), 0u);
    // Unlike room slots, members close up: Bob moves from index 1 to 0. The member pointer still
    // refers to him, so it can be used below.
    room->RemoveMember(70);
    EXPECT_EQ(room->GetMemberCharacterAt(0), 71u);
    member->Clear();
    EXPECT_EQ(member->GetState(), CChatRoomMember::STATE_NONE);
    rooms.GetRecentNameList4()->AddHead(CString(u"typed"));
    rooms.Clear();
    EXPECT_EQ(rooms.GetRoomCount(), 0);
    EXPECT_EQ(rooms.GetRecentNameList4()->GetCount(), 0);
}

TEST(RecentNames, FiveNamesWithoutDuplicatesDropTheOldestAndKeepPlaces)
{
    CChatRoomManager rooms;
    CRecentNameList& list = *rooms.GetRecentNameList2();
    for (const char16_t* n : {u"A", u"B", u"C", u"D", u"E"}) list.AddHead(CString(n));
    list.AddHead(CString(u"C"));  // known: keeps its place
    EXPECT_EQ(list.GetAt(2), CString(u"C"));
    // An empty name is not stored: it would have pushed out A, and F would then have dropped B,
    // which is still expected at index 4.
    list.AddHead(CString(u""));
    list.AddHead(CString(u"F"));  // sixth: drops the oldest, A
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_FALSE(list.Contains(CString(u"A")));
    EXPECT_EQ(list.GetAt(0), CString(u"F"));
    EXPECT_EQ(list.GetAt(4), CString(u"B"));
}

TEST(RecentNames, TypedHistoryKeepsDuplicatesAndTenLines)
{
    CChatRoomManager rooms;
    CRecentNameList& history = *rooms.GetRecentNameList4();
    history.AddHead(CString(u"hi"));
    history.AddHead(CString(u"hi"));
    EXPECT_EQ(history.GetCount(), 2);
    for (int i = 0; i < 12; ++i) history.AddHead(CString(u"line") + CString(std::to_string(i).c_str()));
    EXPECT_EQ(history.GetCount(), 10);
    EXPECT_EQ(history.GetAt(0), CString(u"line11"));
    EXPECT_EQ(history.GetAt(9), CString(u"line2"));
}

TEST(RecentNames, CyclingWalksThroughNoName)
{
    CRecentNameList list(5);
    EXPECT_TRUE(list.CycleName(0).IsEmpty());
    for (const char16_t* n : {u"C", u"B", u"A"}) list.AddHead(CString(n));  // A newest
    // From no name, two steps: the second name.
    EXPECT_EQ(list.CycleName(1), CString(u"B"));
    // The cursor stands on B; without the reset the first step below would give C.
    list.ResetCursor();
    // The doubled names mark the pass through no name: going forward it yields A, and the next
    // step is A itself; going back it yields C, then C itself, then B.
    struct Step {
        bool forward;
        const char16_t* name;
    };
    // After the oldest the walk passes no name (which gives the newest).
    for (const Step& s : {Step{true, u"A"}, Step{true, u"B"}, Step{true, u"C"}, Step{true, u"A"}, Step{true, u"A"},
                          Step{false, u"C"}, Step{false, u"C"}, Step{false, u"B"}})
        EXPECT_EQ(s.forward ? list.CycleName(0) : list.CyclePrev(0), CString(s.name));
    // From no name, one step back lands on the oldest.
    list.ResetCursor();
    EXPECT_EQ(list.CyclePrev(0), CString(u"C"));
}

}  // namespace
