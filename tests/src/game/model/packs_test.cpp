// Skill, id-count and item-key packs and their arrays; command targets.
#include <gtest/gtest.h>

#include "game/model/packs.h"
#include "item_test_util.h"

namespace {

// Tries out small value records and the arrays that hold them, along with a few helpers for
// command targets, prices and clearing memory. The arrays copy their elements, so changing one
// array leaves the other alone, and growing one fills the gap with empty records. In this first
// case item 100 appears twice, and its counts 2 and 3 add up to 5.
TEST(Packs, GetNumOfSumsThePairsOfOneItem)
{
    CIDNumPackArray pairs;
    SIDNumPack p{100, 2};
    pairs.Add(p);
    p = {200, 5};
    pairs.Add(p);
    p = {100, 3};
    pairs.Add(p);
    EXPECT_EQ(pairs.GetNumOf(100), 5);
    EXPECT_EQ(pairs.GetNumOf(200), 5);
    EXPECT_EQ(pairs.GetNumOf(300), 0);
}

TEST(Packs, ArraysCopyByValueAndRefuseAppendingThemselves)
{
    CSkillPackArray empty;
    CSkillPackArray fromEmpty(empty);
    EXPECT_EQ(fromEmpty.GetSize(), 0);

    CSkillPackArray three;
    for (DWORD i = 1; i <= 3; ++i) {
        SSkillPack s{i * 10, i};
        three.Add(s);
    }
    CSkillPackArray copy(three);
    ASSERT_EQ(copy.GetSize(), 3);
    for (INT_PTR i = 0; i < 3; ++i) EXPECT_EQ(copy[i], three[i]);
    copy[0].m_dwLevel = 99;
    EXPECT_EQ(three[0].m_dwLevel, 1u);  // no sharing

    // Append answers the index of the first element added, which is the old size 3.
    EXPECT_EQ(copy.Append(three), 3);
    EXPECT_EQ(copy.GetSize(), 6);
    // Appending an array to itself is refused with an invalid argument exception.
    EXPECT_EQ(RaisesInvalidArg([&] { copy.Append(copy); }), 1);
}

TEST(Packs, SetAtGrowFillsTheGapWithZeros)
{
    CIndexPackArray keys;
    SIndexPack entry{CItemID(7, 8, 9), 5, 1};
    // Setting index 4 of an empty array makes five elements, with 0 to 3 as gaps.
    keys.SetAtGrow(4, entry);
    ASSERT_EQ(keys.GetSize(), 5);
    for (INT_PTR i = 0; i < 4; ++i) {
        EXPECT_TRUE(keys[i].m_key.IsNull());
        EXPECT_EQ(keys[i].m_dwValue, 0u);
        EXPECT_EQ(keys[i].m_dwState, 0u);
    }
    EXPECT_EQ(keys[4].m_key, CItemID(7, 8, 9));
    EXPECT_EQ(keys[4].m_dwState, 1u);
}

TEST(Packs, TargetsAndPrices)
{
    struct Case {
        int kind;
        LONG id;
        BOOL set;
    };
    // An id of 0 with kind 0 means no target, and kind 2 is not a target even with an id.
    for (const Case& c : {Case{2, 5, FALSE}, Case{0, 0, FALSE}, Case{1, 7, TRUE}, Case{0, 3, TRUE}})
        EXPECT_EQ(IsTargetSet(c.kind, c.id), c.set) << c.kind << "," << c.id;
    EXPECT_TRUE(IsSameTarget(1, 7, 1, 7));
    EXPECT_FALSE(IsSameTarget(1, 7, 0, 7));
    EXPECT_FALSE(IsSameTarget(1, 7, 1, 8));

    // The product exceeds a 32-bit LONG, so it must be computed in 64 bits.
    EXPECT_EQ(MultiplyPrice(1000000000, 3), 3000000000LL);
    EXPECT_EQ(MultiplyPrice(-2, 5), -10);

    struct Words {
        // Five DWORDs make exactly the 20 bytes that are cleared.
        DWORD w[5];
    } words{{1, 2, 3, 4, 5}};
    ZeroFill20(words);
    for (DWORD w : words.w) EXPECT_EQ(w, 0u);
}

}  // namespace
