// Ship building: candidates, materials, the capacity bounds and the rates
// of the material and capacity steps.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/model/newship.h"

namespace {

// Follows a ship order from the choice of candidate through its material and capacity steps to the
// prices. The ship's type selects a candidate, whose figures are the base for the capacity bounds
// and both steps; a test therefore adds the candidate and sets the type before it applies
// anything. The steps write their results into the ship, held within limits, while the price
// functions work on plain numbers. Expected values also pin the truncation and the order of the
// calculations.
CRyShipData Candidate(BYTE kind, WORD total)
{
    CRyShipData ship;
    ship.SetShipType(kind);
    ship.SetTotalCapacity(total);
    return ship;
}

}  // namespace

TEST(NewShip, CapacityBounds)
{
    struct Case {
        WORD total;
        DWORD percent;
        LONG low;
        LONG high;
    };
    // 10 percent either way of 300 gives 270 to 330. For 950 the upper bound would be 1045 and is
    // held at 1000, and a total of 1200 is cut to 1000 on both sides even with no margin.
    const Case cases[] = {{300, 10, 270, 330}, {950, 10, 855, 1000}, {300, 0, 300, 300}, {1200, 0, 1000, 1000}};
    for (const Case& c : cases) {
        CNewShipData data;
        CRyShipData candidate = Candidate(4, c.total);
        data.GetCandidates().Add(candidate);
        data.GetShip().SetShipType(4);
        data.SetCapacityPercent(c.percent);
        EXPECT_EQ(data.GetMinTotalCapacity(), c.low) << c.total;
        EXPECT_EQ(data.GetMaxTotalCapacity(), c.high) << c.total;
    }
    // Without a candidate there is no base to take a percentage of, so both bounds are 0.
    CNewShipData none;
    none.SetCapacityPercent(10);
    EXPECT_EQ(none.GetMinTotalCapacity(), 0);
    EXPECT_EQ(none.GetMaxTotalCapacity(), 0);
}

TEST(NewShip, MaterialStepAppliesTheRatesWithinTheirBounds)
{
    CNewShipData data;
    CRyShipData candidate = Candidate(2, 500);
    candidate.SetPerformance1Base(200);
    candidate.SetPerformance1Extra(10);
    candidate.SetPerformance2Base(100);
    candidate.SetMaxDurability(800);
    data.GetCandidates().Add(candidate);
    data.GetShip().SetShipType(2);
    CCommandNewShip::CMaterial material;
    material.SetMaterialId(6);
    material.SetPerformanceRate(200);
    material.SetDurabilityRate(150);
    data.GetMaterials().Add(material);
    // An unknown id gives null and ApplyMaterial takes a reference, so the search result has to be
    // checked before it is used.
    ASSERT_NE(data.FindMaterial(6), nullptr);
    EXPECT_EQ(data.FindMaterial(7), nullptr);
    data.ApplyMaterial(*data.FindMaterial(6));
    // 200 at 200 percent would be 400 but stops at 250. The extra 10 doubles to 20 without
    // reaching a limit.
    EXPECT_EQ(data.GetShip().GetPerformance1Base(), 250);
    EXPECT_EQ(data.GetShip().GetPerformance1Extra(), 20);
    EXPECT_EQ(data.GetShip().GetPerformance2Base(), 200);
    // 800 at 150 percent would be 1200 and is held at 1000.
    EXPECT_EQ(data.GetShip().GetMaxDurability(), 1000);
    // The first info byte records which material was applied.
    EXPECT_EQ(data.GetShipInfo().m_byBytes[0], 6);
}

TEST(NewShip, CapacityStepAndPrices)
{
    CNewShipData data;
    CRyShipData candidate = Candidate(2, 400);
    candidate.SetPerformance4(60);
    data.GetCandidates().Add(candidate);
    data.GetShip().SetShipType(2);
    // Sailors and load are set before the capacity step because the hold receives what they leave:
    // 440 - 100 - 150 = 190.
    data.GetShip().SetMaxSailors(100);
    data.GetShip().SetLoadCapacity(150);
    data.ApplyCapacity(440);
    EXPECT_EQ(data.GetShip().GetTotalCapacity(), 440);
    EXPECT_EQ(data.GetShip().GetHoldCapacity(), 190);
    // c = 110, d = 105: 60 x 100 / 105.
    EXPECT_EQ(data.GetShip().GetPerformance4(), 57);
    // 1000 at 120 percent is 1200; a total of 440 is 10 percent away from 400, which adds a tenth
    // and gives 1320.
    EXPECT_EQ(GetCapacityPrice(1000, 120, 440, 400), 1320);
    EXPECT_EQ(GetMaterialPrice(1000, 150), 1500);
    // Prices stop at 999999999.
    EXPECT_EQ(GetMaterialPrice(2000000000, 100), 999999999);
}

