// The map parts opened by the part manager over the generated compass-map
// and town-map files: the compass map's window of world cells and its
// landmark marks, the sea compass's counters, fade and wobble, the
// survey display's text and landmark tips, and the town map's marker,
// facility tips and texture formats, and the generated town's own map with
// its keepers marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "d3d9/d3dx9.h"
#include "hud/parts/kompas.h"
#include "hud/parts/kompasmap.h"
#include "hud/parts/survey.h"
#include "hud/parts/townmap.h"
#include "mapparts_fixture.h"
#include "port_town.h"
#include "settings/options.h"
#include "world_map.h"

namespace maptest {

// ---- Compass map -----------------------------------------------------------------

// 4444 and 1555 from 0xAARRGGBB, channel by channel.
DWORD To4444(DWORD c)
{
    return ((c >> 28) & 0xF) << 12 | ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF);
}
DWORD To1555(DWORD c)
{
    return ((c >> 24) != 0 ? 0x8000u : 0u) | ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
}

TEST_F(MapPartsTest, TheNorthernEdgeIsHalfBlackAndTheWindowWrapsAtColumnZero)
{
    auto* map = OpenPart<CKompasMap>(PARTS_KOMPAS_MAP);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->GetTexture(), nullptr);
    ASSERT_EQ(map->GetFormatClass(), CKompasMap::FORMAT_8888);
    // First a window whose area under the absent cell (63, 2) is known.
    Place(20.5f * kCell, 10.5f * kCell);
    hud_.Update(0.016f);
    const DWORD underAbsent = Texel(map->GetTexture(), 48 + 10, 4 * 48 + 10);
    // The ship in cell (0, 0): rows -2 and -1 are outside the world.
    Place(0.5f * kCell, 0.5f * kCell);
    hud_.Update(0.016f);
    EXPECT_EQ(map->GetLastCell().x, 62);
    EXPECT_EQ(map->GetLastCell().y, -2);
    for (int y : {0, 50, 95})
        for (int x : {0, 100, 239}) EXPECT_EQ(Texel(map->GetTexture(), x, y), 0x80000000u) << x << "," << y;
    // Window columns 0 and 1 are world columns 62 and 63, then 0, 1, 2.
    struct Sample {
        int column, row, worldX, worldY;
    };
    const Sample samples[] = {{0, 2, 62, 0}, {1, 2, 63, 0}, {2, 2, 0, 0}, {4, 3, 2, 1}, {0, 4, 62, 2}};
    for (const Sample& s : samples)
        for (const POINT p : {POINT{0, 0}, POINT{9, 5}, POINT{47, 47}})
            EXPECT_EQ(Texel(map->GetTexture(), 48 * s.column + p.x, 48 * s.row + p.y),
                      datagen::CompassPixel(s.worldX, s.worldY, p.x, p.y))
                << s.worldX << "," << s.worldY;
    // The file leaves cell (63, 2) out: its area keeps what it showed.
    ASSERT_TRUE(datagen::IsCompassCellAbsent(63, 2));
    EXPECT_EQ(Texel(map->GetTexture(), 48 + 10, 4 * 48 + 10), underAbsent);
}

TEST_F(MapPartsTest, OnlyCrossingACellBorderRebuildsTheTexture)
{
    auto* map = OpenPart<CKompasMap>(PARTS_KOMPAS_MAP);
    ASSERT_NE(map, nullptr);
    Place(10.1f * kCell, 5.1f * kCell);
    hud_.Update(0.016f);
    ASSERT_EQ(map->GetRebuildCount(), 1);
    // Around inside the cell, in many frames.
    for (int i = 0; i < 20; ++i) {
        Place((10.1f + 0.04f * float(i)) * kCell, (5.9f - 0.04f * float(i)) * kCell);
        hud_.Update(0.016f);
    }
    EXPECT_EQ(map->GetRebuildCount(), 1);
    Place(11.05f * kCell, 5.5f * kCell);
    for (int i = 0; i < 5; ++i) hud_.Update(0.016f);
    EXPECT_EQ(map->GetRebuildCount(), 2);
    EXPECT_EQ(map->GetLastCell().x, 9);
    // A ship that is not drawn moves nothing.
    ship_->SetStateFlags(0, CharaDetailLoadedBit(4));
    Place(30.5f * kCell, 5.5f * kCell);
    hud_.Update(0.016f);
    EXPECT_EQ(map->GetRebuildCount(), 2);
    // The sea scene's refresh redraws the same window once.
    ship_->AddStateFlags(CharaDetailLoadedBit(4));
    Place(11.05f * kCell, 5.5f * kCell);
    map->Refresh();
    hud_.Update(0.016f);
    hud_.Update(0.016f);
    EXPECT_EQ(map->GetRebuildCount(), 3);
}

