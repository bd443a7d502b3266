// The ground mesh over a walkable test: triangles, boundary crossings along
// a segment, the nearest walkable point, straight paths and approach points,
// and the registration the characters ask.
#include <gtest/gtest.h>

#include <cmath>

#include "world/terrain/navmesh.h"

namespace {

// Walkable everywhere except the band 1000 <= x <= 1200 and the square
// around (0, -3000) of half-width 500.
class BandGround : public INavGround {
public:
    BOOL IsWalkable(float x, float z) override
    {
        if (x >= 1000.0f && x <= 1200.0f) return FALSE;
        return !(std::fabs(x) <= 500.0f && std::fabs(z + 3000.0f) <= 500.0f);
    }
};

struct NavMeshTest : ::testing::Test {
    BandGround ground;
    CGroundNavMesh mesh{ground};
};

TEST_F(NavMeshTest, SegmentsCrossTheBoundaryWhereTheGroundChanges)
{
    struct Case {
        float from[2], to[2];
        bool crosses;
        float x, z;  // the crossing
    } cases[] = {
        {{0, 0}, {2000, 0}, true, 1000, 0},                // into the band
        {{1500, 0}, {800, 0}, true, 1200, 0},              // into the band from the other side
        {{0, 0}, {900, 0}, false, 0, 0},                   // stops short of it
        {{0, 0}, {0, -3000}, true, 0, -2500},              // into the square
        {{-600, -3600}, {600, -2400}, true, -500, -3500},  // diagonal into its corner
        {{1250, 0}, {1250, 5000}, false, 0, 0},            // along the band
        {{5, 5}, {5, 5}, false, 0, 0},                     // no length
    };
    for (const Case& c : cases) {
        const float a[4] = {c.from[0], 10.0f, c.from[1], 1.0f}, b[4] = {c.to[0], 30.0f, c.to[1], 1.0f};
        float crossing[4] = {}, boundary[4] = {};
        ASSERT_EQ(mesh.ProbeSegment(a, b, crossing, boundary) != 0, c.crosses) << c.from[0] << "," << c.from[1];
        if (!c.crosses) continue;
        EXPECT_NEAR(crossing[0], c.x, 0.05f);
        EXPECT_NEAR(crossing[2], c.z, 0.05f);
        EXPECT_NEAR(std::hypot(boundary[0], boundary[2]), 1.0f, 1e-5f);
        // The height along the segment.
        const float t = std::hypot(crossing[0] - a[0], crossing[2] - a[2]) / std::hypot(b[0] - a[0], b[2] - a[2]);
        EXPECT_NEAR(crossing[1], 10.0f + 20.0f * t, 0.01f);
    }
    // From inside the band out of it: the first walkable point.
    const float a[4] = {1100, 0, 0, 1}, b[4] = {1600, 0, 0, 1};
    float crossing[4], boundary[4];
    ASSERT_TRUE(mesh.ProbeSegment(a, b, crossing, boundary));
    EXPECT_NEAR(crossing[0], 1200.0f, 0.05f);
}

TEST_F(NavMeshTest, TrianglesNearestPointsPathsAndApproachPoints)
{
    EXPECT_EQ(mesh.FindTriangle(0, 0), 0);
    EXPECT_EQ(mesh.FindTriangle(1100, 0), -1);
    // The nearest walkable point searching in eight directions.
    float x = 1020.0f, z = 0.0f;
    ASSERT_TRUE(mesh.NearestPoint(&x, &z));
    EXPECT_EQ(mesh.FindTriangle(x, z), 0);
    EXPECT_LE(std::hypot(x - 1020.0f, z), 25.0f);
    x = 0.0f, z = -3000.0f;
    ASSERT_TRUE(mesh.NearestPoint(&x, &z));
    EXPECT_LE(std::hypot(x, z + 3000.0f), 525.0f);

    // A straight path when nothing lies across it, none across the band.
    float points[8];
    int count = 0;
    ASSERT_TRUE(mesh.FindPath(0, 0, 800, 400, points, 4, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[2], 800.0f);
    EXPECT_EQ(points[3], 400.0f);
    EXPECT_FALSE(mesh.FindPath(0, 0, 2000, 0, points, 4, &count));
    EXPECT_FALSE(mesh.FindPath(0, 0, 1100, 0, points, 4, &count));

    // The approach point lies between the distances and faces the target;
    // with the band on the walker's side it turns round the target.
    struct Case {
        float from[2], target[2];
    } cases[] = {{{0, 0}, {0, 2000}}, {{1300, 0}, {1350, 0}}};
    for (const Case& c : cases) {
        const float from[4] = {c.from[0], 7.0f, c.from[1], 1}, target[4] = {c.target[0], 0, c.target[1], 1};
        float point[4], facing[4];
        ASSERT_TRUE(mesh.FindApproachPoint(from, target, 100.0f, 300.0f, point, facing));
        const float d = std::hypot(point[0] - target[0], point[2] - target[2]);
        EXPECT_GE(d, 100.0f);
        EXPECT_LE(d, 300.0f);
        EXPECT_EQ(mesh.FindTriangle(point[0], point[2]), 0);
        EXPECT_EQ(point[1], 7.0f);
        EXPECT_NEAR(facing[0] * (target[0] - point[0]) + facing[2] * (target[2] - point[2]), d, 0.05f);
    }
}

TEST(NavigationMesh, TheNewestRegistrationAnswersAndWithoutOneAllIsWalkable)
{
    EXPECT_EQ(GetNavigationMesh().FindTriangle(1100, 0), 0);
    BandGround ground;
    CGroundNavMesh mesh(ground);
    {
        CNavigationMeshRegistration registration(&mesh);
        EXPECT_EQ(&GetNavigationMesh(), &mesh);
    }
    EXPECT_EQ(GetNavigationMesh().FindTriangle(1100, 0), 0);
}

}  // namespace
