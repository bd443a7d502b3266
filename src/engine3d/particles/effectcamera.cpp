/*
 * Builds the matrices that effects are culled and turned towards the viewer with. UpdateCameraView
 * takes eye and target to an axis frame, then to a view with roll; UpdateCameraProjection fills
 * the drawing and the culling projection. Both end by recomputing viewProjection from the two
 * stored matrices, so they can be called in either order, but a changed setting has no effect
 * until its function runs. Vectors are rows here: translation sits in row 3 and products apply
 * from left to right.
 */
#include "engine3d/particles/effectcamera.h"

#include <cmath>
#include <utility>

#include "engine3d/core/math3d.h"

// Each update function multiplies by the matrix the other one last stored, so all four start as
// identities.
CEffectCamera::CEffectCamera()
{
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&viewProjection);
    D3DXMatrixIdentity(&clipProjection);
}

void BuildCameraBasis(SEffectCameraFrame* frame, const D3DXVECTOR4& direction, const D3DXVECTOR4& up)
{
    const D3DXVECTOR4 z = UnitDirection(direction);
    D3DXVECTOR4 u = up;
    // With the direction along y, an up vector along y would make the cross product vanish. The
    // substitute lies along z: for z = (0, 1, 0) and up.y > 0, u is (0, 0, -1) and x comes out as
    // (1, 0, 0).
    if (z.x > -1e-6f && z.x < 1e-6f && z.z > -1e-6f && z.z < 1e-6f)
        u = up.y > 0.0f ? D3DXVECTOR4(0, 0, -z.y, 0) : D3DXVECTOR4(0, 0, z.y, 0);
    const D3DXVECTOR4 x = UnitDirection(Cross(u, z));
    frame->x = x;
    frame->y = Cross(z, x);
    frame->z = z;
}

D3DXMATRIX* BuildViewFromFrame(D3DXMATRIX* out, const SEffectCameraFrame& frame)
{
    D3DXMatrixIdentity(out);
    const D3DXVECTOR4* axes[3] = {&frame.x, &frame.y, &frame.z};
    for (int i = 0; i < 3; ++i) {
        out->m[i][0] = (&axes[0]->x)[i];
        out->m[i][1] = (&axes[1]->x)[i];
        out->m[i][2] = (&axes[2]->x)[i];
        out->m[i][3] = 0.0f;
    }
    const D3DXVECTOR4 negative(-frame.position.x, -frame.position.y, -frame.position.z, 1.0f);
    // Copied while row 3 is still 0, 0, 0, 1, so the transform below only rotates the negated
    // position.
    D3DXMATRIX rotation = *out;
    D3DXVECTOR4 t;
    D3DXVec4Transform(&t, &negative, &rotation);
    out->m[3][0] = t.x;
    out->m[3][1] = t.y;
    out->m[3][2] = t.z;
    out->m[3][3] = 1.0f;
    return out;
}

void UpdateCameraView(CEffectCamera& camera, const D3DXVECTOR4& up)
{
    // Points from the target back to the eye, so the camera looks down its own -z, as the
    // right-handed projection expects.
    const D3DXVECTOR4 d = UnitDirection(D3DXVECTOR4(camera.eye.x - camera.target.x, camera.eye.y - camera.target.y,
                                                    camera.eye.z - camera.target.z, 0.0f));
    SEffectCameraFrame frame;
    BuildCameraBasis(&frame, d, up);
    frame.position = camera.eye;
    D3DXMATRIX view, roll;
    BuildViewFromFrame(&view, frame);
    // Multiplied in after the view, so the roll turns about the viewing axis, not a world axis.
    D3DXMatrixRotationZ(&roll, -camera.roll);
    D3DXMatrixMultiply(&camera.view, &view, &roll);
    D3DXMatrixMultiply(&camera.viewProjection, &camera.view, &camera.projection);
}