TEST_F(MapPartsTest, The4444And1555ConversionsOfAGeneratedBlockAreExact)
{
    // Through the texture on a reduced 2D texture level (4444 first).
    GetGameOptions().Set2DTextureLevel(1);
    auto* map = OpenPart<CKompasMap>(PARTS_KOMPAS_MAP);
    GetGameOptions().Set2DTextureLevel(0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetFormatClass(), CKompasMap::FORMAT_4444);
    Place(7.5f * kCell, 9.5f * kCell);
    hud_.Update(0.016f);
    for (int py = 0; py < 48; py += 3)
        for (int px = 0; px < 48; ++px)
            ASSERT_EQ(Texel(map->GetTexture(), 2 * 48 + px, 2 * 48 + py), To4444(datagen::CompassPixel(7, 9, px, py)))
                << px << "," << py;
    // Any other format is written as 1555.
    const datagen::Bytes pixels = datagen::CompassBlockPixels(7, 9);
    std::vector<BYTE> bits(64 * 2 * 50, 0);
    CKompasMap::CopyBlock(CKompasMap::GetFormatClass(D3DFMT_R5G6B5), pixels.data(), bits.data(), 64 * 2, 3, 1);
    for (int py = 0; py < 48; ++py)
        for (int px = 0; px < 48; ++px) {
            WORD v = 0;
            std::memcpy(&v, bits.data() + (py + 1) * 128 + (px + 3) * 2, 2);
            ASSERT_EQ(v, To1555(datagen::CompassPixel(7, 9, px, py))) << px << "," << py;
        }
    EXPECT_EQ(bits[0], 0);
}

TEST_F(MapPartsTest, DiscoveredLandmarksOfKindSixAreMarkedInsideTheTexture)
{
    // Ship cell (12, 4): the window starts at (10, 2). Landmark positions
    // are world units; a cell is 2560000 wide and 48 texels.
    struct Mark {
        LONG a, kind, number, x, z;
        bool marked;
    };
    const Mark marks[] = {
        {40, 6, 5, 10 * 2560000, 3 * 2560000 + 1280000, true},            // left edge of window column 0
        {41, 6, 6, 14 * 2560000 + 2559999, 6 * 2560000 + 2559999, true},  // far corner of the window
        {42, 5, 7, 12 * 2560000 + 100, 4 * 2560000 + 100, false},         // another kind
        {43, 6, 0, 12 * 2560000 + 100, 4 * 2560000 + 200, false},         // id 0
        {44, 6, 8, 12 * 2560000 + 100, 4 * 2560000 + 300, false},         // not discovered
        {45, 6, 9, 20 * 2560000, 4 * 2560000, false},                     // outside the window
    };
    for (const Mark& m : marks) sea_.m_landmarks.Add(m.a, m.kind, m.number, m.x, m.z);
    for (LONG n : {5, 6, 7, 9}) sea_.SetDiscoveryFlag(n, TRUE);
    auto* map = OpenPart<CKompasMap>(PARTS_KOMPAS_MAP);
    ASSERT_NE(map, nullptr);
    Place(12.5f * kCell, 4.5f * kCell);
    hud_.Update(0.016f);
    const auto& stored = map->GetLandMarks();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].landmark->m_nA, 40);
    EXPECT_FLOAT_EQ(stored[0].u, 0.0f);
    EXPECT_FLOAT_EQ(stored[0].v, 72.0f / 256.0f);
    EXPECT_EQ(stored[1].landmark->m_nA, 41);
    EXPECT_FLOAT_EQ(stored[1].u, (4 * 48 + 47) / 256.0f);
    IDirect3DTexture9* t = map->GetTexture();
    // The mark at (0, 72): its left neighbour would lie outside.
    EXPECT_EQ(Texel(t, 0, 72), 0xFFFFFFFFu);
    EXPECT_EQ(Texel(t, 0, 71), 0x80FFFFFFu);
    EXPECT_EQ(Texel(t, 0, 73), 0x80FFFFFFu);
    EXPECT_EQ(Texel(t, 1, 72), 0x80FFFFFFu);
    EXPECT_EQ(Texel(t, 2, 72), datagen::CompassPixel(10, 3, 2, 24));
    // The unmarked ones keep the block's colour.
    EXPECT_EQ(Texel(t, 2 * 48, 2 * 48), datagen::CompassPixel(12, 4, 0, 0));
}

