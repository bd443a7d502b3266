// The still plates on the overlay fixture with the generated still caches:
// one card a character, at most 17 kept and 6 drawn, their size on land
// and at sea, and how they rise and spin over their life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "draw2d/uitables.h"
#include "hud/overlays/stillplate.h"
#include "overlays_fixture.h"

namespace {

class StillPlateTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        UseGeneratedStillCaches();
        ASSERT_TRUE(OpenBaseStillCaches());
        Attach(1u << ACCESSORY_STILL_PLATE);
        ASSERT_NE(Plates(), nullptr);
    }
    void TearDown() override
    {
        manager_.Detach(&scene_);
        CloseAllStillCaches();
        OverlayTest::TearDown();
    }
    CStillPlate* Plates() const { return dynamic_cast<CStillPlate*>(manager_.GetAccessory(ACCESSORY_STILL_PLATE)); }
    std::vector<DWORD> CardIds() const
    {
        std::vector<DWORD> ids;
        for (const auto& card : Plates()->GetCards()) ids.push_back(card->characterId);
        return ids;
    }
    std::vector<DWORD> DrawnIds() const
    {
        std::vector<DWORD> ids;
        for (const CStillPlateParam* card : Plates()->GetDrawList()) ids.push_back(card->characterId);
        return ids;
    }
    static float Distance(const CStillPlate::SVertex& a, const CStillPlate::SVertex& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    static float FacingDegrees(const CStillPlateParam& card)
    {
        return std::atan2(card.facing[0], card.facing[2]) * 180.0f / 3.14159265f;
    }
};

TEST_F(StillPlateTest, ASecondCardReplacesTheFirstAndAnEighteenthPushesOutTheOldest)
{
    ShowStillPlate(kOwn, 1);
    manager_.Update(2.0f);
    ShowStillPlate(kOwn, 0x10002);
    ASSERT_EQ(CardIds(), std::vector<DWORD>{DWORD(kOwn)});
    const CStillPlateParam& card = *Plates()->GetCards().front();
    EXPECT_FLOAT_EQ(card.life, 6.0f);
    // The still number is cut to 16 bits; cache 0, group 0.
    EXPECT_EQ(card.number, 2u);
    EXPECT_EQ(card.cache, 0u);
    EXPECT_EQ(card.group, 0u);
    EXPECT_EQ(card.acquired, 1);

    // Seventeen more characters: the own card, the oldest, goes though it
    // has time left; the others keep their order.
    std::vector<DWORD> expected;
    for (int i = 0; i < 17; ++i) {
        Add(100 + i, 0.0f, 0.0f);
        ShowStillPlate(DWORD(100 + i), 1);
        expected.push_back(DWORD(100 + i));
    }
    EXPECT_EQ(CardIds(), expected);
    // A card for a character not in sight faces (0, 0, 1) and still counts.
    ShowStillPlate(999, 3);
    EXPECT_EQ(CardIds().size(), 17u);
    EXPECT_EQ(CardIds().back(), 999u);
    EXPECT_EQ(Plates()->GetCards().back()->facing[2], 1.0f);
    // Six seconds on every card is gone.
    manager_.Update(6.01f);
    EXPECT_TRUE(CardIds().empty());
}

TEST_F(StillPlateTest, OfEightCardsInViewTheSixOldestAreTakenAndOneOutOfViewIsPassedOver)
{
    // The camera looks from z = 1000 towards -z: a character at z = 2000 is
    // behind it.
    Add(200, 0.0f, 2000.0f);
    ShowStillPlate(200, 1);
    for (int i = 0; i < 8; ++i) {
        Add(300 + i, float(i * 20 - 80), 0.0f);
        ShowStillPlate(DWORD(300 + i), 1 + i % 3);
    }
    Step();
    EXPECT_EQ(DrawnIds(), (std::vector<DWORD>{300, 301, 302, 303, 304, 305}));
    // A character in view that cannot be drawn: its card is taken among the
    // six but not written, and it stays in the list.
    world_->FindCharacter(302)->ClearStateFlags(CRyCharacter::HasBit(CRyCharacter::KIND_STATE));
    Step();
    EXPECT_EQ(DrawnIds(), (std::vector<DWORD>{300, 301, 303, 304, 305}));
    EXPECT_EQ(CardIds().size(), 9u);
}

