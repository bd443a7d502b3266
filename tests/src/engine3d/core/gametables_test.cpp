// The static tables of effects and character motions.
#include <gtest/gtest.h>

#include "engine3d/core/gametables.h"

namespace {

TEST(GameTablesTest, EffectRowsAndTheSeaSlotsIndex)
{
    SGraphicTableEntry row;
    ASSERT_TRUE(GetGraphicTableEntry(123, &row));
    const SHORT expected[11] = {117, 2, 0, 0, 0, 823, 0, 824, 0, -1, 0};
    for (int c = 0; c < 11; ++c) EXPECT_EQ(row.values[c], expected[c]) << c;
    ASSERT_TRUE(GetGraphicTableEntry(0, &row));
    EXPECT_EQ(row.values[0], -1);
    EXPECT_EQ(GetEffectDataKey(0), 0x0000FFFFu);
    EXPECT_EQ(GetEffectDataKey(1), 0x00010000u);
    EXPECT_EQ(GetEffectDataKey(123), 0x00020075u);
    EXPECT_FALSE(GetGraphicTableEntry(273, &row));
    EXPECT_EQ(row.values[0], -1);
    // 1 to 6 share slot row 32, 7 to 25 row 33; 0 and 26 none, and every
    // value above the table (27 to 200 too) no effect.
    struct Case {
        int value, expected;
    };
    for (const Case& c : {Case{0, 0}, {1, 32}, {6, 32}, {7, 33}, {25, 33}, {26, 0}, {27, 273}, {200, 273}, {201, 273}})
        EXPECT_EQ(GetEffectIndexOf(c.value), c.expected) << c.value;
}

TEST(GameTablesTest, MotionSetsByTypeRange)
{
    EXPECT_EQ(GetMotionSetValue(0, 7), 45);
    EXPECT_EQ(GetMotionSetValue(4, 5), 40);
    EXPECT_EQ(GetMotionSetValue(6, -1), -1);
    // Types 8, 9 and 100 to 110 hold their row number in column 0.
    EXPECT_EQ(GetMotionSetValue(9, 0), 9);
    EXPECT_EQ(GetMotionSetValue(100, 0), 10);
    EXPECT_EQ(GetMotionSetValue(110, 0), 20);
    EXPECT_EQ(GetMotionSetValue(110, 1), -1);
    EXPECT_EQ(GetCharacterTypeRowIndex(205), 26);
    ASSERT_NE(GetMotionSetRow(1), nullptr);
    EXPECT_FLOAT_EQ(GetMotionSetRow(1)->speed, 5.0f);
    EXPECT_EQ(GetMotionSetRow(6), nullptr);
    EXPECT_EQ(GetCharacterTypeRow(61), nullptr);
    EXPECT_EQ(GetActionRow(45) != nullptr, true);
}

}  // namespace