TEST_F(MapPartsTest, TheBlockCacheKeepsTheBlockAddedLast)
{
    CKompasMap::CCacheTable cache;
    const BYTE a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    EXPECT_EQ(cache.Find(3), nullptr);
    for (int round = 0; round < 2; ++round) {
        cache.Add(3, a, sizeof a);
        ASSERT_NE(cache.Find(3), nullptr);
        EXPECT_EQ(cache.Find(3)[3], 4);
    }
    EXPECT_EQ(cache.GetCount(), 1u);
    cache.Add(9, b, sizeof b);
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.Find(3), nullptr);
    EXPECT_EQ(cache.Find(9)[0], 5);
    // The part manager's cache outlives the part.
    auto* map = OpenPart<CKompasMap>(PARTS_KOMPAS_MAP);
    ASSERT_NE(map, nullptr);
    Place(3.5f * kCell, 3.5f * kCell);
    hud_.Update(0.016f);
    hud_.ClosePart(1u << PARTS_KOMPAS_MAP);
    EXPECT_EQ(hud_.GetCompassBlockCache().GetCount(), 1u);
    EXPECT_NE(hud_.GetCompassBlockCache().Find(5 + 64 * 5), nullptr);
}

// ---- Compass ---------------------------------------------------------------------

TEST_F(MapPartsTest, TheCompassViewportFollowsTheScreenAndTheSeaBattle)
{
    struct Case {
        LONG width, height;
        BOOL battle;
        RECT expected;
    };
    const Case cases[] = {
        {1000, 700, TRUE, {0, 0, 0, 0}},
        {1024, 768, TRUE, {872, 654, 992, 764}},
        {1000, 700, FALSE, {848, 586, 968, 696}},
        {1280, 1024, TRUE, {1128, 910, 1248, 1020}},
    };
    for (const Case& c : cases) {
        const RECT r = CCompassBase::GetCompassViewport(RECT{0, 0, c.width, c.height}, c.battle);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.width << " " << c.battle;
    }
}