TEST_F(StillPlateTest, ACardIsTwelveAndAHalfTimesLargerAtSeaAndRisesToItsTopAtThreeSeconds)
{
    struct Case {
        bool sea;
        float afterSeconds, width, height, rise;
    };
    // Half height h = 11.67 k above the anchor, 16 k more, and 20 k more at
    // the top of the bob (3 s into the life).
    const Case cases[] = {
        {false, 0.0f, 20.0f, 23.333332f, 11.666666f + 16.0f},
        {false, 3.0f, 20.0f, 23.333332f, 11.666666f + 16.0f + 20.0f},
        {true, 0.0f, 250.0f, 291.66666f, 12.5f * (11.666666f + 16.0f)},
        {true, 3.0f, 250.0f, 291.66666f, 12.5f * (11.666666f + 16.0f + 20.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sea << " " << c.afterSeconds);
        world_->SetCurrentAreaKind(c.sea ? kSea : kLand);
        ShowStillPlate(kOwn, 1);
        manager_.Update(c.afterSeconds);
        CStillPlate::SVertex v[CStillPlate::kCardVertices];
        ASSERT_TRUE(Plates()->BuildCard(*Plates()->GetCards().front(), v));
        // Triangles (0, 1, 2) and (2, 1, 3) of the corners top left, top
        // right, bottom left, bottom right; the glow repeats them.
        EXPECT_NEAR(Distance(v[0], v[1]), c.width, c.width * 1e-4f);
        EXPECT_NEAR(Distance(v[0], v[2]), c.height, c.height * 1e-4f);
        const D3DXVECTOR4 anchor = GetCharacterHeadAnchor(*own_);
        const float midY = (v[0].y + v[5].y) / 2.0f;
        EXPECT_NEAR(midY - anchor.y, c.rise, c.rise * 1e-4f);
        EXPECT_NEAR((v[0].x + v[5].x) / 2.0f, anchor.x, 1e-2f);
        EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
        EXPECT_EQ(v[6].x, v[0].x);
        EXPECT_EQ(v[6].colour | 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_LE(v[6].colour >> 24, 204u);
    }
}

TEST_F(StillPlateTest, ACardSpinsNotAtItsStartAndFiftyDegreesAnUpdateHalfwayThrough)
{
    // From the character's facing; one without a facing yet gives (0, 0, 1).
    struct Case {
        float heading[4];
        float startDegrees;
    };
    const Case cases[] = {{{1, 0, 0, 0}, 90.0f}, {{0, 0, 0, 0}, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startDegrees);
        std::copy(c.heading, c.heading + 4, own_->m_vHeading);
        ShowStillPlate(kOwn, 1);
        const CStillPlateParam& card = *Plates()->GetCards().front();
        EXPECT_NEAR(FacingDegrees(card), c.startDegrees, 1e-3f);
        // At the start of its life an update does not turn it.
        manager_.Update(0.0f);
        EXPECT_NEAR(FacingDegrees(card), c.startDegrees, 1e-3f);
        // Three seconds on: 50 degrees in that one update and in each more,
        // however short.
        manager_.Update(3.0f);
        const float mid = FacingDegrees(card);
        EXPECT_NEAR(std::fabs(std::remainder(mid - c.startDegrees, 360.0f)), 50.0f, 1e-2f);
        manager_.Update(0.0f);
        EXPECT_NEAR(std::fabs(std::remainder(FacingDegrees(card) - mid, 360.0f)), 50.0f, 1e-2f);
    }
}

}  // namespace
