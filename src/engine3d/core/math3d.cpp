/*
 * Supplies vector, quaternion and matrix arithmetic on the D3DX types. Matrices act on row
 * vectors: rows 0 to 2 hold the basis, row 3 the translation, and the left factor of a product
 * applies first. Several matrix builders write rows 0 to 2 alone and leave row 3 as the caller had
 * it. Larger operations are composed from the small ones, with copies taken where an early write
 * to the output could overwrite an input.
 */
#include "engine3d/core/math3d.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kNearZero = 1e-6f;

D3DXVECTOR4 Row(const D3DXMATRIX& m, int i) { return MatrixRow(m, i); }
void SetRow(D3DXMATRIX* m, int i, const D3DXVECTOR4& v) { SetMatrixRow(m, i, v); }

}  // namespace

// ---- Vectors ---------------------------------------------------------------

D3DXVECTOR4* AddVector4(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    *out = D3DXVECTOR4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
    return out;
}

D3DXVECTOR4* SubtractVector4(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    *out = D3DXVECTOR4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    return out;
}

D3DXVECTOR4* CrossVector(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    *out = Cross(a, b);
    return out;
}

// Ignores w. The bound is absolute, not relative: the cross product of two perpendicular vectors
// 0.0001 long is 1e-8 and counts as zero.
bool IsNearZeroVector(const D3DXVECTOR4& v)
{
    return std::fabs(v.x) < kNearZero && std::fabs(v.y) < kNearZero && std::fabs(v.z) < kNearZero;
}

D3DXVECTOR4* Normalize3(D3DXVECTOR4* out, const D3DXVECTOR4& v)
{
    const D3DXVECTOR3 in(v.x, v.y, v.z);
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &in);
    *out = D3DXVECTOR4(n, v.w);
    return out;
}

// Only the upper 3x3 of m takes part, so row 3 of m may still be unset; InvertOrthonormalMatrix
// and SolveRowVector3x3 depend on that. The w of v is carried over.
D3DXVECTOR4* TransformDirection(D3DXVECTOR4* out, const D3DXVECTOR4& v, const D3DXMATRIX& m)
{
    const D3DXVECTOR3 in(v.x, v.y, v.z);
    D3DXVECTOR3 r;
    D3DXVec3TransformNormal(&r, &in, &m);
    *out = D3DXVECTOR4(r, v.w);
    return out;
}

D3DXVECTOR4* Vec4MultiplyAdd(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float s)
{
    *out = D3DXVECTOR4(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w);
    return out;
}

D3DXVECTOR4* Vec4MultiplySubtract(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float s)
{
    return Vec4MultiplyAdd(out, a, b, -s);
}

D3DXVECTOR4* Vec4Add(D3DXVECTOR4* a, const D3DXVECTOR4& b) { return AddVector4(a, *a, b); }

D3DXVECTOR4* Vec4Subtract(D3DXVECTOR4* a, const D3DXVECTOR4& b) { return SubtractVector4(a, *a, b); }

D3DXVECTOR4* Vec4Scale(D3DXVECTOR4* a, float s)
{
    *a = D3DXVECTOR4(a->x * s, a->y * s, a->z * s, a->w * s);
    return a;
}

D3DXVECTOR4* Vec4Modulate(D3DXVECTOR4* a, const D3DXVECTOR4& b)
{
    *a = D3DXVECTOR4(a->x * b.x, a->y * b.y, a->z * b.z, a->w * b.w);
    return a;
}

D3DXVECTOR4* Vec4AddScaled(D3DXVECTOR4* a, const D3DXVECTOR4& b, float s) { return Vec4MultiplyAdd(a, *a, b, s); }

D3DXVECTOR4* Vec4Saturate(D3DXVECTOR4* a)
{
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    *a = D3DXVECTOR4(clamp(a->x), clamp(a->y), clamp(a->z), clamp(a->w));
    return a;
}

D3DXVECTOR4* Vec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float t)
{
    const float u = 1.0f - t;
    *out = D3DXVECTOR4(u * a.x + t * b.x, u * a.y + t * b.y, u * a.z + t * b.z, u * a.w + t * b.w);
    return out;
}

