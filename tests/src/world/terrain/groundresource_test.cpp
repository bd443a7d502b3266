// The drawn ground from the generated resource files on the recording
// device: objects with the controllers of their sway types, files refused
// whole, the tree walk with frustum and occluders, the shadow receivers
// near a point, and the objects' own passes (empty ranges, near state,
// fading, walls, texture animation) and buffers rebuilt after a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "ground_fixture.h"

namespace {

using namespace groundtest;
using datagen::Bytes;

std::uint32_t Get(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
Bytes With(Bytes b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
    return b;
}
bool Added(const RecordingRenderer& r, const C3DObject* o)
{
    return std::find(r.added.begin(), r.added.end(), o) != r.added.end();
}

class GroundResourceTest : public GroundFixture {};

TEST_F(GroundResourceTest, LoadsTheTownWithTheControllerOfEachSwayType)
{
    ASSERT_TRUE(Load());
    const datagen::GroundResourceDef def = datagen::SampleTownResources();
    ASSERT_EQ(ground_->GetObjects().size(), def.objects.size());
    // The sample's three textures, three vertex and two index buffers, and
    // the streets' eight textures and one buffer of each kind.
    EXPECT_EQ(ground_->GetTextures().Size(), 11u);
    EXPECT_EQ(ground_->GetVertexBuffers().size(), 4u);
    EXPECT_EQ(ground_->GetIndexBuffers().size(), 3u);
    for (std::size_t i = 0; i < def.objects.size(); ++i) {
        const int sway = def.objects[i].sway;
        EXPECT_EQ(Object(i).GetController() != nullptr, sway <= 7) << i << " sway " << sway;
        EXPECT_TRUE(Object(i).IsKindOf(CRyGroundObject::GetClassTypeID()));
        EXPECT_TRUE(Object(i).IsKindOf(C3DObject::GetClassTypeID()));
        EXPECT_EQ(Object(i).GetTypeID(), CRyGroundObject::GetClassTypeID());
    }
    EXPECT_NE(dynamic_cast<CGroundIgnoreObject*>(&Object(TREE)), nullptr);
    EXPECT_NE(dynamic_cast<CGroundWallObject*>(&Object(WALL)), nullptr);
    EXPECT_NE(Object(TREE).GetCollision(), nullptr);
    // The house has no frames.
    EXPECT_EQ(Object(HOUSE).GetFrameCount(), 0);
}

TEST_F(GroundResourceTest, AnotherVersionOrGroundIsRefusedBeforeAnyObject)
{
    const Bytes town = datagen::MakeGroundResourceFile(datagen::SampleTownResources());
    EXPECT_FALSE(LoadBytes(With(town, 4, 2)));
    EXPECT_TRUE(ground_->GetObjects().empty());
    // The town's file where the building's should be.
    EXPECT_FALSE(LoadBytes(town, 2));
    EXPECT_TRUE(ground_->GetObjects().empty());
    // No file at all.
    EXPECT_FALSE(Load(77));
}

TEST_F(GroundResourceTest, AFailedObjectFailsTheGroundAndLaterObjectsGetNoController)
{
    const Bytes town = datagen::MakeGroundResourceFile(datagen::SampleTownResources());
    const std::uint32_t plant = Get(town, Get(town, 12) + 8 * PLANT);
    // The plant's frame table far past its block.
    EXPECT_FALSE(LoadBytes(With(town, plant + 72, 0x7FFFFFF0)));
    const auto& objects = ground_->GetObjects();
    ASSERT_EQ(objects.size(), datagen::SampleTownResources().objects.size());
    EXPECT_NE(Object(TREE).GetController(), nullptr);
    for (std::size_t i = PLANT; i < objects.size(); ++i) EXPECT_EQ(Object(i).GetController(), nullptr) << i;
}

TEST_F(GroundResourceTest, EveryDamagedFileOfTheCorpusFails)
{
    testsupport::TempDir seeds;
    std::string error;
    ASSERT_TRUE(datagen::WriteGroundResourceSeeds(seeds.path(), error)) << error;
    const std::vector<std::string> whole = {"town", "building_level2", "section", "section_short",
                                            "blob", "blob_sizes"};
    int damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds.path())) {
        const std::string name = entry.path().filename().string();
        if (std::find(whole.begin(), whole.end(), name) != whole.end()) continue;
        const Bytes seed = testsupport::ReadFileBytes(entry.path());
        EXPECT_FALSE(LoadBytes(Bytes(seed.begin() + 1, seed.end()))) << name;
        ++damaged;
    }
    EXPECT_GE(damaged, 12);
}

