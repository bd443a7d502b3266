// The name plates: which characters get one, their layout, the steady own
// plate at sea, the company frame, the highlight, the mouse rectangles and
// the vertex layers they are written into.
#include <gtest/gtest.h>

#include <cmath>

#include "d3d9/d3d9_sim.h"
#include "heap_watch.h"
#include "overlays_fixture.h"

namespace {

using overlaytest::OverlayTest;

class PlateTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        Attach(31);
        ASSERT_NE(Plates(), nullptr);
    }
    // Characters 1001.. in a row in front of the own one, 100 units apart
    // in depth (the first one nearest the camera), all within the range.
    void AddRow(int count)
    {
        for (int i = 0; i < count; ++i) Add(1001 + i, float((i % 5) - 2) * 60.0f, -100.0f * float(i + 1));
    }
    // At sea the plates hang 2000 above the ships: the camera looks at
    // that height.
    void LookAtSea()
    {
        world_->SetCurrentAreaKind(kSea);
        camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 2000.0f, 1000.0f, 1.0f), D3DXVECTOR4(0.0f, 2000.0f, 0.0f, 1.0f));
    }
    const CNameParam* PlateOf(int id) const
    {
        for (const CNameParam& p : Plates()->GetPlates())
            if (p.id == id) return &p;
        return nullptr;
    }
};

TEST_F(PlateTest, TheOwnPlateComesFirstThenTheNearestInDepthUpToTheLimit)
{
    struct Row {
        int inSight;
        std::vector<int> plates;
    };
    const Row rows[] = {
        // Twenty: the eleven nearest in depth.
        {20, {kOwn, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011}},
        // Ten: no sorting, all of them.
        {10, {kOwn, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.inSight);
        world_->ClearCharacters();
        AddRow(r.inSight);
        Step();
        std::vector<int> ids = PlateIds();
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), kOwn);
        // Without sorting the list keeps the game core's order; compare
        // the sets.
        std::sort(ids.begin() + 1, ids.end());
        EXPECT_EQ(ids, r.plates);
    }
}

TEST_F(PlateTest, BeyondThePlateRangeOnlyASeaBattleGivesAPlate)
{
    // 3000 units is the range; one just inside and one beyond.
    Add(2001, 0.0f, -2900.0f);
    Add(2002, 0.0f, -3200.0f);
    Step();
    EXPECT_NE(PlateOf(2001), nullptr);
    EXPECT_EQ(PlateOf(2002), nullptr);
    LookAtSea();
    scene_.seaBattle = TRUE;
    scene_.battle = {2002};
    Step();
    EXPECT_NE(PlateOf(2002), nullptr);
}

TEST_F(PlateTest, TheOwnPlateAtSeaKeepsItsPlaceForMovesUnderSixPixels)
{
    LookAtSea();
    Step();
    ASSERT_NE(PlateOf(kOwn), nullptr);
    const LONG left = PlateOf(kOwn)->rect.left;
    // Screen pixels per world unit across at the plate's depth: the anchor
    // lies 2000 above the position and 500 units nearer the eye.
    D3DXVECTOR4 a, b;
    ASSERT_TRUE(ProjectToViewport(camera_, width_, height_, D3DXVECTOR4(0, 2000, 500, 1), &a));
    ASSERT_TRUE(ProjectToViewport(camera_, width_, height_, D3DXVECTOR4(100, 2000, 500, 1), &b));
    const float perUnit = (b.x - a.x) / 100.0f;
    ASSERT_GT(perUnit, 0.0f);
    // 4.6 pixels: kept; 7.4 pixels (from the kept place): followed.
    own_->m_vPosition[0] = 4.6f / perUnit;
    Step();
    EXPECT_EQ(PlateOf(kOwn)->rect.left, left);
    own_->m_vPosition[0] = 12.0f / perUnit;
    Step();
    EXPECT_GE(PlateOf(kOwn)->rect.left - left, 11);
}

