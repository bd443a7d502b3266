// Light objects, their conversion in the render-state cache, hemisphere
// lights in two slots and the preset sets' draw pattern.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../device/device_fixture.h"
#include "engine3d/core/light.h"
#include "engine3d/device/renderstate.h"

namespace {

using enginetest::Commands;

// A device whose light state can be read back (no pure device).
class LightTest : public enginetest::DeviceFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return d3d9sim::DeviceProfile::NoHardwareTnL(); }

    struct Slot {
        BOOL enabled;
        D3DLIGHT9 light;
    };
    // Reads all eight indices back from Direct3D itself, not from the engine's own record in
    // GetLightSet. Each entry is cleared first, so a field that a call does not write holds zero.
    std::vector<Slot> ReadSlots()
    {
        std::vector<Slot> out(8);
        for (DWORD i = 0; i < 8; ++i) {
            out[i].enabled = FALSE;
            out[i].light = D3DLIGHT9{};
            Device()->GetLightEnable(i, &out[i].enabled);
            Device()->GetLight(i, &out[i].light);
        }
        return out;
    }
};

TEST(ParallelLight, ConstructionNormalisesAndCopyKeepsTheDirection)
{
    // The length comes from x, y and z alone: (0, 0, -2) has length 2 and becomes (0, 0, -1),
    // while the 5 in w is replaced by 0.
    const CParallelLight made(D3DXVECTOR4(0, 0, -2, 5), {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(made.direction.x, 0.0f);
    EXPECT_EQ(made.direction.y, 0.0f);
    EXPECT_EQ(made.direction.z, -1.0f);
    EXPECT_EQ(made.direction.w, 0.0f);
    CParallelLight raw = made;
    // A direction of length 5, set past the constructor. Copying must keep 3 and 4; normalising
    // again would give 0.6 and 0.8.
    raw.direction = D3DXVECTOR4(0, 3, 4, 0);
    const CParallelLight copy(raw);
    EXPECT_EQ(copy.direction.y, 3.0f);
    EXPECT_EQ(copy.direction.z, 4.0f);
    EXPECT_EQ(copy.ambient.r, 0.5f);
}

TEST_F(LightTest, HemisphereLightTakesTwoSlotsAndIsRefusedAtTheLast)
{
    CHemisphereLight sky;
    sky.colour = {0.5f, 0.25f, 0.125f, 1.0f};
    sky.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    sky.direction = D3DXVECTOR4(0, 1, 0, 0);
    // Slot 7 is the last of eight, so the second light has nowhere to go. The refusal returns 0
    // and must come before anything is stored or sent to Direct3D, otherwise half a hemisphere
    // light would remain.
    EXPECT_EQ(device_.SetLight(7, &sky), 0);
    EXPECT_EQ(device_.GetLightSet().lights[7].Type, static_cast<D3DLIGHTTYPE>(0));
    EXPECT_TRUE(Commands(Device(), d3d9sim::Op::SetLight).empty());

    ASSERT_EQ(device_.SetLight(2, &sky), 1);
    auto slots = ReadSlots();
    EXPECT_TRUE(slots[2].enabled);
    EXPECT_TRUE(slots[3].enabled);
    // Bits 2 and 3, one for each Direct3D slot: 0x4 + 0x8 = 0xC.
    EXPECT_EQ(device_.GetLightSet().enableMask, 0xCu);
    // Two opposed directional lights; the second subtracts, without ambient.
    EXPECT_EQ(slots[2].light.Type, D3DLIGHT_DIRECTIONAL);
    // The first light shines against the sky direction. The second shines along it with the red of
    // 0.5 negated to -0.5, while alpha keeps its 1.
    EXPECT_EQ(slots[2].light.Direction.y, -1.0f);
    EXPECT_EQ(slots[3].light.Direction.y, 1.0f);
    EXPECT_EQ(slots[3].light.Diffuse.r, -0.5f);
    EXPECT_EQ(slots[3].light.Diffuse.a, 1.0f);
    EXPECT_EQ(slots[3].light.Ambient.r, 0.0f);
    EXPECT_EQ(slots[2].light.Specular.r, 0.0f);
    // The ambient sum holds the enabled light's ambient colour.
    EXPECT_FLOAT_EQ(device_.GetConstant(27)[0], 0.1f);

    // Null disables both Direct3D slots.
    ASSERT_EQ(device_.SetLight(2, nullptr), 1);
    slots = ReadSlots();
    EXPECT_FALSE(slots[2].enabled);
    EXPECT_FALSE(slots[3].enabled);
    EXPECT_EQ(device_.GetLightSet().enableMask, 0u);
    EXPECT_FLOAT_EQ(device_.GetConstant(27)[0], 0.0f);

    // A parallel light in its place gives the second slot up.
    ASSERT_EQ(device_.SetLight(2, &sky), 1);
    const CParallelLight sun(D3DXVECTOR4(0, -1, 0, 0), {1, 1, 1, 1}, {0, 0, 0, 1});
    ASSERT_EQ(device_.SetLight(2, &sun), 1);
    slots = ReadSlots();
    EXPECT_TRUE(slots[2].enabled);
    EXPECT_FALSE(slots[3].enabled);
    EXPECT_EQ(device_.GetLightSet().enableMask, 0x4u);
}

TEST_F(LightTest, PresetDrawPatternLeavesTheSlotsAsTheyWere)
{
    // The scene's own lights: a point light, a hemisphere light, a disabled
    // parallel light.
    CPointLight lamp;
    lamp.colour = {1, 0.5f, 0, 1};
    lamp.range = 300.0f;
    lamp.attenuation[0] = 1.0f;
    lamp.position = D3DXVECTOR4(10, 20, 30, 1);
    CHemisphereLight sky;
    sky.colour = {0.2f, 0.2f, 0.3f, 1};
    sky.direction = D3DXVECTOR4(0, 1, 0, 0);
    const CParallelLight sun(D3DXVECTOR4(1, -1, 0, 0), {1, 1, 1, 1}, {0, 0, 0, 1});
    device_.SetLight(0, &lamp);
    device_.SetLight(4, &sky);
    device_.SetLight(6, &sun);
    // Slot 6 holds a light but is switched off, so the restore has to bring back the enable state
    // as well as the lights.
    device_.EnableLight(6, FALSE);
    const auto before = ReadSlots();
    // A copy by value: GetLightSet hands out a reference (its address is taken below), and the
    // calls in between change the live set.
    const SDXLightSet beforeSet = device_.GetLightSet();

    InitDefaultParallelLight(GetDefaultParallelLight());
    // Saved before DisableLights, since a set copied afterwards would restore the lights as off.
    const SDXLightSet saved = device_.GetLightSet();
    device_.DisableLights();
    ASSERT_EQ(ApplyParallelLights(GetDefaultParallelLight(), device_), 1);
    auto during = ReadSlots();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(during[i].enabled, i < 3) << i;
    EXPECT_EQ(during[1].light.Type, D3DLIGHT_DIRECTIONAL);
    device_.SetLights(saved);

    const auto after = ReadSlots();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(after[i].enabled, before[i].enabled) << i;
        // Slots that were off are compared by their enable flag only, since preset lights went
        // into 1 and 2 in between.
        if (before[i].enabled) {
            EXPECT_EQ(std::memcmp(&after[i].light, &before[i].light, sizeof(D3DLIGHT9)), 0) << i;
        }
    }
    EXPECT_EQ(std::memcmp(&device_.GetLightSet(), &beforeSet, sizeof beforeSet), 0);
    // Bit 0 for the lamp and bits 4 and 5 for the hemisphere light: 0x01 + 0x30. Bit 6 is clear
    // because the sun was disabled.
    EXPECT_EQ(beforeSet.enableMask, 0x31u);
}

TEST(PresetLights, ZeroUntilFilledThenNormalised)
{
    // A set the start-up never filled (each test runs in its own process):
    // zero colours and directions.
    const CParallelLight* ship = GetDefaultParallelLight2();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ship[i].colour.r, 0.0f);
        EXPECT_EQ(ship[i].direction.z, 0.0f);
    }
    InitDefaultParallelLight2(GetDefaultParallelLight2());
    EXPECT_FLOAT_EQ(ship[0].colour.r, 0.784f);
    EXPECT_FLOAT_EQ(ship[2].ambient.r, 0.0f);
    // The raw vector is about 1.0003 long, so x must come out near 0.5668; a stored 0.567 would
    // fail.
    const float length = std::sqrt(0.567f * 0.567f + 0.43f * 0.43f + 0.703f * 0.703f);
    EXPECT_FLOAT_EQ(ship[1].direction.x, 0.567f / length);
    EXPECT_EQ(ship[1].direction.w, 0.0f);
}

}  // namespace
