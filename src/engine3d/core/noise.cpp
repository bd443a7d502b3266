/*
 * Turns positions into pseudo-random values that stay the same for the rest of a run. An input is
 * scaled to lattice cells and split into a cell index and a fraction; the index is hashed through
 * a fixed permutation into a table of random numbers or vectors, and the fraction blends the
 * entries of neighbouring cells. The fractal functions sum octaves of these results at doubled
 * frequency and halved weight. All share one static set of tables, and the random ones must be
 * filled before a lookup, so each public function that reads them calls the matching Init function
 * first.
 */
#include "engine3d/core/noise.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "engine3d/core/random.h"

namespace engine {

namespace {

constexpr float kFrequency = 16.0f;

// The permutation is complete as soon as the object exists, while values and vectors wait for
// their Init functions, each with its own flag. Hashing alone therefore draws no random numbers.
struct Tables {
    std::array<int, 256> permutation{};
    std::array<float, 256> values{};
    std::array<D3DXVECTOR4, 256> vectors{};
    bool valuesBuilt = false;
    bool vectorsBuilt = false;

    Tables()
    {
        // The first sixteen entries are fixed; the rest follow an odd-step
        // walk over 0..255 that skips the values already taken.
        static const int kHead[16] = {225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70, 213, 69, 158, 33, 252};
        std::array<bool, 256> used{};
        int n = 0;
        for (int v : kHead) {
            permutation[n++] = v;
            used[v] = true;
        }
        // Because 167 is odd, the walk meets each of the 256 values exactly once: 13, 180, 91 and
        // so on. The head has taken sixteen, which leaves the 240 needed to fill the array. A
        // value repeated in kHead would leave 241 and write past the end.
        for (int k = 0; k < 256; ++k) {
            const int v = (k * 167 + 13) & 255;
            if (!used[v]) {
                used[v] = true;
                permutation[n++] = v;
            }
        }
    }
};

Tables& GetTables()
{
    static Tables tables;
    return tables;
}

// The unsigned cast makes negative indexes wrap as well: -1 reads entry 255. SmoothLatticeGradient
// needs this for its neighbour at i - 1.
int P(int i) { return GetTables().permutation[static_cast<unsigned>(i) & 255u]; }
// S and G do not fill their tables; a caller that skips the matching Init function reads entries
// not yet drawn.
float S(int i) { return GetTables().values[static_cast<unsigned>(i) & 255u]; }
const D3DXVECTOR4& G(int i) { return GetTables().vectors[static_cast<unsigned>(i) & 255u]; }

// Has zero slope at 0 and 1, so blends join without a kink at cell borders; 0.25 becomes 0.15625.
float Smooth(float f) { return f * f * (3.0f - 2.0f * f); }

// floor(X) as a 32-bit integer (wrapping like one) and X - floor(X). Only
// the low eight bits index the tables; a value without a floor counts as 0.
void Split(float X, int* i, float* f)
{
    if (!std::isfinite(X)) {
        *i = 0;
        *f = 0.0f;
        return;
    }
    const float fl = std::floor(X);
    // Reducing modulo 2^32 first keeps a huge floor within range of the 64-bit cast. For X = -0.25
    // the floor is -1, so the index is 65535 (low byte 255) and the fraction 0.75; the next cell,
    // 65536, wraps to entry 0.
    const double wrapped = std::fmod(static_cast<double>(fl), 4294967296.0);
    // Only the low byte of a cell index ever picks a table entry; keeping
    // 16 bits leaves the sums of indexes and permutations far from overflow.
    *i = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped)) & 0xFFFFu);
    *f = X - fl;
}

// Lets loops read x, y, z and w as c[0] to c[3], relying on the four floats being adjacent. The
// pointer is valid only while p lives.
const float* Coordinates(const D3DXVECTOR4& p) { return &p.x; }

}  // namespace

int NoisePermutation(int i) { return P(i); }

void InitNoiseValues()
{
    Tables& t = GetTables();
    if (t.valuesBuilt) return;
    // The generator's state at the first call fixes the table for the rest of the run. This takes
    // 256 draws and InitNoiseVectors 768, so the order of first use affects what each table holds.
    t.valuesBuilt = true;
    for (float& v : t.values) v = RandomUnitFloat();
}

