// Fitting arrangements, rig options and remodel costs, repair costs, and
// the sail designs.
#include <gtest/gtest.h>

#include "game/model/saildesign.h"
#include "game/model/shipservice.h"

// Checks the ship service records purely in memory: parts placed in a fitting, rig options and
// their remodel price, repair selections, and the list of sail designs. The remodel tests share
// one path: the options and the received state are stored first, ChooseRig then changes the ship,
// and GetRemodelCost prices the difference between the ship and the received state. The tests
// build their own records and share no state, so they can run in any order.
TEST(ShipService, PlacingPartsAndChanges)
{
    CShipEquipData data;
    EXPECT_EQ(data.IsChanged(), 0);
    CShipPartsData loose;
    loose.SetItemId(700001);
    loose.SetItemKey(CItemID(1, 0, 0));
    data.PlacePart(loose);  // slot byte 255: no position
    for (int i = 0; i < SHIP_PART_SLOT_POSITIONS; ++i) EXPECT_EQ(data.GetReceivedPart(i).GetItemId(), 0) << i;

    CShipPartsData cannon = loose;
    // The slot byte is not the position: slot 2 puts this part at position 8. It goes into both
    // the received and the edited set, so placing it leaves IsChanged at 0.
    cannon.SetSlot(2);
    data.PlacePart(cannon);
    EXPECT_EQ(data.GetReceivedPart(8).GetItemId(), 700001);
    EXPECT_EQ(data.GetEditedPart(8).GetItemId(), 700001);
    EXPECT_EQ(data.IsChanged(), 0);
    // Only the last number of the key differs from the received part, 2 against 0, and that is
    // enough to count as a change.
    data.GetEditedPart(8).SetItemKey(CItemID(1, 0, 2));
    EXPECT_EQ(data.IsChanged(), 1);
    data.SetFee(1, 250);
    const CShipEquipData copy = data;
    EXPECT_EQ(copy.GetCannonFee(), 250);
    EXPECT_EQ(copy.IsChanged(), 1);
}

TEST(ShipService, RigOptionsAreSearchedAmongTheFilledOnes)
{
    CShipRemodelData data;
    data.GetOption(0) = CShipRigOption(4, 10, 5, 8, 2);
    data.GetOption(1) = CShipRigOption(6, 12, 5, 6, 2);
    // Index 2 stays empty, so id 9 sits behind a gap. It adds to the count of 3, but the search
    // does not reach it, and its base reads 0.
    data.GetOption(3) = CShipRigOption(9, 1, 1, 1, 1);
    EXPECT_EQ(data.CountOptions(), 3);
    EXPECT_EQ(data.FindOption(6), 1);
    EXPECT_EQ(data.FindOption(9), -1);
    EXPECT_EQ(data.GetOptionPerformance1Base(6), 12);
    EXPECT_EQ(data.GetOptionPerformance2Base(9), 0);

    CShipRemodelData full;
    // The ids run from 1 and fill the whole array, so id 0 must give -1 even when no empty entry
    // is left. Id 5 is at index 4.
    for (int i = 0; i < SHIP_RIG_OPTIONS; ++i) full.GetOption(i) = CShipRigOption(BYTE(i + 1), 0, 0, 0, 0);
    EXPECT_EQ(full.FindOption(0), -1);
    EXPECT_EQ(full.FindOption(5), 4);
}

TEST(ShipService, RemodelCost)
{
    CShipRemodelData data;
    data.SetCosts(100, 7, 11);
    data.GetOption(0) = CShipRigOption(4, 10, 5, 8, 2);
    data.GetOption(1) = CShipRigOption(6, 12, 5, 6, 2);
    data.SetReceivedRigIndex(0);
    data.SetReceivedMaxSailors(40);
    data.SetReceivedLoadCapacity(60);
    CRyShipData ship;
    ship.SetRigId(4);
    ship.SetMaxSailors(40);
    ship.SetLoadCapacity(60);
    EXPECT_EQ(data.GetRemodelCost(ship), 0);
    EXPECT_FALSE(data.ChooseRig(ship, 4));  // its own rig
    EXPECT_FALSE(data.ChooseRig(ship, 8));  // not offered
    ASSERT_TRUE(data.ChooseRig(ship, 6));
    EXPECT_EQ(ship.GetRigIndex(), 1);
    EXPECT_EQ(ship.GetPerformance2Base(), 6);
    // Both performances moved by 2 (10 to 12 and 8 to 6), so the rig term is (2 + 2) x 100 = 400.
    // A drop costs as much as a rise.
    EXPECT_EQ(data.GetRemodelCost(ship), 400);
    ship.SetMaxSailors(41);
    ship.SetLoadCapacity(59);
    // One sailor more and one unit of load less add 7 + 11 = 18 to the 400.
    EXPECT_EQ(data.GetRemodelCost(ship), 418);
    // Rig 4 is accepted now because the ship carries rig 6. Being back at the received rig removes
    // the 400 and leaves the 18.
    ASSERT_TRUE(data.ChooseRig(ship, 4));
    EXPECT_EQ(data.GetRemodelCost(ship), 18);
}

