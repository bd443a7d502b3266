// The land, building and port scenes on the generated tree: each enters its
// field through the real program path, reads its environment file and plays,
// with its fog and lights on the recording device and its ambient loops
// asked of the sound system.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "field_env.h"
#include "scenes/buildingscene.h"
#include "scenes/landcamera.h"
#include "scenes/landscene.h"
#include "scenes/portcamera.h"
#include "scenes/portscene.h"
#include "settings/options.h"
#include "world/environment/seasky.h"

namespace {

class FieldScenesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Start();
    }
    // Sound slots held that play one of the loop sounds.
    int LoopSlots() const
    {
        int n = 0;
        for (const SSoundSlot* slot : GetSoundSystem().GetHeldSlots())
            n += slot->soundId >= 2307 && slot->soundId <= 2312;
        return n;
    }
};

TEST_F(FieldScenesTest, TheTownPlaysWithItsFogLightsOceanAndAmbience)
{
    auto* land = dynamic_cast<CLandScene*>(EnterField(11));
    ASSERT_NE(land, nullptr);
    EXPECT_NE(dynamic_cast<CLandSceneCamera*>(land->GetCamera()), nullptr);
    CLandFieldEnvironment& env = land->GetEnvironment();
    EXPECT_EQ(env.fogA.mode, 3);
    ASSERT_TRUE(env.ocean);
    EXPECT_FLOAT_EQ(env.fadeDistance, 8000.0f);
    ASSERT_NE(land->GetGround(), nullptr);
    EXPECT_EQ(land->GetGround()->GetGroundSet(), 1);
    EXPECT_EQ(land->GetGround()->GetGroundWords()[0], 0xA0);
    // Twelve flare elements when the lens option is on.
    ASSERT_NE(land->GetLensFlare(), nullptr);
    EXPECT_EQ(land->GetLensFlare()->GetElements().size(), 12u);
    // Loops of kinds 0 and 3 play; the point sound too.
    EXPECT_EQ(LoopSlots(), 2);
    EXPECT_EQ(land->GetEnvironmentSounds().GetPointSounds().size(), 1u);
    Frame();
    // The frame drew with the town's linear fog.
    EXPECT_EQ(app->GetDevice().GetCache().fogType, 3u);
    EXPECT_GT(land->GetEnvironment().ocean->GetDrawCount(), 0u);
    EXPECT_EQ(land->GetGroundHeight(123.0f, 456.0f), 0.0f);
}

TEST_F(FieldScenesTest, TheBuildingLightsCharactersWithItsLamps)
{
    auto* building = dynamic_cast<CBuildingScene*>(EnterField(13));
    ASSERT_NE(building, nullptr);
    // Effects 4, 4, 31 and 30 light; 35 has no definition.
    EXPECT_EQ(building->GetPointLights().GetPlacedLights().size(), 4u);
    EXPECT_EQ(building->GetPointLights().GetPerCharacter(), 4);
    EXPECT_FLOAT_EQ(building->GetLight(1).colour.r, 0.6f);
    EXPECT_EQ(LoopSlots(), 1);
    Frame();
    C3DDevice& device = app->GetDevice();
    building->SetLighting(&device, TRUE);
    building->SetCharacterLight(&device, D3DXVECTOR4(100, 0, 100, 1), 1.0f);
    EXPECT_EQ((device.GetLightSet().enableMask >> 3) & 0xF, 0xFu);
    building->SetLighting(&device, FALSE);
    EXPECT_EQ(device.GetLightSet().enableMask >> 3, 0u);
}

TEST_F(FieldScenesTest, TheHarbourKeepsItsFixedViewAndAsksForTheCompanyMembers)
{
    auto* port = dynamic_cast<CPortScene*>(EnterField(14));
    ASSERT_NE(port, nullptr);
    EXPECT_NE(dynamic_cast<CPortSceneCamera*>(port->GetCamera()), nullptr);
    EXPECT_NE(port->GetOcean(), nullptr);
    EXPECT_FLOAT_EQ(port->GetEnvironment().fadeDistance, 12000.0f);
    EXPECT_EQ(port->GetGroundHeight(5000.0f, 5000.0f), 0.0f);
    D3DXVECTOR4 out;
    EXPECT_EQ(port->PickGround(POINT{10, 10}, &out), 0);
    EXPECT_EQ(LoopSlots(), 2);
}

TEST_F(FieldScenesTest, AnEnvironmentFileOfAnotherGroundSetEndsInTheFatalWarning)
{
    // The town's file under the harbour's number.
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0002\\00065539.bin"),
                                        datagen::MakeFieldEnvironmentFile(datagen::SampleTownEnvironment())));
    EXPECT_EQ(EnterField(14), nullptr);
}

}  // namespace