TEST_F(PlateTest, IconsWidenThePlateAndAWideCompanyNameIsDropped)
{
    CRyCharacter* c = Add(3001, 0.0f, -300.0f, u"Ab");
    c->m_values.plate.rank = 2;
    c->m_values.plate.displayFlags = 0x1;  // mark 274, company shown
    c->m_values.plate.areaCode = 3;
    // The longest run of 'W' no wider than 128 pixels, and one more.
    CString company;
    while (TextSize(company + u"W").cx <= 128) company += u"W";
    ASSERT_GT(TextSize(company + u"W").cx, 128);
    const SIZE text = TextSize(u"Ab");
    struct Row {
        CString company;
        bool shown;
    };
    for (const Row& r : {Row{company, true}, Row{company + u"W", false}}) {
        c->m_values.plate.companyName = r.company;
        Step();
        const CNameParam* p = PlateOf(3001);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->rankGraphic, 131292);
        EXPECT_EQ(p->markGraphic, 274);
        // Text + 26 for the mark + 28 for the rank; 4 taller.
        EXPECT_EQ(p->rect.right - p->rect.left, text.cx + 54);
        EXPECT_EQ(p->rect.bottom - p->rect.top, text.cy + 4);
        EXPECT_EQ(p->markRect.top, p->rect.top + 3);
        EXPECT_EQ(p->rankRect.left, p->rect.left + 26);
        EXPECT_EQ(p->nameRect.left, p->rect.left + 54);
        EXPECT_EQ(!p->company.IsEmpty(), r.shown);
        if (r.shown) {
            // The frame sits on the plate, centred over it.
            EXPECT_EQ(p->companyFrame.bottom, p->rect.top);
            EXPECT_EQ(p->companyFrame.right - p->companyFrame.left, TextSize(company).cx + 30);
        }
    }
}

TEST_F(PlateTest, TheRankIconByKindAndRank)
{
    // Ranks 1 to 7 carry an icon: kinds 14 and 13 their own, any other kind
    // one per rank; other ranks none.
    struct Case {
        BYTE kind, rank;
        int graphic;
    };
    const Case cases[] = {{0, 1, 131291},  {0, 7, 131297},  {0, 0, -1},  {0, 8, -1},
                          {14, 3, 131298}, {13, 3, 131300}, {14, 0, -1}, {13, 8, -1}};
    CRyCharacter* c = Add(3002, 0.0f, -300.0f, u"Ab");
    ASSERT_NE(c, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << "/" << int(k.rank));
        c->SetKindByte(k.kind);
        c->m_values.plate.rank = k.rank;
        Step();
        const CNameParam* p = PlateOf(3002);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->rankGraphic, k.graphic);
    }
}

