// The battle information boxes on the overlay fixture: the ship box over a
// sea battle participant under the cursor (never the own ship, nor one
// outside the battle), moved left at the right edge and gone off screen;
// the land box over a land battle member; both only for the frame the
// scene names the character in.
#include <gtest/gtest.h>

#include "game/model/battlestate.h"
#include "hud/overlays/battleinfo.h"
#include "overlays_fixture.h"

namespace battleinfo_test {

constexpr int kFoe = 300, kBystander = 301;

class BattleInfoTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        foe_ = Add(kFoe, 100.0f, 0.0f);
        ASSERT_NE(foe_, nullptr);
        ASSERT_NE(Add(kBystander, -100.0f, 0.0f), nullptr);
        foe_->m_gauge[1] = {30, 60};
        foe_->SetStatusField(1, 12);
        foe_->SetStatusField(2, 40);
        sea_.Start(1, 1);
        sea_.AddToOwnSide(kOwn);
        sea_.AddToOpposingSide(kFoe);
        scene_.seaScene = TRUE;
        Attach(1u << ACCESSORY_BATTLE_INFO_SHIP | 1u << ACCESSORY_LAND_BATTLE_INFO);
        ASSERT_NE(Ship(), nullptr);
    }
    CBattleInfoShip* Ship() const
    {
        return dynamic_cast<CBattleInfoShip*>(manager_.GetAccessory(ACCESSORY_BATTLE_INFO_SHIP));
    }
    template <class T>
    static std::vector<T*> OfType(const CDrawPrimitiveLink* link)
    {
        std::vector<T*> out;
        for (CDrawPrimitive* p = link->First(); p; p = link->Next(p))
            if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
        return out;
    }
    // The scene names the character, then one frame.
    void Hover(DWORD id)
    {
        manager_.Update(0.016f);
        SendBattleInfoShipTarget(id);
        manager_.FrameUpdate(device_);
    }

    CSeaBattleState sea_;
    CRyCharacter* foe_ = nullptr;
};

TEST_F(BattleInfoTest, OnlyAnotherParticipantGetsABoxAndOnlyForTheFrameItIsNamed)
{
    // The land box does not attach to the sea scene.
    EXPECT_EQ(manager_.GetAccessory(ACCESSORY_LAND_BATTLE_INFO), nullptr);
    EXPECT_EQ(manager_.SendCommand(ACCESSORY_LAND_BATTLE_INFO, 0, nullptr), 0);
    struct Case {
        const char* name;
        DWORD id;
        bool box;
    } cases[] = {{"the own ship", kOwn, false},
                 {"a ship outside the battle", kBystander, false},
                 {"the foe", kFoe, true},
                 {"nobody", 0, false}};
    for (const Case& c : cases) {
        Hover(c.id);
        const RECT box = Ship()->GetBox();
        EXPECT_EQ(box.right > box.left, c.box) << c.name;
        EXPECT_EQ(Ship()->GetDrawLink()->GetPrimitiveCount() > 0, c.box) << c.name;
        // The target goes with the frame.
        EXPECT_EQ(Ship()->GetTarget(), 0u) << c.name;
    }
    // The foe's box: frame, two bars and two numbers with its values.
    Hover(kFoe);
    const std::vector<CRyBar*> bars = OfType<CRyBar>(Ship()->GetDrawLink());
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->GetEffectiveMaximum(), 60u);
    EXPECT_EQ(bars[0]->GetEffectiveValue(), 30u);
    EXPECT_EQ(bars[1]->GetEffectiveMaximum(), 40u);
    EXPECT_EQ(bars[1]->GetEffectiveValue(), 12u);
    const RECT box = Ship()->GetBox();
    EXPECT_EQ(bars[0]->GetRect().left, box.left + 4);
    EXPECT_EQ(bars[0]->GetRect().top, box.top + 7);
    EXPECT_EQ(bars[1]->GetRect().top, box.top + 19);
    const std::vector<CNumPoly6*> numbers = OfType<CNumPoly6>(Ship()->GetDrawLink());
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0]->GetValue(), 30u);
    EXPECT_EQ(numbers[1]->GetValue(), 12u);
    // No maximum durability: a bar maximum of 1.
    foe_->m_gauge[1].nMaximum = 0;
    Hover(kFoe);
    EXPECT_EQ(OfType<CRyBar>(Ship()->GetDrawLink()).front()->GetEffectiveMaximum(), 1u);
    // Once the battle is over the foe is no target.
    sea_.Clear();
    Hover(kFoe);
    EXPECT_EQ(Ship()->GetDrawLink()->GetPrimitiveCount(), 0);
}