TEST_F(MapPartsTest, FlowCountersWindFadeAndTextureFramesAdvanceWithTime)
{
    auto* compass = OpenPart<CKompas>(PARTS_KOMPAS);
    ASSERT_NE(compass, nullptr);
    // Force 0 and 16-ms frames: 2 a frame.
    ship_->m_values.nStatus[CHARA_STATUS_WIND_FORCE] = 0;
    hud_.Update(0.016f);
    const int flow = compass->GetFlowCounter(), wind = compass->GetWindCounter();
    hud_.Update(0.016f);
    EXPECT_EQ(compass->GetFlowCounter(), (flow + 2) % 1000);
    EXPECT_EQ(compass->GetWindCounter(), (wind + 2) % 1000);
    // The table of steps: trunc((force x 9.6 + 30.4) x dt), at least 2 once
    // time passes, wrapping at 1000.
    struct Step {
        float elapsed;
        int counter, force, expected;
    };
    const Step steps[] = {
        {0.0f, 5, 0, 5},     {0.016f, 5, 0, 7}, {1.0f, 990, 10, 116},  // 126 on from 990
        {0.5f, 0, 255, 999},                                           // 1239 held at 999
        {200.0f, 1, 0, 0},                                             // 999 on from 1
    };
    for (const Step& s : steps)
        EXPECT_EQ(CKompas::AdvanceFlowCounter(s.elapsed, s.counter, s.force), s.expected) << s.elapsed;
    // No wind: the quad fades out over a second and stays out; wind fades
    // it in again over a second.
    ship_->m_values.nStatus[CHARA_STATUS_WIND_FORCE] = 4;
    for (int i = 0; i < 70; ++i) hud_.Update(0.016f);
    EXPECT_FLOAT_EQ(compass->GetWindFade(), 1.0f);
    ship_->m_values.nStatus[CHARA_STATUS_WIND_FORCE] = 0;
    for (int i = 0; i < 31; ++i) hud_.Update(0.016f);
    EXPECT_NEAR(compass->GetWindFade(), 1.0f - 31 * 0.016f, 1e-4f);
    for (int i = 0; i < 40; ++i) hud_.Update(0.016f);
    EXPECT_FLOAT_EQ(compass->GetWindFade(), 0.0f);
    ship_->m_values.nStatus[CHARA_STATUS_WIND_FORCE] = 1;
    for (int i = 0; i < 31; ++i) hud_.Update(0.016f);
    EXPECT_NEAR(compass->GetWindFade(), 31 * 0.016f, 1e-4f);
    // Texture frames 0, 1, 2, 3, 0, each held a little over a tenth of a
    // second at 60 frames a second.
    std::vector<int> seen{compass->GetTextureFrame()};
    std::vector<float> held;
    float since = 0.0f;
    for (int i = 0; i < 40; ++i) {
        hud_.Update(0.016f);
        since += 0.016f;
        if (compass->GetTextureFrame() != seen.back()) {
            seen.push_back(compass->GetTextureFrame());
            held.push_back(since);
            since = 0.0f;
        }
    }
    ASSERT_GE(seen.size(), 5u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], (seen[i - 1] + 1) % 4);
    for (size_t i = 1; i < held.size(); ++i) EXPECT_NEAR(held[i], 0.112f, 0.001f);
}

TEST_F(MapPartsTest, TheWobbleChangesItsPathEveryEightSecondsWithoutAJump)
{
    auto* compass = OpenPart<CKompas>(PARTS_KOMPAS);
    ASSERT_NE(compass, nullptr);
    hud_.Update(0.016f);
    EXPECT_LT(compass->GetWobbleTime(), 0.0f);
    ship_->AddStateFlags(CKompas::kWobbleFlag);
    std::vector<float> restarts;
    float previous = 0.0f, largest = 0.0f, lastTime = -1.0f;
    bool first = true;
    for (int frame = 0; frame < 1250; ++frame) {  // 20 s
        hud_.Update(0.016f);
        const float t = compass->GetWobbleTime(), angle = compass->GetWobbleAngleNow();
        if (t < lastTime) restarts.push_back(float(frame) * 0.016f);
        if (!first) largest = std::max(largest, std::fabs(angle - previous));
        first = false;
        previous = angle;
        lastTime = t;
        // Every angle lies within the knots' range.
        ASSERT_LE(std::fabs(angle), 4.0f);
    }
    ASSERT_EQ(restarts.size(), 2u);
    EXPECT_NEAR(restarts[0], 8.0f, 0.05f);
    EXPECT_NEAR(restarts[1], 16.0f, 0.05f);
    // At most a knot step (0.95 pi) spread over 8/3 s of path, a frame's
    // worth: no jump.
    EXPECT_LT(largest, 0.1f);
    ship_->SetStateFlags(0, CKompas::kWobbleFlag);
    hud_.Update(0.016f);
    EXPECT_LT(compass->GetWobbleTime(), 0.0f);
    EXPECT_EQ(compass->GetWobbleAngleNow(), 0.0f);
}