void InitNoiseVectors()
{
    Tables& t = GetTables();
    if (t.vectorsBuilt) return;
    t.vectorsBuilt = true;
    double sum[4] = {0, 0, 0, 0};
    for (D3DXVECTOR4& g : t.vectors) {
        // A ball's volume grows with the cube of its radius, so the cube root spreads points
        // evenly through the unit ball instead of crowding the centre: a draw of 0.125 gives a
        // radius of about 0.5.
        const float r = CubeRoot(RandomUnitFloat(), 0.001f);
        const float a = RandomUnitFloat() * 6.2831855f;
        // A uniform height with a uniform angle spreads directions evenly over the sphere; s is
        // the radius of the circle at that height.
        const float z = (RandomUnitFloat() - 0.5f) * 2.0f;
        const float s = std::sqrt(1.0f - z * z);
        g = D3DXVECTOR4(r * s * std::sin(a), r * z, r * s * std::cos(a), 0.0f);
        sum[0] += g.x;
        sum[1] += g.y;
        sum[2] += g.z;
        sum[3] += g.w;
    }
    const float mean[4] = {static_cast<float>(sum[0] / 256.0), static_cast<float>(sum[1] / 256.0),
                           static_cast<float>(sum[2] / 256.0), static_cast<float>(sum[3] / 256.0)};
    // Centring makes the vectors sum to zero up to rounding, so the noise has no constant drift. A
    // vector may end up slightly longer than 1.
    for (D3DXVECTOR4& g : t.vectors) {
        g.x -= mean[0];
        g.y -= mean[1];
        g.z -= mean[2];
        g.w -= mean[3];
    }
}

float NoiseValue(int i)
{
    InitNoiseValues();
    return S(i);
}

const D3DXVECTOR4& NoiseVector(int i)
{
    InitNoiseVectors();
    return G(i);
}

float CubeRoot(float x, float tolerance)
{
    const bool negative = x < 0.0f;
    if (negative) x = -x;
    // Not-a-number and infinity have no root to iterate towards.
    if (!std::isfinite(x)) return negative ? -x : x;
    int n = 0;
    // Each division by 8 halves the root, which the shift at the end undoes. For 27, two steps
    // give 0.421875, whose root 0.75 times 4 is 3. The tolerance applies to the reduced value, not
    // to the original x.
    while (x > 1.0f) {
        x *= 0.125f;
        ++n;
    }
    float r = x;
    float d = x - r * r * r;
    // The step approximates 1 / (3 r^2) near 1 and converges on [0, 1]; the
    // bound keeps a tolerance below the float spacing from looping.
    for (int step = 0; std::fabs(d) > tolerance && step < 256; ++step) {
        r += d * (2.0f * (1.0f - r) * (1.0f - r) + 1.0f / 3.0f);
        d = x - r * r * r;
    }
    if (n < 32) r *= static_cast<float>(1u << n);
    return negative ? -r : r;
}

float Noise1(float x)
{
    InitNoiseValues();
    int i;
    float f;
    Split(kFrequency * x, &i, &f);
    const float t = Smooth(f);
    // For x = 0.1 the scaled position is 1.6, so i = 1, f = 0.6 and t = 0.648: the result is 0.352
    // S(155) + 0.648 S(210).
    return (1.0f - t) * S(P(i)) + t * S(P(i + 1));
}

float FractalNoise1(float x, unsigned octaves)
{
    float sum = 0.0f, amplitude = 1.0f;
    // The sum is not normalised: three octaves can approach 1.75. The amplitude test ends the loop
    // once halving has underflowed to zero, however large octaves is.
    for (unsigned k = 0; k < octaves && amplitude > 0.0f; ++k) {
        sum += Noise1(x) * amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
    }
    return sum;
}

float SignedFractalNoise1(float x, unsigned octaves)
{
    float sum = 0.0f, amplitude = 1.0f;
    for (unsigned k = 0; k < octaves && amplitude > 0.0f; ++k) {
        sum += (2.0f * Noise1(x) - 1.0f) * amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
    }
    return sum;
}

