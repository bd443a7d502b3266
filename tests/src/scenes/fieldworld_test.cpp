// The land field's environment from its file: fogs, lights, sky, water and
// the flat ocean; and the ground's options.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../world/sea/cloud_fixture.h"
#include "engine3d/device/device.h"
#include "field_env.h"
#include "scenes/fieldworld.h"
#include "settings/options.h"
#include "../world/field/world_fixture.h"

namespace {

SFieldEnvironment Read(const datagen::FieldEnvironment& sample, datagen::Bytes& bytes)
{
    bytes = datagen::MakeFieldEnvironmentFile(sample);
    CFieldEnvironmentFile file;
    SFieldEnvironment env;
    EXPECT_TRUE(file.Attach(std::make_unique<CMemoryBlockFile>(bytes.data(), static_cast<DWORD>(bytes.size())),
                            sample.groundSet));
    EXPECT_TRUE(env.Read(file, SFieldEnvironment::LAND));
    return env;
}

class LandFieldEnvironment : public cloudtest::CloudFixture {};

TEST_F(LandFieldEnvironment, ATownWithSeaTakesItsWaterLightsAndSky)
{
    C3DDevice& device = device_;
    CRyOceanEnvironment ocean;
    datagen::Bytes bytes;
    const SFieldEnvironment env = Read(datagen::SampleTownEnvironment(), bytes);
    CLandFieldEnvironment land;
    ASSERT_TRUE(land.Apply(env, &device, &ocean));
    EXPECT_EQ(land.fogA.mode, 3);
    EXPECT_EQ(land.fogB.mode, 1);
    EXPECT_NEAR(land.lights[0].direction.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(land.lights[2].colour.b, 0.3f);
    // The fourth light: the water block's colours along the sky's sunlight.
    EXPECT_FLOAT_EQ(land.lights[3].colour.r, 0.9f);
    EXPECT_FLOAT_EQ(land.lights[3].ambient.b, 0.35f);
    ASSERT_TRUE(land.sky);
    EXPECT_NEAR(land.lights[3].direction.y, land.sky->GetSunDirection().y, 1e-5f);
    EXPECT_LT(land.lights[3].direction.y, 0.0f);
    EXPECT_FLOAT_EQ(land.fadeDistance, 8000.0f);
    EXPECT_FLOAT_EQ(ocean.GetWaterColor().y, 0.3f);
    EXPECT_FLOAT_EQ(ocean.GetDeepWaterColor().z, 0.25f);
    // (The flat ocean needs the game's shaders: the town's scene test
    // draws it.)
    // The sky of radius 50000 from the town's records: 40 pieces, 24 far
    // banks, no plane.
    EXPECT_FLOAT_EQ(land.sky->GetRadius(), 50000.0f);
    ASSERT_NE(land.sky->GetPieces(), nullptr);
    EXPECT_EQ(land.sky->GetPieces()->GetPieceCount(), 40u);
    ASSERT_NE(land.sky->GetFarClouds(), nullptr);
    EXPECT_EQ(land.sky->GetFarClouds()->GetBanks().size(), 24u);
    EXPECT_FALSE(land.sky->HasCloudPlane());
    ASSERT_TRUE(land.shadow);
    EXPECT_EQ(land.shadow->GetSecond()[0], 0x40);
    land.Release(&device);
    EXPECT_FALSE(land.ocean);
}

TEST_F(LandFieldEnvironment, WithoutSeaOrFogTheDefaultsHold)
{
    C3DDevice& device = device_;
    CRyOceanEnvironment ocean;
    datagen::FieldEnvironment dry = datagen::SampleTownEnvironment();
    dry.fogA.reset();
    dry.waterFlags = 0;
    datagen::Bytes bytes;
    const SFieldEnvironment env = Read(dry, bytes);
    CLandFieldEnvironment land;
    ASSERT_TRUE(land.Apply(env, &device, &ocean));
    EXPECT_EQ(land.fogA.mode, 0);
    EXPECT_EQ(land.fogA.PackedColour(), 0xFFFFFFFFu);
    EXPECT_FALSE(land.ocean);
    EXPECT_EQ(land.fadeDistance, CRyOceanEnvironment::kDefaultFadeDistance);
    EXPECT_FLOAT_EQ(ocean.GetWaterColor().y, 112.0f / 255.0f);  // the default, untouched
    EXPECT_FLOAT_EQ(land.lights[3].colour.g, 0.85f);

    // A sky that cannot be made fails.
    CLandFieldEnvironment none;
    EXPECT_FALSE(none.Apply(env, nullptr, &ocean));
    land.Release(&device);
}

class HarbourEnvironment : public cloudtest::CloudFixture {};

TEST_F(HarbourEnvironment, TakesFogsLightsSkyAndWater)
{
    C3DDevice& device = device_;
    CRyOceanEnvironment ocean;
    datagen::Bytes bytes;
    const SFieldEnvironment env = Read(datagen::SampleHarbourEnvironment(), bytes);
    CHarbourEnvironment harbour;
    ASSERT_TRUE(harbour.Apply(env, &device, &ocean));
    EXPECT_EQ(harbour.objectFog.end, 400000.0f);
    EXPECT_EQ(harbour.waterFog.start, 50000.0f);
    ASSERT_TRUE(harbour.sky);
    EXPECT_FLOAT_EQ(harbour.sky->GetRadius(), 50000.0f);
    EXPECT_TRUE(harbour.sky->HasCloudPlane());
    EXPECT_FLOAT_EQ(harbour.oceanLight.colour.g, 0.85f);
    EXPECT_NEAR(harbour.oceanLight.direction.y, harbour.sky->GetSunDirection().y, 1e-5f);
    EXPECT_FLOAT_EQ(harbour.fadeDistance, 12000.0f);
    EXPECT_FLOAT_EQ(ocean.GetWaterColor().z, 0.45f);
    // No sky without a device: the harbour fails.
    CHarbourEnvironment none;
    EXPECT_FALSE(none.Apply(env, nullptr, &ocean));
    harbour.Release(&device);
}

class FieldGround : public WorldTreeTest {};

TEST_F(FieldGround, TakesTheTextureOptionsAndTheGroundFile)
{
    C3DDevice device;
    CGameOptions& options = GetGameOptions();
    const int mip = options.GetMipmap(), dxt = options.GetNoCompression(), memory = options.GetVideoMemory();
    options.SetMipmap(1);
    options.SetNoCompression(1);
    options.SetVideoMemory(32);
    auto ground = CreateFieldGround(&device, 3);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->GetOptions(), 7u);
    EXPECT_NE(ground->GetPath().find("0002\\00131075.bin"), std::string::npos) << ground->GetPath();
    options.SetMipmap(0);
    options.SetNoCompression(0);
    options.SetVideoMemory(64);
    EXPECT_EQ(CreateFieldGround(&device, 3)->GetOptions(), 0u);
    options.SetMipmap(mip);
    options.SetNoCompression(dxt);
    options.SetVideoMemory(memory);
}

}  // namespace