TEST_F(GroundResourceTest, TheWalkSkipsWhatTheFrustumOrAnOccluderLeavesOut)
{
    ASSERT_TRUE(Load());
    // Looking north over the town from (3500, 500, 4000) toward the shed
    // behind the two walls.
    LookFrom({3500, 500, 4000, 1}, {3500, 100, 8000, 1});
    RecordingRenderer renderer;
    renderer.SetDevice(&device_);
    ground_->SubmitVisible(&device_, &renderer);
    EXPECT_TRUE(Added(renderer, &Object(SHED)));
    // Everything south of the camera is out of view.
    EXPECT_FALSE(Added(renderer, &Object(HOUSE)));
    EXPECT_FALSE(Added(renderer, &Object(SHIP1)));
    // With the walls the shed is hidden; the farther wall is not chosen.
    ASSERT_TRUE(LoadTownData());
    ASSERT_EQ(ground_->GetOcclusionSet().GetCount(), 2u);
    renderer.added.clear();
    ground_->SubmitVisible(&device_, &renderer);
    EXPECT_FALSE(Added(renderer, &Object(SHED)));
    ASSERT_EQ(ground_->GetLastOccluders().size(), 1u);
    EXPECT_EQ(ground_->GetLastOccluders()[0]->Corner(0).z, 6000.0f);
    // The occluder went to the renderer too.
    EXPECT_TRUE(Added(renderer, ground_->GetLastOccluders()[0]));
    // The refraction pass does not ask the occluders.
    renderer.added.clear();
    ground_->SubmitRefraction(&device_, &renderer);
    EXPECT_TRUE(Added(renderer, &Object(SHED)));
    EXPECT_TRUE(Object(SHED).GetState() & CRyGroundObject::STATE_REFRACTION);
}

TEST_F(GroundResourceTest, ShadowReceiversAreTheObjectsWithin500)
{
    ASSERT_TRUE(Load());
    struct Case {
        D3DXVECTOR4 point;
        std::size_t draws;
    } cases[] = {
        // The shed alone.
        {{3500, 0, 8000, 1}, 1},
        // The plant, the tree beside it, the laundry that touches the
        // cube's edge at x 3300 and the paving under them.
        {{2800, 0, 2400, 1}, 4},
        // The paving alone.
        {{1000, 0, 1000, 1}, 1},
        {{0, 0, -5000, 1}, 0},
    };
    for (const Case& c : cases) {
        ClearRecord();
        Device()->BeginScene();
        ground_->DrawShadowReceivers(&device_, c.point);
        Device()->EndScene();
        EXPECT_EQ(enginetest::Commands(Device(), d3d9sim::Op::Draw).size(), c.draws) << c.point.x;
    }
}

TEST_F(GroundResourceTest, AnEmptySubsetRangeChangesNothing)
{
    ASSERT_TRUE(Load());
    float depth = 0.0f;
    ASSERT_TRUE(Object(HOUSE).IsVisible(&device_, &depth));
    Device()->BeginScene();
    ClearRecord();
    // The house's translucent range (B2 to B3) is empty.
    Object(HOUSE).DrawTranslucent(&device_);
    EXPECT_TRUE(d3d9sim::GetRecorder(Device())->Current().commands.empty());
    Object(HOUSE).DrawOpaque(&device_);
    Device()->EndScene();
    EXPECT_EQ(enginetest::Commands(Device(), d3d9sim::Op::Draw).size(), 1u);
}

TEST_F(GroundResourceTest, TheNearStateHoldsBetween9000And10000)
{
    ASSERT_TRUE(Load());
    // The plant's box centre is (2800, 100, 2400); the camera moves away
    // along -z.
    const auto near = [&](CRyGroundObject& o, float distance) {
        LookFrom({2800, 100, 2400 - distance, 1}, {2800, 100, 2400, 1});
        float depth = 0.0f;
        o.IsVisible(&device_, &depth);
        return (o.GetState() & CRyGroundObject::STATE_NEAR) != 0;
    };
    EXPECT_TRUE(near(Object(PLANT), 8000));
    EXPECT_TRUE(near(Object(PLANT), 9500));
    EXPECT_FALSE(near(Object(PLANT), 10500));
    EXPECT_FALSE(near(Object(PLANT), 9500));
    EXPECT_TRUE(near(Object(PLANT), 8999));
    // The stall is always near; not at texture level 2.
    EXPECT_TRUE(near(Object(STALL), 30000));
    ASSERT_TRUE(Load(1, 0, 2));
    EXPECT_FALSE(near(Object(STALL), 30000));
    EXPECT_FALSE(near(Object(PLANT), 100));
}

