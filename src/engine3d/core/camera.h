// The engine's camera: an eye, a point looked at, an up vector and a
// perspective projection, with the right-handed view matrix (world to
// camera, looking along the camera's negative z axis) derived from them. The
// scenes' cameras derive from it and add their own control.
//
// The device makes one camera current; making it current hands the device
// the camera's view, the left-handed projection for the viewport and the eye,
// and rebuilds the device's view frustum (ApplyCamera below).
#pragma once

#include "d3d9/d3dx9.h"
#include "engine3d/core/attachment.h"
#include "engine3d/core/typeid.h"

class CViewFrustum;
struct SPickRay;
struct SPickShape;

// A camera is also a connector: for any index it answers its placement in
// the world (the inverse of its view) as both the full and the rigid matrix,
// and its view as both inverses, so that effects and sounds can hang from it.
class CCamera : public IAttachment {
    DECLARE_TYPEID()

public:
    // Eye (0, 0, 0), target (0, 0, -1), up (0, 1, 0), a vertical field of
    // view of pi / 4, aspect 1, near 10, far 1000.
    CCamera();
    virtual ~CCamera() = default;

    D3DXMATRIX* GetMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetRigidMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetInverseMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetInverseRigidMatrix(D3DXMATRIX* out, int index) override;

    // Rebuilds the view from eye, target and up.
    void UpdateView();
    // Projection scale 2 tan(fov / 2) through the engine's fast half-angle
    // sine and cosine; aspect factor and clip distances.
    void SetProjection(float fieldOfView, float aspect, float nearDistance, float farDistance);
    // Projection scale = t 2 tan(fov / 2) + (1 - t) the current one.
    void BlendFieldOfView(float fieldOfView, float t);
    void SetClipDistances(float nearDistance, float farDistance);
    // Turns the up vector and the view about the viewing axis by -angle.
    void Roll(float angle);
    // The signed angle from the up vector to v around the viewing axis.
    float GetRollAngle(const D3DXVECTOR4& v) const;
    // Takes eye, target and up through the matrix and builds a mirrored view
    // from them (the frame's x axis negated): the camera of a reflection.
    void TransformBy(const D3DXMATRIX& m);
    // The unit world direction from the eye through pixel (x, y) of a
    // viewport of width by height pixels.
    void GetPickRay(D3DXVECTOR4* direction, float x, float y, float width, float height) const;
    // The ray from the eye through pixel (x, y), as long as the far distance,
    // in out; nonzero when it meets the shape.
    int Pick(SPickRay* out, float x, float y, float width, float height, const SPickShape& shape) const;

    // Moving and turning; each rebuilds the view.
    virtual void SetTarget(const D3DXVECTOR4& point);
    virtual void SetEyeAndTarget(const D3DXVECTOR4& eye, const D3DXVECTOR4& target);
    virtual void SetEyeTargetUp(const D3DXVECTOR4& eye, const D3DXVECTOR4& target, const D3DXVECTOR4& up);
    // Keeps the eye and the eye-target distance, looks along direction.
    virtual void SetDirection(const D3DXVECTOR4& direction);
    virtual void SetEye(const D3DXVECTOR4& point);
    virtual void MoveEye(const D3DXVECTOR4& offset);
    // Moves the eye to newEye and the target with it.
    virtual void MoveEyeKeepView(const D3DXVECTOR4& newEye);
    // Moves eye and target across the view by x and y (fractions of the view
    // height at the pivot's distance).
    virtual void Pan(float x, float y, const D3DXVECTOR4& pivot);
    virtual void MoveEyeAndTarget(const D3DXVECTOR4& offset);
    // Turns the eye about the target; x and y are fractions of a half-turn
    // about the camera's y and x axes.
    virtual void Orbit(float x, float y);
    // The same turn of eye and target about the pivot.
    virtual void OrbitAround(float x, float y, const D3DXVECTOR4& pivot);
    // eye = target + (eye - target) t.
    virtual void Zoom(float t);

    const D3DXMATRIX& GetView() const { return m_view; }
    const D3DXVECTOR4& GetEye() const { return m_eye; }
    const D3DXVECTOR4& GetTarget() const { return m_target; }
    const D3DXVECTOR4& GetUp() const { return m_up; }
    // 2 tan(fov / 2): the height of the view plane at distance 1.
    float GetProjectionScale() const { return m_projectionScale; }
    float GetAspect() const { return m_aspect; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }

protected:
    // The camera's frame (rows x, y, z axes and the eye) for eye, target, up.
    void BuildFrame(D3DXMATRIX* frame, const D3DXVECTOR4& eye, const D3DXVECTOR4& target, const D3DXVECTOR4& up) const;
    // A camera-space direction turned into world space.
    D3DXVECTOR4 CameraToWorld(const D3DXVECTOR4& v) const;
    // The turn of Orbit and OrbitAround.
    D3DXMATRIX MakeOrbitRotation(float x, float y) const;

    D3DXMATRIX m_view;
    D3DXVECTOR4 m_eye;
    D3DXVECTOR4 m_target;
    D3DXVECTOR4 m_up;
    float m_projectionScale;
    float m_aspect;
    float m_near;
    float m_far;
};

// What a device offers the camera it makes current: the view (which the
// device hands Direct3D with its third column negated), the projection and
// the eye position.
class ICameraTransformTarget {
public:
    virtual void SetCameraView(const D3DXMATRIX& view) = 0;
    virtual void SetProjectionMatrix(const D3DXMATRIX& projection) = 0;
    virtual void SetEyePosition(const D3DXVECTOR4& eye) = 0;

protected:
    ~ICameraTransformTarget() = default;
};

// The left-handed projection for the camera and a viewport: height = the
// projection scale times the near distance, width = height times the
// camera's aspect times viewport width / height.
D3DXMATRIX* BuildCameraProjection(D3DXMATRIX* out, const CCamera& camera, UINT viewportWidth, UINT viewportHeight);

// A world point on a viewport of that size through the camera's view and
// projection: screen x and y in pixels, the depth (0 at the near plane, 1 at
// the far plane) and the projected w. FALSE when the point is not in front
// of the eye or not nearer than the far distance.
BOOL ProjectToViewport(const CCamera& camera, UINT viewportWidth, UINT viewportHeight, const D3DXVECTOR4& point,
                       D3DXVECTOR4* screen);

// The middle of a model's box placed by its world matrix, projected as
// above into screen x, y, depth and w.
BOOL ProjectBoxMiddle(const CCamera& camera, UINT viewportWidth, UINT viewportHeight, const D3DXVECTOR4& boxMin,
                      const D3DXVECTOR4& boxMax, const D3DXMATRIX& world, float screen[4]);

// Makes the camera's transforms current: its view, the left-handed
// projection for the viewport and its eye go to target, and the frustum is
// rebuilt with the viewport's width / height. Nothing without a camera.
void ApplyCamera(const CCamera* camera, ICameraTransformTarget& target, UINT viewportWidth, UINT viewportHeight,
                 CViewFrustum* frustum);
