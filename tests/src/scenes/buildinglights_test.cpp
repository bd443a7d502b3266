// The building's point lights: which placed effects give lights, how many
// light a character, which ones, and their flicker.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/device/renderstate.h"
#include "field_env.h"
#include "scenes/buildinglights.h"
#include "win32/crt_rand.h"

namespace {

// Makes one definition for each pair, in the order given. The first parameter depends on the kind,
// 100 for kind 0 and 200 for kind 1; the device test below finds it again as the light's range,
// and the second and fourth as Attenuation0 and Attenuation2.
std::vector<SPointLightDef> Definitions(std::initializer_list<std::pair<int, float>> kindsAndDepths)
{
    std::vector<SPointLightDef> defs;
    for (auto [kind, depth] : kindsAndDepths) {
        SPointLightDef def{};
        def.kind = kind;
        for (int i = 0; i < 4; ++i) {
            def.colour[i] = 0.5f;
            def.colour2[i] = 0.25f;
        }
        def.params[0] = 100.0f * static_cast<float>(kind + 1);
        def.params[1] = 1.0f;
        def.params[2] = 0.5f;
        def.params[3] = 0.25f;
        def.flickerDepth = depth;
        defs.push_back(def);
    }
    return defs;
}

// The matrix only moves: Direct3D uses row vectors, so the translation sits in the fourth row.
SPlacedEffect At(DWORD id, float x, float y, float z)
{
    SPlacedEffect e;
    e.id = id;
    D3DXMatrixIdentity(&e.matrix);
    e.matrix._41 = x;
    e.matrix._42 = y;
    e.matrix._43 = z;
    return e;
}

// Stands in for the ground's table where the placed ids are already effect numbers.
const auto kSameNumber = [](DWORD id) { return id; };

// Numbers without a kind give -1, and the kinds do not follow the numbers: 31 is kind 1 and 30 is
// kind 2. The lights for a character are the light count less three, held between 0 and 5, so 7
// gives 4 and 16 gives 5.
TEST(BuildingLights, EffectNumbersAndLightCountsMapByTheirTables)
{
    const std::pair<DWORD, int> kinds[] = {{4, 0},  {31, 1}, {30, 2}, {35, 3},  {36, 4},
                                           {37, 5}, {0, -1}, {5, -1}, {32, -1}, {38, -1}};
    for (auto [number, kind] : kinds) EXPECT_EQ(CBuildingLights::KindOfEffect(number), kind) << number;
    const std::pair<int, int> counts[] = {{16, 5}, {8, 5}, {7, 4}, {6, 3}, {4, 1}, {3, 0}, {2, 0}, {0, 0}, {-1, 0}};
    for (auto [lights, per] : counts) EXPECT_EQ(CBuildingLights::PerCharacter(lights), per) << lights;
}

TEST(BuildingLights, OnlyEffectsWithADefinitionOfTheirKindPlaceALight)
{
    // Build draws the phases from this generator, so the seed has to be set before it and set
    // again before the expected draws.
    crt_srand(7);
    CBuildingLights lights(0);
    // Kinds 0 and 1 defined (kind 1 twice: the first counts); 30 (kind 2)
    // has no definition, 99 no kind; 31 goes through the ground's table.
    lights.Build(
        Definitions({{1, 0.5f}, {0, 0.0f}, {1, 0.9f}}),
        {At(4, 0, 0, 0), At(30, 1, 0, 0), At(99, 2, 0, 0), At(131, 3, 4, 5)},
        [](DWORD id) { return id == 131 ? 31 : id; }, 8);
    const auto& placed = lights.GetPlacedLights();
    ASSERT_EQ(placed.size(), 2u);
    // This is an index into the definitions, not a kind: effect 4 is kind 0, which stands second
    // in the list, and 131 becomes 31, kind 1, found first at index 0.
    EXPECT_EQ(placed[0].definition, 1);
    EXPECT_EQ(placed[1].definition, 0);
    EXPECT_EQ(placed[1].position.y, 4.0f);
    EXPECT_EQ(placed[1].position.w, 1.0f);
    // The phases are the run-time generator's draws over 32767.
    crt_srand(7);
    const float first = static_cast<float>(crt_rand()) / 32767.0f;
    const float second = static_cast<float>(crt_rand()) / 32767.0f;
    EXPECT_EQ(placed[0].phase, first);
    // The second light has the second draw although two effects were passed over between them, so
    // only placed lights use up a number.
    EXPECT_EQ(placed[1].phase, second);
    // Five per character at most, but only two are placed.
    EXPECT_EQ(lights.GetPerCharacter(), 2);

    CBuildingLights none(0);
    none.Build(Definitions({{0, 0.0f}}), {At(12, 0, 0, 0)}, kSameNumber, 8);
    EXPECT_TRUE(none.GetPlacedLights().empty());
    EXPECT_EQ(none.GetPerCharacter(), 0);
}

class BuildingLightsOnDevice : public ::testing::Test {
protected:
    // Eight lamps of kind 0 along x at 100, 200, ... 800.
    void Place(int lightCount)
    {
        std::vector<SPlacedEffect> effects;
        // Added from the farthest to the nearest, so a nearest-first result cannot come from the
        // order of placing.
        for (int i = 8; i >= 1; --i) effects.push_back(At(4, 100.0f * static_cast<float>(i), 0, 0));
        lights.Build(Definitions({{0, 0.0f}}), effects, kSameNumber, lightCount);
    }
    // Counts the set bits 3 to 7 of the enable mask; a mask of 0xF8 gives 5.
    int EnabledFrom3() const
    {
        int n = 0;
        for (int i = 3; i < 8; ++i) n += (state.GetLightSet().enableMask >> i) & 1;
        return n;
    }
    CBuildingLights lights{0};
    CDXRenderState state;
};

// From x = 430 the distances are 30 to the lamp at 400, then 70, 130, 170 and 230. The lamp at 700
// is 270 away and comes sixth, so it is left out.
TEST_F(BuildingLightsOnDevice, TheNearestLightsBecomeDeviceLightsThreeAndUp)
{
    Place(8);
    ASSERT_EQ(lights.GetPerCharacter(), 5);
    lights.LightCharacter(state, {430.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(EnabledFrom3(), 5);
    // Nearest first: 400, 500, 300, 600, 200.
    const float expected[] = {400, 500, 300, 600, 200};
    for (int i = 0; i < 5; ++i) {
        const D3DLIGHT9& l = state.GetLightSet().lights[3 + i];
        EXPECT_EQ(l.Type, D3DLIGHT_POINT) << i;
        EXPECT_EQ(l.Position.x, expected[i]) << i;
        EXPECT_EQ(l.Range, 100.0f) << i;
        EXPECT_EQ(l.Attenuation0, 1.0f) << i;
        EXPECT_EQ(l.Attenuation2, 0.25f) << i;
    }
}

TEST_F(BuildingLightsOnDevice, FewerLightsWithASmallerLightCount)
{
    const std::pair<int, int> cases[] = {{6, 3}, {4, 1}, {2, 0}};
    for (auto [count, lit] : cases) {
        // Each count gets its own state and building, so lights enabled for one case cannot be
        // counted in the next. All eight lamps are placed each time; only the light count sets the
        // limit.
        CDXRenderState fresh;
        CBuildingLights building(0);
        std::vector<SPlacedEffect> effects;
        for (int i = 1; i <= 8; ++i) effects.push_back(At(4, 100.0f * static_cast<float>(i), 0, 0));
        building.Build(Definitions({{0, 0.0f}}), effects, kSameNumber, count);
        building.LightCharacter(fresh, {0, 0, 0, 1});
        int n = 0;
        for (int i = 3; i < 8; ++i) n += (fresh.GetLightSet().enableMask >> i) & 1;
        EXPECT_EQ(n, lit) << count;
    }
}

TEST(BuildingLightsFlicker, ADepthOfZeroKeepsFullIntensity)
{
    CBuildingLights lights(1000);
    lights.Build(Definitions({{0, 0.0f}, {1, 0.8f}}), {At(4, 0, 0, 0), At(31, 0, 0, 0)}, kSameNumber, 8);
    // Not yet 100 ms on: nothing changes.
    lights.Flicker(1100);
    EXPECT_EQ(lights.GetPlacedLights()[1].intensity, 1.0f);
    bool changed = false;
    // 1101 is 101 ms after the construction time, and each further step adds 101 ms, just over the
    // 100 ms that changed nothing above.
    for (DWORD now = 1101; now < 5000; now += 101) {
        lights.Flicker(now);
        EXPECT_EQ(lights.GetPlacedLights()[0].intensity, 1.0f);
        const float deep = lights.GetPlacedLights()[1].intensity;
        // The depth is the largest share taken away: 0.8 leaves at least 1 - 0.8 = 0.2. The small
        // margin allows for float rounding.
        EXPECT_GE(deep, 0.2f - 1e-6f);
        EXPECT_LE(deep, 1.0f + 1e-6f);
        // A light that never flickered would also stay within the bounds, so at least one clear
        // drop is required.
        changed = changed || deep < 0.99f;
    }
    EXPECT_TRUE(changed);
}

}  // namespace
