// The effect system's own camera record and the matrices built for it: the
// camera basis, the view, the right-handed projection, the clip projection
// whose depth runs from -1 at the near distance to +1 at the far distance
// (particle culling), and the view-projection. Also the free matrix helpers
// of the effect code: a general inverse, the planar shadow, the billboard
// rotation of a view and a constant identity.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

// A camera frame: three axes (w 0) and a position.
struct SEffectCameraFrame {
    D3DXVECTOR4 x, y, z;
    D3DXVECTOR4 position;
};

// The effect camera, a copy of the scene camera kept for culling, sorting
// and facing.
struct CEffectCamera {
    D3DXVECTOR4 eye{0, 0, 0, 1};
    D3DXVECTOR4 target{0, 0, -1, 1};
    float roll = 0.0f;
    float fieldOfView = D3DX_PI / 4.0f;
    float nearDistance = 1.0f;
    float farDistance = 10000.0f;
    float aspect = 4.0f / 3.0f;
    int orthographic = 0;
    float orthoWidth = 0.0f, orthoHeight = 0.0f;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX viewProjection;
    D3DXMATRIX clipProjection;
    int viewportWidth = 640, viewportHeight = 480;

    CEffectCamera();
};

// z = the normalised direction; looking straight up or down, up becomes
// (0, 0, -z.y) (up.y > 0) or (0, 0, z.y); x = normalise(up x z), y = z x x.
void BuildCameraBasis(SEffectCameraFrame* frame, const D3DXVECTOR4& direction, const D3DXVECTOR4& up);
// Rows 0 to 2: the frame's axes as columns; row 3: -position turned by them.
D3DXMATRIX* BuildViewFromFrame(D3DXMATRIX* out, const SEffectCameraFrame& frame);
// View from eye, target, up and roll; then the view-projection.
void UpdateCameraView(CEffectCamera& camera, const D3DXVECTOR4& up);
// Projection (orthographic or right-handed perspective), clip projection and
// view-projection.
void UpdateCameraProjection(CEffectCamera& camera);
// The clip projection of a viewport width x height with the focal length in
// pixels, near and far distances and a y scale.
D3DXMATRIX* BuildClipProjection(D3DXMATRIX* out, float width, float height, float focal, float nearDistance,
                                float farDistance, float yScale);
// The inverse by Gauss-Jordan elimination with row swaps; a matrix without
// an inverse (a zero pivot) gives the identity.
D3DXMATRIX* InvertMatrixGaussJordan(D3DXMATRIX* out, const D3DXMATRIX& in);
// p x out = (light . plane) p - (p . plane) light.
D3DXMATRIX* BuildPlanarShadowMatrix(D3DXMATRIX* out, const D3DXVECTOR4& light, const D3DXVECTOR4& plane);
// The transpose of the view's rotation, no translation.
D3DXMATRIX* BuildBillboardFromView(const D3DXMATRIX& view, D3DXMATRIX* out);
const D3DXMATRIX* GetIdentityMatrix();
