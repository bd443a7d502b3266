// The floating mines: the explosion by size, placement and update, the
// battle notices' mines placed, armed, exploded and removed, the fall of a
// dropped mine with its one splash, its floating at rest, and a model
// without a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "net/protocol/notify_seabattle.h"
#include "world/battle/battlescene.h"
#include "world/battle/beffect.h"
#include "world/battle/mines.h"

namespace {

class WaterScene : public IBattleScene {
public:
    float water = 0.0f;
    std::vector<int> effects;
    std::vector<D3DXMATRIX> transforms;
    LONG GetWatchedTarget() override { return 0; }
    void SetWatchedTarget(LONG) override {}
    int GetCameraReaction() override { return 0; }
    void SetCameraReaction(int, float) override {}
    void PostBattleEffect(int effect, const D3DXMATRIX& transform) override
    {
        effects.push_back(effect);
        transforms.push_back(transform);
    }
    void PlayBattleSound3D(int, const D3DXVECTOR4&) override {}
    CEffectObject* CreateBattleEffect(int, const void*) override { return nullptr; }
    BOOL GetBattleWaterHeight(float, float, float* height) override
    {
        *height = water;
        return TRUE;
    }
};

TEST(Mines, TheSizeValueChoosesTheExplosion)
{
    const struct {
        LONG size;
        int effect;
    } cases[] = {{0, 147}, {4, 147}, {5, 112}, {9, 112}, {10, 148}, {200, 148}, {-3, 147}, {-7, 148}};
    for (const auto& c : cases) EXPECT_EQ(MineExplosionEffect(c.size), c.effect) << c.size;

    WaterScene scene;
    const float at[4] = {100.0f, 5.0f, -200.0f, 1.0f};
    PlayMineExplosion(&scene, at, 0);
    ASSERT_EQ(scene.effects, (std::vector<int>{147}));
    const D3DXMATRIX& m = scene.transforms[0];
    // Turned about the vertical only, placed at the position.
    EXPECT_FLOAT_EQ(m._22, 1.0f);
    EXPECT_NEAR(m._11 * m._11 + m._13 * m._13, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m._41, 100.0f);
    EXPECT_FLOAT_EQ(m._42, 5.0f);
    EXPECT_FLOAT_EQ(m._43, -200.0f);
}

TEST(Mines, APlacementCreatesOrUpdatesTheMineOfItsId)
{
    CSeaBattleMines mines;
    CMine& placed = mines.AddOrUpdateMine(7, 3, TRUE);
    EXPECT_FALSE(placed.IsDropping());
    EXPECT_EQ(placed.GetPosition().y, 0.0f);
    EXPECT_EQ(placed.GetOrientation().x, 0.0f);
    EXPECT_EQ(placed.GetOrientation().z, 0.0f);
    EXPECT_EQ(placed.GetOrientation().w, 1.0f);
    const float at[4] = {10.0f, 99.0f, 20.0f, 1.0f};
    placed.SetPosition(at);
    EXPECT_EQ(placed.GetPosition().x, 10.0f);
    EXPECT_EQ(placed.GetPosition().y, 0.0f);  // y is the mine's own
    EXPECT_EQ(placed.GetPosition().z, 20.0f);

    CMine& again = mines.AddOrUpdateMine(7, 12, FALSE);
    EXPECT_EQ(&again, &placed);
    EXPECT_EQ(mines.GetCount(), 1u);
    EXPECT_EQ(again.GetSizeValue(), 12);
    EXPECT_TRUE(again.IsDropping());
    mines.RemoveMine(7);
    EXPECT_EQ(mines.FindMine(7), nullptr);
    mines.RemoveMine(7);  // twice is harmless
}

CBFMineNotifyObj MineNotice(LONG id, LONG size, BOOL onWater)
{
    CBFMineNotifyObj notice;
    notice.m_nID = 500;
    notice.m_nValue = id;
    notice.m_nByteValue = size;
    notice.m_bHighFlag = onWater;
    notice.m_vPosition = D3DXVECTOR4(10.0f, 0.0f, 20.0f, 1.0f);
    return notice;
}

TEST(Mines, TheNoticesMinesArePlacedArmedExplodedAndRemoved)
{
    WaterScene scene;
    CBEffectScheduler scheduler;
    scheduler.Start(&scene);
    CSeaBattleMines mines;

    mines.PlaceMine(MineNotice(7, 6, TRUE), FALSE);
    mines.PlaceMine(MineNotice(8, 3, FALSE), FALSE);
    ASSERT_EQ(mines.GetCount(), 2u);
    EXPECT_EQ(mines.FindMine(7)->GetOwner(), 500);
    // A mine on the water arms once; a falling one not yet.
    EXPECT_TRUE(mines.ArmMine(7));
    EXPECT_FALSE(mines.ArmMine(7));
    EXPECT_FALSE(mines.ArmMine(8));
    EXPECT_FALSE(mines.ArmMine(99));

    // Size 6 explodes as 112 and the mine goes; once gone, or from another
    // battle, the explosion is the one of size 0 (147).
    const float at[4] = {10.0f, 0.0f, 20.0f, 1.0f};
    mines.ExplodeMine(8, FALSE, at);
    EXPECT_NE(mines.FindMine(8), nullptr);
    mines.ExplodeMine(7, TRUE, at);
    EXPECT_EQ(mines.FindMine(7), nullptr);
    mines.ExplodeMine(7, TRUE, at);
    EXPECT_EQ(scene.effects, (std::vector<int>{147, 112, 147}));
    mines.RemoveMine(8);
    EXPECT_EQ(mines.GetCount(), 0u);
    scheduler.Stop(&scene);
}

TEST(Mines, ADroppedMineFallsSplashesOnceAndComesToRestBelowTheSurface)
{
    WaterScene scene;
    scene.water = -100.0f;
    CMine mine;
    mine.SetDropping(TRUE);
    // Model 100 wide and high, upright: half its height is 50.
    for (int i = 0; i < 400; ++i) mine.FloatStep(&scene, 100.0f, 100.0f, scene.water, 0.05f);
    EXPECT_EQ(std::count(scene.effects.begin(), scene.effects.end(), int(CMine::SPLASH_EFFECT)), 1);
    // At rest the centre lies half a half-height below the water.
    EXPECT_NEAR(mine.GetPosition().y, scene.water - 25.0f, 1.0f);
    EXPECT_NEAR(mine.GetSpeed(), 0.0f, 1.0f);
    EXPECT_EQ(mine.GetWaterHeight(), scene.water);

    // A mine placed on the water does not splash.
    WaterScene calm;
    CMine floating;
    floating.SetDropping(FALSE);
    for (int i = 0; i < 50; ++i) floating.FloatStep(&calm, 100.0f, 100.0f, 0.0f, 0.05f);
    EXPECT_TRUE(calm.effects.empty());
}

TEST(Mines, AMineModelWithoutABoxLeavesTheMineAtTheWaterHeight)
{
    WaterScene scene;
    CMine mine;
    mine.SetDropping(TRUE);
    for (int i = 0; i < 10; ++i) mine.FloatStep(&scene, 0.0f, 0.0f, 30.0f, 0.05f);
    EXPECT_EQ(mine.GetPosition().y, 30.0f);
    EXPECT_FALSE(std::isnan(mine.GetSpeed()));
    EXPECT_TRUE(scene.effects.empty());
}

TEST(Mines, OnlyDroppingOrStatedMinesFloat)
{
    WaterScene scene;
    scene.water = 40.0f;
    CSeaBattleMines mines;
    CMine& idle = mines.AddOrUpdateMine(1, 0, TRUE);
    CMine& armed = mines.AddOrUpdateMine(2, 0, TRUE);
    armed.SetState(1);
    // Without a model the mines sit at the water height once floated.
    mines.Update(&scene, 0.05f);
    EXPECT_EQ(idle.GetWaterHeight(), 0.0f);
    EXPECT_EQ(armed.GetWaterHeight(), 40.0f);
    EXPECT_EQ(armed.GetPosition().y, 40.0f);
}

}  // namespace