TEST(NewShip, OrderPricesTruncateTheRateTimesTheShipPriceInThatOrder)
{
    // The rate is taken as a fraction first: 0.29 x 100 is just below 29.
    struct Material {
        LONGLONG price, rate, expected;
    };
    const Material materials[] = {
        {100, 29, 28},     {100, 58, 57},     {100, 116, 115},
        {12345, 29, 3580}, {1000, 150, 1500}, {2000000000, 100, 999999999},
    };
    // Multiplying before dividing by 100 would give 29 for the first case, so changing the order
    // of the operations changes prices.
    for (const Material& c : materials)
        EXPECT_EQ(GetMaterialPrice(c.price, c.rate), c.expected) << c.price << " at " << c.rate;
    // The capacity's distance from 100 percent, then the rate, then the price.
    struct Capacity {
        LONGLONG price, rate;
        LONG total, candidateTotal;
        LONGLONG expected;
    };
    // Totals of 200 and 600 are both 50 percent away from 400 and cost the same. The exact price
    // would be 435, but the fraction lands just below it and is cut to 434.
    const Capacity capacities[] = {
        {1000, 29, 200, 400, 434}, {1000, 29, 600, 400, 434},   {100, 58, 400, 400, 57},
        {100, 29, 400, 400, 28},   {1000, 120, 440, 400, 1320},
    };
    for (const Capacity& c : capacities)
        EXPECT_EQ(GetCapacityPrice(c.price, c.rate, c.total, c.candidateTotal), c.expected)
            << c.price << " at " << c.rate << ", " << c.total << " of " << c.candidateTotal;
}

TEST(NewShip, CapacityAndPriceOfTotalsBeyondThirtyTwoBits)
{
    CNewShipData data;
    CRyShipData candidate = Candidate(2, 400);
    candidate.SetPerformance4(60);
    data.GetCandidates().Add(candidate);
    data.GetShip().SetShipType(2);
    // c = 2147483647 x 100 / 400 = 536870911: d = 268435505, 6000 / d = 0.
    data.ApplyCapacity(INT32_MAX);
    // The product 2147483647 x 100 does not fit in 32 bits, so it has to be formed in 64. The huge
    // divisor then leaves nothing of 6000.
    EXPECT_EQ(data.GetShip().GetPerformance4(), 0);
    // c = 536870911: 1000 x 120 / 100 x (100 + 536870811) / 100.
    EXPECT_EQ(GetCapacityPrice(1000, 120, INT32_MAX, 400), 6442450932LL);
    // Beyond a 64-bit sum the price stays at the limit, never wraps.
    EXPECT_GT(GetCapacityPrice(INT64_MAX, INT64_MAX, INT32_MAX, 1), 9000000000000000000LL);
}

TEST(NewShip, CopyRefillsBothArraysAndFindsTheFirstCandidate)
{
    CNewShipData data;
    data.SetBuildCount(3);
    for (BYTE kind : {BYTE(1), BYTE(2), BYTE(2)}) {
        CRyShipData c = Candidate(kind, kind == 2 ? 100 : 50);
        data.GetCandidates().Add(c);
    }
    // Makes the two candidates of type 2 differ, so a total of 100 proves that the search returns
    // the first.
    data.GetCandidates()[2].SetTotalCapacity(999);
    CNewShipData copy;
    CRyShipData stale = Candidate(9, 1);
    // Already in the target before the assignment; the copy must replace it, so type 9 is not
    // found afterwards.
    copy.GetCandidates().Add(stale);
    copy = data;
    EXPECT_EQ(copy.GetBuildCount(), 3u);
    ASSERT_EQ(copy.GetCandidates().GetSize(), 3);
    ASSERT_NE(copy.FindCandidate(2), nullptr);
    EXPECT_EQ(copy.FindCandidate(2)->GetTotalCapacity(), 100);
    EXPECT_EQ(copy.FindCandidate(9), nullptr);
    const CShipMaterialItem item(4, CString(u"Oak"));
    EXPECT_EQ(item.GetId(), 4);
    // A new item is not affordable until told otherwise, and one made without arguments has id -1.
    EXPECT_EQ(item.IsAffordable(), 0u);
    EXPECT_EQ(CShipMaterialItem().GetId(), -1);
}