void UpdateCameraProjection(CEffectCamera& camera)
{
    if (camera.orthographic) {
        D3DXMatrixOrthoRH(&camera.projection, camera.orthoWidth, camera.orthoHeight, camera.nearDistance,
                          camera.farDistance);
    } else {
        const float half = camera.fieldOfView / 2.0f;
        const float c = std::cos(half) / std::sin(half);
        const float n = camera.nearDistance, f = camera.farDistance;
        D3DXMATRIX& p = camera.projection;
        for (auto& row : p.m)
            for (float& v : row) v = 0.0f;
        p.m[0][0] = c / camera.aspect;
        p.m[1][1] = c;
        // Depth runs from 0 to 1: at view z = -n the numerator cancels to 0, and at z = -f both
        // depth and w are f.
        p.m[2][2] = f / (n - f);
        p.m[2][3] = -1.0f;
        p.m[3][2] = n * f / (n - f);
    }
    const float height = static_cast<float>(camera.viewportHeight);
    BuildClipProjection(&camera.clipProjection, static_cast<float>(camera.viewportWidth), height,
                        height / (2.0f * std::tan(camera.fieldOfView / 2.0f)), camera.nearDistance, camera.farDistance,
                        1.0f);
    D3DXMatrixMultiply(&camera.viewProjection, &camera.view, &camera.projection);
}

D3DXMATRIX* BuildClipProjection(D3DXMATRIX* out, float a, float b, float c, float n, float f, float s)
{
    D3DXMATRIX S, P, SP, R, I;
    D3DXMatrixIdentity(&S);
    S.m[0][0] = 2.0f * c / (a * f);
    // Dividing by f puts the far distance at z = 1 and the near one at k = n / f, the range P is
    // built for.
    S.m[1][1] = 2.0f * c * s / (b * f);
    S.m[2][2] = 1.0f / f;
    const float k = n / f;
    D3DXMatrixIdentity(&P);
    P.m[2][2] = -(k + 1.0f) / (k - 1.0f);
    P.m[2][3] = 1.0f;
    P.m[3][2] = 2.0f * k / (k - 1.0f);
    P.m[3][3] = 0.0f;
    D3DXMatrixMultiply(&SP, &S, &P);
    D3DXMatrixIdentity(&I);
    // Half a turn about x negates y and z, so points in front of the camera get a positive w.
    D3DXMatrixRotationX(&R, D3DX_PI);
    D3DXMATRIX IR;
    D3DXMatrixMultiply(&IR, &I, &R);
    D3DXMatrixMultiply(out, &IR, &SP);
    return out;
}

D3DXMATRIX* InvertMatrixGaussJordan(D3DXMATRIX* out, const D3DXMATRIX& in)
{
    D3DXMATRIX a = in, r;
    D3DXMatrixIdentity(&r);
    for (int col = 0; col < 4; ++col) {
        if (col < 3) {
            int best = col;
            for (int row = col + 1; row < 4; ++row)
                if (std::fabs(a.m[row][col]) > std::fabs(a.m[best][col])) best = row;
            if (best != col) {
                std::swap(a.m[best], a.m[col]);
                std::swap(r.m[best], r.m[col]);
            }
        }
        const float pivot = a.m[col][col];
        // Even the largest candidate is unusable here. The caller cannot tell this result from a
        // true identity inverse.
        if (pivot == 0.0f || !std::isfinite(pivot)) {
            // No inverse: the identity instead of a division by zero.
            D3DXMatrixIdentity(out);
            return out;
        }
        const float inv = 1.0f / pivot;
        for (int j = 0; j < 4; ++j) {
            a.m[col][j] *= inv;
            r.m[col][j] *= inv;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            // Saved first, because the loop clears a.m[row][col] when j reaches col.
            const float k = a.m[row][col];
            for (int j = 0; j < 4; ++j) {
                a.m[row][j] -= k * a.m[col][j];
                r.m[row][j] -= k * r.m[col][j];
            }
        }
    }
    *out = r;
    return out;
}

// With light (0, 1, 0, 0) and plane (0, 1, 0, 0), d is 1 and the point (3, 5, 2, 1) lands on (3,
// 0, 2, 1).
D3DXMATRIX* BuildPlanarShadowMatrix(D3DXMATRIX* out, const D3DXVECTOR4& light, const D3DXVECTOR4& plane)
{
    const float* L = &light.x;
    const float* N = &plane.x;
    const float d = L[0] * N[0] + L[1] * N[1] + L[2] * N[2] + L[3] * N[3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = (i == j ? d : 0.0f) - N[i] * L[j];
    return out;
}

D3DXMATRIX* BuildBillboardFromView(const D3DXMATRIX& view, D3DXMATRIX* out)
{
    // The copy lets out be the view itself.
    const D3DXMATRIX v = view;
    D3DXMatrixIdentity(out);
    for (int i = 0; i < 3; ++i) {
        out->m[i][0] = v.m[0][i];
        out->m[i][1] = v.m[1][i];
        out->m[i][2] = v.m[2][i];
    }
    return out;
}

const D3DXMATRIX* GetIdentityMatrix()
{
    static const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return &identity;
}
