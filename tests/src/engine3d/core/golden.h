// Reference arithmetic for the engine maths tests: the same quantities
// computed independently in double precision, and float comparisons.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "d3d9/d3dx9.h"

namespace golden {

// The w component travels with the vector and decides how a matrix treats it: 0 for a direction, 1
// for a point.
struct DVec {
    double x = 0, y = 0, z = 0, w = 0;
};
using DMat = std::array<std::array<double, 4>, 4>;

inline DVec FromF(const D3DXVECTOR4& v) { return {v.x, v.y, v.z, v.w}; }
inline DMat FromF(const D3DXMATRIX& m)
{
    DMat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = m.m[i][j];
    return r;
}
// Each entry is rounded to float, so an expected value that must match what a float function saw
// has to go through ToF and back.
inline D3DXMATRIX ToF(const DMat& m)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(m[i][j]);
    return r;
}
inline D3DXVECTOR4 ToF(const DVec& v)
{
    return D3DXVECTOR4(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z),
                       static_cast<float>(v.w));
}

inline DMat Identity()
{
    DMat r{};
    for (int i = 0; i < 4; ++i) r[i][i] = 1;
    return r;
}
// With row vectors the left factor acts first: v times Mul(a, b) applies a and then b. The zero
// start matters because the inner loop only adds.
inline DMat Mul(const DMat& a, const DMat& b)
{
    DMat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
// Row vector times matrix.
inline DVec Mul(const DVec& v, const DMat& m)
{
    // All four components take part: w = 1 adds row 3, the translation, while w = 0 leaves it out.
    const double in[4] = {v.x, v.y, v.z, v.w};
    double out[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) out[j] += in[k] * m[k][j];
    return {out[0], out[1], out[2], out[3]};
}
inline double Dot3(const DVec& a, const DVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline DVec Cross(const DVec& a, const DVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
inline double Len3(const DVec& v) { return std::sqrt(Dot3(v, v)); }
inline DVec Scale3(const DVec& v, double s) { return {v.x * s, v.y * s, v.z * s, v.w}; }
// v must have a length above zero, because the reciprocal is taken without a check; w is carried
// over unscaled.
inline DVec Unit3(const DVec& v) { return Scale3(v, 1.0 / Len3(v)); }

// Rotations with row vectors: p times the matrix turns p by angle about the
// axis, right-handed.
inline DMat RotationAxis(const DVec& axis, double angle)
{
    const DVec u = Unit3(axis);
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    // Starting from the identity keeps row 3 and column 3 at 0, 0, 0, 1. For a quarter turn about
    // z, c = 0, s = 1 and k = 1 make r[0] = {0, 1, 0, 0}, so x turns to y.
    DMat r = Identity();
    r[0] = {k * u.x * u.x + c, k * u.x * u.y + s * u.z, k * u.x * u.z - s * u.y, 0};
    r[1] = {k * u.y * u.x - s * u.z, k * u.y * u.y + c, k * u.y * u.z + s * u.x, 0};
    r[2] = {k * u.z * u.x + s * u.y, k * u.z * u.y - s * u.x, k * u.z * u.z + c, 0};
    return r;
}

// Hamilton product p q (w the scalar part).
struct DQuat {
    double x = 0, y = 0, z = 0, w = 1;
};
inline DQuat Hamilton(const DQuat& p, const DQuat& q)
{
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}
inline DQuat FromF(const D3DXQUATERNION& q) { return {q.x, q.y, q.z, q.w}; }
inline DQuat AxisAngle(const DVec& axis, double angle)
{
    const DVec u = Unit3(axis);
    // Half the angle, because Rotate multiplies by q on both sides and each side contributes half
    // the turn.
    const double s = std::sin(angle / 2);
    return {u.x * s, u.y * s, u.z * s, std::cos(angle / 2)};
}
// q v q* for a unit q.
inline DVec Rotate(const DQuat& q, const DVec& v)
{
    // v becomes a quaternion without scalar part. The conjugate equals the inverse only at unit
    // length; another length would scale the result by its square.
    const DQuat p{v.x, v.y, v.z, 0};
    const DQuat r = Hamilton(Hamilton(q, p), DQuat{-q.x, -q.y, -q.z, q.w});
    return {r.x, r.y, r.z, v.w};
}

}  // namespace golden

// All four components are compared, w included, and a tolerance of 0 asks for equal values.
inline void ExpectNear(const D3DXVECTOR4& actual, const golden::DVec& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

inline void ExpectNear(const D3DXMATRIX& actual, const golden::DMat& expected, double tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected[i][j], tolerance) << "[" << i << "][" << j << "]";
}
