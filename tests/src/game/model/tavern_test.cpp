// The tavern's sailors and drinks, and the assistant list.
#include <gtest/gtest.h>

#include "game/model/tavern.h"

#include <memory>

namespace {

CSailor Sailor(BYTE kind, SHORT count)
{
    CSailor sailor;
    sailor.m_byKind = kind;
    sailor.m_nCount = count;
    return sailor;
}

const DWORD kLook[4] = {1, 2, 3, 4};
const DWORD kWorn[5] = {5, 6, 7, 8, 9};

}  // namespace

TEST(Tavern, SailorListsSumFindRemoveAndSort)
{
    CSailorList list;
    for (CSailor s : {Sailor(1, 5), Sailor(2, 3), Sailor(1, 4), Sailor(0, 1)}) list.AddTail(s);
    EXPECT_EQ(list.SumCountByKind(1), 9);
    EXPECT_EQ(list.SumCountByKind(7), 0);
    EXPECT_EQ(list.FindByKind(2)->m_nCount, 3);
    CSailorList copy = list;
    copy.Sort();
    std::vector<int> kinds;
    for (POSITION pos = copy.GetHeadPosition(); pos;) kinds.push_back(copy.GetNext(pos).m_byKind);
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 1, 2}));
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
    for (LONG id = 0; id < 10; ++id) ASSERT_EQ(list.AddAssistant(id + 100, "Ann", kLook, kWorn, 1, 2), 1);
    EXPECT_EQ(list.AddAssistant(200, "Bob", kLook, kWorn, 1, 2), 0);
    EXPECT_EQ(list.m_dwCount, 10u);
    const DWORD* look = list.GetAssistantLook(9);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look[0], 1u);
    EXPECT_EQ(look[8], 9u);
    EXPECT_EQ(list.GetAssistantLook(10), nullptr);
    EXPECT_TRUE(std::u16string(list.m_entry[3].m_strName.GetString()) == u"Ann");

    EXPECT_EQ(list.UpdateAssistant(104, "Cy", kLook, kWorn, 7, 8), 1);
    EXPECT_EQ(list.m_entry[4].m_dwValue, 7u);
    EXPECT_EQ(list.UpdateAssistant(999, "Cy", kLook, kWorn, 7, 8), 0);

    // A taken entry at the count refuses the add.
    CAssistantList taken;
    taken.m_entry[0].m_nId = 5;
    EXPECT_EQ(taken.AddAssistant(6, "Dee", kLook, kWorn, 0, 0), 0);
}

TEST(Tavern, AssistantListCopyKeepsWithinItsRoom)
{
    CAssistantList source;
    source.m_dwValue = 3;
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

TEST(Tavern, AutosailCopyTakesTheCountedEntriesWithinItsRoom)
{
    auto source = std::make_unique<CAssistantAutosailData>();
    source->m_dwValue2 = 4;
    source->m_strName = u"Route";
    source->m_dwEntryCount = 400;
    source->m_entries[299].dwValue = 9;
    auto copy = std::make_unique<CAssistantAutosailData>();
    copy->m_entries[0].dwValue = 5;
    *copy = *source;
    EXPECT_EQ(copy->m_dwEntryCount, 300u);
    EXPECT_EQ(copy->m_entries[299].dwValue, 9u);
    EXPECT_EQ(copy->m_entries[0].dwValue, 0u);
    EXPECT_EQ(copy->m_dwValue2, 4u);
    EXPECT_TRUE(std::u16string(copy->m_strName.GetString()) == u"Route");
}