TEST_F(GroundResourceTest, AnIgnoreObjectFadesAfter300AndReturnsAfter300)
{
    struct Step {
        DWORD advance;
        bool hiding;
        DWORD state;
        float alpha;
    };
    // Margins of 2 ms around each limit: across the wrap a span is one
    // less.
    const Step steps[] = {
        {0, true, 1, 1.0f},   {299, true, 1, 1.0f},   {3, true, 2, 1.0f},    {250, true, 2, 0.65f},
        {252, true, 3, 0.3f}, {400, true, 3, 0.3f},   {10, false, 4, 0.3f},  {298, false, 4, 0.3f},
        {4, false, 5, 0.3f},  {250, false, 5, 0.65f}, {252, false, 0, 1.0f}, {100, false, 0, 1.0f},
    };
    // Also across the wrap of the tick count.
    for (DWORD start : {DWORD(1000), DWORD(0xFFFFFE00u)}) {
        CGroundIgnoreObject object;
        DWORD now = start;
        for (const Step& s : steps) {
            now += s.advance;
            object.AdvanceFade(s.hiding, now);
            EXPECT_EQ(object.GetFadeState(), s.state) << std::hex << start << std::dec << " at " << now - start;
            EXPECT_NEAR(object.GetAlpha(), s.alpha, 0.003f) << now - start;
        }
    }
}

TEST_F(GroundResourceTest, AWallVanishesFromBehindAndWhileTheLineToTheTargetCrossesIt)
{
    ASSERT_TRUE(Load());
    // The wall's box: x 1900 to 2100, y 0 to 200, z 2700 to 2900, facing -z
    // at z = 2700; its wall box reaches 50 in front.
    struct Case {
        const char* name;
        D3DXVECTOR4 eye, target;
        bool visible;
    } cases[] = {
        {"in front, target before it", {2000, 100, 2000, 1}, {2000, 100, 2500, 1}, true},
        {"line through the wall", {2000, 100, 2000, 1}, {2000, 100, 3000, 1}, false},
        {"line beside the wall", {2000, 100, 2000, 1}, {2600, 100, 3000, 1}, true},
        {"from behind", {2000, 100, 3200, 1}, {2000, 100, 3300, 1}, false},
        {"from behind, looking at it", {2000, 100, 3200, 1}, {2000, 100, 2000, 1}, false},
    };
    for (const Case& c : cases) {
        LookFrom(c.eye, c.target);
        float depth = 0.0f;
        EXPECT_EQ(Object(WALL).IsVisible(&device_, &depth) != 0, c.visible) << c.name;
    }
}

TEST_F(GroundResourceTest, TheTextureAnimationShowsItsCellByTime)
{
    ASSERT_TRUE(Load());
    LookFrom({2800, 100, 1000, 1}, {2800, 100, 2400, 1});
    struct Case {
        float advance, column, row;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {1.25f, 0.5f, 0.0f}, {0.25f, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        ground_->Update(c.advance);
        float depth = 0.0f;
        Object(PLANT).IsVisible(&device_, &depth);
        Object(PLANT).DrawOpaque(&device_);
        // Drawn with the transform of the cell, then turned off again.
        const auto transforms = enginetest::Commands(Device(), d3d9sim::Op::SetTransform);
        bool seen = false;
        for (const auto& t : transforms)
            if (t.arg[0] == D3DTS_TEXTURE0 && t.values.size() == 16 && t.values[10] == 1.0f &&
                std::fabs(t.values[8] - c.column) < 1e-6f && std::fabs(t.values[9] + c.row) < 1e-6f)
                seen = true;
        EXPECT_TRUE(seen) << c.advance;
        ClearRecord();
    }
}

TEST_F(GroundResourceTest, BuffersInTheDefaultPoolAreRebuiltFromTheFileAfterAReset)
{
    CGameOptions& options = GetGameOptions();
    const int kept = options.GetLandMesh();
    for (int setting : {4, 0}) {
        options.SetLandMesh(setting);
        ASSERT_TRUE(Load());
        ground_->OnLostDevice(&device_);
        EXPECT_EQ(ground_->GetVertexBuffers().empty(), setting == 4);
        EXPECT_EQ(ground_->OnResetDevice(&device_), 1);
        ASSERT_EQ(ground_->GetVertexBuffers().size(), 4u);
        EXPECT_NE(ground_->GetVertexBuffers()[1].buffer, nullptr);
        EXPECT_NE(ground_->GetVertexBuffers()[3].buffer, nullptr);
        EXPECT_NE(ground_->GetIndexBuffers()[0], nullptr);
        EXPECT_EQ(ground_->GetTextures().Size(), 11u);
    }
    // The file gone, no rebuild.
    options.SetLandMesh(4);
    ground_->OnLostDevice(&device_);
    std::filesystem::remove(FilePath(1));
    EXPECT_EQ(ground_->OnResetDevice(&device_), 0);
    options.SetLandMesh(kept);
}

}  // namespace
