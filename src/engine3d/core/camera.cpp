/*
 * Keeps a camera as eye, target and up vector, and derives from them a view matrix that looks
 * along -z. Methods that change one of the three also rebuild the view, so the stored matrix stays
 * in step. The projection is held apart as a scale, an aspect factor and clip distances, and
 * becomes a matrix only when a viewport size is known. The free functions use both to set up a
 * render target and to map world points to pixels.
 */
#include "engine3d/core/camera.h"

#include <cmath>

#include "engine3d/core/frustum.h"
#include "engine3d/core/math3d.h"
#include "engine3d/core/picking.h"

IMPLEMENT_TYPEID(CCamera)

namespace {

D3DXVECTOR4 Difference(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    D3DXVECTOR4 r;
    return *SubtractVector4(&r, a, b);
}

D3DXVECTOR4 Direction(const D3DXVECTOR4& v) { return D3DXVECTOR4(v.x, v.y, v.z, 0.0f); }

}  // namespace

// The starting scale is twice the tangent of half a 45 degree field of view, about 0.828: the
// height seen at distance 1.
CCamera::CCamera()
    : m_eye(0, 0, 0, 1), m_target(0, 0, -1, 1), m_up(0, 1, 0, 0), m_projectionScale(2.0f * std::tan(D3DX_PI / 8.0f)),
      m_aspect(1.0f), m_near(10.0f), m_far(1000.0f)
{
    UpdateView();
}

// The view is the inverse of the camera's placement, so inverting it gives the placement. It holds
// no scale, which is why the full and the rigid form are the same.
D3DXMATRIX* CCamera::GetMatrix(D3DXMATRIX* out, int) { return InvertOrthonormalMatrix(out, m_view); }

D3DXMATRIX* CCamera::GetRigidMatrix(D3DXMATRIX* out, int) { return InvertOrthonormalMatrix(out, m_view); }

D3DXMATRIX* CCamera::GetInverseMatrix(D3DXMATRIX* out, int)
{
    *out = m_view;
    return out;
}

D3DXMATRIX* CCamera::GetInverseRigidMatrix(D3DXMATRIX* out, int)
{
    *out = m_view;
    return out;
}

void CCamera::BuildFrame(D3DXMATRIX* frame, const D3DXVECTOR4& eye, const D3DXVECTOR4& target,
                         const D3DXVECTOR4& up) const
{
    D3DXMatrixIdentity(frame);
    // The z row points from the target back to the eye, so the camera looks along its own -z.
    MatrixFromDirection(frame, Direction(Difference(eye, target)), up);
    frame->m[3][0] = eye.x;
    frame->m[3][1] = eye.y;
    frame->m[3][2] = eye.z;
    frame->m[3][3] = 1.0f;
}

void CCamera::UpdateView()
{
    BuildFrame(&m_view, m_eye, m_target, m_up);
    // The frame is the camera's placement in the world; the view is its inverse, made in place.
    InvertOrthonormalMatrix(&m_view, m_view);
}

void CCamera::SetProjection(float fieldOfView, float aspect, float nearDistance, float farDistance)
{
    float s = 0.0f, c = 0.0f;
    FastSinCos(&s, &c, fieldOfView);
    m_projectionScale = 2.0f * s / c;
    m_aspect = aspect;
    m_near = nearDistance;
    m_far = farDistance;
}

// Blends the scale, not the angle: from 0.828 towards 90 degrees (scale 2) with t = 0.5 gives 1 +
// 0.414 = 1.414. It starts from the current scale, so repeated calls add up.
void CCamera::BlendFieldOfView(float fieldOfView, float t)
{
    m_projectionScale = t * 2.0f * std::tan(fieldOfView / 2.0f) + (1.0f - t) * m_projectionScale;
}

void CCamera::SetClipDistances(float nearDistance, float farDistance)
{
    m_near = nearDistance;
    m_far = farDistance;
}