// The sum of the outputs gives a back and midpoint - halfDifference gives b: 6 and 2 become 2 and
// 4.
void SetHalfDifferenceAndMidpoint(D3DXVECTOR4* halfDifference, D3DXVECTOR4* midpoint, const D3DXVECTOR4& a,
                                  const D3DXVECTOR4& b)
{
    const D3DXVECTOR4 ca = a, cb = b;
    *halfDifference =
        D3DXVECTOR4((ca.x - cb.x) * 0.5f, (ca.y - cb.y) * 0.5f, (ca.z - cb.z) * 0.5f, (ca.w - cb.w) * 0.5f);
    *midpoint = D3DXVECTOR4((ca.x + cb.x) * 0.5f, (ca.y + cb.y) * 0.5f, (ca.z + cb.z) * 0.5f, (ca.w + cb.w) * 0.5f);
}

D3DXVECTOR4* CopyVector4(const D3DXVECTOR4& a, D3DXVECTOR4* out)
{
    *out = a;
    return out;
}

// The values are diffuse factors (0 to 3), ambient factors (4 to 7), amounts added to specular (8
// to 11) and emissive (12 to 15), and an addend for Power (16). Unless the last is positive,
// specular is skipped too. The material changes in place, so repeated calls compound.
void ModulateMaterial(D3DMATERIAL9* material, const float values[17])
{
    auto asVector = [](const D3DCOLORVALUE& c) { return D3DXVECTOR4(c.r, c.g, c.b, c.a); };
    auto store = [](D3DCOLORVALUE* c, const D3DXVECTOR4& v) { *c = D3DCOLORVALUE{v.x, v.y, v.z, v.w}; };
    auto part = [values](int first) {
        return D3DXVECTOR4(values[first], values[first + 1], values[first + 2], values[first + 3]);
    };
    D3DXVECTOR4 diffuse = asVector(material->Diffuse);
    D3DXVECTOR4 ambient = asVector(material->Ambient);
    store(&material->Diffuse, *Vec4Modulate(&diffuse, part(0)));
    store(&material->Ambient, *Vec4Modulate(&ambient, part(4)));
    if (values[16] > 0.0f) {
        D3DXVECTOR4 specular = asVector(material->Specular);
        store(&material->Specular, *Vec4Add(&specular, part(8)));
        material->Power += values[16];
    }
    D3DXVECTOR4 emissive = asVector(material->Emissive);
    Vec4Add(&emissive, part(12));
    store(&material->Emissive, *Vec4Saturate(&emissive));
}

// ---- Quaternions -----------------------------------------------------------

D3DXQUATERNION* QuaternionProduct(D3DXQUATERNION* out, const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    // D3DXQuaternionMultiply applies its first operand first, so the swapped arguments give a x b:
    // rotate by b, then by a.
    const D3DXQUATERNION ca = a, cb = b;
    return D3DXQuaternionMultiply(out, &cb, &ca);
}

D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t)
{
    const D3DXQUATERNION ca = a, cb = b;
    return D3DXQuaternionSlerp(out, &ca, &cb, t);
}

// Expands q v q* without a matrix; q must have unit length or the vector is rescaled. For a
// quarter turn about z, q = (0, 0, 0.707, 0.707), v = (1, 0, 0) gives t = (0.707, 0.707, 0), ut =
// (-0.5, 0.5, 0) and the result (0, 1, 0).
D3DXVECTOR4* RotateVectorByQuaternion(D3DXVECTOR4* out, const D3DXQUATERNION& q, const D3DXVECTOR4& v)
{
    const D3DXVECTOR4 u(q.x, q.y, q.z, 0.0f);
    const D3DXVECTOR4 cv = v;
    D3DXVECTOR4 t;
    Vec4MultiplyAdd(&t, Cross(u, cv), D3DXVECTOR4(cv.x, cv.y, cv.z, 0.0f), q.w);
    const float uv = Dot3(u, cv);
    const D3DXVECTOR4 ut = Cross(u, t);
    *out = D3DXVECTOR4(uv * u.x + q.w * t.x + ut.x, uv * u.y + q.w * t.y + ut.y, uv * u.z + q.w * t.z + ut.z, cv.w);
    return out;
}