D3DXVECTOR4* VectorNoise1(D3DXVECTOR4* out, float x, int offset)
{
    InitNoiseVectors();
    int i;
    float f;
    Split(kFrequency * x, &i, &f);
    const float t = Smooth(f);
    // The offset moves the lookup to other cells without changing the fraction, so the same x can
    // yield a different vector.
    const int k = i + offset;
    const D3DXVECTOR4& a = G(P(k));
    const D3DXVECTOR4& b = G(P(k + 1));
    *out = D3DXVECTOR4((1.0f - t) * a.x + t * b.x, (1.0f - t) * a.y + t * b.y, (1.0f - t) * a.z + t * b.z,
                       (1.0f - t) * a.w);
    return out;
}

D3DXVECTOR4* FractalVectorNoise1(D3DXVECTOR4* out, float x, unsigned octaves, int offset)
{
    // The first octave is always written, so octaves = 0 gives the same result as 1. At x = 0 all
    // octaves fall in cell 0, and the offset is what makes the finer ones read other entries.
    VectorNoise1(out, x, 0);
    float amplitude = 1.0f;
    for (unsigned k = 1; k < octaves && amplitude > 0.0f; ++k) {
        amplitude *= 0.5f;
        x *= 2.0f;
        D3DXVECTOR4 v;
        VectorNoise1(&v, x, offset);
        out->x += amplitude * v.x;
        out->y += amplitude * v.y;
        out->z += amplitude * v.z;
    }
    return out;
}

D3DXVECTOR4* VectorNoise(D3DXVECTOR4* out, const D3DXVECTOR4& p, unsigned dimensions)
{
    InitNoiseVectors();
    const unsigned n = dimensions < 1 ? 1 : (dimensions > 4 ? 4 : dimensions);
    const float* c = Coordinates(p);
    int i[4] = {};
    float f[4] = {};
    for (unsigned k = 0; k < n; ++k) Split(kFrequency * c[k], &i[k], &f[k]);
    D3DXVECTOR4 sum(0, 0, 0, 0);
    // Bit k of corner picks the lower or upper side along axis k. With n = 2, corner 2 has weight
    // (1 - f[0]) f[1] and reads G(P(P(i[0]) + i[1] + 1)). The weights sum to 1.
    for (unsigned corner = 0; corner < (1u << n); ++corner) {
        float weight = 1.0f;
        int h = 0;
        for (unsigned k = 0; k < n; ++k) {
            const bool up = (corner >> k) & 1u;
            weight *= up ? f[k] : 1.0f - f[k];
            const int ck = i[k] + (up ? 1 : 0);
            // Feeding each hash into the next makes the result depend on the order of the
            // coordinates, so (1, 2) and (2, 1) are hashed differently.
            h = k == 0 ? ck : P(h) + ck;
        }
        const D3DXVECTOR4& g = G(P(h));
        sum.x += weight * g.x;
        sum.y += weight * g.y;
        sum.z += weight * g.z;
    }
    *out = sum;
    return out;
}

D3DXVECTOR4* FractalVectorNoise(D3DXVECTOR4* out, const D3DXVECTOR4& p, float amplitude, unsigned octaves,
                                unsigned dimensions)
{
    D3DXVECTOR4 v;
    VectorNoise(&v, p, dimensions);
    D3DXVECTOR4 sum(amplitude * v.x, amplitude * v.y, amplitude * v.z, amplitude * v.w);
    float scale = 1.0f;
    for (unsigned k = 1; k < octaves && scale > 0.0f; ++k) {
        scale *= 0.5f;
        // Positions are derived from p for each octave, and out is written after the loop, so out
        // may be p itself.
        const float m = 1.0f / scale;
        VectorNoise(&v, D3DXVECTOR4(p.x * m, p.y * m, p.z * m, p.w * m), dimensions);
        sum.x += amplitude * scale * v.x;
        sum.y += amplitude * scale * v.y;
        sum.z += amplitude * scale * v.z;
    }
    *out = sum;
    return out;
}

