// The generated town's streets as the ground loads them from the tree: seen
// from where the login road puts its character, the ground pass submits and
// draws the buildings, the quay, the moored ship and the trees; the trees
// and the ship get their sway controllers; every building stands on the
// town's floor clear of the others and of the sample objects, its door on
// the walkable grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ground_fixture.h"
#include "port_town.h"

namespace {

using namespace groundtest;

class PortTownTest : public GroundFixture {
protected:
    // The ground's objects whose bounds hold the floor box (min x, min z,
    // max x, max z) of a building.
    std::vector<const CRyGroundObject*> ObjectsOver(const std::array<float, 4>& floor)
    {
        std::vector<const CRyGroundObject*> out;
        for (const auto& o : ground_->GetObjects()) {
            const float* b = o->GetRecord().bounds;
            if (b[0] <= floor[0] && b[2] <= floor[1] && b[3] >= floor[2] && b[5] >= floor[3] && b[3] - b[0] < 2000.0f)
                out.push_back(o.get());
        }
        return out;
    }
};

TEST_F(PortTownTest, FromTheRoadsPlaceTheGroundPassDrawsTheStreets)
{
    ASSERT_TRUE(Load());
    // The road's character stands at (1000, 2100) facing north; its camera
    // looks over it from behind.
    LookFrom({1000, 420, 1500, 1}, {1000, 200, 3500, 1});
    RecordingRenderer renderer;
    renderer.SetDevice(&device_);
    ground_->SubmitVisible(&device_, &renderer);
    // The two buildings ahead of it are among the objects submitted.
    int buildingsInView = 0;
    for (const datagen::PortTownBuilding& b : datagen::PortTownBuildings()) {
        const auto over = ObjectsOver(b.floor);
        ASSERT_EQ(over.size(), 1u) << b.name;
        const bool added = std::find(renderer.added.begin(), renderer.added.end(), over[0]) != renderer.added.end();
        buildingsInView += added;
        if (std::string(b.name) == "Shop" || std::string(b.name) == "Harbour office") {
            EXPECT_TRUE(added) << b.name;
        }
        // Those behind the camera are not.
        if (b.floor[3] < 1500.0f) {
            EXPECT_FALSE(added) << b.name;
        }
    }
    EXPECT_EQ(buildingsInView, 2);
    // Drawn: each submitted object draws at least once, more than eight
    // objects in all (the paving and the sample's ships ahead, the quay,
    // the pier, the moored ship, the two buildings, a tree and the goods).
    ASSERT_GT(renderer.added.size(), 8u);
    Device()->BeginScene();
    for (C3DObject* o : renderer.added) {
        ClearRecord();
        o->DrawOpaque(&device_);
        EXPECT_FALSE(enginetest::Commands(Device(), d3d9sim::Op::Draw).empty());
    }
    Device()->EndScene();
}

TEST_F(PortTownTest, TreesAndTheMooredShipSwayAndTheBuildingsStandClear)
{
    ASSERT_TRUE(Load());
    const auto& objects = ground_->GetObjects();
    // The trees: a plant's controller each, on their own places.
    for (const auto& place : datagen::PortTownTrees()) {
        const float x = place[0], z = place[1];
        const auto tree = std::find_if(objects.begin(), objects.end(), [&](const auto& o) {
            const float* b = o->GetRecord().bounds;
            return o->GetRecord().sway == 0 && b[0] < x && b[3] > x && b[2] < z && b[5] > z && b[4] > 500.0f;
        });
        ASSERT_NE(tree, objects.end()) << x << "," << z;
        EXPECT_NE((*tree)->GetController(), nullptr);
        EXPECT_EQ((*tree)->GetFrameCount(), 3);
    }
    // The ship beside the pier rocks: a ship's controller.
    const auto& pier = datagen::kPortTownPier;
    const auto ship = std::find_if(objects.begin(), objects.end(), [&](const auto& o) {
        const float* b = o->GetRecord().bounds;
        return o->GetRecord().sway == 1 && b[0] > pier[2] && b[2] > pier[1] && b[5] < pier[3];
    });
    ASSERT_NE(ship, objects.end());
    EXPECT_NE((*ship)->GetController(), nullptr);
    // Each building on the floor grid, apart from the others and from the
    // sample's objects (the first thirteen), its door before it on the
    // grid and outside every building.
    const auto& buildings = datagen::PortTownBuildings();
    const auto overlaps = [](const std::array<float, 4>& a, const float* b) {
        return a[0] < b[3] && b[0] < a[2] && a[1] < b[5] && b[2] < a[3];
    };
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        const auto& b = buildings[i];
        for (int k = 0; k < PAVING; ++k) EXPECT_FALSE(overlaps(b.floor, Object(k).GetRecord().bounds)) << b.name << k;
        for (std::size_t j = 0; j < buildings.size(); ++j) {
            const auto& f = buildings[j].floor;
            const float box[6] = {f[0], 0, f[1], f[2], 0, f[3]};
            if (j != i) {
                EXPECT_FALSE(overlaps(b.floor, box)) << b.name << " " << buildings[j].name;
            }
            const bool doorInside = b.door[0] > f[0] && b.door[0] < f[2] && b.door[1] > f[1] && b.door[1] < f[3];
            EXPECT_FALSE(doorInside) << b.name << " door in " << buildings[j].name;
        }
        const float street = b.faceSouth ? b.floor[1] : b.floor[3];
        EXPECT_NEAR(b.door[1], street, 100.0f) << b.name;
        EXPECT_GT(b.door[0], b.floor[0]);
        EXPECT_LT(b.door[0], b.floor[2]);
        EXPECT_GE(b.door[0], 0.0f);
        EXPECT_LE(b.door[1], datagen::kPortTownQuayEdge);
    }
}

}  // namespace
