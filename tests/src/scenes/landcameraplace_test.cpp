// The land camera's distance for a pitch and its placement clear of the
// ground, over a ground that is a plane at a chosen height, with or without
// ground models everywhere.
#include <gtest/gtest.h>

#include <cmath>

#include "scenes/landcameraplace.h"

namespace {

// The plane y = height; ground models touch every near plane when walled.
class PlaneGround : public ILandCameraGround {
public:
    explicit PlaneGround(float h, bool walled = false) : height(h), walls(walled) {}
    bool HitGround(const D3DXVECTOR4& a, const D3DXVECTOR4& b, D3DXVECTOR4* hit) override
    {
        ++hits;
        const float da = a.y - height, db = b.y - height;
        if ((da > 0) == (db > 0) || da == db) return false;
        const float t = da / (da - db);
        *hit = {a.x + (b.x - a.x) * t, height, a.z + (b.z - a.z) * t, 1.0f};
        return true;
    }
    float GroundHeight(float, float) override { return height; }
    bool ModelsTouch(const D3DXVECTOR4&, const D3DXVECTOR4&, const D3DXVECTOR4&) override { return walls; }
    float height;
    bool walls;
    int hits = 0;
};

const SLandCameraView kView{50.0f, 2.0f * std::tan(0.6981317f / 2.0f), 4.0f / 3.0f, {0, 1, 0, 0}};

float Distance(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(LandCameraDistance, PitchBetweenMinusAndPlusFiveDegreesBringsTheCameraIn)
{
    const float fiveDegrees = 0.08726647f;
    struct Case {
        float distance, pitch, expected;
    } cases[] = {
        {1000, -fiveDegrees, 1000},
        {1000, -1.2f, 1000},
        {1000, fiveDegrees, 150},
        {1500, 0.6f, 150},
        // Level: halfway, (1000 - 150) x 5 degrees in radians x 180 / pi + 150.
        {1000, 0.0f, 575},
        {100, 0.0f, 150},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(LandEffectiveDistance(c.distance, c.pitch), c.expected, 0.01f) << c.distance << " " << c.pitch;
    }
}

TEST(LandCameraPlace, AFreeViewKeepsTheEye)
{
    PlaneGround ground(-1000.0f);
    const D3DXVECTOR4 eye(0, 500, 900, 1), target(0, 150, 0, 1);
    const D3DXVECTOR4 placed = PlaceLandCameraEye(eye, target, kView, ground);
    EXPECT_EQ(placed.x, eye.x);
    EXPECT_EQ(placed.y, eye.y);
    EXPECT_EQ(placed.z, eye.z);
}

TEST(LandCameraPlace, AGroundHitNearTheTargetPutsTheEyeOneUnitAway)
{
    // The target stands 0.5 above the ground, the eye below it.
    PlaneGround ground(0.0f);
    const D3DXVECTOR4 eye(0, -300, 400, 1), target(0, 0.5f, 0, 1);
    const D3DXVECTOR4 placed = PlaceLandCameraEye(eye, target, kView, ground);
    EXPECT_NEAR(Distance(placed, target), 1.0f, 1e-5f);
    // Along the line to the asked eye.
    EXPECT_LT(placed.y, target.y);
    EXPECT_GT(placed.z, 0.0f);
}

TEST(LandCameraPlace, AGroundHitFartherOffMovesTheEyeThereOrNearer)
{
    PlaneGround ground(0.0f);
    const D3DXVECTOR4 eye(0, -500, 1000, 1), target(0, 500, 0, 1);
    const D3DXVECTOR4 placed = PlaceLandCameraEye(eye, target, kView, ground);
    // The hit lies halfway; the near plane there reaches into the ground,
    // so the eye comes nearer still, and stays above the ground.
    EXPECT_LT(Distance(placed, target), Distance(D3DXVECTOR4(0, 0, 500, 1), target) + 1e-3f);
    EXPECT_GE(Distance(placed, target), 1.0f - 1e-5f);
}

TEST(LandCameraPlace, HoweverObstructedTheEyeNeverComesNearerThanOneUnit)
{
    PlaneGround ground(-1e9f, true);
    const D3DXVECTOR4 eye(0, 800, 1200, 1), target(0, 150, 0, 1);
    const D3DXVECTOR4 placed = PlaceLandCameraEye(eye, target, kView, ground);
    EXPECT_NEAR(Distance(placed, target), 1.0f, 1e-4f);
}

}  // namespace
