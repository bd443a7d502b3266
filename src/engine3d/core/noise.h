// Noise on an integer lattice: a smooth one-dimensional scalar noise and its
// octave sums, vector noises in one to four dimensions, two gradient-like
// fields of a four-dimensional lattice and the cube root that builds the
// random vectors. Three process-wide tables: a fixed permutation P, 256
// values S in [0, 1) and 256 vectors G, the last two drawn once from the
// engine's random generator. Every function builds the tables it reads on its
// first use. One unit of input spans 16 lattice cells; table indexes wrap at
// 256, so the noise repeats every 16 units.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

namespace engine {

// P[i mod 256].
int NoisePermutation(int i);
// Build S and G once (later calls do nothing).
void InitNoiseValues();
void InitNoiseVectors();
// S[i mod 256] and G[i mod 256] (tables built on demand).
float NoiseValue(int i);
const D3DXVECTOR4& NoiseVector(int i);

// The cube root by iteration until the cube is within tolerance.
float CubeRoot(float x, float tolerance);
inline float CubeRoot(float x) { return CubeRoot(x, 0.001f); }

// Smooth scalar noise in [0, 1).
float Noise1(float x);
// Sum over k < octaves of Noise1(x 2^k) / 2^k; 0 for no octaves.
float FractalNoise1(float x, unsigned octaves);
// The same with 2 Noise1 - 1 in each term.
float SignedFractalNoise1(float x, unsigned octaves);

// Vector noises (w 0 unless said).
D3DXVECTOR4* VectorNoise1(D3DXVECTOR4* out, float x, int offset);
// The first octave without the offset, finer octaves with it.
D3DXVECTOR4* FractalVectorNoise1(D3DXVECTOR4* out, float x, unsigned octaves, int offset);
// Multilinear blend of table vectors over the cell of the first n (1 to 4)
// coordinates of p.
D3DXVECTOR4* VectorNoise(D3DXVECTOR4* out, const D3DXVECTOR4& p, unsigned dimensions);
D3DXVECTOR4* FractalVectorNoise(D3DXVECTOR4* out, const D3DXVECTOR4& p, float amplitude, unsigned octaves,
                                unsigned dimensions);
// The gradient of a field that is a quadratic B-spline along the
// differentiated axis and linear along the others.
D3DXVECTOR4* SmoothLatticeGradient(D3DXVECTOR4* out, const D3DXVECTOR4& p);
// Differences of lattice values: constant inside a cell in x, y and z,
// linear in w.
D3DXVECTOR4* LatticeDifference(D3DXVECTOR4* out, const D3DXVECTOR4& p);
// The smooth field for the first octave, the difference field for the finer.
D3DXVECTOR4* FractalLatticeGradient(D3DXVECTOR4* out, const D3DXVECTOR4& p, float amplitude, unsigned octaves);

}  // namespace engine
