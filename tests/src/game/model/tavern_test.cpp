// The tavern's sailors and drinks, and the assistant list.
#include <gtest/gtest.h>

#include "game/model/tavern.h"

#include <array>
#include <memory>

namespace {

CSailor Sailor(BYTE kind, SHORT count)
{
    CSailor sailor;
    sailor.m_byKind = kind;
    sailor.m_nCount = count;
    return sailor;
}

// An entry keeps both arrays in one run of nine values, the four look values first and the five
// worn ones after them. That is why look[8] is expected to be 9, the last worn value.
const DWORD kLook[4] = {1, 2, 3, 4};
const DWORD kWorn[5] = {5, 6, 7, 8, 9};

}  // namespace

TEST(Tavern, SailorListsSumFindRemoveAndSort)
{
    CSailorList list;
    for (CSailor s : {Sailor(1, 5), Sailor(2, 3), Sailor(1, 4), Sailor(0, 1)}) list.AddTail(s);
    // Kind 1 occurs twice, and its counts add up to 5 + 4 = 9. A kind that is not in the list sums
    // to 0.
    EXPECT_EQ(list.SumCountByKind(1), 9);
    EXPECT_EQ(list.SumCountByKind(7), 0);
    EXPECT_EQ(list.FindByKind(2)->m_nCount, 3);
    CSailorList copy = list;
    copy.Sort();
    std::vector<int> kinds;
    for (POSITION pos = copy.GetHeadPosition(); pos;) kinds.push_back(copy.GetNext(pos).m_byKind);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 1, 2}));
    // Both entries of kind 1 go, not just the first. The copy made earlier keeps its four, so the
    // lists do not share nodes.
    list.RemoveKind(1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindByKind(1), nullptr);
    EXPECT_EQ(copy.GetCount(), 4);
}

TEST(Tavern, DrinkFlagRule)
{
    // Kinds 0 to 5 under the flag bytes 0, 1, 2 and 3.
    const BOOL expected[4][6] = {
        {1, 1, 1, 1, 1, 1},
        {0, 1, 1, 0, 1, 1},
        {1, 0, 1, 1, 0, 0},
        {0, 0, 1, 0, 0, 0},
    };
    // Read by bits, the table says that bit 0 of the flag disables kinds 0 and 3, and bit 1
    // disables kinds 1, 4 and 5. Flag 3 applies both, which leaves only kind 2, a kind that no
    // flag here turns off.
    for (BYTE flag = 0; flag < 4; ++flag)
        for (BYTE kind = 0; kind < 6; ++kind)
            EXPECT_EQ(IsDrinkEnabled(kind, flag), expected[flag][kind]) << int(flag) << " " << int(kind);
    CDrinkItem drink(3, nullptr, 40);
    EXPECT_TRUE(drink.GetName().IsEmpty());
    EXPECT_EQ(drink.IsEnabled(), 1u);
}

TEST(Tavern, AssistantListAddsUpToTenEntries)
{
    CAssistantList list;
    EXPECT_EQ(list.GetAssistantLook(0), nullptr);
    // An offer asks for nothing and requires -1 until the server says more.
    EXPECT_EQ(list.m_dwTrailing[0], 0u);
    EXPECT_EQ(LONG(list.m_dwTrailing[1]), -1);
    // The ten adds fill the list with ids 100 to 109. The eleventh returns 0 and leaves the count
    // at 10.
    for (LONG id = 0; id < 10; ++id) ASSERT_EQ(list.AddAssistant(id + 100, "Ann", kLook, kWorn, 1, 2), 1);
    EXPECT_EQ(list.AddAssistant(200, "Bob", kLook, kWorn, 1, 2), 0);
    EXPECT_EQ(list.m_dwCount, 10u);
    const DWORD* look = list.GetAssistantLook(9);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look[0], 1u);
    EXPECT_EQ(look[8], 9u);
    EXPECT_EQ(list.GetAssistantLook(10), nullptr);
    EXPECT_TRUE(std::u16string(list.m_entry[3].m_strName.GetString()) == u"Ann");

    // The entry is found by its id: 104 was the fifth one added, so index 4 changes. An unknown id
    // returns 0 and is not added.
    EXPECT_EQ(list.UpdateAssistant(104, "Cy", kLook, kWorn, 7, 8), 1);
    EXPECT_EQ(list.m_entry[4].m_dwValue, 7u);
    EXPECT_EQ(list.UpdateAssistant(999, "Cy", kLook, kWorn, 7, 8), 0);

    // A taken entry at the count refuses the add.
    CAssistantList taken;
    // The count is still 0 here. An add goes to the entry at the count, and that one already holds
    // id 5, so it is refused instead of overwritten.
    taken.m_entry[0].m_nId = 5;
    EXPECT_EQ(taken.AddAssistant(6, "Dee", kLook, kWorn, 0, 0), 0);
}

TEST(Tavern, AssistantListCopyKeepsWithinItsRoom)
{
    CAssistantList source;
    source.m_dwValue = 3;
    // The count claims more entries than the list has room for. The copy cuts it to 10, so later
    // loops over the count stay inside the array.
    source.m_dwCount = 12;
    for (int i = 0; i < ASSISTANT_ROOM; ++i) source.m_entry[i].m_nId = i;
    source.m_dwTrailing[1] = 9;
    CAssistantList copy;
    copy = source;
    EXPECT_EQ(copy.m_dwCount, 10u);
    EXPECT_EQ(copy.m_entry[9].m_nId, 9);
    EXPECT_EQ(copy.m_dwValue, 3u);
    EXPECT_EQ(copy.m_dwTrailing[1], 9u);
}