namespace {

// V(x, y, z, w) of the smooth gradient field.
float SmoothValue(const int q[4]) { return S(P(P(P(P(q[3]) + q[2]) + q[1]) + q[0])); }
// U(x, y, z, w) of the difference field.
float DifferenceValue(int x, int y, int z, int w) { return S(P(P(P(P(z) + y) + x) + w)); }

}  // namespace

D3DXVECTOR4* SmoothLatticeGradient(D3DXVECTOR4* out, const D3DXVECTOR4& p)
{
    InitNoiseValues();
    const float* c = Coordinates(p);
    int i[4];
    float f[4];
    for (int k = 0; k < 4; ++k) Split(kFrequency * c[k], &i[k], &f[k]);
    float result[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        int others[3], m = 0;
        for (int k = 0; k < 4; ++k)
            if (k != axis) others[m++] = k;
        // The eight corners span the three axes not being differentiated, w among them, and are
        // weighted linearly.
        for (int corner = 0; corner < 8; ++corner) {
            int q[4];
            float weight = 1.0f;
            for (int o = 0; o < 3; ++o) {
                const int k = others[o];
                const bool up = (corner >> o) & 1;
                weight *= up ? f[k] : 1.0f - f[k];
                q[k] = i[k] + (up ? 1 : 0);
            }
            const float fc = f[axis];
            q[axis] = i[axis] - 1;
            const float before = SmoothValue(q);
            q[axis] = i[axis];
            const float here = SmoothValue(q);
            q[axis] = i[axis] + 1;
            const float after = SmoothValue(q);
            // The three weights sum to 0, so a constant field has no slope; fc = 0.25 gives -0.75,
            // 0.5 and 0.25. At fc = 1 they are 0, -1 and 1, matching the next cell at 0, so the
            // slope is continuous. It is measured per cell, not per unit of p.
            result[axis] += weight * (-(1.0f - fc) * before + (1.0f - 2.0f * fc) * here + fc * after);
        }
    }
    *out = D3DXVECTOR4(result[0], result[1], result[2], 0.0f);
    return out;
}

D3DXVECTOR4* LatticeDifference(D3DXVECTOR4* out, const D3DXVECTOR4& p)
{
    InitNoiseValues();
    const float* c = Coordinates(p);
    int i[4];
    float f[4];
    for (int k = 0; k < 4; ++k) Split(kFrequency * c[k], &i[k], &f[k]);
    D3DXVECTOR4 sum(0, 0, 0, 0);
    // Only the w fraction is used, to blend two slices of forward differences from the cell's base
    // corner.
    for (int slice = 0; slice < 2; ++slice) {
        const int j = i[3] + slice;
        const float weight = slice ? f[3] : 1.0f - f[3];
        const float u0 = DifferenceValue(i[0], i[1], i[2], j);
        sum.x += weight * (DifferenceValue(i[0] + 1, i[1], i[2], j) - u0);
        sum.y += weight * (DifferenceValue(i[0], i[1] + 1, i[2], j) - u0);
        sum.z += weight * (DifferenceValue(i[0], i[1], i[2] + 1, j) - u0);
    }
    *out = sum;
    return out;
}

D3DXVECTOR4* FractalLatticeGradient(D3DXVECTOR4* out, const D3DXVECTOR4& p, float amplitude, unsigned octaves)
{
    D3DXVECTOR4 v;
    SmoothLatticeGradient(&v, p);
    D3DXVECTOR4 sum(amplitude * v.x, amplitude * v.y, amplitude * v.z, amplitude * v.w);
    float scale = 1.0f;
    for (unsigned k = 1; k < octaves && scale > 0.0f; ++k) {
        scale *= 0.5f;
        const float m = 1.0f / scale;
        // Finer octaves cost 8 lattice values each, against 72 for the smooth gradient.
        LatticeDifference(&v, D3DXVECTOR4(p.x * m, p.y * m, p.z * m, p.w * m));
        sum.x += amplitude * scale * v.x;
        sum.y += amplitude * scale * v.y;
        sum.z += amplitude * scale * v.z;
    }
    *out = sum;
    return out;
}

}  // namespace engine