D3DXMATRIX* QuaternionToMatrix(D3DXMATRIX* out, const D3DXQUATERNION& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    SetRow(out, 0, {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0});
    SetRow(out, 1, {2 * x * y - 2 * z * w, 1 - 2 * z * z - 2 * x * x, 2 * y * z + 2 * x * w, 0});
    SetRow(out, 2, {2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0});
    return out;
}

D3DXQUATERNION* QuaternionFromEulerXYZ(D3DXQUATERNION* out, float ax, float ay, float az)
{
    const D3DXQUATERNION qx(std::sin(ax / 2), 0, 0, std::cos(ax / 2));
    const D3DXQUATERNION qy(0, std::sin(ay / 2), 0, std::cos(ay / 2));
    const D3DXQUATERNION qz(0, 0, std::sin(az / 2), std::cos(az / 2));
    D3DXQUATERNION xy;
    D3DXQuaternionMultiply(&xy, &qx, &qy);
    return D3DXQuaternionMultiply(out, &xy, &qz);
}

D3DXQUATERNION* QuaternionFromVectors(D3DXQUATERNION* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    const float d = Dot3(a, b);
    D3DXVECTOR4 c;
    CrossVector(&c, a, b);
    const bool crossZero = IsNearZeroVector(c);
    bool halfTurn = false;
    if (d > 1.0f) {
        *out = D3DXQUATERNION(0, 0, 0, 1);
        return out;
    }
    if (crossZero) {
        if (d >= 0.0f) {
            *out = D3DXQUATERNION(0, 0, 0, 1);
            return out;
        }
        halfTurn = true;
    } else {
        // Below -0.999999 the half-angle formula loses its unit length, so
        // nearly opposite vectors take the half-turn as opposite ones do.
        halfTurn = d <= -0.999999f;
    }
    if (halfTurn) {
        // For opposite vectors any axis perpendicular to a will do. The branches pick a coordinate
        // axis that a non-zero a cannot be parallel to: for a = (0, 0, 1) e is y and the axis
        // becomes x.
        D3DXVECTOR4 e(0, 0, 1, 0);
        if (std::fabs(a.x) < std::fabs(a.y))
            e = D3DXVECTOR4(1, 0, 0, 0);
        else if (std::fabs(a.y) < std::fabs(a.z))
            e = D3DXVECTOR4(0, 1, 0, 0);
        D3DXVECTOR4 axis;
        Normalize3(&axis, Cross(e, a));
        *out = D3DXQUATERNION(axis.x, axis.y, axis.z, 0.0f);
        return out;
    }
    // g is the cosine of the half-angle. The cross product of unit vectors is 2 sin(half)
    // cos(half) long, so k reduces it to sin(half): x onto y has d = 0 and gives (0, 0, 0.707,
    // 0.707).
    const float g = std::sqrt((d + 1.0f) / 2.0f);
    const float k = 1.0f / (2.0f * g);
    *out = D3DXQUATERNION(c.x * k, c.y * k, c.z * k, g);
    return out;
}

// Multiplies the angle by t and keeps the axis. A quarter turn with t = 0.5 goes from a half-angle
// of pi/4 to pi/8, a 45 degree turn. Without a usable axis q stays as it is, whatever t.
D3DXQUATERNION* ScaleQuaternionAngle(D3DXQUATERNION* q, float t)
{
    const float y = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    if (y <= kNearZero) return q;
    const float h = std::atan2(y, q->w) * t;
    const float k = std::sin(h) / y;
    *q = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, std::cos(h));
    return q;
}

// ---- Rounding --------------------------------------------------------------

DWORD RoundToDword(float value)
{
    // The negated comparison also catches NaN, which would fail value <= 0.
    if (!(value > 0.0f)) return 0;
    // Float cannot hold 4294967295, so the limit is compared in double; casting a value beyond the
    // DWORD range would be undefined. Halves round up, 2.5 to 3.
    const double rounded = std::round(static_cast<double>(value));
    return rounded >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(rounded);
}

// ---- Angles ----------------------------------------------------------------

