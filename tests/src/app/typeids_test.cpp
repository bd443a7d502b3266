/*
 * Checks that the type numbers handed out to the model and engine classes are distinct and start
 * at 0, and that selected static-globals rows keep their relative order.
 */
#include "app/typeids.h"

#include <gtest/gtest.h>

#include <set>

#include "app/staticglobals.h"

namespace {

TEST(TypeIds, DistinctNumbersInInitialiserOrder)
{
    std::set<DWORD> numbers = {typeids::CRyFixModel,
                               typeids::CRyCharacterModel,
                               typeids::CRyCharacterClothObject,
                               typeids::CRyCharacterPonytailObject,
                               typeids::CRyGroundAttachment,
                               typeids::CRyShipModel};
    for (DWORD n : typeids::EngineClasses) numbers.insert(n);
    // The set drops duplicates, so a number shared by two classes makes it smaller than the sum.
    // Ending at 28 without gaps takes 29 numbers, 6 + 23.
    EXPECT_EQ(numbers.size(), 6u + typeids::ENGINE_CLASS_COUNT);
    // Taken in row order from a counter at 0: 0 .. 28 without gaps.
    EXPECT_EQ(*numbers.begin(), 0u);
    EXPECT_EQ(*numbers.rbegin(), 28u);
    EXPECT_EQ(typeids::CRyFixModel, 0u);
    EXPECT_EQ(typeids::CRyGroundAttachment, 4u);
    EXPECT_EQ(typeids::CRyShipModel, 5u);
    EXPECT_EQ(typeids::EngineClasses[0], 6u);
    EXPECT_GE(GetTypeNumberCount(), 29u);

    // Strictly rising, so the last check on row 1 puts all four above 0.
    EXPECT_LT(GetStaticGlobalsRowOrder(1), GetStaticGlobalsRowOrder(4));
    EXPECT_LT(GetStaticGlobalsRowOrder(4), GetStaticGlobalsRowOrder(12));
    EXPECT_LT(GetStaticGlobalsRowOrder(12), GetStaticGlobalsRowOrder(27));
    EXPECT_GT(GetStaticGlobalsRowOrder(1), 0);
}

}  // namespace