void CCamera::Roll(float angle)
{
    D3DXVECTOR4 axis;
    Normalize3(&axis, Direction(Difference(m_eye, m_target)));
    // The sine is negated, so up turns by -angle around the axis from target to eye.
    RotateVectorAxisAngle(&m_up, axis, m_up, std::cos(angle), -std::sin(angle));
    UpdateView();
}

// The signed angle between up and v around the view axis. Crossing both with d drops their parts
// along the axis, and atan2 needs only the ratio of its arguments, so v need not have unit length.
float CCamera::GetRollAngle(const D3DXVECTOR4& v) const
{
    D3DXVECTOR4 d, a, b, ab;
    Normalize3(&d, Direction(Difference(m_eye, m_target)));
    CrossVector(&a, d, m_up);
    CrossVector(&b, d, v);
    CrossVector(&ab, a, b);
    return std::atan2(Dot3(ab, d), Dot3(a, b));
}

void CCamera::TransformBy(const D3DXMATRIX& m)
{
    // w is set to 1 so that the translation of m applies to both points; up goes through as a
    // direction.
    const D3DXVECTOR4 eye(m_eye.x, m_eye.y, m_eye.z, 1.0f);
    const D3DXVECTOR4 target(m_target.x, m_target.y, m_target.z, 1.0f);
    D3DXVec4Transform(&m_eye, &eye, &m);
    D3DXVec4Transform(&m_target, &target, &m);
    ::TransformDirection(&m_up, m_up, m);
    BuildFrame(&m_view, m_eye, m_target, m_up);
    // Mirrors the view left to right. The rows stay orthonormal, so the quick inverse still holds.
    // The flip is not stored in eye, target or up, so the next UpdateView drops it.
    for (int j = 0; j < 3; ++j) m_view.m[0][j] = -m_view.m[0][j];
    InvertOrthonormalMatrix(&m_view, m_view);
}

D3DXVECTOR4 CCamera::CameraToWorld(const D3DXVECTOR4& v) const
{
    D3DXMATRIX rotation = m_view;
    // The transpose of a pure rotation is its inverse. The translation left in the matrix plays no
    // part, since v is taken as a direction.
    TransposeRotation3x3(&rotation);
    D3DXVECTOR4 r;
    return *::TransformDirection(&r, v, rotation);
}

void CCamera::GetPickRay(D3DXVECTOR4* direction, float x, float y, float width, float height) const
{
    // Pixel offsets from the middle, with y turned over because pixels count downwards. At the
    // default scale and height 600, the top middle pixel gives (0, 248.5, -600), which is 22.5
    // degrees up. The aspect factor comes on top of the viewport's own ratio.
    const D3DXVECTOR4 local(m_projectionScale * m_aspect * (x - width / 2.0f), m_projectionScale * (height / 2.0f - y),
                            -height, 0.0f);
    Normalize3(direction, CameraToWorld(local));
    direction->w = 0.0f;
}

int CCamera::Pick(SPickRay* out, float x, float y, float width, float height, const SPickShape& shape) const
{
    D3DXVECTOR4 direction;
    GetPickRay(&direction, x, y, width, height);
    out->origin = D3DXVECTOR4(m_eye.x, m_eye.y, m_eye.z, 1.0f);
    // The direction has length m_far, so origin plus direction lies that far from the eye. The ray
    // is filled in whether or not the shape is hit.
    out->direction = D3DXVECTOR4(direction.x * m_far, direction.y * m_far, direction.z * m_far, 0.0f);
    return shape.HitRay(*out);
}

void CCamera::SetTarget(const D3DXVECTOR4& point)
{
    m_target = point;
    UpdateView();
}

