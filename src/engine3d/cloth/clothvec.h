// Small vector arithmetic of the cloth and ponytail kernels: four-component
// sums and scalings, three-component dot and cross products.
#pragma once

#include <cmath>

#include "d3d9/d3dx9.h"
#include "engine3d/core/math3d.h"

namespace clothvec {

using V4 = D3DXVECTOR4;

inline V4 operator+(const V4& a, const V4& b) { return V4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline V4 operator-(const V4& a, const V4& b) { return V4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline V4 operator-(const V4& a) { return V4(-a.x, -a.y, -a.z, -a.w); }
inline V4 operator*(const V4& a, float s) { return V4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline V4 operator*(float s, const V4& a) { return a * s; }
inline V4& operator+=(V4& a, const V4& b) { return a = a + b; }
inline V4& operator-=(V4& a, const V4& b) { return a = a - b; }
inline V4& operator*=(V4& a, float s) { return a = a * s; }

// The maths header's, under the kernels' short names.
inline float Dot(const V4& a, const V4& b) { return Dot3(a, b); }
inline float Length2(const V4& a) { return Dot3(a, a); }
inline float Length(const V4& a) { return Length3(a); }
using ::Cross;
// x, y, z normalised (zero stays zero), w = 0.
inline V4 Unit(const V4& a)
{
    const float l = Length(a);
    return l > 0.0f ? V4(a.x / l, a.y / l, a.z / l, 0.0f) : V4(0, 0, 0, 0);
}
inline V4 Xyz(const V4& a) { return V4(a.x, a.y, a.z, 0.0f); }
inline V4 Row(const D3DXMATRIX& m, int r) { return V4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]); }
inline void SetRow(D3DXMATRIX* m, int r, const V4& v)
{
    m->m[r][0] = v.x;
    m->m[r][1] = v.y;
    m->m[r][2] = v.z;
    m->m[r][3] = v.w;
}

}  // namespace clothvec
