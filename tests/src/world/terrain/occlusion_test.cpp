// The occluders: none gives nothing, a wall edge-on or behind the camera is
// not used, nearer walls come first, a set without its tree chooses none,
// and the placed effects' kinds turn into effect numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "ground_fixture.h"

namespace {

using namespace groundtest;

// An upright wall across x from x0 to x1 at depth z, 1000 high.
std::array<float, 9> Wall(float x0, float x1, float z) { return {x0, 1000, z, x0, 0, z, x1, 1000, z}; }

class OcclusionTest : public GroundFixture {
protected:
    // A set loaded from a data file holding the walls.
    bool LoadWalls(COcclusionSet& set, const std::vector<std::array<float, 9>>& walls, bool dropNodes = false)
    {
        datagen::GroundDataDef ground = datagen::SampleHarbourGround();
        ground.occluders = walls;
        bytes_.assign(120, 0);
        datagen::AppendGroundData(bytes_, ground);
        if (dropNodes) std::memset(bytes_.data() + 76, 0, 4);
        CMemoryBlockFile file(bytes_.data(), static_cast<DWORD>(bytes_.size()));
        return set.Load(bytes_.data(), file);
    }
    datagen::Bytes bytes_;
};

TEST_F(OcclusionTest, WallsInViewComeNearestFirstAndUselessOnesAreLeftOut)
{
    LookFrom({0, 500, 0, 1}, {0, 500, 1000, 1});
    struct Case {
        const char* name;
        std::vector<std::array<float, 9>> walls;
        std::vector<float> chosen;  // depths of the chosen walls in order
    } cases[] = {
        {"none", {}, {}},
        {"nearer first", {Wall(500, 1500, 4000), Wall(-1500, -500, 2000)}, {2000, 4000}},
        {"the farther behind the nearer", {Wall(-2000, 2000, 3000), Wall(-1000, 1000, 5000)}, {3000}},
        {"behind the camera", {Wall(-1000, 1000, -2000)}, {}},
        // Edge-on: the wall's plane holds the line of sight.
        {"edge-on", {{0, 1000, 1000, 0, 0, 1000, 0, 1000, 3000}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COcclusionSet set;
        ASSERT_TRUE(LoadWalls(set, c.walls));
        RecordingRenderer renderer;
        renderer.SetDevice(&device_);
        std::vector<COcclusion*> out;
        set.GetOccludersInView(&device_, &renderer, out);
        ASSERT_EQ(out.size(), c.chosen.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i]->Corner(0).z, c.chosen[i]);
        EXPECT_EQ(renderer.added.size(), out.size());
    }
}

TEST_F(OcclusionTest, DamagedSectionsLeaveNoOccluders)
{
    LookFrom({0, 500, 0, 1}, {0, 500, 1000, 1});
    COcclusionSet set;
    // Occluders without their tree choose none.
    EXPECT_FALSE(LoadWalls(set, {Wall(-1000, 1000, 3000)}, true));
    std::vector<COcclusion*> out;
    set.GetOccludersInView(&device_, nullptr, out);
    EXPECT_TRUE(out.empty());
    // A leaf naming an occluder past the records.
    ASSERT_TRUE(LoadWalls(set, {Wall(-1000, 1000, 3000)}));
    std::uint32_t at = 0;
    std::memcpy(&at, bytes_.data() + 68, 4);
    const std::uint16_t bad = 5;
    std::memcpy(bytes_.data() + at + 36 + 24, &bad, 2);
    CMemoryBlockFile file(bytes_.data(), static_cast<DWORD>(bytes_.size()));
    EXPECT_FALSE(set.Load(bytes_.data(), file));
    EXPECT_EQ(set.GetCount(), 0u);
}

TEST(GroundEffectNumber, TakesTheTableOfKinds)
{
    struct Case {
        DWORD kind, number;
    } cases[] = {{0, 56}, {1, 56}, {2, 3}, {3, 4}, {4, 56}, {5, 6}, {6, 7}, {7, 23}, {12, 35}, {19, 42}, {20, 56}};
    for (const Case& c : cases) EXPECT_EQ(GetGroundEffectNumber(c.kind), c.number) << c.kind;
}

}  // namespace