TEST_F(MapPartsTest, TheSplineIsNaturalAndPassesThroughItsKnots)
{
    CCubicSpline spline;
    const float y[4] = {0.5f, -1.0f, 2.0f, 0.25f};
    for (int i = 0; i < 4; ++i) spline.SetKnot(i, float(i), y[i]);
    spline.Solve();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(spline.Evaluate(float(i)), y[i]);
    EXPECT_FLOAT_EQ(spline.Evaluate(-1.0f), y[0]);
    EXPECT_FLOAT_EQ(spline.Evaluate(7.0f), y[3]);
    // Natural ends: no curvature at the first and last knot; continuous
    // slope at the inner knots.
    const float h = 1e-3f;
    const auto second = [&](float t) {
        return (spline.Evaluate(t + h) - 2 * spline.Evaluate(t) + spline.Evaluate(t - h)) / (h * h);
    };
    EXPECT_NEAR(second(0.0f + 2 * h), 0.0f, 0.2f);
    EXPECT_NEAR(second(3.0f - 2 * h), 0.0f, 0.2f);
    for (float knot : {1.0f, 2.0f}) {
        const float left = (spline.Evaluate(knot) - spline.Evaluate(knot - h)) / h;
        const float right = (spline.Evaluate(knot + h) - spline.Evaluate(knot)) / h;
        EXPECT_NEAR(left, right, 0.02f) << knot;
    }
}

// ---- Survey ----------------------------------------------------------------------

TEST_F(MapPartsTest, TheSurveyWritesThePositionFromTheRightAndShowsOnlyWithItsSkill)
{
    auto* survey = OpenPart<CSurvey>(PARTS_SURVEY);
    ASSERT_NE(survey, nullptr);
    const RECT r = survey->GetRect();
    EXPECT_TRUE(EqualRect(&r, std::data({RECT{872, 482, 1016, 626}})));
    map_.mapPosition = POINT{1234, -56};
    hud_.Update(0.016f);
    EXPECT_EQ(survey->GetDigitCount(), 0) << "no skill 5";
    ship_->m_values.skillSlot[1] = SCharaSkillSlot{5, 0};
    hud_.Update(0.016f);
    ASSERT_EQ(survey->GetDigitCount(), 8);
    EXPECT_EQ(std::u16string(survey->GetText()), u"1234,-56");
    EXPECT_EQ(survey->GetBackingQuad().left, 872 + 92);
    EXPECT_EQ(survey->GetBackingQuad().right, 872 + 140);
    EXPECT_EQ(CSurvey::CharacterGraphic(u'-'), 523u);
    EXPECT_EQ(CSurvey::CharacterGraphic(u','), 536u);
    EXPECT_EQ(CSurvey::CharacterGraphic(u'0'), 526u);
    EXPECT_EQ(survey->GetCharacterQuad(7).right, 872 + 140);
    EXPECT_EQ(survey->GetCharacterQuad(0).left, 872 + 92);
    // Eleven characters show the first ten, the tenth ending at L + 140.
    map_.mapPosition = POINT{123456, -78901};
    hud_.Update(0.016f);
    ASSERT_EQ(survey->GetDigitCount(), 10);
    EXPECT_EQ(std::u16string(survey->GetText()), u"123456,-78");
    EXPECT_EQ(survey->GetCharacterQuad(9).right, 872 + 140);
    EXPECT_EQ(survey->GetCharacterQuad(9).left, 872 + 134);
    // A character or object target hides it; no target shows it again.
    CCommandController& controller = *controller_;
    int sceneToken = 0;
    controller.Attach(reinterpret_cast<CMainScene*>(&sceneToken));
    struct Target {
        DWORD kind, id;
        bool shown;
    };
    for (const Target t :
         {Target{SCommandTarget::KIND_CHARACTER, 9, false}, Target{SCommandTarget::KIND_OBJECT, 4, false},
          Target{SCommandTarget::KIND_CHARACTER, 0, true}, Target{SCommandTarget::KIND_NONE, 9, true}}) {
        controller.SetTarget(SCommandTarget{t.kind, t.id});
        EXPECT_EQ(survey->IsAvailable(), t.shown) << t.kind << " " << t.id;
    }
    controller.Detach(reinterpret_cast<CMainScene*>(&sceneToken));
}

