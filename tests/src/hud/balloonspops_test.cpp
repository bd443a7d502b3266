// The speech balloons, the pops and the hover label.
#include <gtest/gtest.h>

#include <climits>

#include "overlays_fixture.h"

namespace {

using overlaytest::OverlayTest;

class BalloonTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        Attach(31);
        ASSERT_NE(Balloons(), nullptr);
    }
};

TEST_F(BalloonTest, ANinthBalloonReplacesTheOneNearestItsEndAndTheSameSpeakerStartsAfresh)
{
    for (int i = 0; i < 8; ++i) {
        Add(100 + i, float(i) * 20.0f, -200.0f);
        ShowBalloon(DWORD(100 + i), 0, u"hello");
        Step(0.5f);  // the first one is oldest
    }
    EXPECT_EQ(Balloons()->GetBalloonCount(), 8);
    Add(200, 0.0f, -300.0f);
    ShowBalloon(200, 0, u"ninth");
    EXPECT_EQ(Balloons()->GetBalloonCount(), 8);
    EXPECT_FALSE(Balloons()->HasBalloon(100));
    EXPECT_TRUE(Balloons()->HasBalloon(101));
    EXPECT_TRUE(Balloons()->HasBalloon(200));
    // The characters ask through the manager.
    EXPECT_TRUE(manager_.HasOverlay(ACCESSORY_PLATE_BALLOON, 200));
    EXPECT_FALSE(manager_.HasOverlay(ACCESSORY_PLATE_BALLOON, 100));
    // A new line of 101 replaces its balloon with a full life.
    ShowBalloon(101, 0, u"again");
    ASSERT_NE(Balloons()->GetBalloon(101), nullptr);
    EXPECT_FLOAT_EQ(Balloons()->GetBalloon(101)->life, 10.0f);
    EXPECT_EQ(Balloons()->GetBalloonCount(), 8);
}

TEST_F(BalloonTest, ANarrowTextGetsASpaceAndTheRefusalsChangeNothing)
{
    Add(300, 0.0f, -200.0f);
    // The narrowest character the font has.
    ASSERT_LT(TextSize(u"i").cx, 16);
    ShowBalloon(300, 0, u"i");
    ASSERT_NE(Balloons()->GetBalloon(300), nullptr);
    EXPECT_EQ(Balloons()->GetBalloon(300)->text, CString(u"i "));
    struct Row {
        const char* what;
        DWORD id;
        const char16_t* text;
        int areaKind;
        float z;
        bool opens;
    };
    const Row rows[] = {
        {"empty text", 301, u"", kLand, -200.0f, false},
        {"no character", 999, u"x", kLand, -200.0f, false},
        {"id 0", 0, u"x", kLand, -200.0f, false},
        {"1600 away on land", 302, u"x", kLand, -1600.0f, false},
        {"1599 away on land", 303, u"x", kLand, -1599.0f, true},
        {"1600 away at sea", 304, u"x", kSea, -1600.0f, true},
    };
    for (const Row& r : rows) {
        world_->SetCurrentAreaKind(r.areaKind);
        if (r.id != 999 && r.id != 0) Add(int(r.id), 0.0f, r.z);
        ShowBalloon(r.id, 0, r.text);
        EXPECT_EQ(Balloons()->HasBalloon(r.id) != FALSE, r.opens) << r.what;
    }
    // Balloons switched off: all gone at the next update.
    context_.GetClientFlags().SetFlags(0);
    Step();
    EXPECT_EQ(Balloons()->GetBalloonCount(), 0);
    ShowBalloon(300, 0, u"off");
    EXPECT_EQ(Balloons()->GetBalloonCount(), 0);
}