void CCamera::SetEyeAndTarget(const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
{
    m_eye = eye;
    m_target = target;
    UpdateView();
}

void CCamera::SetEyeTargetUp(const D3DXVECTOR4& eye, const D3DXVECTOR4& target, const D3DXVECTOR4& up)
{
    m_eye = eye;
    m_target = target;
    m_up = up;
    UpdateView();
}

// Turns the camera but keeps its distance to the target: with the target 5 away, direction (1, 0,
// 0) puts it 5 along x from the eye. A direction that is not of unit length changes the distance.
void CCamera::SetDirection(const D3DXVECTOR4& direction)
{
    const float distance = Length3(Difference(m_eye, m_target));
    m_target = D3DXVECTOR4(m_eye.x + direction.x * distance, m_eye.y + direction.y * distance,
                           m_eye.z + direction.z * distance, m_eye.w);
    UpdateView();
}

void CCamera::SetEye(const D3DXVECTOR4& point)
{
    m_eye = point;
    UpdateView();
}

// The target stays put, so the camera turns as it moves; MoveEyeKeepView shifts both and keeps the
// viewing direction.
void CCamera::MoveEye(const D3DXVECTOR4& offset)
{
    Vec4Add(&m_eye, offset);
    UpdateView();
}

void CCamera::MoveEyeKeepView(const D3DXVECTOR4& newEye)
{
    const D3DXVECTOR4 offset = Difference(newEye, m_eye);
    Vec4Add(&m_target, offset);
    m_eye = newEye;
    UpdateView();
}

void CCamera::Pan(float x, float y, const D3DXVECTOR4& pivot)
{
    // The height of the view at the pivot's distance: 100 away at scale 0.828 gives 82.8. An x of
    // 0.1 then moves the camera 8.28 to its left, and the pivot shifts right by a tenth of the
    // view height.
    const float m = Length3(Difference(pivot, m_eye)) * m_projectionScale;
    MoveEyeAndTarget(CameraToWorld(D3DXVECTOR4(-m * x, m * y, 0.0f, 0.0f)));
}

void CCamera::MoveEyeAndTarget(const D3DXVECTOR4& offset)
{
    Vec4Add(&m_eye, offset);
    Vec4Add(&m_target, offset);
    UpdateView();
}

D3DXMATRIX CCamera::MakeOrbitRotation(float x, float y) const
{
    const D3DXVECTOR4 axis = CameraToWorld(D3DXVECTOR4(-y, -x, 0.0f, 0.0f));
    // The drag's length sets the angle, and a length of 1 is half a turn. The axis lies in the
    // view plane at right angles to the drag.
    const float angle = D3DX_PI * Length3(axis);
    D3DXVECTOR4 unit;
    Normalize3(&unit, axis);
    unit.w = 0.0f;
    D3DXMATRIX rotation;
    D3DXMatrixIdentity(&rotation);
    return *MatrixFromAxisAngle(&rotation, unit, angle);
}

// Only the eye turns around the target and the distance is kept. The up vector is not turned with
// it.
void CCamera::Orbit(float x, float y)
{
    const D3DXMATRIX rotation = MakeOrbitRotation(x, y);
    D3DXVECTOR4 offset;
    ::TransformDirection(&offset, Difference(m_eye, m_target), rotation);
    m_eye = D3DXVECTOR4(m_target.x + offset.x, m_target.y + offset.y, m_target.z + offset.z, m_eye.w);
    UpdateView();
}

void CCamera::OrbitAround(float x, float y, const D3DXVECTOR4& pivot)
{
    const D3DXMATRIX rotation = MakeOrbitRotation(x, y);
    D3DXVECTOR4 eye, target;
    ::TransformDirection(&eye, Difference(m_eye, pivot), rotation);
    ::TransformDirection(&target, Difference(m_target, pivot), rotation);
    m_eye = D3DXVECTOR4(pivot.x + eye.x, pivot.y + eye.y, pivot.z + eye.z, m_eye.w);
    m_target = D3DXVECTOR4(pivot.x + target.x, pivot.y + target.y, pivot.z + target.z, m_target.w);
    UpdateView();
}

// t scales the distance to the target: 0.5 halves it and 1 keeps it. At 0 the eye lands on the
// target and no viewing direction is left.
void CCamera::Zoom(float t)
{
    m_eye = D3DXVECTOR4(m_target.x + (m_eye.x - m_target.x) * t, m_target.y + (m_eye.y - m_target.y) * t,
                        m_target.z + (m_eye.z - m_target.z) * t, m_target.w);
    UpdateView();
}

D3DXMATRIX* BuildCameraProjection(D3DXMATRIX* out, const CCamera& camera, UINT viewportWidth, UINT viewportHeight)
{
    // Size of the near plane: scale 0.828 and near 10 give a height of 8.28, and a 1280 by 720
    // viewport widens that to 14.7. The viewport height must not be 0.
    const float h = camera.GetProjectionScale() * camera.GetNear();
    const float w = h * camera.GetAspect() * static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
    return D3DXMatrixPerspectiveLH(out, w, h, camera.GetNear(), camera.GetFar());
}

BOOL ProjectToViewport(const CCamera& camera, UINT viewportWidth, UINT viewportHeight, const D3DXVECTOR4& point,
                       D3DXVECTOR4* screen)
{
    if (viewportWidth == 0 || viewportHeight == 0) return FALSE;
    const D3DXVECTOR4 world(point.x, point.y, point.z, 1.0f);
    D3DXVECTOR4 view;
    D3DXVec4Transform(&view, &world, &camera.GetView());
    // The view looks along -z; the projection takes the distance as +z.
    const float distance = -view.z;
    // Written as negated comparisons so that a NaN distance is refused too. Points closer than the
    // near plane still pass and get a negative screen z.
    if (!(distance > 0.0f) || !(distance < camera.GetFar())) return FALSE;
    view.z = distance;
    D3DXMATRIX projection;
    BuildCameraProjection(&projection, camera, viewportWidth, viewportHeight);
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &view, &projection);
    if (!(std::fabs(clip.w) > 0.0f)) return FALSE;
    // Maps -1 to 1 onto 0 to the viewport size, with y turned over. Nothing is clipped, so points
    // beside the view give pixels outside the viewport.
    screen->x = (clip.x / clip.w + 1.0f) * static_cast<float>(viewportWidth) * 0.5f;
    screen->y = (1.0f - clip.y / clip.w) * static_cast<float>(viewportHeight) * 0.5f;
    screen->z = clip.z / clip.w;
    screen->w = clip.w;
    return TRUE;
}