TEST_F(BattleInfoTest, TheBoxSitsAboveRightOfTheShipOrLeftOfItAtTheEdgeAndNotOffScreen)
{
    // Placement for a point: 86 wide, the ship box above it, the land box
    // below it; moved left by its width past the right edge.
    struct Place {
        LONG px, py, right;
        RECT ship, land;
    } places[] = {
        {100, 200, 800, {100, 168, 186, 200}, {100, 200, 186, 220}},
        {714, 200, 800, {714, 168, 800, 200}, {714, 200, 800, 220}},
        {715, 200, 800, {629, 168, 715, 200}, {629, 200, 715, 220}},
    };
    CLandBattleInfo land;
    for (const Place& p : places) {
        const RECT ship = Ship()->PlaceBox(p.px, p.py, p.right);
        const RECT under = land.PlaceBox(p.px, p.py, p.right);
        EXPECT_EQ(ship.left, p.ship.left) << p.px;
        EXPECT_EQ(ship.top, p.ship.top) << p.px;
        EXPECT_EQ(ship.right, p.ship.right) << p.px;
        EXPECT_EQ(ship.bottom, p.ship.bottom) << p.px;
        EXPECT_EQ(under.left, p.land.left) << p.px;
        EXPECT_EQ(under.top, p.land.top) << p.px;
        EXPECT_EQ(under.bottom, p.land.bottom) << p.px;
    }
    // A foe far to the right of the view: its box ends left of its point,
    // inside the screen.
    const LONG width = LONG(width_);
    foe_->m_vPosition[0] = 400.0f;
    Hover(kFoe);
    RECT box = Ship()->GetBox();
    ASSERT_LT(box.left, box.right);
    EXPECT_LE(box.right, width);
    foe_->m_vPosition[0] = 0.0f;
    Hover(kFoe);
    const RECT centred = Ship()->GetBox();
    EXPECT_EQ(centred.left, width / 2);
    // Behind the camera: none.
    foe_->m_vPosition[2] = 3000.0f;
    Hover(kFoe);
    box = Ship()->GetBox();
    EXPECT_EQ(box.right, box.left);
    EXPECT_EQ(Ship()->GetDrawLink()->GetPrimitiveCount(), 0);
}

TEST_F(BattleInfoTest, TheLandBoxShowsAMembersHitPointsOnLand)
{
    manager_.Detach(&scene_);
    scene_.seaScene = FALSE;
    Attach(1u << ACCESSORY_BATTLE_INFO_SHIP | 1u << ACCESSORY_LAND_BATTLE_INFO);
    EXPECT_EQ(Ship(), nullptr);
    auto* box = dynamic_cast<CLandBattleInfo*>(manager_.GetAccessory(ACCESSORY_LAND_BATTLE_INFO));
    ASSERT_NE(box, nullptr);
    CLandBattleMembers land;
    land.Start(1);
    ASSERT_TRUE(land.AddMember(kFoe, FALSE, FALSE));
    land.SetMemberLife(kFoe, 0, 7);
    // The scene's cursor update names a bystander, then the member.
    manager_.ShowLandBattleTargetInfo(kBystander);
    EXPECT_EQ(manager_.GetLandBattleTargetInfo(), 0);
    manager_.ShowLandBattleTargetInfo(kFoe);
    EXPECT_EQ(manager_.GetLandBattleTargetInfo(), kFoe);
    manager_.FrameUpdate(device_);
    const std::vector<CRyBar*> bars = OfType<CRyBar>(box->GetDrawLink());
    ASSERT_EQ(bars.size(), 1u);
    // No maximum: 1, and the life held to it (the members store it so).
    EXPECT_EQ(bars[0]->GetEffectiveMaximum(), 1u);
    EXPECT_EQ(bars[0]->GetEffectiveValue(), 0u);
    EXPECT_EQ(OfType<CNumPoly6>(box->GetDrawLink()).front()->GetValue(), 0u);
    // A member with life 7 of 50 shows both the next frame.
    land.SetMemberLife(kFoe, 50, 7);
    manager_.Update(0.016f);
    manager_.ShowLandBattleTargetInfo(kFoe);
    manager_.FrameUpdate(device_);
    ASSERT_EQ(OfType<CRyBar>(box->GetDrawLink()).size(), 1u);
    EXPECT_EQ(OfType<CRyBar>(box->GetDrawLink()).front()->GetEffectiveMaximum(), 50u);
    EXPECT_EQ(OfType<CRyBar>(box->GetDrawLink()).front()->GetEffectiveValue(), 7u);
    EXPECT_EQ(OfType<CNumPoly6>(box->GetDrawLink()).front()->GetValue(), 7u);
    const RECT r = box->GetBox();
    EXPECT_EQ(r.bottom - r.top, 20);
}

}  // namespace battleinfo_test