TEST_F(BalloonTest, ABalloonAtTheLeftEdgeKeepsItsTailInsideTheBox)
{
    // The character's plate anchor (175 above it) at screen x 0: the point
    // in camera space at the left edge of the view at its distance.
    D3DXVECTOR4 centre, right;
    ASSERT_TRUE(ProjectToViewport(camera_, width_, height_, D3DXVECTOR4(0, 175, -200, 1), &centre));
    ASSERT_TRUE(ProjectToViewport(camera_, width_, height_, D3DXVECTOR4(100, 175, -200, 1), &right));
    // The balloon projects 50 units nearer the eye: take the scale there.
    D3DXVECTOR4 nearCentre, nearRight;
    ASSERT_TRUE(ProjectToViewport(camera_, width_, height_, D3DXVECTOR4(0, 175, -150, 1), &nearCentre));
    ASSERT_TRUE(ProjectToViewport(camera_, width_, height_, D3DXVECTOR4(100, 175, -150, 1), &nearRight));
    const float perUnit = (nearRight.x - nearCentre.x) / 100.0f;
    Add(400, -(nearCentre.x - 0.5f) / perUnit, -200.0f);
    ShowBalloon(400, 0, u"at the edge");
    Step();
    const CBalloonParam* b = Balloons()->GetBalloon(400);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->visible);
    // Text left -6: the body 8 more to the left; the tail from -8 to 8.
    EXPECT_EQ(b->body.left, -14);
    EXPECT_EQ(b->tail.left, -8);
    EXPECT_EQ(b->tail.right, 8);
    EXPECT_EQ(b->tail.top, b->body.bottom - 3);
    // Its frame (10 quads) and its words are written.
    EXPECT_EQ(Balloons()->GetLayer(CPlateBalloon::LAYER_FRAME).GetTriangles(), 20u);
    EXPECT_GT(Balloons()->GetLayer(CPlateBalloon::LAYER_PAGE0).GetTriangles() +
                  Balloons()->GetLayer(CPlateBalloon::LAYER_PAGE1).GetTriangles(),
              0u);
}

// ---- Pops ------------------------------------------------------------------------

class PopTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        Attach(31);
        ASSERT_NE(Pops(), nullptr);
    }
    std::vector<const CPopParam*> PopsOf(DWORD id) const
    {
        std::vector<const CPopParam*> out;
        for (const auto& p : Pops()->GetPops())
            if (p->characterId == id) out.push_back(p.get());
        return out;
    }
};

TEST_F(PopTest, ASixthPopOfOneCharacterTakesTheOldestsSlotAndAThirteenthEvictsTheShortestLife)
{
    for (int i = 0; i < 5; ++i) ShowPopPlateEx(kOwn, i + 1, 0xFFFF0000u, 5.0f);
    std::vector<const CPopParam*> mine = PopsOf(kOwn);
    ASSERT_EQ(mine.size(), 5u);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(mine[size_t(s)]->slot, s);
    Step(0.5f);
    ShowPopPlateEx(kOwn, 6, 0xFFFF0000u, 5.0f);
    mine = PopsOf(kOwn);
    ASSERT_EQ(mine.size(), 5u);
    // The first (value 1, slot 0) went; the new one has its slot.
    EXPECT_EQ(static_cast<const CPopParamDec*>(mine.front())->value, 2);
    EXPECT_EQ(static_cast<const CPopParamDec*>(mine.back())->value, 6);
    EXPECT_EQ(mine.back()->slot, 0);
    // Other characters fill the list to twelve; the thirteenth evicts the
    // one with the least life left, here a pop of another character.
    for (int i = 0; i < 6; ++i) ShowPopPlateEx(DWORD(500 + i), 1, 0xFFFFFFFFu, 5.0f);
    ShowPopPlateEx(600, 1, 0xFFFFFFFFu, 1.0f);
    ASSERT_EQ(Pops()->GetPops().size(), 12u);
    ShowPopPlateEx(601, 1, 0xFFFFFFFFu, 5.0f);
    EXPECT_EQ(Pops()->GetPops().size(), 12u);
    EXPECT_TRUE(PopsOf(600).empty());
    EXPECT_EQ(PopsOf(601).size(), 1u);
    // Character 0 is refused; any command 0 to 2 answers 1.
    EXPECT_EQ(manager_.SendCommand(ACCESSORY_PLATE_POP, 0, nullptr), 1);
    EXPECT_EQ(manager_.SendCommand(ACCESSORY_PLATE_POP, 3, nullptr), 0);
    ShowPopPlateEx(0, 1, 0xFFFFFFFFu, 5.0f);
    EXPECT_TRUE(PopsOf(0).empty());
}