// A received rig index outside the options in use prices the rig term
// against an empty option: index 9 and 255 lie beyond the five entries,
// index 3 is an empty entry among them.
TEST(ShipService, ARigIndexOutsideTheOptionsInUseCountsAsAnEmptyOption)
{
    struct Case {
        BYTE received;
        LONGLONG cost;
    };
    // Option 1 sums to (17, 8): (17 + 8) x 10 against an empty option.
    const Case cases[] = {{9, 250}, {3, 250}, {255, 250}, {0, (2 + 2) * 10}};
    for (const Case& c : cases) {
        CShipRemodelData data;
        data.SetCosts(10, 0, 0);
        data.GetOption(0) = CShipRigOption(4, 10, 5, 8, 2);
        data.GetOption(1) = CShipRigOption(6, 12, 5, 6, 2);
        data.GetOption(2) = CShipRigOption(7, 1, 1, 1, 1);
        data.GetOption(4) = CShipRigOption(8, 90, 90, 90, 90);
        data.SetReceivedRigIndex(c.received);
        CRyShipData ship;
        // The ship starts at the received index, so both sides of the rig term read the same
        // option and the price is 0, even for index 255.
        ship.SetRigIndex(c.received);
        EXPECT_EQ(data.GetRemodelCost(ship), 0) << int(c.received);
        ASSERT_TRUE(data.ChooseRig(ship, 6)) << int(c.received);
        EXPECT_EQ(data.GetRemodelCost(ship), c.cost) << int(c.received);
        EXPECT_EQ(data.GetOptionInUse(c.received).GetRigId(), c.received == 0 ? 4 : 0) << int(c.received);
    }
}

TEST(ShipService, RepairCostsAndSelections)
{
    CShipRepairCost repair;
    repair.SetCost(0, 30);
    repair.SetCost(1, 50);
    repair.SetCost(2, -4);
    // Index 4 was not set, yet it reads 50, the cost stored at index 1. The negative cost at index
    // 2 does not count as a cost for HasCost.
    EXPECT_EQ(repair.GetCost(4), 50);
    EXPECT_EQ(repair.HasCost(2), 0);
    EXPECT_EQ(repair.HasCost(3), 1);
    EXPECT_FALSE(repair.AnySelected());
    repair.SetSelected(0, 0);
    repair.SetSelected(1, 7);
    repair.SetSelected(2, 1);
    // Any non-zero value selects, so the 7 sets just bit 1. With bit 2 the mask is 2 + 4 = 6.
    EXPECT_EQ(repair.GetSelectedMask(), 6u);
    EXPECT_TRUE(repair.AnySelected());
    // The total adds the stored costs as they are, the negative one included: 50 - 4 = 46.
    EXPECT_EQ(repair.GetSelectedTotal(), 46);
    repair.Clear();
    EXPECT_EQ(repair.GetSelectedMask(), 0u);
    EXPECT_EQ(repair.GetCost(1), 0);

    CShipRepairPartData line;
    EXPECT_EQ(line.GetIndex(), -1);
    line.SetName(nullptr);
    EXPECT_TRUE(line.GetName().IsEmpty());
}

TEST(ShipService, SailDesignsStartWithTheDefaultDesign)
{
    CSailDesignData data;
    data.SetDesigns(nullptr, 0);
    ASSERT_EQ(data.GetDesigns().GetSize(), 1);
    EXPECT_EQ(data.GetDesigns()[0].GetDesignId(), 0u);
    EXPECT_EQ(data.GetDesigns()[0].GetVariantCount(), 10u);

    // Design 5 appears twice. Both entries are kept, which makes four with the default design, and
    // the lookup returns the earlier one with 3 variants.
    const BYTE pairs[3][2] = {{5, 3}, {7, 2}, {5, 9}};
    data.SetDesigns(pairs, 3);
    ASSERT_EQ(data.GetDesigns().GetSize(), 4);
    ASSERT_NE(data.GetDesigns().FindByDesignId(5), nullptr);
    EXPECT_EQ(data.GetDesigns().FindByDesignId(5)->GetVariantCount(), 3u);
    EXPECT_EQ(data.GetDesigns().FindByDesignId(6), nullptr);
}