TEST(Tavern, AutosailCopyTakesTheCountedRoutesWithinItsRoom)
{
    auto source = std::make_unique<CAssistantAutosailData>();
    source->m_dwValue2 = 4;
    source->m_strName = u"Route";
    // The source claims 400 routes and the copy reports 300, so index 299 is the last valid one
    // and index 300 gives null.
    source->m_nRouteCount = 400;
    source->m_routes[299].m_nValue = 9;
    auto copy = std::make_unique<CAssistantAutosailData>();
    // This old value must be replaced by the source's 0, which shows that the assignment
    // overwrites the routes already there.
    copy->m_routes[0].m_nValue = 5;
    *copy = *source;
    EXPECT_EQ(copy->GetRouteCount(), 300);
    EXPECT_EQ(copy->GetRoute(299)->m_nValue, 9);
    EXPECT_EQ(copy->GetRoute(0)->m_nValue, 0);
    EXPECT_EQ(copy->GetRoute(300), nullptr);
    EXPECT_EQ(copy->m_dwValue2, 4u);
    EXPECT_TRUE(std::u16string(copy->m_strName.GetString()) == u"Route");
}

// Routes stay ordered by their first point's value A, a new one after the
// equal ones; the 301st, a route without points and points beyond three
// are not taken.
TEST(Tavern, AutosailRoutesAreOrderedAndBounded)
{
    auto data = std::make_unique<CAssistantAutosailData>();
    // Builds four points whose value A counts up from the given number, with the index as id and
    // its lowest bit as flag. For route(2), point 1 has id 1, flag 1 and value A 3.
    auto route = [](WORD first) {
        std::array<SAssistantRouteSource, 4> points{};
        for (int i = 0; i < 4; ++i) points[static_cast<std::size_t>(i)] = {BYTE(i), BYTE(i & 1), WORD(first + i), 70u};
        return points;
    };
    const auto five = route(5), two = route(2);
    ASSERT_TRUE(data->InsertRoute(101, 3, five.data()));
    ASSERT_TRUE(data->InsertRoute(102, 2, two.data()));
    // Its first value A is 5, the same as route 101, so it goes behind that one. Route 102 with 2
    // moved to the front, giving 102, 101, 103.
    ASSERT_TRUE(data->InsertRoute(103, 4, five.data()));
    ASSERT_EQ(data->GetRouteCount(), 3);
    EXPECT_EQ(data->GetRoute(0)->m_nValue, 102);
    EXPECT_EQ(data->GetRoute(1)->m_nValue, 101);
    EXPECT_EQ(data->GetRoute(2)->m_nValue, 103);
    // Four points asked: three held.
    EXPECT_EQ(data->GetRoute(2)->m_nCount, 3);
    EXPECT_EQ(data->GetRoute(2)->GetPoint(3), nullptr);
    const CAssistantRoutePoint* point = data->FindRoute(102)->GetPoint(1);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->m_nId, 1);
    EXPECT_EQ(point->m_nFlag, 1);
    EXPECT_EQ(point->m_nValueA, 3);
    EXPECT_EQ(point->m_nValueB, 70);
    // No points: no place.
    EXPECT_FALSE(data->InsertRoute(104, 0, five.data()));
    EXPECT_FALSE(data->InsertRoute(104, 2, nullptr));
    while (data->GetRouteCount() < CAssistantAutosailData::ROUTES) ASSERT_TRUE(data->InsertRoute(1, 1, two.data()));
    EXPECT_FALSE(data->InsertRoute(999, 1, two.data()));
    EXPECT_EQ(data->GetRouteCount(), 300);
    EXPECT_EQ(data->FindRoute(999), nullptr);
    // The 297 routes added by the loop start at 2, so they were placed before the two routes that
    // start at 5. That pushed route 103 from index 2 to the last index.
    EXPECT_EQ(data->GetRoute(299)->m_nValue, 103);
}

// An unplaced detail reports no groups whatever its mask; counting the
// position list's assistants goes by id, occupation by slot.
TEST(Tavern, PlacesMasksAndCounts)
{
    CAssistantInfoData info;
    // The mask is stored, but GetMask reports 0 until PlaceDetail has marked the slot as placed;
    // after that the same 0x13 shows.
    info.m_assistants[1].m_byMask = 0x13;
    EXPECT_EQ(info.m_assistants[1].GetMask(), 0);
    EXPECT_FALSE(info.IsOccupied(1));
    EXPECT_EQ(info.PlaceDetail(1), &info.m_assistants[1]);
    EXPECT_EQ(info.m_assistants[1].GetMask(), 0x13);
    EXPECT_EQ(info.CountOccupied(), 1);
    EXPECT_EQ(info.PlaceDetail(2), nullptr);

    CAssistantPositionData positions;
    // Setting an id makes the assistant count but does not occupy its slot. PlaceEntry(1) does the
    // reverse: slot 1 becomes occupied while its id stays unset, so the count remains 1.
    positions.m_assistants[0].m_nId = 77;
    EXPECT_EQ(positions.CountAssistants(), 1);
    EXPECT_FALSE(positions.IsOccupied(0));
    positions.PlaceEntry(1);
    EXPECT_TRUE(positions.IsOccupied(1));
    EXPECT_EQ(positions.CountAssistants(), 1);
}