TEST_F(PopTest, NumbersShowTheirSignAndAllDigits)
{
    struct Row {
        int value;
        const char16_t* text;
        SIZE size;
    };
    const Row rows[] = {
        {-25, u"-25", {28, 36}},
        {0, u"0", {12, 18}},
        {7, u"+7", {20, 36}},
        {INT_MIN, u"-2147483648", {92, 36}},
        {INT_MAX, u"+2147483647", {92, 36}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FormatPopNumber(r.value), CString(r.text)) << r.value;
        CPopParamDec pop;
        pop.text = FormatPopNumber(r.value);
        EXPECT_EQ(pop.GetSize().cx, r.size.cx) << r.value;
        EXPECT_EQ(pop.GetSize().cy, r.size.cy) << r.value;
    }
    // The minus sign is glyph 11, its digits follow.
    CPopParamDec pop;
    pop.text = u"-25";
    pop.colour = 0xFF00FF00u;
    pop.totalLife = 5.0f;
    pop.life = 0.0f;
    const auto glyphs = CPlatePop::BuildGlyphs(pop);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].front, CPlatePop::kDigitFront + 11);
    EXPECT_EQ(glyphs[0].back, CPlatePop::kDigitBack + 11);
    EXPECT_EQ(glyphs[1].front, CPlatePop::kDigitFront + 2);
    EXPECT_EQ(glyphs[2].front, CPlatePop::kDigitFront + 5);
    EXPECT_EQ(glyphs[2].backColour, 0xFF00FF00u);
}