TEST_F(MapPartsTest, TwoLandmarksUnderTheCursorShowTheLaterName)
{
    ship_->m_values.skillSlot[0] = SCharaSkillSlot{5, 0};
    // Two discovered landmarks three texels apart at the ship.
    const LONG x = 12 * 2560000 + 1280000, z = 4 * 2560000 + 1280000;
    sea_.m_landmarks.Add(40, 6, 5, x, z);
    sea_.m_landmarks.Add(41, 6, 6, x + 3 * 2560000 / 48, z);
    sea_.SetDiscoveryFlag(5, TRUE);
    sea_.SetDiscoveryFlag(6, TRUE);
    hud_.OpenParts(1u << PARTS_KOMPAS_MAP | 1u << PARTS_SURVEY);
    auto* survey = Part<CSurvey>(PARTS_SURVEY);
    ASSERT_NE(survey, nullptr);
    Place(float(x), float(z));
    hud_.Update(0.016f);
    ASSERT_EQ(Part<CKompasMap>(PARTS_KOMPAS_MAP)->GetLandMarks().size(), 2u);
    // Around the ship (on the first mark) each spot is 8 x 8 pixels; where
    // both hold the cursor the later entry's name shows.
    const RECT r = survey->GetRect();
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    int cape = 0, rock = 0, other = 0;
    for (int dy = -12; dy <= 12; ++dy)
        for (int dx = -16; dx <= 16; ++dx) {
            const std::u16string shown = TooltipAt(POINT{centre.x + dx, centre.y + dy});
            if (shown == u"Cape")
                ++cape;
            else if (shown == u"Rock")
                ++rock;
            else if (!shown.empty())
                ++other;
        }
    EXPECT_EQ(rock, 64);
    EXPECT_GT(cape, 0);
    EXPECT_LT(cape, 64);
    EXPECT_EQ(other, 0);
    // Outside the rectangle shrunk by 2 nothing is looked at.
    EXPECT_EQ(TooltipAt(POINT{r.left + 1, centre.y}), u"");
}

// ---- Town map --------------------------------------------------------------------

// The middle of the town map's marker on the screen.
std::pair<float, float> MarkerCentre(const CTownMap& town)
{
    const auto corners = town.GetMarkerCorners();
    float cx = 0, cy = 0;
    for (int i = 0; i < 4; ++i) {
        cx += corners[i][0] / 4;
        cy += corners[i][1] / 4;
    }
    return {cx, cy};
}

TEST_F(MapPartsTest, TheTownMarkerFollowsPositionDivisorAndRotation)
{
    map_.town = SHudTownMap{4, 0, 1000, 2000, 0};
    auto* town = OpenPart<CTownMap>(PARTS_TOWN_MAP);
    ASSERT_NE(town, nullptr);
    const RECT r = town->GetRect();
    EXPECT_TRUE(EqualRect(&r, std::data({RECT{840, 626, 1020, 766}})));
    struct Case {
        LONG rotate, divisor;
        float x, z;
        float centreX, centreY;
    };
    const Case cases[] = {
        {0, 0, 1000, 2000, 840, 626},        // divisor 0 acts as 1
        {0, -5, 1050, 2030, 890, 656},       // a negative divisor too
        {0, 10, 1500, 2400, 890, 666},       // units per pixel
        {1, 1, 1000, 2000, 840 + 180, 626},  // rotated: the origin at the top right
        {1, 1, 1140, 2180, 840, 626 + 140},  // X 140, Z 180 at the bottom left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotate << " " << c.divisor << " " << c.x << "," << c.z);
        map_.town.rotate = c.rotate;
        map_.town.divisor = c.divisor;
        Place(c.x, c.z);
        hud_.Update(0.016f);
        ASSERT_TRUE(town->IsMarkerWritten());
        const auto [cx, cy] = MarkerCentre(*town);
        EXPECT_NEAR(cx, c.centreX, 1e-3f);
        EXPECT_NEAR(cy, c.centreY, 1e-3f);
    }
    // A facing along +x without and with rotation: a quarter turn apart.
    const float facing[4] = {1, 0, 0, 0}, origin[4] = {1000, 0, 2000, 1};
    float plain[4][2], turned[4][2];
    SHudTownMap record{4, 0, 1000, 2000, 1};
    CTownMap::PlaceMarker(record, origin, facing, POINT{0, 0}, plain);
    record.rotate = 1;
    CTownMap::PlaceMarker(record, origin, facing, POINT{-180, 0}, turned);
    const auto axis = [](const float c[4][2]) {
        return std::atan2(c[2][1] - c[0][1], c[2][0] - c[0][0]);  // the marker's length from c1 to c3
    };
    float turn = axis(turned) - axis(plain);
    if (turn < -3.2f) turn += 6.2831853f;
    if (turn > 3.2f) turn -= 6.2831853f;
    EXPECT_NEAR(std::fabs(turn), 1.5707963f, 1e-4f);
    // Without the own character active and loaded no marker is written.
    ship_->SetStateFlags(0, CHARA_STATE_LOADED);
    hud_.Update(0.016f);
    EXPECT_FALSE(town->IsMarkerWritten());
}

