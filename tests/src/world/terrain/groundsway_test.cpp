// The wind and the sway controllers on the generated town: nothing moves
// with "sway" off, a stall freezes the spring, gusts come only while the
// slow noise passes 0.8, plants stay still without the data file's wind
// while cloth sways, the tent lifts by 40, and ships of one type rock at
// their own pace.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/core/noise.h"
#include "ground_fixture.h"
#include "win32/crt_rand.h"

namespace {

using namespace groundtest;

class GroundSwayTest : public GroundFixture {
protected:
    void SetUp() override
    {
        GroundFixture::SetUp();
        if (HasFatalFailure()) return;
        kept_ = GetGameOptions().GetSway();
        GetGameOptions().SetSway(1);
        ASSERT_TRUE(Load());
        // Close to the cloth along z0 + 400 = 2400.
        LookFrom({2600, 300, 1400, 1}, {2600, 100, 2400, 1});
    }
    void TearDown() override
    {
        GetGameOptions().SetSway(kept_);
        GroundFixture::TearDown();
    }
    // A frame of the scene: the ground's update, then the objects tested.
    void Step(float dt)
    {
        ground_->Update(dt);
        float depth = 0.0f;
        for (const auto& o : ground_->GetObjects()) o->IsVisible(&device_, &depth);
    }
    D3DXVECTOR3 Translation(int object) { return {Local(object)._41, Local(object)._42, Local(object)._43}; }
    D3DXMATRIX& Local(int object) { return Object(std::size_t(object)).LocalMatrix(2); }
    int kept_ = 0;
};

TEST_F(GroundSwayTest, WithSwayOffNothingMoves)
{
    GetGameOptions().SetSway(0);
    for (int i = 0; i < 50; ++i) Step(0.05f);
    for (int o : {PLANT, LAUNDRY, TENT, FLAG_ON, FLAG_OFF}) EXPECT_EQ(Translation(o), D3DXVECTOR3(0, 0, 0)) << o;
    EXPECT_FALSE(Object(LAUNDRY).IsSwaying());
    GetGameOptions().SetSway(1);
    for (int i = 0; i < 50; ++i) Step(0.05f);
    EXPECT_TRUE(Object(LAUNDRY).IsSwaying());
    EXPECT_NE(Translation(LAUNDRY), D3DXVECTOR3(0, 0, 0));
}

TEST_F(GroundSwayTest, WithoutTheWindSectionsPlantsStayStillWhileClothSways)
{
    // The resource file alone: sway scale 0.
    for (int i = 0; i < 60; ++i) Step(0.05f);
    EXPECT_EQ(Translation(PLANT), D3DXVECTOR3(0, 0, 0));
    for (int o : {LAUNDRY, TENT, FLAG_ON, FLAG_OFF}) EXPECT_GT(std::fabs(Translation(o).x), 1e-4f) << o;
    // With the town's wind (scale 0.5) the plant moves too.
    ASSERT_TRUE(LoadTownData());
    for (int i = 0; i < 60; ++i) Step(0.05f);
    EXPECT_NE(Translation(PLANT), D3DXVECTOR3(0, 0, 0));
}

TEST_F(GroundSwayTest, AStallFreezesTheSpringButKeepsTheTranslation)
{
    for (int i = 0; i < 30; ++i) Step(0.05f);
    const D3DXVECTOR3 before = Translation(LAUNDRY);
    Step(0.25f);
    EXPECT_EQ(Translation(LAUNDRY), before);
    Step(0.05f);
    EXPECT_NE(Translation(LAUNDRY), before);
}

TEST_F(GroundSwayTest, TheClothPlacesItsFrameByItsOwnScales)
{
    for (int i = 0; i < 40; ++i) Step(0.05f);
    // The tent's lift takes its z at 40 where the frame has it at 30.
    const D3DXVECTOR3 tent = Translation(TENT);
    const float z40 = tent.z * 40.0f / 30.0f;
    EXPECT_NEAR(tent.y, -0.008f * (tent.x * tent.x + z40 * z40), 1e-4f);
    const D3DXVECTOR3 laundry = Translation(LAUNDRY);
    EXPECT_NEAR(laundry.y, 0.02f * (laundry.x * laundry.x + laundry.z * laundry.z), 1e-4f);
    // The frame's world follows its local translation.
    const D3DXMATRIX& world = Object(LAUNDRY).WorldMatrix(2);
    EXPECT_NEAR(world._41, 3200.0f + laundry.x, 1e-2f);
}

TEST_F(GroundSwayTest, GustsComeOnlyWhileTheSlowNoisePasses08)
{
    SGroundWind wind;
    int gusty = 0;
    for (float t = 0.0f; t < 2000.0f; t += 3.7f) {
        UpdateWind(wind, t);
        const bool strong = engine::Noise1(t / 48.0f) > 0.8f;
        EXPECT_EQ(wind.gustX != 0.0f || wind.gustZ != 0.0f, strong) << t;
        EXPECT_LE(std::fabs(wind.swirlA), 3.0f);
        EXPECT_LE(std::fabs(wind.swirlB), 3.0f);
        gusty += strong ? 1 : 0;
    }
    EXPECT_GT(gusty, 0);
    // No strength, no gusts.
    wind.strength = 0.0f;
    for (float t = 0.0f; t < 2000.0f; t += 3.7f) {
        UpdateWind(wind, t);
        EXPECT_EQ(wind.gustX, 0.0f);
    }
}

TEST_F(GroundSwayTest, ShipsOfOneTypeRockAtTheirOwnPace)
{
    crt_srand(7);
    CRyGroundObject& ship = Object(SHIP1);
    auto first = CreateGroundController(1, ship);
    auto second = CreateGroundController(1, ship);
    ASSERT_TRUE(first && second);
    // A quarter of a 3 s period: rolled by about the full 0.1 degree about
    // x, the 4 degrees about z near 0; the two differ by their periods.
    ground_->Update(0.75f);
    first->Animate(&ship, 0.0f);
    const D3DXMATRIX a = ship.LocalMatrix(0);
    second->Animate(&ship, 0.0f);
    const D3DXMATRIX b = ship.LocalMatrix(0);
    EXPECT_NE(a, b);
    for (const D3DXMATRIX& m : {a, b}) {
        EXPECT_NEAR(std::asin(m._23), 0.0017453294f, 0.0002f);
        EXPECT_NEAR(m._41, 0.0f, 1e-6f);
    }
}

}  // namespace