TEST_F(PopTest, TheThirdDigitShowsAfterThreeTenthsAndSettlesOneAndAHalfSecondsLater)
{
    CPopParamDec pop;
    pop.text = u"+12";
    pop.totalLife = 5.0f;
    pop.rect = RECT{100, 200, 128, 236};
    struct Row {
        float age;
        bool shown;
        float width;  // of the third cell; 0: not checked
    };
    const Row rows[] = {
        {0.29f, false, 0.0f},
        {0.30f, true, 12.0f},  // S(0) = 1
        {1.80f, true, 12.0f},  // S(1) = 1
        {0.60f, true, 12.0f * PopScale(0.2f)},
    };
    for (const Row& r : rows) {
        pop.life = pop.totalLife - r.age;
        const auto glyphs = CPlatePop::BuildGlyphs(pop);
        ASSERT_EQ(glyphs.size(), 3u);
        EXPECT_FLOAT_EQ(glyphs[2].delay, 0.3f);
        EXPECT_EQ(glyphs[2].frontColour != 0, r.shown) << r.age;
        if (r.width > 0.0f) {
            EXPECT_NEAR(glyphs[2].x1 - glyphs[2].x0, r.width, 1e-3f) << r.age;
        }
    }
    // The curves: 1 at both ends, a peak near 1.66 at 0.2, a dip near 0.74
    // at 0.7; the flash falls from 1 to 0 by 0.4.
    EXPECT_FLOAT_EQ(PopScale(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(PopScale(1.0f), 1.0f);
    EXPECT_NEAR(PopScale(0.2f), 1.66f, 0.01f);
    EXPECT_NEAR(PopScale(0.7f), 0.74f, 0.01f);
    EXPECT_FLOAT_EQ(PopFlash(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(PopFlash(0.5f), 0.0f);
}

TEST_F(PopTest, SlotOneStandsLeftByItsWidthAndTenPixelsLower)
{
    ShowPopPlateEx(kOwn, -25, 0xFFFF0000u, 5.0f);
    ShowPopPlateEx(kOwn, -25, 0xFFFF0000u, 5.0f);
    Step();
    const std::vector<const CPopParam*> mine = PopsOf(kOwn);
    ASSERT_EQ(mine.size(), 2u);
    ASSERT_TRUE(mine[0]->visible);
    ASSERT_TRUE(mine[1]->visible);
    EXPECT_EQ(mine[1]->rect.left, mine[0]->rect.left - 28);
    EXPECT_EQ(mine[1]->rect.top, mine[0]->rect.top + 10);
    // Both written: 3 glyphs of 4 triangles each, normal and flash.
    EXPECT_EQ(Pops()->GetLayer(CPopParam::KIND_NUMBER, false).GetTriangles(), 24u);
    EXPECT_EQ(Pops()->GetLayer(CPopParam::KIND_NUMBER, true).GetTriangles(), 24u);
    // A pop ends with its life.
    Step(5.0f);
    EXPECT_TRUE(Pops()->GetPops().empty());
}

TEST_F(PopTest, TwelveElevenCharacterPopsWriteOnlyWhatTheLayerHolds)
{
    // 12 x 11 characters x 4 triangles = 528 triangles, 1584 vertices
    // against 1440: whole pops only.
    for (int i = 0; i < 12; ++i) ShowPopPlateEx(kOwn + (i % 3), INT_MIN + i, 0xFFFFFFFFu, 5.0f);
    for (int id : {kOwn + 1, kOwn + 2}) Add(id, float(id - kOwn) * 40.0f, 0.0f);
    Step();
    const COverlayLayer& normal = Pops()->GetLayer(CPopParam::KIND_NUMBER, false);
    EXPECT_LE(normal.GetWritten(), normal.GetCapacity());
    EXPECT_EQ(normal.GetWritten() % 132u, 0u);  // 11 glyphs, 2 quads each
    EXPECT_EQ(normal.GetWritten(), 1320u);
}

// ---- Hover label ------------------------------------------------------------------

class HoverLabelTest : public OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        Attach(31);
        ASSERT_NE(Label(), nullptr);
    }
    INT_PTR Primitives() const
    {
        INT_PTR n = 0;
        for (CDrawPrimitive* p = Label()->GetLink()->First(); p; p = Label()->GetLink()->Next(p)) ++n;
        return n;
    }
};

TEST_F(HoverLabelTest, TheLabelShowsOnlyInTheFrameItIsAskedFor)
{
    CRyCharacter* sign = Add(800, 0.0f, -300.0f, u"Signpost");
    sign->SetKindByte(7);  // object-like
    manager_.ShowHoverPlate(0, 800);
    EXPECT_EQ(Label()->GetTargetKind(), CPlatePopBalloon::TARGET_CHARACTER);
    Step();
    // Four corners, two stretched edges and the text.
    EXPECT_EQ(Primitives(), 7);
    EXPECT_EQ(Label()->GetTargetKind(), CPlatePopBalloon::TARGET_NONE);
    Step();
    EXPECT_EQ(Primitives(), 0);
    // A character that is not object-like gets none.
    Add(801, 0.0f, -300.0f, u"Person");
    manager_.ShowHoverPlate(0, 801);
    Step();
    EXPECT_EQ(Primitives(), 0);
}

TEST_F(HoverLabelTest, AFieldObjectNeedsItsFlagsAndType)
{
    datagen::PlainRecord well;
    well.id = 1;
    well.name = u"Well";
    well.values = {0};
    LoadWorldTables(With("FieldObject", well));
    struct Row {
        const char* what;
        BYTE flags;
        short type;
        bool shown;
    };
    const Row rows[] = {
        {"flags 1 and 4, type 1", 0x5, 1, true}, {"flags 1 and 4, type 3", 0x5, 3, true}, {"type 2", 0x5, 2, false},
        {"flag 4 missing", 0x1, 1, false},       {"flag 1 missing", 0x4, 1, false},       {"flag 2 set", 0x7, 1, false},
    };
    for (const Row& r : rows) {
        CCoreFieldObject* object = world_->FindOrCreateFieldObject(900);
        ASSERT_NE(object, nullptr);
        object->SetFlags(r.flags);
        object->m_nKindValue = r.type;
        object->SetTypeId(1);
        object->m_vPosition[2] = -300.0f;
        object->m_vPosition[1] = 175.0f;
        manager_.ShowHoverPlate(1, 900);
        Step();
        EXPECT_EQ(Primitives() > 0, r.shown) << r.what;
    }
}

}  // namespace
