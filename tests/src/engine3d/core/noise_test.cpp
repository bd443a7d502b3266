// The lattice noise functions against their tables.
#include "engine3d/core/noise.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace engine;

TEST(LatticeNoise, ThePermutationIsFixedAndComplete)
{
    const int head[16] = {225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70, 213, 69, 158, 33, 252};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(NoisePermutation(i), head[i]) << i;
    std::set<int> seen;
    for (int i = 0; i < 256; ++i) seen.insert(NoisePermutation(i));
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(NoisePermutation(-1), NoisePermutation(255));
    EXPECT_EQ(NoisePermutation(256 + 3), NoisePermutation(3));
}

TEST(LatticeNoise, ScalarNoiseMeetsItsLatticeValues)
{
    for (int k : {0, 1, 7, 15, 200, 255, -1, -37}) {
        const float x = static_cast<float>(k) / 16.0f;
        EXPECT_EQ(Noise1(x), NoiseValue(NoisePermutation(k))) << k;
        // Halfway between two lattice points: the mean.
        const float mid = (static_cast<float>(k) + 0.5f) / 16.0f;
        const float mean = 0.5f * NoiseValue(NoisePermutation(k)) + 0.5f * NoiseValue(NoisePermutation(k + 1));
        EXPECT_FLOAT_EQ(Noise1(mid), mean) << k;
    }
    for (float x : {0.0f, 0.375f, 3.8125f, -2.5625f}) {
        EXPECT_EQ(FractalNoise1(x, 0), 0.0f);
        EXPECT_EQ(FractalNoise1(x, 1), Noise1(x));
        EXPECT_EQ(SignedFractalNoise1(x, 1), 2.0f * Noise1(x) - 1.0f);
        EXPECT_FLOAT_EQ(FractalNoise1(x, 2), Noise1(x) + 0.5f * Noise1(2.0f * x));
        // 256 lattice cells of 1/16: the noise repeats every 16 units.
        EXPECT_EQ(Noise1(x + 16.0f), Noise1(x));
        D3DXVECTOR4 a, b;
        VectorNoise1(&a, x, 3);
        VectorNoise1(&b, x + 16.0f, 3);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.z, b.z);
        const float n = Noise1(x);
        EXPECT_GE(n, 0.0f);
        EXPECT_LT(n, 1.0f);
    }
}

TEST(LatticeNoise, VectorNoisesAndTheirOctaves)
{
    const float x = 0.4321f;
    D3DXVECTOR4 first, zeroOctaves, oneOctave, otherOffset, twoOctaves, twoOther;
    VectorNoise1(&first, x, 0);
    FractalVectorNoise1(&zeroOctaves, x, 0, 9);
    FractalVectorNoise1(&oneOctave, x, 1, 9);
    FractalVectorNoise1(&otherOffset, x, 1, 123);
    for (const D3DXVECTOR4* v : {&zeroOctaves, &oneOctave, &otherOffset}) {
        EXPECT_EQ(v->x, first.x);
        EXPECT_EQ(v->y, first.y);
        EXPECT_EQ(v->z, first.z);
    }
    // The offset moves the finer octaves only.
    FractalVectorNoise1(&twoOctaves, x, 2, 9);
    FractalVectorNoise1(&twoOther, x, 2, 123);
    EXPECT_NE(twoOctaves.x, twoOther.x);

    // One dimension reads x only.
    D3DXVECTOR4 a, b;
    VectorNoise(&a, D3DXVECTOR4(0.3f, 1.0f, 2.0f, 3.0f), 1);
    VectorNoise(&b, D3DXVECTOR4(0.3f, -7.0f, 0.1f, 9.0f), 1);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, 0.0f);
    // At a lattice point of all four coordinates the blend is one table
    // vector: G[P[P[P[c0] + c1] + c2] + c3].
    VectorNoise(&a, D3DXVECTOR4(2.0f / 16, 5.0f / 16, 7.0f / 16, 11.0f / 16), 4);
    const int h = NoisePermutation(NoisePermutation(NoisePermutation(2) + 5) + 7) + 11;
    const D3DXVECTOR4& g = NoiseVector(NoisePermutation(h));
    EXPECT_FLOAT_EQ(a.x, g.x);
    EXPECT_FLOAT_EQ(a.y, g.y);
    EXPECT_FLOAT_EQ(a.z, g.z);
}

TEST(LatticeNoise, TheVectorTableIsCentred)
{
    InitNoiseVectors();
    double sum[4] = {};
    for (int i = 0; i < 256; ++i) {
        const D3DXVECTOR4& g = NoiseVector(i);
        sum[0] += g.x;
        sum[1] += g.y;
        sum[2] += g.z;
        sum[3] += g.w;
        EXPECT_LT(g.x * g.x + g.y * g.y + g.z * g.z, 4.0f);
    }
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-4);
}

TEST(LatticeNoise, CubeRoot)
{
    EXPECT_NEAR(CubeRoot(-8.0f, 0.001f), -2.0f, 0.01f);
    EXPECT_NEAR(CubeRoot(27.0f, 0.001f), 3.0f, 0.01f);
    EXPECT_NEAR(CubeRoot(0.125f, 0.001f), 0.5f, 0.01f);
    EXPECT_EQ(CubeRoot(0.0f, 0.001f), 0.0f);
    // A tolerance below the float spacing still ends.
    EXPECT_NEAR(CubeRoot(0.3f, 0.0f), 0.6694f, 0.001f);
}

TEST(LatticeNoise, LatticeFields)
{
    // Inside one cell in x, y and z at a fixed w the difference field is
    // constant.
    D3DXVECTOR4 a, b, c;
    LatticeDifference(&a, D3DXVECTOR4(0.3f / 16, 4.1f / 16, 7.9f / 16, 0.25f));
    LatticeDifference(&b, D3DXVECTOR4(0.9f / 16, 4.7f / 16, 7.2f / 16, 0.25f));
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, 0.0f);
    LatticeDifference(&c, D3DXVECTOR4(1.3f / 16, 4.1f / 16, 7.9f / 16, 0.25f));
    EXPECT_NE(a.x, c.x);
    // The fractal gradient's first octave is the smooth gradient.
    D3DXVECTOR4 smooth, fractal;
    const D3DXVECTOR4 p(0.11f, 0.52f, -0.3f, 0.7f);
    SmoothLatticeGradient(&smooth, p);
    FractalLatticeGradient(&fractal, p, 2.0f, 1);
    EXPECT_FLOAT_EQ(fractal.x, 2.0f * smooth.x);
    EXPECT_FLOAT_EQ(fractal.z, 2.0f * smooth.z);
    EXPECT_EQ(smooth.w, 0.0f);
}

}  // namespace
