#include "engine3d/core/camera.h"

#include <gtest/gtest.h>

#include "../device/device_fixture.h"

#include <cmath>
#include <vector>

#include "d3d9/d3d9_sim.h"
#include "engine3d/device/device.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/math3d.h"
#include "golden.h"
#include "user/winuser.h"

namespace {

using namespace golden;

constexpr double kPi = 3.14159265358979323846;

double Distance(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return Len3(DVec{double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z, 0});
}

// The right-handed look-at view in double: rows of the inverse of the frame
// (x = up x z, y = z x x, z = (eye - target) / |eye - target|, eye).
DMat LookAt(const DVec& eye, const DVec& target, const DVec& up)
{
    const DVec z = Unit3({eye.x - target.x, eye.y - target.y, eye.z - target.z, 0});
    const DVec x = Unit3(Cross(up, z));
    const DVec y = Cross(z, x);
    DMat v = Identity();
    const DVec axes[3] = {x, y, z};
    for (int j = 0; j < 3; ++j) {
        v[0][j] = j == 0 ? x.x : j == 1 ? y.x : z.x;
        v[1][j] = j == 0 ? x.y : j == 1 ? y.y : z.y;
        v[2][j] = j == 0 ? x.z : j == 1 ? y.z : z.z;
        v[3][j] = -Dot3(axes[j], eye);
    }
    return v;
}

TEST(EngineCamera, NewCameraLooksDownNegativeZ)
{
    CCamera camera;
    ExpectNear(camera.GetEye(), DVec{0, 0, 0, 1}, 0);
    ExpectNear(camera.GetTarget(), DVec{0, 0, -1, 1}, 0);
    ExpectNear(camera.GetUp(), DVec{0, 1, 0, 0}, 0);
    EXPECT_EQ(camera.GetNear(), 10.0f);
    EXPECT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_EQ(camera.GetAspect(), 1.0f);
    EXPECT_NEAR(camera.GetProjectionScale(), 2 * std::tan(kPi / 8), 1e-6);
    EXPECT_NEAR(camera.GetProjectionScale(), 0.8284, 1e-4);
    ExpectNear(camera.GetView(), Identity(), 1e-7);
}

TEST(EngineCamera, ViewTakesTheWorldIntoCameraSpace)
{
    CCamera camera;
    const D3DXVECTOR4 eye(10, 20, 30, 1), target(-5, 2, 7, 1), up(0, 1, 0, 0);
    camera.SetEyeTargetUp(eye, target, up);
    ExpectNear(camera.GetView(), LookAt(FromF(eye), FromF(target), FromF(up)), 1e-5);
    // The target lies straight ahead along -z.
    D3DXVECTOR4 seen;
    D3DXVec4Transform(&seen, &target, &camera.GetView());
    ExpectNear(seen, DVec{0, 0, -Distance(eye, target), 1}, 1e-4);

    // Looking straight down (direction parallel to up) still gives a frame.
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 50, 0, 1), D3DXVECTOR4(0, 0, 0, 1));
    const D3DXVECTOR4 origin(0, 0, 0, 1);
    D3DXVec4Transform(&seen, &origin, &camera.GetView());
    ExpectNear(seen, DVec{0, 0, -50, 1}, 1e-4);
}

TEST(EngineCamera, MovesKeepWhatTheySay)
{
    CCamera camera;
    const D3DXVECTOR4 eye(0, 5, 40, 1), target(0, 5, 0, 1);
    camera.SetEyeAndTarget(eye, target);

    camera.Zoom(0.5f);
    ExpectNear(camera.GetTarget(), FromF(target), 0);
    EXPECT_NEAR(Distance(camera.GetEye(), camera.GetTarget()), 20.0, 1e-5);
    ExpectNear(camera.GetEye(), DVec{0, 5, 20, 1}, 1e-5);

    camera.Orbit(0, 0);
    ExpectNear(camera.GetEye(), DVec{0, 5, 20, 1}, 1e-6);
    // A half of a half-turn about the camera's y axis: a quarter turn round
    // the target, same distance.
    camera.Orbit(0.5f, 0);
    EXPECT_NEAR(Distance(camera.GetEye(), camera.GetTarget()), 20.0, 1e-3);
    EXPECT_NEAR(std::fabs(camera.GetEye().x), 20.0, 1e-2);
    EXPECT_NEAR(camera.GetEye().z, 0.0, 1e-2);
    EXPECT_NEAR(camera.GetEye().y, 5.0, 1e-4);

    camera.SetEyeAndTarget(eye, target);
    camera.MoveEyeKeepView(D3DXVECTOR4(10, 5, 40, 1));
    ExpectNear(camera.GetTarget(), DVec{10, 5, 0, 1}, 0);
    camera.MoveEyeAndTarget(D3DXVECTOR4(0, 1, 0, 0));
    ExpectNear(camera.GetEye(), DVec{10, 6, 40, 1}, 0);
    camera.SetDirection(D3DXVECTOR4(1, 0, 0, 0));
    ExpectNear(camera.GetTarget(), DVec{50, 6, 40, 1}, 1e-5);

    // Panning by half the view moves both by half the view height at the
    // pivot's distance, across the view.
    camera.SetEyeAndTarget(eye, target);
    camera.Pan(0.5f, 0, target);
    const double m = 40 * camera.GetProjectionScale();
    ExpectNear(camera.GetEye(), DVec{-0.5 * m, 5, 40, 1}, 1e-4);
    ExpectNear(camera.GetTarget(), DVec{-0.5 * m, 5, 0, 1}, 1e-4);
}

