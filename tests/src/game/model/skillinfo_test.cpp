// The skill information items and their array.
#include <gtest/gtest.h>

#include "game/model/skillinfo.h"

// Checks that skill information items and their array copy by value, and that the array keeps its
// extra values in bounds and sorts by skill id. Items own their number and pack lists, so changing
// a copy must leave the source as it was.
TEST(SkillInfo, NewItemDefaultsAndCopiesOwnTheirNumbers)
{
    CSkillInfoItem item;
    EXPECT_EQ(item.m_dwState, 1u);
    EXPECT_EQ(item.m_dwSkillId, 0u);
    EXPECT_EQ(item.m_dwMark, 0u);
    EXPECT_EQ(item.m_byRank, 0);
    EXPECT_TRUE(item.m_numbers.IsEmpty());

    item.m_numbers.Add(4);
    SSkillPack pack{3, 2};
    item.m_packs.Add(pack);
    CSkillInfoItem copy = item;
    copy.m_numbers[0] = 9;
    copy.m_numbers.Add(1);
    copy.m_packs[0].m_dwLevel = 7;
    EXPECT_EQ(item.m_numbers.GetSize(), 1);
    EXPECT_EQ(item.m_numbers[0], 4);
    EXPECT_EQ(item.m_packs[0].m_dwLevel, 2u);
}

TEST(SkillInfo, ArrayValuesSortAndCopy)
{
    CSkillInfoItemArray items;
    items.SetValue(1, 11);
    // Index 3 is out of range: the write is dropped, and reading 3 or -1 gives 0.
    items.SetValue(3, 99);
    EXPECT_EQ(items.GetValue(1), 11u);
    EXPECT_EQ(items.GetValue(3), 0u);
    EXPECT_EQ(items.GetValue(-1), 0u);
    // 0x80000000 would be negative as a signed number and sort first; it must come last, so ids
    // compare as unsigned.
    for (DWORD id : {40u, 7u, 19u, 0x80000000u}) {
        CSkillInfoItem item;
        item.m_dwSkillId = id;
        items.Add(item);
    }
    items.Sort();
    std::vector<DWORD> ids;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) ids.push_back(items[i].m_dwSkillId);
    EXPECT_EQ(ids, (std::vector<DWORD>{7u, 19u, 40u, 0x80000000u}));

    items.SetByte(5);
    CSkillInfoItemArray copy;
    copy = items;
    EXPECT_EQ(copy.GetSize(), 4);
    EXPECT_EQ(copy.GetByte(), 5);
    EXPECT_EQ(copy.GetValue(1), 11u);
}