float FastSinCos(float* sinOut, float* cosOut, float x)
{
    // The float constants of pi, 2 pi and 1 / (2 pi), the reduction taken in
    // double so that pi itself stays at +pi.
    constexpr float kPi = 3.14159265358979f;
    constexpr float kTwoPi = 6.28318530717959f;
    constexpr float kInvTwoPi = 0.159154943091895f;
    // Takes whole turns off x. An odd number of them flips the sign of both results against the
    // true half-angle values: 2 pi + 0.2 is treated as 0.2.
    const double turns = std::floor((static_cast<double>(x) + kPi) * kInvTwoPi);
    const float a = static_cast<float>(static_cast<double>(x) - static_cast<double>(kTwoPi) * turns);
    // The polynomials are the Taylor series of cos(a / 2) and sin(a / 2), so the outputs belong to
    // half of x. They are least exact at the ends of the range: at pi the cosine comes out near
    // -0.0009 instead of 0.
    const float a2 = a * a;
    *cosOut = 1.0f + a2 * (-0.125f + a2 * (0.0026041667f + a2 * -0.00002170139f));
    *sinOut = a * (0.5f + a2 * (-0.020833332f + a2 * (0.00026041668f + a2 * -1.5500992e-6f)));
    return *cosOut;
}

// ---- Matrices --------------------------------------------------------------

D3DXMATRIX* SetMatrixIdentity(D3DXMATRIX* m) { return D3DXMatrixIdentity(m); }

D3DXMATRIX* SetRotationIdentity(D3DXMATRIX* m)
{
    SetRow(m, 0, {1, 0, 0, 0});
    SetRow(m, 1, {0, 1, 0, 0});
    SetRow(m, 2, {0, 0, 1, 0});
    return m;
}

D3DXMATRIX* TransposeRotation3x3(D3DXMATRIX* m)
{
    std::swap(m->m[0][1], m->m[1][0]);
    std::swap(m->m[0][2], m->m[2][0]);
    std::swap(m->m[1][2], m->m[2][1]);
    return m;
}

