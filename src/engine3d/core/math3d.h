// The engine's shared arithmetic on 4-float vectors, quaternions and 4 x 4
// matrices. Conventions: row vectors (a point times the matrix), row-major
// matrices, translation in row 3; quaternions (x, y, z, w) with w the scalar
// part. Products, transforms, normalisation and the axis rotations come from
// D3DX; the rest is the engine's own arithmetic.
//
// "Rotation rows" are rows 0 to 2; functions that say they write only those
// leave row 3 of the output exactly as it was. Outputs may be the same object
// as an input unless a function says otherwise.
#pragma once

#include <cmath>

#include "d3d9/d3dx9.h"

// ---- Vectors ---------------------------------------------------------------

// out = a + b, four components.
D3DXVECTOR4* AddVector4(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b);
// out = a - b, four components.
D3DXVECTOR4* SubtractVector4(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b);
// out = a x b (x, y, z), w = 0.
D3DXVECTOR4* CrossVector(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b);
// True when x, y and z are all below 1e-6 in magnitude.
bool IsNearZeroVector(const D3DXVECTOR4& v);
// a x b (x, y, z), w = 0.
inline D3DXVECTOR4 Cross(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// Dot product of x, y, z.
inline float Dot3(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Length of x, y, z.
inline float Length3(const D3DXVECTOR4& v) { return std::sqrt(Dot3(v, v)); }
// x, y, z normalised with D3DXVec3Normalize (zero stays zero), w kept.
D3DXVECTOR4* Normalize3(D3DXVECTOR4* out, const D3DXVECTOR4& v);
// The same with w 0: the unit direction of v.
inline D3DXVECTOR4 UnitDirection(const D3DXVECTOR4& v)
{
    D3DXVECTOR4 out;
    Normalize3(&out, v);
    out.w = 0.0f;
    return out;
}
// (x, y, z) of v times m as a direction (D3DXVec3TransformNormal), w kept.
D3DXVECTOR4* TransformDirection(D3DXVECTOR4* out, const D3DXVECTOR4& v, const D3DXMATRIX& m);

// out = a + s b, four components.
D3DXVECTOR4* Vec4MultiplyAdd(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float s);
// out = a - s b, four components.
D3DXVECTOR4* Vec4MultiplySubtract(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float s);

// In place on a (four components): a += b, a -= b, a *= s, a *= b, a += s b,
// a clamped to [0, 1].
D3DXVECTOR4* Vec4Add(D3DXVECTOR4* a, const D3DXVECTOR4& b);
D3DXVECTOR4* Vec4Subtract(D3DXVECTOR4* a, const D3DXVECTOR4& b);
D3DXVECTOR4* Vec4Scale(D3DXVECTOR4* a, float s);
D3DXVECTOR4* Vec4Modulate(D3DXVECTOR4* a, const D3DXVECTOR4& b);
D3DXVECTOR4* Vec4AddScaled(D3DXVECTOR4* a, const D3DXVECTOR4& b, float s);
D3DXVECTOR4* Vec4Saturate(D3DXVECTOR4* a);
// out = (1 - t) a + t b.
D3DXVECTOR4* Vec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b, float t);
// halfDifference = (a - b) / 2, midpoint = (a + b) / 2.
void SetHalfDifferenceAndMidpoint(D3DXVECTOR4* halfDifference, D3DXVECTOR4* midpoint, const D3DXVECTOR4& a,
                                  const D3DXVECTOR4& b);
// Copies a into out; returns out.
D3DXVECTOR4* CopyVector4(const D3DXVECTOR4& a, D3DXVECTOR4* out);
// Changes a material by 17 values: diffuse *= values 0-3, ambient *= 4-7;
// when value 16 (the power change) is above 0, specular += 8-11 and power +=
// value 16; then emissive += 12-15, clamped to [0, 1].
void ModulateMaterial(D3DMATERIAL9* material, const float values[17]);

// ---- Quaternions -----------------------------------------------------------

// out = D3DXQuaternionMultiply(b, a): the engine's product takes its operands
// in the opposite order to D3DX.
D3DXQUATERNION* QuaternionProduct(D3DXQUATERNION* out, const D3DXQUATERNION& a, const D3DXQUATERNION& b);
D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t);
// q v q* for a unit q; out.w = v.w.
D3DXVECTOR4* RotateVectorByQuaternion(D3DXVECTOR4* out, const D3DXQUATERNION& q, const D3DXVECTOR4& v);
// Writes the rotation rows of q.
D3DXMATRIX* QuaternionToMatrix(D3DXMATRIX* out, const D3DXQUATERNION& q);
// The rotation about x by ax, then y by ay, then z by az (radians).
D3DXQUATERNION* QuaternionFromEulerXYZ(D3DXQUATERNION* out, float ax, float ay, float az);
// The shortest-arc rotation taking unit vector a to unit vector b; opposite
// (and nearly opposite) vectors give a half-turn about an axis
// perpendicular to a. Always a unit quaternion.
D3DXQUATERNION* QuaternionFromVectors(D3DXQUATERNION* out, const D3DXVECTOR4& a, const D3DXVECTOR4& b);
// Multiplies the rotation angle of q by t, keeping its axis (in place); a
// quaternion without a rotation axis stays as it is.
D3DXQUATERNION* ScaleQuaternionAngle(D3DXQUATERNION* q, float t);

