// Small vector arithmetic of the cloth and ponytail kernels: four-component
// sums and scalings, three-component dot and cross products.
#pragma once

#include <cmath>

#include "d3d9/d3dx9.h"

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

inline float Dot(const V4& a, const V4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length2(const V4& a) { return Dot(a, a); }
inline float Length(const V4& a) { return std::sqrt(Dot(a, a)); }
inline V4 Cross(const V4& a, const V4& b)
{
    return V4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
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
