// The navigation mesh over the generator's courtyard (an L of six triangles
// round a jutting wall corner at (100, 100), and an island with no way to
// it): point location, wall casts, snapping, routes and approach points;
// damaged sections give no mesh; the registration the characters ask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "data/datafile.h"
#include "ground_data.h"
#include "world/terrain/navmesh.h"

namespace {

struct Courtyard : ::testing::Test {
    datagen::Bytes bytes = datagen::MakeNavigationSection(datagen::CourtyardNavMesh());
    CNavigationMesh mesh;
    void SetUp() override
    {
        CMemoryFile file(bytes.data(), DWORD(bytes.size()));
        ASSERT_TRUE(mesh.Load(file));
    }
};

void ExpectNear(const CPosition2D& p, float first, float second, float tolerance = 1e-3f)
{
    EXPECT_NEAR(p.first, first, tolerance);
    EXPECT_NEAR(p.second, second, tolerance);
}

D3DXVECTOR4 World(float first, float second) { return {second, 0.0f, first, 1.0f}; }

TEST_F(Courtyard, PointsAreLocatedInTheFirstTriangleTheTreeVisits)
{
    struct Case {
        CPosition2D point;
        int triangle;
    } cases[] = {
        {{50, 50}, 0},     // edge shared by 0 and 1
        {{100, 50}, 0},    // edge shared by 0 and 3
        {{50, 150}, 4},    // edge shared by 4 and 5
        {{0, 0}, 0},       // the root box's lower corner
        {{200, 0}, 2},     // the root box's edge
        {{150, 150}, -1},  // the missing quarter
        {{550, 520}, 6},   // the island
        {{-1, 50}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mesh.LocateTriangle(c.point), c.triangle) << c.point.first << "," << c.point.second;
}

TEST_F(Courtyard, WallCastsReportOnlyWallsLeftThrough)
{
    SNavWallHit hit;
    // Leaving across the wall (100,100) -> (200,100).
    ASSERT_TRUE(mesh.CastWall(World(150, 90), World(150, 110), &hit));
    EXPECT_EQ(hit.hit, 1);
    EXPECT_EQ(hit.edge, 4);
    EXPECT_EQ(hit.edgeRecord, &mesh.GetEdges()[4]);
    EXPECT_NEAR(hit.point.x, 100.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 150.0f, 1e-3f);
    EXPECT_EQ(hit.point.y, 0.0f);
    EXPECT_EQ(hit.point.w, 1.0f);
    // The edge runs +first; turned right it points to -second (world -x).
    EXPECT_EQ(hit.normal.x, -100.0f);
    EXPECT_EQ(hit.normal.y, 0.0f);
    EXPECT_EQ(hit.normal.z, 0.0f);
    EXPECT_EQ(hit.normal.w, 0.0f);

    SNavWallHit untouched;
    struct Case {
        CPosition2D from, to;
    } misses[] = {
        {{150, 110}, {150, 90}},   // entering
        {{120, 100}, {180, 100}},  // along the wall
        {{20, 10}, {180, 60}},     // across three triangles
    };
    for (const Case& c : misses) {
        EXPECT_FALSE(mesh.CastWall(World(c.from.first, c.from.second), World(c.to.first, c.to.second), &untouched));
        EXPECT_EQ(untouched.hit, -1);
    }
    // The nearest of two walls: leaving the L upward, then the island is
    // entered, never left.
    ASSERT_TRUE(mesh.CastWall(World(50, 50), World(50, 700), &hit));
    EXPECT_NEAR(hit.point.x, 200.0f, 1e-3f);
}

TEST_F(Courtyard, SnappingCastsRaysAndFallsBackOnTheFirstCentroid)
{
    CPosition2D reached;
    // On the mesh: the eight rays leave the L; only the diagonal one enters
    // the island, at (530, 500), and stops one unit inside.
    const float k = 0.70710688829422f;
    EXPECT_EQ(mesh.FindNearestReachablePoint({50, 20}, &reached), 6);
    ExpectNear(reached, 530.0f + k, 500.0f + k, 1e-2f);
    // In the missing quarter: up against the nearer wall, one unit inside.
    EXPECT_EQ(mesh.FindNearestReachablePoint({150, 130}, &reached), 3);
    ExpectNear(reached, 150.0f, 99.0f, 1e-2f);
    // Nothing within reach: triangle 0's centroid.
    EXPECT_EQ(mesh.FindNearestReachablePoint({-300000, -300000}, &reached), 0);
    ExpectNear(reached, 200.0f / 3.0f, 100.0f / 3.0f);
}

TEST_F(Courtyard, TrianglesNearAPointUseACircleOneUnitSmaller)
{
    struct Case {
        CPosition2D centre;
        float radius;
        std::vector<std::uint16_t> triangles;
    } cases[] = {
        {{30, 20}, 1.0f, {0}},       {{30, 20}, 8.0f, {0}},  // 7.07 from triangle 1's edge: 7 left
        {{30, 20}, 9.0f, {0, 1}},    {{100, 0.3f}, 1.0f, {0, 3}},
        {{100, 0.3f}, 0.5f, {0, 3}},  // the corner 0.3 away does not count
        {{1000, 1000}, 50.0f, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> out{99};
        mesh.CollectTrianglesNear(c.centre, c.radius, out);
        EXPECT_EQ(out, c.triangles) << c.centre.first << "," << c.centre.second << " r " << c.radius;
    }
}

TEST_F(Courtyard, ClosestPointsKeepInsidePointsAndPullOutsideOnesOneUnitIn)
{
    ExpectNear(mesh.ClosestPointInTriangle(0, {60, 20}), 60, 20);
    // Nearest edge point (50, 0); the centroid lies (16.67, 33.33) away.
    const float L = std::sqrt(50.0f / 3.0f * 50.0f / 3.0f + 100.0f / 3.0f * 100.0f / 3.0f);
    ExpectNear(mesh.ClosestPointInTriangle(0, {50, -10}), 50.0f + 50.0f / 3.0f / L, 100.0f / 3.0f / L);
}

TEST_F(Courtyard, RoutesAreStraightWhenSeenAndBendRoundTheCorner)
{
    std::vector<CPosition2D> route;
    ASSERT_TRUE(mesh.FindPath({20, 10}, {180, 60}, route));
    ASSERT_EQ(route.size(), 2u);
    ExpectNear(route[0], 20, 10);
    ExpectNear(route[1], 180, 60);

    ASSERT_TRUE(mesh.FindPath({180, 60}, {60, 180}, route));
    ASSERT_EQ(route.size(), 3u);
    ExpectNear(route[0], 180, 60);
    ExpectNear(route[1], 99, 99);
    ExpectNear(route[2], 60, 180);

    // Back the other way round the same corner.
    ASSERT_TRUE(mesh.FindPath({60, 180}, {180, 60}, route));
    ASSERT_EQ(route.size(), 3u);
    ExpectNear(route[1], 99, 99);

    // A goal in the missing quarter ends at its snapped point.
    ASSERT_TRUE(mesh.FindPath({20, 10}, {150, 130}, route));
    ASSERT_EQ(route.size(), 2u);
    ExpectNear(route[1], 150, 99, 1e-2f);

    // The island cannot be reached; the route is left as it was.
    route = {{7, 7}};
    EXPECT_FALSE(mesh.FindPath({20, 10}, {550, 520}, route));
    ASSERT_EQ(route.size(), 1u);
    ExpectNear(route[0], 7, 7);
}

TEST_F(Courtyard, ApproachPointsStopWithinReach)
{
    CPosition2D out{-1, -1};
    // Already within reach: the target itself.
    ASSERT_TRUE(mesh.FindApproachPoint({20, 10}, {25, 10}, 10.0f, 50.0f, &out));
    ExpectNear(out, 25, 10);
    // No triangle within the radius less one.
    out = {-1, -1};
    EXPECT_FALSE(mesh.FindApproachPoint({20, 10}, {1000, 1000}, 10.0f, 50.0f, &out));
    ExpectNear(out, -1, -1);
    // A target round the corner: the destination is within reach of it and
    // on the mesh.
    ASSERT_TRUE(mesh.FindApproachPoint({180, 60}, {60, 180}, 20.0f, 40.0f, &out));
    EXPECT_LT(std::hypot(out.first - 60.0f, out.second - 180.0f), 20.0f + 1e-3f);
    EXPECT_GE(mesh.LocateTriangle(out), 0);
}

TEST_F(Courtyard, StoppingShortOfAWall)
{
    struct Case {
        CPosition2D a, b;
        float reach, radius;
        bool ok;
        CPosition2D point;
    } cases[] = {
        {{20, 10}, {25, 10}, 10, 100, true, {20, 10}},             // already within reach
        {{20, 10}, {120, 10}, 10, 100, true, {110, 10}},           // no wall: reach short of b
        {{150, 50}, {150, 150}, 10, 100, true, {150, 99}},         // one unit before the wall
        {{150, 50}, {150, 150}, 10, 51, false, {-1, -1}},          // 51 would remain
        {{150, 99.5f}, {150, 200}, 10, 200, true, {150, 99.51f}},  // never nearer than 0.01
    };
    for (const Case& c : cases) {
        CPosition2D out{-1, -1};
        EXPECT_EQ(mesh.StopShortOf(c.a, c.b, c.reach, c.radius, &out), c.ok);
        ExpectNear(out, c.point.first, c.point.second);
    }
}

TEST(NavigationMeshLoad, DamagedSectionsGiveNoMesh)
{
    const datagen::Bytes good = datagen::MakeNavigationSection(datagen::CourtyardNavMesh());
    const auto at = [](std::size_t v, std::size_t e, std::size_t en, std::size_t t) {
        return 12 + 8 * v + 8 * e + 20 * en + 12 * t;
    };
    const auto put16 = [](datagen::Bytes b, std::size_t offset, std::uint16_t v) {
        std::memcpy(b.data() + offset, &v, 2);
        return b;
    };
    const auto put32 = [](datagen::Bytes b, std::size_t offset, std::uint32_t v) {
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    // V 18, E 11, EN 21, T 7, TN 13, P 7.
    const std::size_t triangles = at(18, 11, 21, 0);
    const std::size_t triangleTree = at(18, 11, 21, 7);
    datagen::Bytes truncated = good;
    truncated.resize(good.size() - 3);
    const struct {
        const char* name;
        datagen::Bytes bytes;
    } cases[] = {
        {"truncated", truncated},
        {"short header", datagen::Bytes(good.begin(), good.begin() + 8)},
        {"edge vertex", put32(good, 12 + 8 * 18, 18)},
        {"triangle vertex", put16(good, triangles, 18)},
        {"triangle portal", put16(good, triangles + 6, 7)},
        {"tree child", put16(good, triangleTree + 16, 13)},
        {"tree cycle", put16(good, triangleTree + 16, 0)},
        {"tree leaf item", put16(put16(good, triangleTree + 16, 9), triangleTree + 18, 0)},
        {"no triangle tree", put16(good, 8, 0)},
    };
    for (const auto& c : cases) {
        CNavigationMesh mesh;
        CMemoryFile file(c.bytes.data(), DWORD(c.bytes.size()));
        EXPECT_FALSE(mesh.Load(file)) << c.name;
        EXPECT_EQ(mesh.LocateTriangle({50, 20}), -1) << c.name;
        std::vector<CPosition2D> route;
        EXPECT_FALSE(mesh.FindPath({20, 10}, {180, 60}, route)) << c.name;
        CPosition2D reached;
        EXPECT_EQ(mesh.FindNearestReachablePoint({5, 6}, &reached), -1) << c.name;
        ExpectNear(reached, 5, 6);
    }
}

TEST(NavigationMeshRegistration, TheNewestRegistrationAnswersAndWithoutOneTheGroundIsOpen)
{
    EXPECT_EQ(GetNavigationMesh().LocateTriangle({123456, -5}), 0);
    SNavWallHit hit;
    EXPECT_FALSE(GetNavigationMesh().CastWall({0, 0, 0, 1}, {1e6f, 0, 1e6f, 1}, &hit));
    CNavigationMesh mesh;
    {
        CNavigationMeshRegistration registration(&mesh);
        EXPECT_EQ(&GetNavigationMesh(), &mesh);
        EXPECT_EQ(GetNavigationMesh().LocateTriangle({50, 20}), -1);
    }
    EXPECT_EQ(GetNavigationMesh().LocateTriangle({123456, -5}), 0);
}

}  // namespace