TEST_F(PlateTest, AFiveCharacterNameWritesNineQuadsPerGlyphAndHalfAlphaGivesItsColours)
{
    Add(4001, 0.0f, -300.0f, u"Abcde");
    own_->SetName(u"");  // only the other plate
    Step();
    ASSERT_NE(PlateOf(4001), nullptr);
    EXPECT_EQ(Plates()->GetLayer(CPlateName::LAYER_NAME).GetWritten(), 270u);
    // No brackets: layer 3 stays empty.
    EXPECT_EQ(Plates()->GetLayer(CPlateName::LAYER_BRACKET).GetTriangles(), 0u);
    CNameParam half = *PlateOf(4001);
    half.alpha = 0.5f;
    EXPECT_EQ(CPlateName::GetOutlineColour(half) >> 24, 63u);
    EXPECT_EQ(CPlateName::GetNameColour(half) >> 24, 127u);
    EXPECT_EQ(CPlateName::GetNameColour(half) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(CPlateName::GetOutlineColour(half) & 0xFFFFFF, 0u);
}

TEST_F(PlateTest, ASteadyFrameOfPlatesAsksNothingFromTheHeap)
{
    if (!testheap::HeapWatch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    // Names too long to live inside a string object, twenty characters in
    // sight, on land and at sea.
    for (int i = 0; i < 20; ++i)
        Add(6001 + i, float((i % 5) - 2) * 60.0f, -100.0f * float(i + 1), u"A name of some length");
    for (const bool atSea : {false, true}) {
        SCOPED_TRACE(atSea ? "sea" : "land");
        if (atSea) LookAtSea();
        // The first frames find the room the plates need.
        for (int i = 0; i < 3; ++i) Step();
        const std::vector<int> before = PlateIds();
        ASSERT_FALSE(before.empty());
        long long asked = 0;
        {
            const testheap::HeapWatch watch;
            for (int i = 0; i < 5; ++i) {
                Plates()->Update(0.016f);
            }
            asked = watch.Allocations();
        }
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(PlateIds(), before);
    }
}

TEST_F(PlateTest, LayersOverTheirCapacityWriteOnlyWhatFits)
{
    // A name of 500 characters needs 27000 vertices; with 20 plates of
    // such names the name layer (80352) takes whole names only.
    CString longName;
    for (int i = 0; i < 500; ++i) longName += u"m";
    for (int i = 0; i < 11; ++i) Add(5001 + i, float(i - 5) * 10.0f, -200.0f - 50.0f * float(i), longName.GetString());
    own_->SetName(u"");
    Step();
    ASSERT_EQ(Plates()->GetPlates().size(), 11u);
    const COverlayLayer& names = Plates()->GetLayer(CPlateName::LAYER_NAME);
    EXPECT_LE(names.GetWritten(), names.GetCapacity());
    // Whole names: a multiple of one name's 27000 vertices (glyphs that
    // exist), two of them.
    EXPECT_EQ(names.GetWritten() % 27000u, 0u);
    EXPECT_EQ(names.GetWritten(), 54000u);
}

TEST_F(PlateTest, TheHighlightMovesAtOnceAndBracketsAreWrittenForTheTarget)
{
    Add(6001, -60.0f, -300.0f);
    Add(6002, 60.0f, -300.0f);
    HighlightNamePlate(6001);
    EXPECT_EQ(Plates()->GetHighlightLevel(6001), 255);
    Step(1.0f);
    EXPECT_GT(Plates()->GetHighlightLevel(6001), 0);
    HighlightNamePlate(6002);
    EXPECT_EQ(Plates()->GetHighlightLevel(6001), 0);
    EXPECT_EQ(Plates()->GetHighlightLevel(6002), 255);
    // Two seconds later it is gone.
    Step(2.0f);
    EXPECT_EQ(Plates()->GetHighlightLevel(6002), 0);
    // A target in a sea battle: four corners of three trails (24
    // triangles), each followed by its highlight while there is one.
    LookAtSea();
    scene_.seaBattle = TRUE;
    scene_.battle = {6001, 6002};
    scene_.targeted = 6001;
    Step();
    const CNameParam* p = PlateOf(6001);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bracketRect.right - p->bracketRect.left, 68);
    EXPECT_EQ(p->bracketRect.bottom - p->bracketRect.top, 68);
    EXPECT_EQ(Plates()->GetLayer(CPlateName::LAYER_BRACKET).GetTriangles(), 24u);
    HighlightNamePlate(6001);
    Step();
    EXPECT_EQ(Plates()->GetLayer(CPlateName::LAYER_BRACKET).GetTriangles(), 48u);
}

TEST_F(PlateTest, ThePickingHitsADrawnPlateAndAHiddenHudDrawsNothing)
{
    Add(7001, 0.0f, -300.0f);
    Step();
    const CNameParam* p = PlateOf(7001);
    ASSERT_NE(p, nullptr);
    const POINT inside{(p->nameRect.left + p->nameRect.right) / 2, (p->nameRect.top + p->nameRect.bottom) / 2};
    EXPECT_TRUE(manager_.HitTestNamePlate(7001, inside));
    EXPECT_FALSE(manager_.HitTestNamePlate(7001, POINT{p->rect.right + 5, inside.y}));
    EXPECT_FALSE(manager_.HitTestNamePlate(7002, inside));
    // The balloons sit on the plate's height.
    EXPECT_EQ(Plates()->GetNamePlateHeight(7001), p->nameRect.bottom - p->nameRect.top);
    // An event hides the HUD on land: the layers are built, nothing drawn.
    scene_.eventRunning = TRUE;
    Step();
    ASSERT_GT(Plates()->GetLayer(CPlateName::LAYER_NAME).GetTriangles(), 0u);
    ASSERT_EQ(device_.BeginFrame(), 1);
    ASSERT_EQ(BeginDeviceScene(&device_), 1);
    const std::uint32_t before = Frame().stats.drawCalls;
    manager_.DrawGroundPass2(&device_);
    EXPECT_EQ(Frame().stats.drawCalls, before);
    scene_.eventRunning = FALSE;
    manager_.DrawGroundPass2(&device_);
    EXPECT_GT(Frame().stats.drawCalls, before);
    device_.GetDevice()->EndScene();
    device_.Present();
}

}  // namespace