// Scaling the rows applies the scale before the matrix. Row 3 of out is not written, which is why
// the next function copies it.
D3DXMATRIX* ScaleMatrixRows(D3DXMATRIX* out, const D3DXMATRIX& m, const D3DXVECTOR4& v)
{
    const float s[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = m.m[i][j] * s[i];
    return out;
}

D3DXMATRIX* ScaleMatrixRowsKeepTranslation(D3DXMATRIX* out, const D3DXMATRIX& m, const D3DXVECTOR4& v)
{
    ScaleMatrixRows(out, m, v);
    SetRow(out, 3, Row(m, 3));
    return out;
}

// Rows 0 to 2 become src x M without M's translation, each keeping its w from src. Row 3 of out is
// left for the caller.
D3DXMATRIX* TransformRotationRows(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src)
{
    const D3DXMATRIX cm = M, cs = src;
    for (int i = 0; i < 3; ++i) {
        D3DXVECTOR4 r;
        SetRow(out, i, *TransformDirection(&r, Row(cs, i), cm));
    }
    return out;
}

// The translation of src is transformed as a direction, so M's own translation is not added. Both
// inputs are saved first because out may be either.
D3DXMATRIX* TransformMatrixRows(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src)
{
    const D3DXMATRIX cm = M;
    const D3DXVECTOR4 row3 = Row(src, 3);
    TransformRotationRows(out, cm, src);
    D3DXVECTOR4 r;
    SetRow(out, 3, *TransformDirection(&r, row3, cm));
    return out;
}

// Uses the full 4x4 transform, so only rows with w 0 stay free of M's translation. Row 3 is M's;
// that of src is dropped.
D3DXMATRIX* MultiplyRotationByMatrix(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src)
{
    const D3DXMATRIX cm = M, cs = src;
    for (int i = 0; i < 3; ++i) {
        const D3DXVECTOR4 row = Row(cs, i);
        D3DXVECTOR4 r;
        D3DXVec4Transform(&r, &row, &cm);
        SetRow(out, i, r);
    }
    SetRow(out, 3, Row(cm, 3));
    return out;
}

D3DXMATRIX* TransformRotationRowsKeepTranslation(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src)
{
    const D3DXVECTOR4 row3 = Row(src, 3);
    TransformRotationRows(out, M, src);
    SetRow(out, 3, row3);
    return out;
}

D3DXMATRIX* NormalizeMatrixRows(D3DXMATRIX* out, const D3DXMATRIX& m)
{
    const D3DXMATRIX cm = m;
    for (int i = 0; i < 3; ++i) {
        D3DXVECTOR4 r;
        Normalize3(&r, Row(cm, i));
        r.w = 0.0f;
        SetRow(out, i, r);
    }
    SetRow(out, 3, Row(cm, 3));
    return out;
}

// Rows 0 to 2 must not have zero length, since each is divided by its length. Lengths are never
// negative, so a mirrored basis stays mirrored in out. ScaleMatrixRowsKeepTranslation with scale
// restores m up to rounding.
D3DXMATRIX* SplitMatrixScale(D3DXVECTOR4* scale, D3DXMATRIX* out, const D3DXMATRIX& m)
{
    const D3DXMATRIX cm = m;
    const D3DXVECTOR4 s(Length3(Row(cm, 0)), Length3(Row(cm, 1)), Length3(Row(cm, 2)), 1.0f);
    const float inv[3] = {1.0f / s.x, 1.0f / s.y, 1.0f / s.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = cm.m[i][j] * inv[i];
    SetRow(out, 3, Row(cm, 3));
    *scale = s;
    return out;
}

// Column scaling applies after the matrix and therefore reaches the translation as well: 5 along x
// with v.x = 2 becomes 10.
D3DXMATRIX* ScaleMatrixColumns(D3DXMATRIX* out, const D3DXVECTOR4& v, const D3DXMATRIX& m)
{
    const float s[4] = {v.x, v.y, v.z, v.w};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = m.m[i][j] * s[j];
    return out;
}

// The cross products of row pairs, divided by the determinant, are the columns of the inverse. The
// determinant must not be zero. Row 3 of out is not written.
D3DXMATRIX* InvertMatrix3x3(D3DXMATRIX* out, const D3DXMATRIX& m)
{
    const D3DXVECTOR4 r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2);
    const D3DXVECTOR4 c0 = Cross(r1, r2), c1 = Cross(r2, r0), c2 = Cross(r0, r1);
    const float d = 1.0f / Dot3(c0, r0);
    SetRow(out, 0, {c0.x * d, c1.x * d, c2.x * d, 0});
    SetRow(out, 1, {c0.y * d, c1.y * d, c2.y * d, 0});
    SetRow(out, 2, {c0.z * d, c1.z * d, c2.z * d, 0});
    return out;
}

// Rodrigues' formula for a unit axis, c and s being the cosine and sine of the angle. The w of
// axis feeds column 3, so a plain rotation needs it to be 0.
D3DXMATRIX* MatrixFromAxisCosSin(D3DXMATRIX* out, const D3DXVECTOR4& axis, float c, float s)
{
    const float x = axis.x, y = axis.y, z = axis.z, w = axis.w, k = 1.0f - c;
    SetRow(out, 0, {k * x * x + c, k * x * y + s * z, k * x * z - s * y, k * x * w});
    SetRow(out, 1, {k * y * x - s * z, k * y * y + c, k * y * z + s * x, k * y * w});
    SetRow(out, 2, {k * z * x + s * y, k * z * y - s * x, k * z * z + c, k * z * w});
    return out;
}

// FastSinCos yields half-angle values, which the double-angle formulas turn into those of angle:
// for pi/2 both are 0.707, giving 0 and 1. A sign flip of both cancels in the products.
D3DXMATRIX* MatrixFromAxisAngle(D3DXMATRIX* out, const D3DXVECTOR4& axis, float angle)
{
    float s2 = 0.0f, c2 = 0.0f;
    FastSinCos(&s2, &c2, angle);
    return MatrixFromAxisCosSin(out, axis, 1.0f - 2.0f * s2 * s2, 2.0f * s2 * c2);
}

// x is up x dir and y is recomputed from z and x, so up need not be perpendicular to dir. dir (0,
// 0, 1) with up (0, 1, 0) gives the identity rows; row 3 is not written.
D3DXMATRIX* MatrixFromDirection(D3DXMATRIX* out, const D3DXVECTOR4& dir, const D3DXVECTOR4& up)
{
    const D3DXVECTOR4 cd = dir, cu = up;
    D3DXVECTOR4 z;
    Normalize3(&z, cd);
    z.w = 0.0f;
    D3DXVECTOR4 x = Cross(cu, cd);
    if (IsNearZeroVector(x)) {
        // dir runs along up, so an axis perpendicular to up replaces x. The comparisons keep a
        // non-zero up from yielding a zero axis: (0, 1, 0) gives x = (1, 0, 0).
        const float ax = std::fabs(cu.x), ay = std::fabs(cu.y), az = std::fabs(cu.z);
        if (ax < ay)
            x = ax < az ? D3DXVECTOR4(0, cu.z, -cu.y, 0) : D3DXVECTOR4(cu.y, -cu.x, 0, 0);
        else
            x = ay < az ? D3DXVECTOR4(-cu.z, 0, cu.x, 0) : D3DXVECTOR4(cu.y, -cu.x, 0, 0);
    }
    Normalize3(&x, x);
    x.w = 0.0f;
    SetRow(out, 0, x);
    SetRow(out, 1, Cross(z, x));
    SetRow(out, 2, z);
    return out;
}

D3DXMATRIX* MatrixLookTo(D3DXMATRIX* out, const D3DXVECTOR3& forward, const D3DXVECTOR3& up)
{
    // The view from the origin along forward holds the basis in its
    // columns and no translation.
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXMATRIX view;
    // With the eye at the origin the target is forward itself, which must not be parallel to up.
    // The transpose moves the basis into the rows and, unlike MatrixFromDirection, fills row 3
    // too, with (0, 0, 0, 1).
    D3DXMatrixLookAtLH(&view, &origin, &forward, &up);
    return D3DXMatrixTranspose(out, &view);
}

D3DXMATRIX* RotateMatrixRowsXY(D3DXMATRIX* m, float c, float s)
{
    // Both rows are read before either is written, as each new row mixes the two: c = 0, s = 1
    // makes row 0 the old row 1 and row 1 the negated old row 0.
    const D3DXVECTOR4 r0 = Row(*m, 0), r1 = Row(*m, 1);
    SetRow(m, 0, {c * r0.x + s * r1.x, c * r0.y + s * r1.y, c * r0.z + s * r1.z, c * r0.w});
    SetRow(m, 1, {c * r1.x - s * r0.x, c * r1.y - s * r0.y, c * r1.z - s * r0.z, c * r1.w});
    return m;
}

D3DXMATRIX* MatrixRotationXYZ(D3DXMATRIX* out, float ax, float ay, float az)
{
    D3DXMATRIX rx, ry, rz, product;
    D3DXMatrixRotationX(&rx, ax);
    D3DXMatrixRotationY(&ry, ay);
    D3DXMatrixRotationZ(&rz, az);
    D3DXMatrixMultiply(&product, &rx, &ry);
    D3DXMatrixMultiply(&product, &product, &rz);
    for (int i = 0; i < 3; ++i) SetRow(out, i, Row(product, i));
    return out;
}

D3DXMATRIX* MatrixFromScaleRotationTranslation(D3DXMATRIX* out, float sx, float sy, float sz, float ax, float ay,
                                               float az, float tx, float ty, float tz)
{
    D3DXMATRIX rotation;
    MatrixRotationXYZ(&rotation, ax, ay, az);
    // Scaling the rotation's rows puts the scale before the turn, along the unrotated axes, and
    // leaves tx, ty and tz unscaled.
    ScaleMatrixRows(out, rotation, D3DXVECTOR4(sx, sy, sz, 1.0f));
    SetRow(out, 3, {tx, ty, tz, 1.0f});
    return out;
}

// Requires rows 0 to 2 to be perpendicular unit vectors, because the transpose stands in for the
// inverse. A scaled matrix needs InvertAffineMatrix.
D3DXMATRIX* InvertOrthonormalMatrix(D3DXMATRIX* out, const D3DXMATRIX& M)
{
    const D3DXMATRIX cm = M;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out->m[i][j] = cm.m[j][i];
        out->m[i][3] = cm.m[i][3];
    }
    D3DXVECTOR4 t;
    // The transposed rotation must already be in out. A quarter turn about z with translation (5,
    // 0, 0) gives t = (0, -5, 0) and row 3 = (0, 5, 0).
    TransformDirection(&t, Row(cm, 3), *out);
    SetRow(out, 3, {-t.x, -t.y, -t.z, 1.0f});
    return out;
}

