/*
 * Adds elements to a lens flare out of position order, each tagged by its third argument, and
 * reads the tags back.
 */
#include "world/environment/seasky.h"

#include <gtest/gtest.h>

TEST(LensFlareTest, KeepsItsElementsSortedByPositionAndRefusesUnknownKinds)
{
    CLensFlare flare;
    ASSERT_EQ(flare.Create(nullptr, 1.0f), 1);
    const D3DXVECTOR4 white{1, 1, 1, 1};
    EXPECT_TRUE(flare.AddElement(4, 0.5f, 1.0f, 0.1f, white));
    EXPECT_TRUE(flare.AddElement(1, -0.2f, 2.0f, 0.1f, white));
    EXPECT_TRUE(flare.AddElement(2, 0.5f, 3.0f, 0.1f, white));
    EXPECT_TRUE(flare.AddElement(6, 0.1f, 4.0f, 0.1f, white));
    EXPECT_FALSE(flare.AddElement(7, 0.0f, 5.0f, 0.1f, white));
    EXPECT_FALSE(flare.AddElement(-1, 0.0f, 6.0f, 0.1f, white));
    // An equal position goes after the ones already there.
    std::vector<float> firsts;
    for (const auto& e : flare.GetElements()) firsts.push_back(e.first);
    // The tags stand for positions -0.2, 0.1, 0.5 and 0.5; the refused 5 and 6 left no entry.
    EXPECT_EQ(firsts, (std::vector<float>{2.0f, 4.0f, 1.0f, 3.0f}));
}