TEST(EngineCamera, RollTurnsTheUpVectorAboutTheViewAxis)
{
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(3, 4, 12, 1), D3DXVECTOR4(0, 0, 0, 1));
    const D3DXVECTOR4 up = camera.GetUp();
    EXPECT_NEAR(camera.GetRollAngle(up), 0.0, 1e-6);
    camera.Roll(0.4f);
    EXPECT_NEAR(camera.GetRollAngle(up), 0.4, 1e-5);
    // The view still looks at the target.
    D3DXVECTOR4 seen;
    const D3DXVECTOR4 origin(0, 0, 0, 1);
    D3DXVec4Transform(&seen, &origin, &camera.GetView());
    ExpectNear(seen, DVec{0, 0, -13, 1}, 1e-4);
}

TEST(EngineCamera, PickRaysGoThroughThePixel)
{
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 0, 100, 1), D3DXVECTOR4(0, 0, 0, 1));
    D3DXVECTOR4 dir;
    camera.GetPickRay(&dir, 400, 300, 800, 600);
    ExpectNear(dir, DVec{0, 0, -1, 0}, 1e-6);
    // The top edge of the view: half the field of view up.
    camera.GetPickRay(&dir, 400, 0, 800, 600);
    EXPECT_NEAR(std::atan2(dir.y, -dir.z), kPi / 8, 1e-5);
    EXPECT_NEAR(Length3(dir), 1.0, 1e-6);
}

TEST(EngineCamera, ProjectionAndFieldOfView)
{
    CCamera camera;
    camera.SetProjection(float(kPi / 3), 1.5f, 2.0f, 500.0f);
    // The fast half-angle functions give tan(pi / 6) to their accuracy.
    EXPECT_NEAR(camera.GetProjectionScale(), 2 * std::tan(kPi / 6), 1e-4);
    EXPECT_EQ(camera.GetAspect(), 1.5f);
    camera.BlendFieldOfView(float(kPi / 2), 0.25f);
    EXPECT_NEAR(camera.GetProjectionScale(), 0.25 * 2 + 0.75 * 2 * std::tan(kPi / 6), 1e-4);

    // Left-handed projection of width h a vw / vh and height h = scale near.
    D3DXMATRIX p;
    BuildCameraProjection(&p, camera, 800, 600);
    const double h = camera.GetProjectionScale() * 2.0, w = h * 1.5 * 800 / 600, n = 2, f = 500;
    DMat g{};
    g[0][0] = 2 * n / w;
    g[1][1] = 2 * n / h;
    g[2][2] = f / (f - n);
    g[2][3] = 1;
    g[3][2] = -n * f / (f - n);
    ExpectNear(p, g, 1e-5);
}

TEST(EngineCamera, MirroredCameraForReflections)
{
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 10, 30, 1), D3DXVECTOR4(0, 0, 0, 1));
    // Mirror in the plane y = 0.
    const D3DXMATRIX mirror(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    camera.TransformBy(mirror);
    ExpectNear(camera.GetEye(), DVec{0, -10, 30, 1}, 1e-6);
    ExpectNear(camera.GetUp(), DVec{0, -1, 0, 0}, 1e-6);
    // The view's handedness is flipped: the determinant of its rotation is -1.
    const D3DXMATRIX& v = camera.GetView();
    DMat r = FromF(v);
    r[3] = {0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) r[i][3] = 0;
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_NEAR(det, -1.0, 1e-5);
    // The mirrored eye still sees the target ahead.
    D3DXVECTOR4 seen;
    const D3DXVECTOR4 origin(0, 0, 0, 1);
    D3DXVec4Transform(&seen, &origin, &v);
    EXPECT_NEAR(seen.z, -Distance(camera.GetEye(), origin), 1e-4);
}

