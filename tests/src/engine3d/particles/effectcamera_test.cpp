// The effect camera's matrices and the effect matrix helpers.
#include "engine3d/particles/effectcamera.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void ExpectVector(const D3DXVECTOR4& got, float x, float y, float z, float w, const char* what)
{
    EXPECT_NEAR(got.x, x, 1e-5f) << what;
    EXPECT_NEAR(got.y, y, 1e-5f) << what;
    EXPECT_NEAR(got.z, z, 1e-5f) << what;
    EXPECT_NEAR(got.w, w, 1e-5f) << what;
}

D3DXVECTOR4 Transform(const D3DXVECTOR4& v, const D3DXMATRIX& m)
{
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &v, &m);
    return r;
}

TEST(EffectCamera, BasisLookingStraightDown)
{
    SEffectCameraFrame frame;
    BuildCameraBasis(&frame, D3DXVECTOR4(0, -1, 0, 0), D3DXVECTOR4(0, 1, 0, 0));
    ExpectVector(frame.x, 1, 0, 0, 0, "x");
    ExpectVector(frame.y, 0, 0, 1, 0, "y");
    ExpectVector(frame.z, 0, -1, 0, 0, "z");
}

TEST(EffectCamera, ViewAndClipProjection)
{
    CEffectCamera camera;
    camera.eye = D3DXVECTOR4(0, 0, 50, 1);
    camera.target = D3DXVECTOR4(0, 0, 0, 1);
    camera.nearDistance = 2.0f;
    camera.farDistance = 500.0f;
    UpdateCameraProjection(camera);
    UpdateCameraView(camera, D3DXVECTOR4(0, 1, 0, 0));
    // The eye goes to the origin of view space; the camera looks along -z.
    ExpectVector(Transform(camera.eye, camera.view), 0, 0, 0, 1, "eye");
    const D3DXVECTOR4 ahead = Transform(D3DXVECTOR4(0, 0, 40, 1), camera.view);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-4f);
    // Clip depth -w at the near distance, +w at the far distance.
    const D3DXVECTOR4 nearPoint = Transform(D3DXVECTOR4(0, 0, -2.0f, 1), camera.clipProjection);
    const D3DXVECTOR4 farPoint = Transform(D3DXVECTOR4(0, 0, -500.0f, 1), camera.clipProjection);
    EXPECT_NEAR(nearPoint.z, -nearPoint.w, 1e-3f);
    EXPECT_NEAR(farPoint.z, farPoint.w, 1e-2f);
    EXPECT_GT(nearPoint.w, 0.0f);
    // The view-projection is the product of the two.
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &camera.view, &camera.projection);
    EXPECT_EQ(std::memcmp(&product, &camera.viewProjection, sizeof product), 0);
    // The right-handed projection puts the near plane at depth 0.
    const D3DXVECTOR4 projected = Transform(D3DXVECTOR4(0, 0, -2.0f, 1), camera.projection);
    EXPECT_NEAR(projected.z / projected.w, 0.0f, 1e-5f);
}

TEST(EffectCamera, MatrixHelpers)
{
    // The planar shadow of a point on the plane is the point times
    // (light . plane).
    const D3DXVECTOR4 light(1, 5, 2, 0), plane(0, 1, 0, -3);
    D3DXMATRIX shadow;
    BuildPlanarShadowMatrix(&shadow, light, plane);
    const float d = 5.0f;
    ExpectVector(Transform(D3DXVECTOR4(4, 3, -1, 1), shadow), 4 * d, 3 * d, -1 * d, d, "on the plane");

    // Gauss-Jordan against D3DX, and the identity for a singular matrix.
    D3DXMATRIX m, ours, theirs;
    D3DXMatrixRotationYawPitchRoll(&m, 0.3f, 1.1f, -0.4f);
    m.m[0][0] *= 3.0f;
    m.m[3][1] = 7.0f;
    m.m[0][3] = 0.25f;
    InvertMatrixGaussJordan(&ours, m);
    D3DXMatrixInverse(&theirs, nullptr, &m);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(ours.m[i][j], theirs.m[i][j], 1e-4f) << i << j;
    D3DXMATRIX singular;
    std::memset(&singular, 0, sizeof singular);
    singular.m[0][0] = 1.0f;
    InvertMatrixGaussJordan(&ours, singular);
    EXPECT_EQ(std::memcmp(&ours, GetIdentityMatrix(), sizeof ours), 0);

    // The billboard is the view's rotation transposed, without translation.
    D3DXMATRIX view, billboard;
    D3DXMatrixRotationY(&view, 0.7f);
    view.m[3][0] = 9.0f;
    BuildBillboardFromView(view, &billboard);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(billboard.m[i][j], view.m[j][i]);
    EXPECT_EQ(billboard.m[3][0], 0.0f);
    EXPECT_EQ(billboard.m[3][3], 1.0f);
}

}  // namespace