D3DXMATRIX* InvertAffineMatrix(D3DXMATRIX* out, const D3DXMATRIX& M)
{
    const D3DXVECTOR4 row3 = Row(M, 3);
    InvertMatrix3x3(out, M);
    D3DXVECTOR4 t;
    TransformDirection(&t, D3DXVECTOR4(-row3.x, -row3.y, -row3.z, 0.0f), *out);
    SetRow(out, 3, {t.x, t.y, t.z, 1.0f});
    return out;
}

D3DXVECTOR4* MatrixToRotationVector(D3DXVECTOR4* out, const D3DXMATRIX& M)
{
    // For a rotation matrix T is 2 + 2 cos(angle), and d is the unit axis times 2 sin(angle).
    const float T = M.m[0][0] + M.m[1][1] + M.m[2][2] + 1.0f;
    const D3DXVECTOR4 d(M.m[1][2] - M.m[2][1], M.m[2][0] - M.m[0][2], M.m[0][1] - M.m[1][0], 0.0f);
    // Close to a half-turn the formula below would divide by almost nothing, so the length is set
    // to pi.
    if (T < kNearZero) {
        D3DXVECTOR4 n;
        Normalize3(&n, d);
        *out = D3DXVECTOR4(D3DX_PI * n.x, D3DX_PI * n.y, D3DX_PI * n.z, 0.0f);
        return out;
    }
    // The length approximates the angle: 2 tan(angle / 2) for smaller turns, pi - 2 cos(angle / 2)
    // for larger ones. Both give about 1.567 at T = 2.478, so the result does not jump there.
    const float b = T >= 2.478f ? 2.0f / T : (D3DX_PI - std::sqrt(T)) / std::sqrt(T * (4.0f - T));
    *out = D3DXVECTOR4(b * d.x, b * d.y, b * d.z, 0.0f);
    return out;
}

