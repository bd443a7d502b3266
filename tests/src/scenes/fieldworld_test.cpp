// The land field's environment from its file: fogs, lights, sky, water and
// the flat ocean; and the ground's options.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../world/sea/cloud_fixture.h"
#include "engine3d/device/device.h"
#include "field_env.h"
#include "ground_resources.h"
#include "test_support.h"
#include "scenes/fieldworld.h"
#include "settings/options.h"
#include "../world/field/world_fixture.h"

namespace {

// The sample becomes file bytes, a memory file is laid over them, and the environment is parsed
// from that as LAND; the harbour test reads its sample this way too. The memory file gets just a
// pointer and a length, so the bytes live in the caller's buffer, which outlasts the file object.
// A failed attach or read marks the test failed but does not stop it, so the caller still gets an
// environment back.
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
    // Fatal if empty, because the checks below reach through the pointer.
    ASSERT_TRUE(land.sky);
    // The direction is compared with the sky's own sun rather than with a number, so the light and
    // the drawn sun must agree. Its y is negative: the light travels downwards.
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
    // The shadow's light along the town's direction, made unit, and its
    // colour.
    EXPECT_NEAR(land.shadow->GetLightDirection().y, -0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(land.shadow->GetColour().w, 0.5f);
    // Release is handed the same device as Apply, and no ocean is held afterwards.
    land.Release(&device);
    EXPECT_FALSE(land.ocean);
}

// The town sample again, less its first fog and its water flags. Whatever the file leaves out must
// come from the defaults, while the fourth light is still filled in.
TEST_F(LandFieldEnvironment, WithoutSeaOrFogTheDefaultsHold)
{
    C3DDevice& device = device_;
    CRyOceanEnvironment ocean;
    datagen::FieldEnvironment dry = datagen::SampleTownEnvironment();
    // Emptying the optional leaves this one fog out of the sample; the second fog stays as it was.
    dry.fogA.reset();
    dry.waterFlags = 0;
    datagen::Bytes bytes;
    const SFieldEnvironment env = Read(dry, bytes);
    CLandFieldEnvironment land;
    ASSERT_TRUE(land.Apply(env, &device, &ocean));
    EXPECT_EQ(land.fogA.mode, 0);
    // A fog of mode 0 packs to white with full alpha, all four bytes 255.
    EXPECT_EQ(land.fogA.PackedColour(), 0xFFFFFFFFu);
    EXPECT_FALSE(land.ocean);
    EXPECT_EQ(land.fadeDistance, CRyOceanEnvironment::kDefaultFadeDistance);
    EXPECT_FLOAT_EQ(ocean.GetWaterColor().y, 112.0f / 255.0f);  // the default, untouched
    EXPECT_FLOAT_EQ(land.lights[3].colour.g, 0.85f);

    // A sky that cannot be made fails.
    CLandFieldEnvironment none;
    // Applied to a separate object, so the failure cannot disturb what land still has to release
    // below.
    EXPECT_FALSE(none.Apply(env, nullptr, &ocean));
    land.Release(&device);
}

class HarbourEnvironment : public cloudtest::CloudFixture {};

// The harbour keeps one fog for objects and another for the water, and a single ocean light that
// follows the sky's sun. Unlike the town's, its sky has a cloud plane.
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

// The ground of the generated tree on a device.
class FieldGround : public enginetest::DeviceFixture {
protected:
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before the data tree is written.
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir_.path(), error)) << error;
    }
    // Must stay declared before folder_, whose initialiser calls path() on it. Members are
    // destroyed in reverse, so folder_ goes first, while the directory object still exists.
    testsupport::TempDir dir_;
    testsupport::ScopedProgramFolder folder_{dir_.path()};
};

// The options object is shared by the whole program, so the four values are saved first and put
// back at the end; otherwise later tests would run with the last row's settings.
TEST_F(FieldGround, LoadsTheResourceFileWithTheTextureOptions)
{
    CGameOptions& options = GetGameOptions();
    const int mip = options.GetMipmap(), dxt = options.GetNoCompression(), memory = options.GetVideoMemory();
    const int level = options.Get3DTextureSize();
    struct Case {
        int mipmap, noCompression, memory, level;
        // The flags 5 (bits 0 and 2) and 2 (bit 1) have no bit in common, so over the two rows
        // each of the three bits is seen both set and clear.
        DWORD flags;
    } cases[] = {{1, 1, 32, 1, 5}, {0, 0, 64, 2, 2}};
    for (const Case& c : cases) {
        options.SetMipmap(c.mipmap);
        options.SetNoCompression(c.noCompression);
        options.SetVideoMemory(c.memory);
        options.Set3DTextureSize(c.level);
        auto ground = CreateFieldGround(&device_, 3);
        ASSERT_TRUE(ground);
        EXPECT_EQ(ground->GetTextureFlags(), c.flags);
        EXPECT_EQ(ground->GetTextureLevel(), DWORD(c.level));
        // The file name carries the requested 3 in its low 16 bits and the folder's 2 above them:
        // 2 x 65536 + 3 = 131075.
        EXPECT_NE(ground->GetResourcePath().find("0002\\00131075.bin"), std::string::npos);
        EXPECT_EQ(ground->GetObjects().size(), datagen::SampleHarbourResources().objects.size());
    }
    // No resource file, or no device: no ground.
    EXPECT_FALSE(CreateFieldGround(&device_, 9));
    EXPECT_FALSE(CreateFieldGround(nullptr, 3));
    options.SetMipmap(mip);
    options.SetNoCompression(dxt);
    options.SetVideoMemory(memory);
    options.Set3DTextureSize(level);
}

}  // namespace
