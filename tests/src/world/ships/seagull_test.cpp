// The seagulls: each bird flies its closed path at 350 units a second, placed
// by the game clock so that birds on loops of one length keep one phase; the
// flock has a bird for every path of the field, none in the harbours.
#include <gtest/gtest.h>

#include <vector>

#include "engine3d/objectrenderer.h"
#include "test_support.h"
#include "world/ships/seagull.h"

namespace {

// A closed square of 350 units a side at height y, starting at (x, y, z)
// and going +x, +z, -x: one side a second.
CSeagullPathPoints Square(float x, float y, float z)
{
    CSeagullPathPoints points;
    for (const CPosition3D& p : {CPosition3D{x, y, z}, CPosition3D{x + 350, y, z}, CPosition3D{x + 350, y, z + 350},
                                 CPosition3D{x, y, z + 350}, CPosition3D{x, y, z}})
        points.Add(p);
    return points;
}

void ExpectAt(const CRyChildSeagull& bird, float x, float y, float z)
{
    const D3DXVECTOR4 p = bird.GetPosition();
    EXPECT_NEAR(p.x, x, 0.01f);
    EXPECT_NEAR(p.y, y, 0.01f);
    EXPECT_NEAR(p.z, z, 0.01f);
}

TEST(Seagull, BirdsFlyTheirLoopsInStepWithTheGameClock)
{
    testsupport::FakeClock clock(0);
    const CSeagullPathPoints a = Square(0, 100, 0);
    const CSeagullPathPoints b = Square(-1000, 500, 2000);
    CRyChildSeagull first, second;
    ASSERT_TRUE(first.SetPath(a.GetData(), static_cast<int>(a.GetSize())));
    ASSERT_TRUE(second.SetPath(b.GetData(), static_cast<int>(b.GetSize())));
    EXPECT_FLOAT_EQ(first.GetLoopTime(), 4.0f);
    struct Row {
        DWORD clock;
        int corner;
    };
    // The corners of the square, and their clock times within the loop.
    const float corners[4][2] = {{0, 0}, {350, 0}, {350, 350}, {0, 350}};
    for (const Row& r : {Row{0, 0}, Row{1000, 1}, Row{2000, 2}, Row{7000, 3}, Row{12000, 0}, Row{41000, 1}}) {
        SCOPED_TRACE(r.clock);
        clock.Set(r.clock);
        first.Update(0.016f);
        second.Update(0.016f);
        ExpectAt(first, corners[r.corner][0], 100, corners[r.corner][1]);
        ExpectAt(second, -1000 + corners[r.corner][0], 500, 2000 + corners[r.corner][1]);
    }
    // Between the corners the bird is on its way along the side.
    clock.Set(1500);
    first.Update(0.016f);
    EXPECT_GT(first.GetPosition().z, 100.0f);
    EXPECT_LT(first.GetPosition().z, 250.0f);
}

TEST(Seagull, APathThatDoesNotMoveLeavesTheBirdWhereItIs)
{
    testsupport::FakeClock clock(2500);
    CSeagullPathPoints one;
    one.Add(CPosition3D{7, 8, 9});
    CSeagullPathPoints still = one;
    still.Add(CPosition3D{7, 8, 9});  // a path of one point, closed
    struct Row {
        const char* name;
        const CSeagullPathPoints* points;
    };
    for (const Row& r : {Row{"single point", &one}, Row{"closed single point", &still}, Row{"none", nullptr}}) {
        SCOPED_TRACE(r.name);
        CRyChildSeagull bird;
        EXPECT_FALSE(bird.SetPath(r.points ? r.points->GetData() : nullptr,
                                  r.points ? static_cast<int>(r.points->GetSize()) : 0));
        bird.Update(0.5f);
        EXPECT_FALSE(bird.HasPath());
        ExpectAt(bird, 0, 0, 0);
    }
}

class CRecordingRenderer : public I3DObjectRenderer {
public:
    void SetDevice(C3DDevice*) override {}
    void Render() override {}
    int Add(C3DObject* object) override
    {
        added.push_back(object);
        return 1;
    }
    std::vector<C3DObject*> added;
};

TEST(Seagull, TheFlockHasABirdForEveryPathOutsideTheHarbours)
{
    testsupport::FakeClock clock(0);
    CSeagullPathPointsArray paths;
    paths.Add(Square(0, 100, 0));
    paths.Add(CSeagullPathPoints());
    paths.Add(Square(500, 100, 0));
    struct Row {
        int kind;
        int birds;
    };
    for (const Row& r : {Row{0, 3}, Row{1, 3}, Row{5, 3}, Row{6, 0}, Row{8, 0}, Row{9, 3}}) {
        SCOPED_TRACE(r.kind);
        CRySeagull flock;
        flock.Create(&paths, r.kind);
        ASSERT_EQ(flock.GetCount(), r.birds);
        if (r.birds == 0) continue;
        EXPECT_TRUE(flock.GetBird(0)->HasPath());
        EXPECT_FALSE(flock.GetBird(1)->HasPath());
        // A flock already made is not made again.
        flock.Create(&paths, r.kind);
        EXPECT_EQ(flock.GetCount(), r.birds);
        CRecordingRenderer renderer;
        flock.AddToRenderer(renderer);
        EXPECT_EQ(renderer.added, (std::vector<C3DObject*>{flock.GetBird(0), flock.GetBird(1), flock.GetBird(2)}));
        flock.Destroy();
        EXPECT_EQ(flock.GetCount(), 0);
    }
    CRySeagull none;
    none.Create(nullptr, 1);
    EXPECT_EQ(none.GetCount(), 0);
}

}  // namespace
