// What the map parts share: the orientation of a flat marker or quad along
// a direction on the sea plane, the window of the compass-map texture
// around a position, the textured map quad, the two-stage masked drawing
// of the compass and survey quads, and the vertex layouts they write.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class C3DDevice;

// FVF 578 (XYZ | DIFFUSE | TEX2): a quad vertex on the sea plane.
struct SMapQuadVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u0, v0, u1, v1;
};
inline constexpr DWORD MAP_QUAD_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
// FVF 324 (XYZRHW | DIFFUSE | TEX1) and FVF 260 (XYZRHW | TEX1): screen
// vertices.
struct SScreenColourVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
inline constexpr DWORD SCREEN_COLOUR_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
struct SScreenVertex {
    float x, y, z, rhw;
    float u, v;
};
inline constexpr DWORD SCREEN_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Identity, then the basis whose z row is the normalised direction and whose
// x row is up x direction (up = +y), with the x and z columns negated.
D3DXMATRIX MatrixFromFlowDirection(const float direction[4]);
// The four corners (x, 0, z) transformed by m, as screen points (x, z): the
// ship and town markers.
void TransformMarkerCorners(const D3DXMATRIX& m, const float corners[4][2], float out[4][2]);

// The compass-map window of half size s around a world position:
// (u - s, v - s, u + s, v + s) with u = (trunc(x / 100) mod 25600 + 51200)
// / 136533.33 (the C remainder) and v likewise from z.
struct SMapWindow {
    float left, top, right, bottom;
};
SMapWindow GetMapWindowUV(const float position[4], float s);
// Four vertices at y = 0 from (-e, -e) to (e, e) with the window's
// coordinates and the second set (0, 0) to (1, 1); answers the next vertex.
SMapQuadVertex* WriteMapQuad(const float position[4], SMapQuadVertex* cursor, float s, float e, D3DCOLOR colour);

// Stage 0: the texture's colour, alpha times the vertex alpha (coordinates
// 0, wrapped, linear); stage 1: alpha times its texture's alpha
// (coordinates 1, point); blended, no z writes, fog or lighting. The
// restore puts the stages back and turns z writes on.
void SetFlowQuadStates(C3DDevice& device);
void RestoreFlowQuadStates(C3DDevice& device);