// ---- Angles ----------------------------------------------------------------

// The half-angle values sin(x / 2) and cos(x / 2) by polynomials, after x is
// brought into [-pi, pi); returns *cosOut.
float FastSinCos(float* sinOut, float* cosOut, float x);

// ---- Rounding --------------------------------------------------------------

// The whole number nearest to value, halves away from zero, held to the range
// of a DWORD: negative values and NaN answer 0, values past the top answer
// 0xFFFFFFFF (a count of milliseconds from seconds, say).
DWORD RoundToDword(float value);

// ---- Matrices --------------------------------------------------------------

// Row i of a matrix as a vector (four components), and set from one.
// The row vector v times m, and the product a times b, as values.
inline D3DXVECTOR4 Times(const D3DXVECTOR4& v, const D3DXMATRIX& m)
{
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &v, &m);
    return out;
}
inline D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}
inline D3DXVECTOR4 MatrixRow(const D3DXMATRIX& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]}; }
inline void SetMatrixRow(D3DXMATRIX* m, int i, const D3DXVECTOR4& v)
{
    m->m[i][0] = v.x;
    m->m[i][1] = v.y;
    m->m[i][2] = v.z;
    m->m[i][3] = v.w;
}
// All sixteen entries of the identity.
D3DXMATRIX* SetMatrixIdentity(D3DXMATRIX* m);
// Rows 0 to 2 become the identity rows.
D3DXMATRIX* SetRotationIdentity(D3DXMATRIX* m);
// Transposes the upper 3 x 3 part in place; the w column and row 3 stay.
D3DXMATRIX* TransposeRotation3x3(D3DXMATRIX* m);
// out row i = v_i times m row i for i = 0, 1, 2 (four components); row 3 of
// out untouched.
D3DXMATRIX* ScaleMatrixRows(D3DXMATRIX* out, const D3DXMATRIX& m, const D3DXVECTOR4& v);
// The same, and out row 3 = m row 3.
D3DXMATRIX* ScaleMatrixRowsKeepTranslation(D3DXMATRIX* out, const D3DXMATRIX& m, const D3DXVECTOR4& v);
// Rows 0 to 2 of src turned as directions by M (w passed through); row 3 of
// out untouched.
D3DXMATRIX* TransformRotationRows(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src);
// The same for all four rows.
D3DXMATRIX* TransformMatrixRows(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src);
// src without its translation times M: rows 0 to 2 = src rows times M (four
// components), row 3 = M row 3.
D3DXMATRIX* MultiplyRotationByMatrix(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src);
// TransformRotationRows, and out row 3 = src row 3.
D3DXMATRIX* TransformRotationRowsKeepTranslation(D3DXMATRIX* out, const D3DXMATRIX& M, const D3DXMATRIX& src);
// Rows 0 to 2 normalised (x, y, z) with w = 0; out row 3 = m row 3.
D3DXMATRIX* NormalizeMatrixRows(D3DXMATRIX* out, const D3DXMATRIX& m);
// scale = lengths of rows 0 to 2 (x, y, z) and 1; out rows 0 to 2 = m rows
// divided by them; out row 3 = m row 3.
D3DXMATRIX* SplitMatrixScale(D3DXVECTOR4* scale, D3DXMATRIX* out, const D3DXMATRIX& m);
// m times diag(v): out[i][j] = m[i][j] v[j].
D3DXMATRIX* ScaleMatrixColumns(D3DXMATRIX* out, const D3DXVECTOR4& v, const D3DXMATRIX& m);
// The inverse of the upper 3 x 3 part by cross products (w column 0); row 3
// untouched; a singular part gives infinities.
D3DXMATRIX* InvertMatrix3x3(D3DXMATRIX* out, const D3DXMATRIX& m);
// Rotation rows of the rotation about unit axis a with cosine c and sine s
// (each row's w = (1 - c) a_i a.w); row 3 untouched.
D3DXMATRIX* MatrixFromAxisCosSin(D3DXMATRIX* out, const D3DXVECTOR4& axis, float c, float s);
// The same for an angle, through FastSinCos.
D3DXMATRIX* MatrixFromAxisAngle(D3DXMATRIX* out, const D3DXVECTOR4& axis, float angle);
// Rotation rows whose z row points along dir and whose x row is
// perpendicular to up; row 3 untouched.
D3DXMATRIX* MatrixFromDirection(D3DXMATRIX* out, const D3DXVECTOR4& dir, const D3DXVECTOR4& up);
// The rotation looking along forward: rows right = up x forward,
// up' = forward x right and forward, each normalised; row 3 = (0, 0, 0, 1).
D3DXMATRIX* MatrixLookTo(D3DXMATRIX* out, const D3DXVECTOR3& forward, const D3DXVECTOR3& up);
// Turns rows 0 and 1 in their plane by the angle of cosine c and sine s.
D3DXMATRIX* RotateMatrixRowsXY(D3DXMATRIX* m, float c, float s);
// Rotation rows of Rx(ax) Ry(ay) Rz(az); row 3 untouched.
D3DXMATRIX* MatrixRotationXYZ(D3DXMATRIX* out, float ax, float ay, float az);
// Scale rows of MatrixRotationXYZ by (sx, sy, sz), row 3 = (tx, ty, tz, 1).
D3DXMATRIX* MatrixFromScaleRotationTranslation(D3DXMATRIX* out, float sx, float sy, float sz, float ax, float ay,
                                               float az, float tx, float ty, float tz);

