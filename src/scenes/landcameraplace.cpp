/*
 * Slides the eye along the line from target to eye, so the direction of view stays as asked
 * however far the eye is pulled in. The view's axes are worked out once, knowledge of the ground
 * comes through ILandCameraGround, and nothing is kept between calls. The distance for a pitch is
 * separate arithmetic that takes no account of the ground.
 */
#include "scenes/landcameraplace.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/math3d.h"

namespace {

constexpr float kFiveDegrees = 0.08726647f;
constexpr float kClosest = 150.0f;

D3DXVECTOR4 Add(const D3DXVECTOR4& a, const D3DXVECTOR4& b, float k = 1.0f)
{
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k, a.w};
}

D3DXVECTOR4 Sub(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

float Length2(const D3DXVECTOR4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

D3DXVECTOR4 Normalised(const D3DXVECTOR4& v)
{
    const float length = std::sqrt(Length2(v));
    return length > 0.0f ? D3DXVECTOR4(v.x / length, v.y / length, v.z / length, 0.0f) : v;
}

struct SNearPlane {
    D3DXVECTOR4 dir, side, up;
    float nearDistance, halfWidth, halfHeight;

    // Whether the near plane at this eye lies in the ground: its two lower
    // corners below the ground, or the ground models inside its lower-left
    // half.
    bool Obstructed(const D3DXVECTOR4& eye, ILandCameraGround& ground) const
    {
        const D3DXVECTOR4 centre = Add(eye, dir, nearDistance);
        const D3DXVECTOR4 lowLeft = Add(Add(centre, side, -halfWidth), up, -halfHeight);
        const D3DXVECTOR4 lowRight = Add(Add(centre, side, halfWidth), up, -halfHeight);
        const D3DXVECTOR4 topLeft = Add(Add(centre, side, -halfWidth), up, halfHeight);
        return ground.GroundHeight(lowLeft.x, lowLeft.z) > lowLeft.y ||
               ground.GroundHeight(lowRight.x, lowRight.z) > lowRight.y ||
               ground.ModelsTouch(lowLeft, lowRight, topLeft);
    }
};

}  // namespace

float LandEffectiveDistance(float distance, float pitch)
{
    if (pitch <= -kFiveDegrees) return distance;
    if (pitch >= kFiveDegrees) return kClosest;
    // 5.7295775 is 1 / (2 * kFiveDegrees), so the factor falls from 1 at -5 degrees to 0 at +5.
    // Distance 1000 at pitch 0 gives 850 * 0.5 + 150 = 575. The max keeps a distance under 150
    // from pulling this slope below 150.
    return std::max(distance - kClosest, 0.0f) * (kFiveDegrees - pitch) * 5.7295775f + kClosest;
}

D3DXVECTOR4 PlaceLandCameraEye(const D3DXVECTOR4& eyeAsked, const D3DXVECTOR4& target, const SLandCameraView& view,
                               ILandCameraGround& ground)
{
    D3DXVECTOR4 eye = eyeAsked;
    SNearPlane plane;
    plane.dir = Normalised(Sub(target, eye));
    plane.side = Normalised(Cross(plane.dir, view.up));
    plane.up = Cross(plane.side, plane.dir);
    plane.nearDistance = view.nearDistance;
    plane.halfHeight = view.nearDistance * view.projectionScale * 0.5f;
    plane.halfWidth = plane.halfHeight * view.widthOverHeight;

    // 1. The ground between the target and the eye.
    D3DXVECTOR4 hit;
    if (ground.HitGround(target, eye, &hit)) {
        eye = {hit.x, hit.y, hit.z, eye.w};
        if (Length2(Sub(eye, target)) < 1.0f) return Add(target, plane.dir, -1.0f);
    }
    // 2. A free near plane keeps the eye.
    if (!plane.Obstructed(eye, ground)) return eye;

    // 3. The nearest ground along the four corner lines of the view.
    float nearest2 = Length2(Sub(target, eye));
    for (const auto& [sx, sy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}}) {
        const D3DXVECTOR4 offset =
            Add(D3DXVECTOR4(plane.side.x * sx * plane.halfWidth, plane.side.y * sx * plane.halfWidth,
                            plane.side.z * sx * plane.halfWidth, 0.0f),
                plane.up, sy * plane.halfHeight);
        const D3DXVECTOR4 start = Add(target, offset);
        if (ground.HitGround(start, Add(eye, offset), &hit)) {
            const float d2 = Length2(Sub(hit, start));
            if (d2 <= nearest2) nearest2 = d2;
        }
    }
    // 4 and 5. Pull the eye in until the near plane is free, 1 unit at most.
    float t = -(plane.nearDistance + std::sqrt(nearest2));
    if (t >= -1.0f) t = -1.0f;
    for (;;) {
        eye = Add(target, plane.dir, t);
        if (t == -1.0f || !plane.Obstructed(eye, ground)) break;
        // The steps of 5 end on exactly -1: -8 gives -3, and -3 gives -1. The equality test above
        // relies on that value to stop the loop, even with the plane still obstructed.
        t = t + 5.0f < -1.0f ? t + 5.0f : -1.0f;
    }
    return eye;
}
