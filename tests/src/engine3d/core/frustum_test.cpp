#include "engine3d/core/frustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine3d/core/camera.h"
#include "engine3d/core/random.h"
#include "golden.h"

namespace {

using namespace golden;

// The camera at (0, 0, 0) looking down -z, near 10, far 1000.
struct Frustum : ::testing::Test {
    void BuildWith(float aspectRatio) { frustum.Build(camera, aspectRatio); }
    void SetUp() override { BuildWith(4.0f / 3.0f); }
    CCamera camera;
    CViewFrustum frustum;
};

D3DXMATRIX ClipBox(const DVec& a0, const DVec& a1, const DVec& a2, const DVec& c)
{
    DMat m{};
    m[0] = {a0.x, a0.y, a0.z, a0.w};
    m[1] = {a1.x, a1.y, a1.z, a1.w};
    m[2] = {a2.x, a2.y, a2.z, a2.w};
    m[3] = {c.x, c.y, c.z, c.w};
    return ToF(m);
}

// The box test by all eight corners in double: 0 when every corner lies
// outside one side plane or the whole w range lies outside near..far;
// partial 0 when every corner is inside everything.
int BruteForce(const D3DXMATRIX& box, double nearLimit, int* partial)
{
    const DMat b = FromF(box);
    double ew = std::fabs(b[0][3]) + std::fabs(b[1][3]) + std::fabs(b[2][3]);
    if (b[3][3] + ew < nearLimit || b[3][3] - ew > 1) return 0;
    int outside[4] = {0, 0, 0, 0};
    bool allInside = b[3][3] - ew >= nearLimit && b[3][3] + ew <= 1;
    for (int corner = 0; corner < 8; ++corner) {
        double p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = b[3][k];
            for (int i = 0; i < 3; ++i) p[k] += ((corner >> i) & 1 ? 1 : -1) * b[i][k];
        }
        const bool out[4] = {p[0]<-p[3], p[0]> p[3], p[1]<-p[3], p[1]> p[3]};
        for (int s = 0; s < 4; ++s) {
            outside[s] += out[s];
            if (out[s]) allInside = false;
        }
    }
    for (int s = 0; s < 4; ++s)
        if (outside[s] == 8) return 0;
    *partial = allInside ? 0 : 1;
    return 1;
}

TEST_F(Frustum, ClipMatrixIsViewTimesItsProjection)
{
    camera.SetEyeAndTarget(D3DXVECTOR4(10, 20, 30, 1), D3DXVECTOR4(0, 0, 0, 1));
    BuildWith(1.6f);
    const double h = camera.GetProjectionScale(), n = 10, f = 1000, a = 1, k = 1.6f;
    DMat p{};
    p[0][0] = 2 / (h * f * a * k);
    p[1][1] = 2 / (h * f);
    p[2][2] = (n + f) / (f * (f - n));
    p[2][3] = -1 / f;
    p[3][2] = 2 * n / (f - n);
    const DMat F = Mul(FromF(camera.GetView()), p);
    ExpectNear(frustum.GetClipMatrix(), F, 1e-6);
    EXPECT_NEAR(frustum.GetNearLimit(), 0.01, 1e-9);
    // A point on the view axis at distance d has w' = d / f.
    const D3DXVECTOR4 origin(0, 0, 0, 1);
    D3DXVECTOR4 q;
    D3DXVec4Transform(&q, &origin, &frustum.GetClipMatrix());
    EXPECT_NEAR(q.w, std::sqrt(1400.0) / 1000, 1e-6);
    EXPECT_NEAR(q.x, 0, 1e-6);
}

TEST_F(Frustum, BoxesAgreeWithTheirEightCorners)
{
    engine::CMersenneTwister random;
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random.Next() / 4294967296.0); };
    int kept = 0, rejected = 0, partials = 0, wholes = 0;
    for (int i = 0; i < 4000; ++i) {
        const double size = uniform(0.001, 0.6);
        auto axis = [&] {
            return DVec{uniform(-size, size), uniform(-size, size), uniform(-size, size), uniform(-size, size) / 4};
        };
        const DVec c{uniform(-1.5, 1.5), uniform(-1.5, 1.5), 0, uniform(0.005, 1.3)};
        const D3DXMATRIX box = ClipBox(axis(), axis(), axis(), c);
        int expectedPartial = -1, partial = -1;
        const int expected = BruteForce(box, frustum.GetNearLimit(), &expectedPartial);
        ASSERT_EQ(frustum.IsClipBoxVisible(box), expected) << i;
        ASSERT_EQ(frustum.ClassifyClipBox(box, &partial), expected) << i;
        if (expected) {
            ASSERT_EQ(partial, expectedPartial) << i;
        }
        (expected ? kept : rejected)++;
        if (expected) (partial ? partials : wholes)++;
    }
    // Every outcome occurred.
    EXPECT_GT(rejected, 100);
    EXPECT_GT(partials, 100);
    EXPECT_GT(wholes, 100);
}

TEST_F(Frustum, CentreInsideIsNeverRejectedBySidePlanes)
{
    engine::CMersenneTwister random;
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random.Next() / 4294967296.0); };
    for (int i = 0; i < 2000; ++i) {
        const double w = uniform(0.1, 0.9);
        const DVec c{uniform(-w, w), uniform(-w, w), 0, w};
        auto axis = [&] { return DVec{uniform(-50, 50), uniform(-50, 50), uniform(-50, 50), 0}; };
        ASSERT_EQ(frustum.IsClipBoxVisible(ClipBox(axis(), axis(), axis(), c)), 1) << i;
    }
}

