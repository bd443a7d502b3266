// The town map's point test and the pick result.
#include <gtest/gtest.h>

#include <vector>

#include "data/charalist.h"
#include "data/fieldobjectlist.h"
#include "data/inlinerecords.h"

namespace {

TEST(InlineRecords, TownMapHitTest)
{
    CRyTownMapArray map;
    map.Add(CRyTownMapElement(5, 100, 100, 10));
    map.Add(CRyTownMapElement(6, 105, 100, 10));  // overlaps 5: 5 wins
    map.Add(CRyTownMapElement(7, 300, 300, 0));   // radius 0: empty bounds
    map.Add(CRyTownMapElement(8, 200, 200, 5));
    const CRyTownMapElement& e = map[0];
    EXPECT_EQ(e.m_rcBounds.left, 90);
    EXPECT_EQ(e.m_rcBounds.bottom, 110);
    EXPECT_EQ(e.m_fRadius, 10.0f);

    struct Case {
        LONG x, y, id;
    };
    const Case cases[] = {
        {100, 100, 5}, {90, 100, 5},                  // one radius to the left: on the included edge
        {100, 90, 5},                                 // one radius above
        {110, 100, 6},                                // one radius to the right of 5: excluded edge, 6 takes it
        {200, 205, 0},                                // one radius below 8: excluded
        {205, 200, 0}, {197, 197, 8}, {196, 196, 0},  // 5.66 from the centre of radius 5
        {91, 91, 0},                                  // in the bounds' corner, outside the circle
        {300, 300, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(map.HitTest(POINT{c.x, c.y}), c.id) << c.x << "," << c.y;
    EXPECT_EQ(CRyTownMapArray().HitTest(POINT{0, 0}), 0);
}

CHitListParam Hit(int rangeClass, float depth, CCoreCharacter* c = nullptr, CCoreFieldObject* o = nullptr)
{
    CHitListParam h;
    h.m_nRangeClass = rangeClass;
    h.m_fDepth = depth;
    h.m_pCharacter = c;
    h.m_pFieldObject = o;
    return h;
}

TEST(InlineRecords, HitListOrderAndFrontHit)
{
    CCoreCharacter chara(11);
    CCoreFieldObject near(21), far(22);
    CHitList list;
    EXPECT_EQ(list.GetCharacterId(), 0);
    EXPECT_EQ(list.GetObjectId(), 0);
    list.AddHit(Hit(2, -50.0f, nullptr, &far));
    list.AddHit(Hit(0, 0.0f, &chara));  // not a hit
    list.AddHit(Hit(2, -5.0f, nullptr, &near));
    list.AddHit(Hit(2, 0.0f, &chara));
    list.AddHit(Hit(3, 0.0f, &chara));
    ASSERT_EQ(list.GetHits().GetCount(), 4);
    std::vector<int> order;
    for (POSITION pos = list.GetHits().GetHeadPosition(); pos;) {
        const CHitListParam& h = list.GetHits().GetNext(pos);
        order.push_back(h.m_nRangeClass * 100 + (h.GetCharacterId() ? h.GetCharacterId() : h.GetObjectId()));
    }
    // Within class 2 the character (depth 0) comes first, then the nearer object.
    EXPECT_EQ(order, (std::vector<int>{211, 221, 222, 311}));
    EXPECT_EQ(list.GetCharacterId(), 11);
    EXPECT_EQ(list.GetObjectId(), 0);
    list.AddHit(Hit(1, -1.0f, nullptr, &near));
    EXPECT_EQ(list.GetObjectId(), 21);
    EXPECT_EQ(list.GetCharacterId(), 0);
    list.Clear();
    EXPECT_EQ(list.GetHits().GetCount(), 0);
    EXPECT_EQ(list.m_nRangeClass, 0);
    EXPECT_EQ(list.m_pFieldObject, nullptr);
}

TEST(InlineRecords, SeveralHitsIgnoreFarOnes)
{
    struct Case {
        std::vector<int> classes;
        BOOL several;
    };
    const Case cases[] = {
        {{3, 3, 1}, FALSE}, {{1, 2}, TRUE}, {{1}, FALSE}, {{}, FALSE}, {{3, 1, 3, 2}, TRUE}, {{2, 2}, TRUE},
    };
    for (const Case& c : cases) {
        CHitList list;
        for (int k : c.classes) list.AddHit(Hit(k, 0.0f));
        EXPECT_EQ(list.HasSeveralHits(), c.several) << c.classes.size();
    }
}

}  // namespace