// Inverse of a rotation plus translation: the upper 3 x 3 transposed, the w
// column of rows 0 to 2 kept, row 3 = -(M row 3 turned by the result), w 1.
// Works in place.
D3DXMATRIX* InvertOrthonormalMatrix(D3DXMATRIX* out, const D3DXMATRIX& M);
// Inverse of an affine matrix: the upper 3 x 3 by cofactors (no test for a
// zero determinant), w column 0, row 3 = -(M row 3) turned by the result.
D3DXMATRIX* InvertAffineMatrix(D3DXMATRIX* out, const D3DXMATRIX& M);
// The rotation axis of M scaled by (an approximation of) its angle; w = 0.
D3DXVECTOR4* MatrixToRotationVector(D3DXVECTOR4* out, const D3DXMATRIX& M);
// MatrixFromAxisCosSin with row 3 = (0, 0, 0, 1).
D3DXMATRIX* MatrixRotationAxisCosSin(D3DXMATRIX* out, const D3DXVECTOR4& axis, float c, float s);
// v turned about unit axis u by the angle of cosine c and sine s; out.w = v.w.
D3DXVECTOR4* RotateVectorAxisAngle(D3DXVECTOR4* out, const D3DXVECTOR4& u, const D3DXVECTOR4& v, float c, float s);
// All sixteen entries times s.
D3DXMATRIX* ScaleMatrix(D3DXMATRIX* out, const D3DXMATRIX& M, float s);
// out = A + s B and out = A - s B, all sixteen entries.
D3DXMATRIX* MatrixMultiplyAdd(D3DXMATRIX* out, const D3DXMATRIX& A, const D3DXMATRIX& B, float s);
D3DXMATRIX* MatrixMultiplySubtract(D3DXMATRIX* out, const D3DXMATRIX& A, const D3DXMATRIX& B, float s);
// out.xyz = v.xyz times the inverse of M's upper 3 x 3 (Cramer's rule);
// out.w untouched.
D3DXVECTOR4* SolveRowVector3x3(D3DXVECTOR4* out, const D3DXMATRIX& M, const D3DXVECTOR4& v);
