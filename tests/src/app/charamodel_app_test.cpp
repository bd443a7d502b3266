// The started application as the character models' host: the part tables of
// the generated tree, the figure's files read through the file-read worker
// into the model's requests, and the motions that animate it.
#include "app_fixture.h"
#include "engine3d/models/modeldata.h"
#include "model_tables.h"
#include "queued_sounds.h"
#include "world/characters/charactermodel.h"
#include "world/characters/charactermodelcontroller.h"
#include "world/characters/charaworld.h"

namespace {

// The figure of the player's own character, standing at the origin.
class COwnFigure final : public ICharacterModelOwner {
public:
    BOOL GetLookTarget(D3DXVECTOR4*) override { return FALSE; }
    void GetRenderPlacement(D3DXVECTOR4* position, D3DXVECTOR4* facing) override
    {
        *position = D3DXVECTOR4(0, 0, 0, 1);
        *facing = D3DXVECTOR4(0, 0, 1, 0);
    }
    void OnModelMotionEnded(int) override {}
    void OnOverlayMotionEnded(int) override {}
    void OnModelDetached() override {}
    BOOL IsOwnCharacter() override { return TRUE; }
    BOOL IsSeeThrough() override { return FALSE; }
    BOOL IsSeeThroughCharacter() override { return FALSE; }
    int GetBodyNumber() override { return -1; }
    BOOL IsVisible() override { return TRUE; }
    BOOL IsModelActionReady() override { return FALSE; }
    float GetMotionTimeOffset() override { return 0.0f; }
    int GetLandBattleState() override { return 0; }
    BOOL IsLandBattleMemberFlagged() override { return FALSE; }
    int GetPose() override { return 0; }
};

TEST_F(AppTest, AFigureOfTheGeneratedTreeLoadsThroughTheApplicationAndWalks)
{
    Start();
    ASSERT_EQ(GetCharacterModelHost(), static_cast<ICharacterModelHost*>(app.get()));
    const CCharaPartTables* tables = FindCharaPartTables();
    ASSERT_TRUE(tables->IsLoaded());
    EXPECT_EQ(tables->GetBaseBodyModel(0), datagen::kCharaBodyModel);
    // The characters read the body clothing's record (part map 2) from the
    // registered tables.
    const BYTE* clothing = tables->LookupCharaPartById(2, 1);
    ASSERT_NE(clothing, nullptr);
    EXPECT_EQ(clothing[9], 0);
    EXPECT_EQ(tables->LookupCharaPartById(2, 99), nullptr);
    {
        CRyCharacterModel model;
        model.SetBodyType(0);
        ASSERT_EQ(model.GetBodyType(), 0);
        model.SetFace(1, 0x00FFFFFF);
        model.SetHair(1, 0x00000000);
        model.SetPart(2, 1);
        model.SetPart(5, 1);
        EXPECT_TRUE(model.IsLoading());
        for (int turn = 0; turn < 400 && model.IsLoading(); ++turn) {
            Frame();
            Sleep(1);
            Pump();
        }
        ASSERT_FALSE(model.IsLoading());
        for (int slot : {0, 1, 2, 5}) EXPECT_NE(model.GetPart(slot).GetModelData(), nullptr) << slot;
        EXPECT_EQ(model.GetClothManager().GetCount(), 2u);
        EXPECT_NE(model.GetPart(2).GetTextureData(), nullptr);
        // The clothing's first colour entry took colour slot 4.
        EXPECT_NEAR(model.GetColourA(4).x, 190 / 255.0f, 1e-6f);
        model.GetModelController().PlayMotion(&model, 1, FALSE, FALSE);
        ASSERT_NE(model.GetModelController().GetCurrent().motion, nullptr);
        // The pose of a frame is that of the time before it: the left foot
        // leaves its rest place from the second frame on.
        model.Update(0.1f);
        EXPECT_FLOAT_EQ(model.GetModelController().GetCurrent().time, 0.1f);
        EXPECT_FLOAT_EQ(model.GetFrame(4)->world._43, 0.0f);
        model.Update(0.1f);
        EXPECT_LT(model.GetFrame(4)->world._43, -40.0f);

        // As the player's own figure it steps on ground kind 0: each step
        // is one of sounds 6, 7 and 8, heard at the sound origin.
        COwnFigure own;
        model.SetOwner(&own);
        SetSoundOrigin(300.0f, 20.0f, -4000.0f);
        TakeQueuedSoundIds();
        for (int i = 0; i < 60; ++i) model.Update(1.0f / 30.0f);
        model.SetOwner(nullptr);
        const std::vector<SQueuedSound> steps = QueuedSounds();
        EXPECT_GE(steps.size(), 2u);
        for (const SQueuedSound& step : steps) {
            EXPECT_TRUE(step.id >= 6 && step.id <= 8) << step.id;
            EXPECT_TRUE(step.positioned);
            EXPECT_FLOAT_EQ(step.x, 300.0f);
            EXPECT_FLOAT_EQ(step.y, 20.0f);
            EXPECT_FLOAT_EQ(step.z, -4000.0f);
        }
    }
}

TEST_F(AppTest, ADamagedPartTableFailsTheStartWithItsCode)
{
    // File 50 announcing eight part maps.
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0001\\0000.bin"),
                                        datagen::Bytes{8, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(Init());
    Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(BoxCode(), "The game could not start. (error 10000005)");
    EXPECT_FALSE(BoxCause().empty());
    EXPECT_EQ(GetMainFrame(), nullptr);
}

}  // namespace