void ApplyCamera(const CCamera* camera, ICameraTransformTarget& target, UINT viewportWidth, UINT viewportHeight,
                 CViewFrustum* frustum)
{
    // A zero-size viewport (a minimised window) has no aspect ratio.
    if (!camera || viewportWidth == 0 || viewportHeight == 0) return;
    target.SetCameraView(camera->GetView());
    D3DXMATRIX projection;
    BuildCameraProjection(&projection, *camera, viewportWidth, viewportHeight);
    target.SetProjectionMatrix(projection);
    target.SetEyePosition(camera->GetEye());
    if (frustum) frustum->Build(*camera, static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight));
}

BOOL ProjectBoxMiddle(const CCamera& camera, UINT viewportWidth, UINT viewportHeight, const D3DXVECTOR4& boxMin,
                      const D3DXVECTOR4& boxMax, const D3DXMATRIX& world, float screen[4])
{
    // The middle is taken in the box's own space and then placed, so a rotated box is handled as
    // well. Only this point counts: a box whose middle is behind the camera gives FALSE and leaves
    // screen unchanged.
    const D3DXVECTOR4 middle((boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, (boxMin.z + boxMax.z) * 0.5f,
                             1.0f);
    D3DXVECTOR4 placed, projected;
    D3DXVec4Transform(&placed, &middle, &world);
    if (!ProjectToViewport(camera, viewportWidth, viewportHeight, placed, &projected)) return FALSE;
    screen[0] = projected.x, screen[1] = projected.y, screen[2] = projected.z, screen[3] = projected.w;
    return TRUE;
}