TEST_F(Frustum, NearAndFarLimits)
{
    const DVec zero{0, 0, 0, 0};
    // C.w - ew = 1 exactly: kept; a hair beyond: rejected.
    EXPECT_EQ(frustum.IsClipBoxVisible(ClipBox({0, 0, 0, 0.25}, zero, zero, {0, 0, 0, 1.25})), 1);
    EXPECT_EQ(frustum.IsClipBoxVisible(ClipBox({0, 0, 0, 0.2499}, zero, zero, {0, 0, 0, 1.25})), 0);
    // Wholly nearer than the near limit.
    EXPECT_EQ(frustum.IsClipBoxVisible(ClipBox({0, 0, 0, 0.001}, zero, zero, {0, 0, 0, 0.005})), 0);

    int partial = -1;
    EXPECT_EQ(
        frustum.ClassifyClipBox(ClipBox({0.1, 0, 0, 0}, {0, 0.1, 0, 0}, {0, 0, 0, 0.1}, {0, 0, 0, 0.5}), &partial), 1);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(frustum.ClassifyClipBox(ClipBox({0.1, 0, 0, 0}, zero, {0, 0, 0, 0.1}, {0, 0, 0, 0.95}), &partial), 1);
    EXPECT_EQ(partial, 1);  // crosses the far limit
    EXPECT_EQ(frustum.ClassifyClipBox(ClipBox({0.1, 0, 0, 0}, zero, {0, 0, 0, 0.1}, {0, 0, 0, 0.05}), &partial), 1);
    EXPECT_EQ(partial, 1);  // crosses the near limit
    EXPECT_EQ(frustum.ClassifyClipBox(ClipBox({0.1, 0, 0, 0}, zero, zero, {0.45, 0, 0, 0.5}), &partial), 1);
    EXPECT_EQ(partial, 1);  // crosses the right plane

    // World boxes: ahead, behind, beyond the far distance.
    EXPECT_EQ(frustum.IsWorldBoxVisible(D3DXVECTOR4(-1, -1, -101, 1), D3DXVECTOR4(1, 1, -99, 1)), 1);
    EXPECT_EQ(frustum.ClassifyWorldBox(D3DXVECTOR4(-1, -1, -101, 1), D3DXVECTOR4(1, 1, -99, 1), &partial), 1);
    EXPECT_EQ(partial, 0);
    EXPECT_EQ(frustum.IsWorldBoxVisible(D3DXVECTOR4(-1, -1, 99, 1), D3DXVECTOR4(1, 1, 101, 1)), 0);
    EXPECT_EQ(frustum.IsWorldBoxVisible(D3DXVECTOR4(-1, -1, -1201, 1), D3DXVECTOR4(1, 1, -1199, 1)), 0);
    // Placed by a matrix: the same box moved behind the camera.
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 0, 0, 200);
    EXPECT_EQ(frustum.IsBoxVisible(move, D3DXVECTOR4(-1, -1, -101, 1), D3DXVECTOR4(1, 1, -99, 1)), 0);
    D3DXMatrixTranslation(&move, 0, 0, 50);
    EXPECT_EQ(frustum.IsBoxVisible(move, D3DXVECTOR4(-1, -1, -101, 1), D3DXVECTOR4(1, 1, -99, 1)), 1);
}

TEST_F(Frustum, RectanglesAndSpheres)
{
    // Nearer than the near distance: rejected however large.
    EXPECT_EQ(frustum.IsRectVisible(D3DXVECTOR4(0, 0, -5, 1), 1e6f, 1e6f), 0);
    EXPECT_EQ(frustum.IsRectVisible(D3DXVECTOR4(0, 0, -50, 1), 1, 1), 1);
    // Just off the right edge at distance 100: a rectangle wide enough to
    // reach back in is kept.
    const double halfWidth = 100 * camera.GetProjectionScale() / 2 * 4.0 / 3.0;
    EXPECT_EQ(frustum.IsRectVisible(D3DXVECTOR4(float(halfWidth + 5), 0, -100, 1), 4, 1), 0);
    EXPECT_EQ(frustum.IsRectVisible(D3DXVECTOR4(float(halfWidth + 5), 0, -100, 1), 12, 1), 1);

    EXPECT_EQ(frustum.IsSphereVisible(D3DXVECTOR4(0, 0, 100, 1), 50), 0);
    EXPECT_EQ(frustum.IsSphereVisible(D3DXVECTOR4(0, 0, 100, 1), 200), 1);
    EXPECT_EQ(frustum.IsSphereVisible(D3DXVECTOR4(0, 0, -1100, 1), 50), 0);
    EXPECT_EQ(frustum.IsSphereVisible(D3DXVECTOR4(0, 0, -1100, 1), 150), 1);

    // Aspect factor 1 and a square viewport: the horizontal and vertical
    // widenings are one and the same.
    BuildWith(1.0f);
    for (float offset = 0; offset < 200; offset += 0.5f)
        for (float radius : {1.0f, 10.0f, 30.0f})
            ASSERT_EQ(frustum.IsSphereVisible(D3DXVECTOR4(offset, 0, -150, 1), radius),
                      frustum.IsSphereVisible(D3DXVECTOR4(0, offset, -150, 1), radius))
                << offset << " " << radius;
    // The sphere touching the side plane from outside is kept, one clear of
    // it is not: the edge at distance 150 lies at 150 tan(fov / 2).
    const double t = camera.GetProjectionScale() / 2;
    const double edge = 150 * t, perpendicular = 10 * std::sqrt(1 + t * t);
    EXPECT_EQ(frustum.IsSphereVisible(D3DXVECTOR4(float(edge + perpendicular - 0.5), 0, -150, 1), 10), 1);
    EXPECT_EQ(frustum.IsSphereVisible(D3DXVECTOR4(float(edge + perpendicular + 0.5), 0, -150, 1), 10), 0);
}

}  // namespace