D3DXMATRIX* MatrixRotationAxisCosSin(D3DXMATRIX* out, const D3DXVECTOR4& axis, float c, float s)
{
    MatrixFromAxisCosSin(out, axis, c, s);
    SetRow(out, 3, {0, 0, 0, 1});
    return out;
}

D3DXVECTOR4* RotateVectorAxisAngle(D3DXVECTOR4* out, const D3DXVECTOR4& u, const D3DXVECTOR4& v, float c, float s)
{
    const D3DXVECTOR4 cu = u, cv = v;
    const D3DXVECTOR4 uxv = Cross(cu, cv);
    const float k = (1.0f - c) * Dot3(cu, cv);
    *out = D3DXVECTOR4(c * cv.x + s * uxv.x + k * cu.x, c * cv.y + s * uxv.y + k * cu.y,
                       c * cv.z + s * uxv.z + k * cu.z, cv.w);
    return out;
}

D3DXMATRIX* ScaleMatrix(D3DXMATRIX* out, const D3DXMATRIX& M, float s)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = M.m[i][j] * s;
    return out;
}

D3DXMATRIX* MatrixMultiplyAdd(D3DXMATRIX* out, const D3DXMATRIX& A, const D3DXMATRIX& B, float s)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = A.m[i][j] + s * B.m[i][j];
    return out;
}

D3DXMATRIX* MatrixMultiplySubtract(D3DXMATRIX* out, const D3DXMATRIX& A, const D3DXMATRIX& B, float s)
{
    return MatrixMultiplyAdd(out, A, B, -s);
}

// Finds r with r x M = v over the upper 3x3 of M, which must be invertible. out->w keeps its
// value. With 2, 4, 5 on the diagonal, v = (2, 4, 5) gives (1, 1, 1).
D3DXVECTOR4* SolveRowVector3x3(D3DXVECTOR4* out, const D3DXMATRIX& M, const D3DXVECTOR4& v)
{
    D3DXMATRIX inverse;
    InvertMatrix3x3(&inverse, M);
    D3DXVECTOR4 r;
    TransformDirection(&r, v, inverse);
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
    return out;
}