// The town's own map under the generated town's record: the own marker,
// placed where each keeper of the test world stands (its server units are a
// tenth of the town's), falls on that keeper's mark in the picture; the
// marks are few, and the rest of the picture is the town's, not one colour.
TEST_F(MapPartsTest, TheTownsMapMarksEachKeeperOfTheTestWorldWhereTheMarkerFindsHim)
{
    const auto fields = datagen::SampleFields();
    const auto town = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.kind == 1; });
    ASSERT_NE(town, fields.end());
    map_.town = SHudTownMap{DWORD(town->townMapImage), town->townMapRotated, town->townMapOriginX, town->townMapOriginZ,
                            town->townMapUnitsPerPixel};
    GetGameOptions().SetNoCompression(1);
    auto* part = OpenPart<CTownMap>(PARTS_TOWN_MAP);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->GetTextureFormat(), D3DFMT_A8R8G8B8);
    const RECT r = part->GetRect();
    std::ifstream in(std::string(RYO_TESTSERVER_DIR) + "/world.txt");
    ASSERT_TRUE(in.good());
    int keepers = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, facility;
        unsigned id = 0;
        float x = 0, z = 0;
        if (!(words >> kind >> id >> x >> z >> facility) || kind != "keeper") continue;
        ++keepers;
        SCOPED_TRACE(line);
        Place(10.0f * x, 10.0f * z);
        hud_.Update(0.016f);
        ASSERT_TRUE(part->IsMarkerWritten());
        const auto [cx, cy] = MarkerCentre(*part);
        const int px = int(std::floor(cx - float(r.left))), py = int(std::floor(cy - float(r.top)));
        ASSERT_TRUE(px >= 0 && px < 180 && py >= 0 && py < 140) << px << "," << py;
        EXPECT_EQ(Texel(part->GetTexture(), px, py), datagen::kPortTownMapKeeper) << px << "," << py;
    }
    EXPECT_GE(keepers, 6);
    std::set<DWORD> colours;
    int marks = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 180; ++x) {
            const DWORD t = Texel(part->GetTexture(), x, y);
            colours.insert(t);
            marks += t == datagen::kPortTownMapKeeper;
        }
    EXPECT_LE(marks, 9 * keepers);  // a mark is three pixels square
    EXPECT_GT(colours.size(), 20u);
}

TEST_F(MapPartsTest, AFacilityNamesItselfOnlyInsideItsCircle)
{
    map_.town = SHudTownMap{2, 0, 0, 0, 1};
    // Guild at (30, 30) radius 20; Bank at (100, 60) radius 10.
    map_.elements.Add(CRyTownMapElement(7, 30, 30, 20));
    map_.elements.Add(CRyTownMapElement(8, 100, 60, 10));
    auto* town = OpenPart<CTownMap>(PARTS_TOWN_MAP);
    ASSERT_NE(town, nullptr);
    const RECT r = town->GetRect();
    struct Case {
        int x, y;
        std::u16string shown;
    };
    const Case cases[] = {
        {30, 30, u"Guild"}, {45, 30, u"Guild"}, {46, 46, u""},  // in the square, beyond the radius
        {100, 60, u"Bank"}, {200, 60, u""},                     // outside the map
    };
    for (const Case& c : cases) EXPECT_EQ(TooltipAt(POINT{r.left + c.x, r.top + c.y}), c.shown) << c.x << "," << c.y;
    // Without a current area nothing is looked at.
    map_.hasArea = FALSE;
    EXPECT_EQ(TooltipAt(POINT{r.left + 30, r.top + 30}), u"");
}

