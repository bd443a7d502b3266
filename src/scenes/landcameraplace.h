// How the land camera keeps its view clear of the ground and the ground
// models: the eye is pulled in along the view until the near plane is free,
// never nearer than 1 unit to the point looked at; and how far it stands
// from that point for a pitch.
#pragma once

#include "d3d9/d3dx9.h"

// What the placement asks of the scene's ground.
class ILandCameraGround {
public:
    // The segment's nearest hit with the ground or a ground model.
    virtual bool HitGround(const D3DXVECTOR4& start, const D3DXVECTOR4& end, D3DXVECTOR4* hit) = 0;
    virtual float GroundHeight(float x, float z) = 0;
    // Whether the ground models reach into the triangle.
    virtual bool ModelsTouch(const D3DXVECTOR4& a, const D3DXVECTOR4& b, const D3DXVECTOR4& c) = 0;

protected:
    ~ILandCameraGround() = default;
};

struct SLandCameraView {
    float nearDistance;
    float projectionScale;  // 2 tan(fov / 2)
    float widthOverHeight;  // of the back buffer
    D3DXVECTOR4 up;
};

// The eye for the eye and target asked, kept clear of the ground.
D3DXVECTOR4 PlaceLandCameraEye(const D3DXVECTOR4& eye, const D3DXVECTOR4& target, const SLandCameraView& view,
                               ILandCameraGround& ground);

// The distance for a pitch: the full distance at -5 degrees and below, 150
// at +5 degrees and above, in between from the distance less 150 down to 150.
float LandEffectiveDistance(float distance, float pitch);