// Counts what a camera hands over.
struct CountingTarget : ICameraTransformTarget {
    void SetCameraView(const D3DXMATRIX&) override { ++calls; }
    void SetProjectionMatrix(const D3DXMATRIX&) override { ++calls; }
    void SetEyePosition(const D3DXVECTOR4&) override { ++calls; }
    int calls = 0;
};

TEST(EngineCamera, ApplyingNeedsACameraAndAViewportWithAnArea)
{
    CCamera camera;
    CountingTarget target;
    CViewFrustum frustum;
    const D3DXMATRIX before = frustum.GetClipMatrix();
    ApplyCamera(nullptr, target, 800, 600, &frustum);
    // A minimised window's viewport has no aspect ratio to build with.
    ApplyCamera(&camera, target, 800, 0, &frustum);
    ApplyCamera(&camera, target, 0, 600, &frustum);
    EXPECT_EQ(target.calls, 0);
    EXPECT_TRUE(frustum.GetClipMatrix() == before);
    ApplyCamera(&camera, target, 800, 600, &frustum);
    EXPECT_EQ(target.calls, 3);
    EXPECT_FALSE(frustum.GetClipMatrix() == before);
}

// The engine device over a headless window, recording its calls.
struct DeviceCamera : enginetest::DeviceFixture {
    std::vector<d3d9sim::Command> Transforms(DWORD which) const
    {
        std::vector<d3d9sim::Command> found;
        for (const d3d9sim::Command& c : enginetest::Commands(device_.GetDevice(), d3d9sim::Op::SetTransform))
            if (c.arg[0] == which) found.push_back(c);
        return found;
    }
    UINT Width() const { return device_.GetViewport().Width; }
    UINT Height() const { return device_.GetViewport().Height; }
    C3DDevice& device = device_;
    d3d9sim::Recorder* Recorder() const { return d3d9sim::GetRecorder(device_.GetDevice()); }
};

TEST_F(DeviceCamera, WithoutACameraNothingIsSent)
{
    device.SetCamera(nullptr);
    device.UpdateCamera();
    ASSERT_EQ(device.BeginFrame(), 1);
    EXPECT_TRUE(Transforms(D3DTS_VIEW).empty());
    EXPECT_TRUE(Transforms(D3DTS_PROJECTION).empty());
    EXPECT_EQ(device.GetCamera(), nullptr);
}

TEST_F(DeviceCamera, CurrentCameraSendsItsTransformsEachFrame)
{
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(5, 6, 70, 1), D3DXVECTOR4(1, 2, 3, 1));
    device.SetCamera(&camera);
    EXPECT_EQ(device.GetCamera(), &camera);
    ASSERT_EQ(Transforms(D3DTS_VIEW).size(), 1u);
    ASSERT_EQ(Transforms(D3DTS_PROJECTION).size(), 1u);

    // Left-handed view: the camera's view with its third column negated.
    const std::vector<float> view = Transforms(D3DTS_VIEW)[0].values;
    ASSERT_EQ(view.size(), 16u);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(view[i * 4 + j], j == 2 ? -camera.GetView().m[i][j] : camera.GetView().m[i][j]);
    D3DXMATRIX expected;
    BuildCameraProjection(&expected, camera, Width(), Height());
    const std::vector<float> projection = Transforms(D3DTS_PROJECTION)[0].values;
    ASSERT_EQ(projection.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(projection[i], expected.m[i / 4][i % 4]);
    const float* eye = device.GetConstant(25);
    ExpectNear(D3DXVECTOR4(eye[0], eye[1], eye[2], eye[3]), FromF(camera.GetEye()), 0);

    // The device's frustum follows the camera with the viewport's aspect.
    CViewFrustum frustum;
    frustum.Build(camera, static_cast<float>(Width()) / static_cast<float>(Height()));
    ExpectNear(device.GetViewFrustum().GetClipMatrix(), FromF(frustum.GetClipMatrix()), 0);
    EXPECT_EQ(device.GetViewFrustum().GetScaleX(), frustum.GetScaleX());

    // The frame begin updates the camera twice.
    Recorder()->Clear();
    ASSERT_EQ(device.BeginFrame(), 1);
    EXPECT_EQ(Transforms(D3DTS_VIEW).size(), 2u);
    EXPECT_EQ(Transforms(D3DTS_PROJECTION).size(), 2u);
    device.SetCamera(nullptr);
}

}  // namespace