// The blocks of a compressed town picture, decoded into a 32-bit texture:
// the map's pixels at its corners and middle, within what four-bit alpha
// and 5:6:5 end colours keep, and nothing beyond the map's 180 x 140.
void ExpectTheMapInBlocks(IDirect3DTexture9* compressed)
{
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(compressed->GetDevice(&device), D3D_OK);
    IDirect3DTexture9* decoded = nullptr;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &decoded, nullptr), D3D_OK);
    device->Release();
    IDirect3DSurface9 *from = nullptr, *to = nullptr;
    compressed->GetSurfaceLevel(0, &from);
    decoded->GetSurfaceLevel(0, &to);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    from->Release();
    to->Release();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(decoded->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto texel = [&](int x, int y) {
        DWORD value = 0;
        std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch + 4 * x,
                    4);
        return value;
    };
    const POINT inside[] = {{0, 0}, {179, 0}, {0, 139}, {179, 139}, {90, 70}, {37, 101}};
    for (const POINT p : inside) {
        const DWORD want = datagen::TownMapPixel(4, p.x, p.y), got = texel(p.x, p.y);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 17)
                << p.x << "," << p.y << " channel " << shift / 8 << ": " << std::hex << got << " for " << want;
    }
    const POINT outside[] = {{180, 0}, {0, 140}, {255, 255}, {200, 100}};
    for (const POINT p : outside) EXPECT_EQ(texel(p.x, p.y), 0u) << p.x << "," << p.y;
    decoded->UnlockRect(0);
    decoded->Release();
}

TEST_F(MapPartsTest, ThePictureIsStoredCompressedOnlyWhereTheSettingsAndDeviceAllow)
{
    struct Case {
        const char* name;
        int dxt, level;
        D3DFORMAT expected;
    };
    const Case cases[] = {
        {"\"dxt\" 0, 4444 chosen", 0, 1, D3DFMT_DXT3},
        {"\"dxt\" 1", 1, 1, D3DFMT_A4R4G4B4},
        {"8888 chosen", 0, 0, D3DFMT_A8R8G8B8},
    };
    CGameOptions& options = GetGameOptions();
    map_.town = SHudTownMap{4, 0, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.SetNoCompression(c.dxt);
        options.Set2DTextureLevel(c.level);
        auto* town = OpenPart<CTownMap>(PARTS_TOWN_MAP);
        ASSERT_NE(town, nullptr);
        ASSERT_NE(town->GetTexture(), nullptr);
        EXPECT_EQ(town->GetTextureFormat(), c.expected);
        if (c.expected == D3DFMT_A8R8G8B8) {
            EXPECT_EQ(Texel(town->GetTexture(), 179, 139), datagen::TownMapPixel(4, 179, 139));
            EXPECT_EQ(Texel(town->GetTexture(), 0, 0), datagen::TownMapPixel(4, 0, 0));
        }
        if (c.expected == D3DFMT_A4R4G4B4) {
            EXPECT_EQ(Texel(town->GetTexture(), 100, 50), To4444(datagen::TownMapPixel(4, 100, 50)));
        }
        if (c.expected == D3DFMT_DXT3) ExpectTheMapInBlocks(town->GetTexture());
        hud_.ClosePart(1u << PARTS_TOWN_MAP);
    }
    options.SetNoCompression(0);
    options.Set2DTextureLevel(0);
}

TEST_F(MapPartsTest, AnImageThatCannotBeReadLeavesNoTextureAndIsTriedAgain)
{
    // Image 3 is absent from the generated file, 9 beyond its count, 0 none.
    for (DWORD image : {3u, 9u, 0u}) {
        SCOPED_TRACE(image);
        map_.town = SHudTownMap{image, 0, 0, 0, 1};
        auto* town = OpenPart<CTownMap>(PARTS_TOWN_MAP);
        ASSERT_NE(town, nullptr);
        hud_.Update(0.016f);
        EXPECT_EQ(town->GetTexture(), nullptr);
        // The area's image changes (as the data would after a reload): the
        // next update takes it.
        map_.town.image = 2;
        hud_.Update(0.016f);
        EXPECT_NE(town->GetTexture(), nullptr);
        hud_.ClosePart(1u << PARTS_TOWN_MAP);
    }
}

}  // namespace maptest
