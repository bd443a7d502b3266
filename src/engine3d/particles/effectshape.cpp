/*
 * Picks random points of simple geometric shapes, from a hollow sphere sector down to a single
 * point, and measures and tests the same shapes. A shape is a node inside the program block:
 * ShapeAt checks it and returns it in place, and its kind decides what its floats mean. The floats
 * begin with the parameters, followed for some kinds by values that Prepare derives from them.
 * SamplePoint, GetSize and Contains read the derived values, so Bind or Prepare has to run before
 * them and again after a parameter changes.
 */
#include <cmath>
#include <cstring>

#include "engine3d/particles/effectnodes.h"
#include "engine3d/particles/particleprogram.h"
#include "engine3d/core/noise.h"
#include "engine3d/core/random.h"

namespace {

constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f, kFullTurn = 6.2831845f;

// floats is the full length of a kind's value list, params its leading part; Prepare fills the
// rest. Kind 0 has 11 - 6 = 5 derived floats, v[6] to v[10].
struct SKindCounts {
    int dimension, floats, params;
};
constexpr SKindCounts kKinds[kEffectShapeKinds] = {{3, 11, 6}, {3, 3, 3}, {3, 8, 5}, {2, 7, 5}, {2, 7, 4}, {2, 2, 2},
                                                   {2, 4, 4},  {2, 7, 5}, {1, 3, 3}, {1, 1, 1}, {0, 0, 0}};

float R() { return engine::RandomUnitFloat(); }

float RowLength(const D3DXMATRIX& m, int row)
{
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

float Determinant3(const D3DXMATRIX& m)
{
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
           m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
           m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
}

// The boundary angle in [-pi, pi] (only the branch choice uses it).
float Wrapped(float a)
{
    // The step limit ends the loop for an infinite angle, which no subtraction brings into range.
    for (int guard = 0; a > kPi && guard < 64; ++guard) a -= kPi;
    for (int guard = 0; a < -kPi && guard < 64; ++guard) a += kPi;
    return a;
}

// The azimuth test on x and z with the derived tangents.
int InsideAzimuth(float x, float z, float azMin, float azMax, float tanMax, float tanMin)
{
    // Azimuth runs from +z towards +x, so each boundary is a line x = z * tan and the sign of z
    // there decides which side is inside. A sector below half a turn is the overlap of both half
    // planes, a wider one their union. From 0 to pi/4 (tangents 0 and 1) the point x 0.5, z 1
    // passes both tests, while x 2, z 1 fails the second.
    const float span = azMax - azMin;
    if (span >= kFullTurn) return 1;
    const float lo = Wrapped(azMin), hi = Wrapped(azMax);
    const bool minOk = std::fabs(lo) < kHalfPi ? x >= z * tanMin : x <= z * tanMin;
    const bool maxOk = std::fabs(hi) < kHalfPi ? x <= z * tanMax : x >= z * tanMax;
    if (span < kPi) return minOk && maxOk ? 1 : 0;
    return minOk || maxOk ? 1 : 0;
}

float Azimuth(float azMin, float azMax) { return azMin + R() * (azMax - azMin); }

}  // namespace

CEffectShape* ShapeAt(const SParticleProgramView& view, DWORD at)
{
    // The head must lie inside the view before kind and size may be read; the full node is checked
    // once its size is known to fit its kind. Offset 0 means no shape.
    if (!at || (at & 3) || !view.Has(at, kEffectShapeHeadSize)) return nullptr;
    auto* shape = reinterpret_cast<CEffectShape*>(view.At(at));
    if (shape->kind >= kEffectShapeKinds || shape->size != CEffectShape::NodeSize(shape->kind) ||
        !view.Has(at, shape->size))
        return nullptr;
    return shape;
}

int CEffectShape::FloatCount(DWORD k) { return k < kEffectShapeKinds ? kKinds[k].floats : -1; }
int CEffectShape::ParamCount(DWORD k) { return k < kEffectShapeKinds ? kKinds[k].params : -1; }

void CEffectShape::Bind()
{
    row = kind < kEffectShapeKinds ? kind + 1 : 0;
    bound = 1;
    Prepare();
}

int CEffectShape::GetDimension() const { return kind < kEffectShapeKinds ? kKinds[kind].dimension : 0; }

void CEffectShape::Prepare()
{
    float* v = Values();
    switch (kind) {
    case 0:
        // With radii 1 and 2 this is 8 - 1 = 7. The cosines are stored in swapped order because
        // cosine falls as the polar angle grows, which makes v[7] the lower bound.
        v[6] = v[1] * v[1] * v[1] - v[0] * v[0] * v[0];
        v[7] = std::cos(v[5]);
        v[8] = std::cos(v[4]);
        v[9] = std::tan(v[3]);
        v[10] = std::tan(v[2]);
        break;
    case 2:
    case 4:
        // Kind 2 has one parameter more than kind 4 (its height), so its derived floats start one
        // place later.
        v[kind == 2 ? 5 : 4] = v[1] * v[1] - v[0] * v[0];
        v[kind == 2 ? 6 : 5] = std::tan(v[3]);
        v[kind == 2 ? 7 : 6] = std::tan(v[2]);
        break;
    case 3:
        v[5] = std::cos(v[4]);
        v[6] = std::cos(v[3]);
        break;
    case 7:
        v[5] = v[1] * v[1] - v[0] * v[0];
        v[6] = std::cos(v[4]);
        break;
    default: break;
    }
}

void CEffectShape::SamplePoint(D3DXVECTOR4* out) const
{
    const float* v = Values();
    float x = 0, y = 0, z = 0;
    switch (kind) {
    case 0: {
        const float az = Azimuth(v[2], v[3]);
        // A uniform cosine, not a uniform angle, spreads directions evenly over a sphere.
        const float u = v[7] + R() * (v[8] - v[7]);
        const float ratio = v[1] != 0.0f ? v[0] / v[1] : 0.0f;
        const float k = ratio * ratio * ratio;
        // The cube root keeps the density even through the volume. Radii 1 and 2 give k = 0.125,
        // so a random 0 yields 2 * 0.5 = 1 and a random 1 yields 2.
        const float radius = v[1] * engine::CubeRoot(k + R() * (1.0f - k));
        const float s = std::sqrt(std::fmax(0.0f, 1.0f - u * u));
        x = radius * s * std::sin(az);
        y = radius * u;
        z = radius * s * std::cos(az);
        break;
    }
    case 1:
        x = (R() - 0.5f) * v[0];
        y = (R() - 0.5f) * v[1];
        z = (R() - 0.5f) * v[2];
        break;
    case 2: {
        const float az = Azimuth(v[2], v[3]);
        y = (R() - 0.5f) * v[4];
        // Area grows with the square of the radius, hence the root. Radii 1 and 3 with a random
        // 0.5 give sqrt(1 + 4), about 2.24, not the midpoint 2.
        const float radius = std::sqrt(std::fmax(0.0f, v[0] * v[0] + R() * v[5]));
        x = radius * std::sin(az);
        z = radius * std::cos(az);
        break;
    }
    case 3: {
        const float az = Azimuth(v[1], v[2]);
        const float u = v[5] + R() * (v[6] - v[5]);
        const float s = std::sqrt(std::fmax(0.0f, 1.0f - u * u));
        x = v[0] * s * std::sin(az);
        y = v[0] * u;
        z = v[0] * s * std::cos(az);
        break;
    }
    case 4: {
        const float az = Azimuth(v[2], v[3]);
        const float radius = std::sqrt(std::fmax(0.0f, R() * v[4] + v[0] * v[0]));
        x = radius * std::sin(az);
        z = radius * std::cos(az);
        break;
    }
    case 5:
        x = (R() - 0.5f) * v[0];
        z = (R() - 0.5f) * v[1];
        break;
    case 6: {
        const float az = Azimuth(v[1], v[2]);
        x = v[0] * std::sin(az);
        y = (R() - 0.5f) * v[3];
        z = v[0] * std::cos(az);
        break;
    }
    case 7: {
        const float az = Azimuth(v[2], v[3]);
        const float d = std::sqrt(std::fmax(0.0f, R() * v[5] + v[0] * v[0]));
        const float c = v[6], s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
        x = d * s * std::sin(az);
        y = d * c;
        z = d * s * std::cos(az);
        break;
    }
    case 8: {
        const float az = Azimuth(v[1], v[2]);
        x = v[0] * std::sin(az);
        z = v[0] * std::cos(az);
        break;
    }
    case 9: y = (R() - 0.5f) * v[0]; break;
    // A point is the translation row itself, w included, and uses up no random number.
    case 10: std::memcpy(out, &matrix.m[3][0], 16); return;
    default: *out = D3DXVECTOR4(0, 0, 0, 0); return;
    }
    const D3DXVECTOR4 p(x, y, z, 1.0f);
    D3DXVec4Transform(out, &p, &matrix);
}

void CEffectShape::SamplePoints(DWORD count, D3DXVECTOR4* out) const
{
    for (DWORD k = 0; k < count; ++k) SamplePoint(out + k);
}

// Volume, area or length according to the kind's dimension. Solids scale by the determinant, the
// flat kinds 4 and 5 by the lengths of the two rows they span. A full unit sphere under the
// identity gives 2 * 6.283 * 1 / 3, about 4.19.
float CEffectShape::GetSize() const
{
    const float* v = Values();
    const float det = std::fabs(Determinant3(matrix));
    switch (kind) {
    case 0: return std::fabs(det * (v[8] - v[7]) * (v[3] - v[2]) * v[6] * (1.0f / 3.0f));
    case 1: return std::fabs(det * v[0] * v[1] * v[2]);
    case 2: return std::fabs(det * (v[3] - v[2]) * v[5] * v[4] * 0.5f);
    case 3: return std::fabs(v[0] * v[0] * (v[6] - v[5]) * (v[2] - v[1]));
    case 4: return std::fabs(RowLength(matrix, 2) * RowLength(matrix, 0) * (v[3] - v[2]) * v[4] * 0.5f);
    case 5: return std::fabs(RowLength(matrix, 2) * RowLength(matrix, 0) * v[0] * v[1]);
    case 6: return std::fabs((v[2] - v[1]) * v[3] * v[0]);
    case 7: return std::fabs(std::sin(v[4]) * (v[3] - v[2]) * v[5] * 0.5f);
    case 8: return std::fabs((v[2] - v[1]) * v[0]);
    case 9: return RowLength(matrix, 1) * v[0];
    case 10: return 1.0f;
    default: return 0.0f;
    }
}

// p is in the shape's own space: the matrix is not applied here. Kinds without a case contain
// nothing.
int CEffectShape::Contains(const D3DXVECTOR4& p) const
{
    const float* v = Values();
    switch (kind) {
    case 0: {
        const float q = p.x * p.x + p.y * p.y + p.z * p.z;
        if (q > v[1] * v[1] || q < v[0] * v[0]) return 0;
        // A cosine range of almost 2 covers every polar angle, so the root is saved. Otherwise y
        // is compared with cosine * r, which needs no division and holds at the centre too.
        if (v[8] - v[7] < 1.999999f) {
            const float r = std::sqrt(q);
            if (p.y < v[7] * r || p.y > v[8] * r) return 0;
        }
        return InsideAzimuth(p.x, p.z, v[2], v[3], v[9], v[10]);
    }
    case 1: return std::fabs(p.x) < v[0] / 2 && std::fabs(p.y) < v[1] / 2 && std::fabs(p.z) < v[2] / 2 ? 1 : 0;
    case 2: {
        if (p.y < -v[4] / 2 || p.y > v[4] / 2) return 0;
        const float q = p.x * p.x + p.z * p.z;
        if (q > v[1] * v[1] || q < v[0] * v[0]) return 0;
        return InsideAzimuth(p.x, p.z, v[2], v[3], v[6], v[7]);
    }
    case 4: {
        const float q = p.x * p.x + p.z * p.z;
        if (q > v[1] * v[1] || q < v[0] * v[0]) return 0;
        return InsideAzimuth(p.x, p.z, v[2], v[3], v[5], v[6]);
    }
    case 5: return std::fabs(p.x) < v[0] / 2 && std::fabs(p.z) < v[1] / 2 ? 1 : 0;
    // Just y is tested, so kind 9 accepts a whole slab around its segment.
    case 9: return std::fabs(p.y) < v[0] / 2 ? 1 : 0;
    default: return 0;
    }
}
