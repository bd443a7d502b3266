// Small helpers on the four-float positions and directions of a character
// (x, y up, z, w); ground operations use x and z only.
#pragma once

#include <cmath>

#include "win32/windef.h"

namespace charavec {

// Squared distances and angles below this count as equal.
inline constexpr float kEqual = 1.1920929e-7f;
// Components below this count as zero.
inline constexpr float kNearZero = 1e-6f;

inline void Copy(float out[4], const float in[4])
{
    for (int i = 0; i < 4; ++i) out[i] = in[i];
}
inline void Set(float out[4], float x, float y, float z, float w) { out[0] = x, out[1] = y, out[2] = z, out[3] = w; }
inline float GroundDistance(const float a[4], const float b[4])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[2] - b[2]) * (a[2] - b[2]));
}
inline float GroundDot(const float a[4], const float b[4]) { return a[0] * b[0] + a[2] * b[2]; }
// The y component of a x b for ground vectors (positive: b lies to the left
// when looking down the y axis).
inline float GroundCross(const float a[4], const float b[4]) { return a[2] * b[0] - a[0] * b[2]; }
inline BOOL IsNearZero(const float v[4])
{
    return std::fabs(v[0]) < kNearZero && std::fabs(v[1]) < kNearZero && std::fabs(v[2]) < kNearZero;
}
// Normalises x and z (y and w become 0); FALSE for a near-zero vector.
inline BOOL NormalizeGround(float v[4])
{
    const float len = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    v[1] = 0.0f, v[3] = 0.0f;
    if (!(len > kNearZero)) return FALSE;
    v[0] /= len, v[2] /= len;
    return TRUE;
}
// Rotates a ground direction about the y axis: positive angles turn +z
// toward +x.
inline void RotateGround(float v[4], float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = v[0] * c + v[2] * s;
    const float z = -v[0] * s + v[2] * c;
    v[0] = x, v[2] = z;
}
// The signed angle that rotates a onto b (RotateGround's sense).
inline float GroundAngle(const float a[4], const float b[4])
{
    return std::atan2(a[2] * b[0] - a[0] * b[2], a[0] * b[0] + a[2] * b[2]);
}

}  // namespace charavec
