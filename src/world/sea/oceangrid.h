// The projected grid the flat and simple wave oceans draw: a fixed grid of
// points in screen space (x across, y up, z -1) that the vertex shaders
// turn into view rays and cut with the water plane, its strip of indices,
// and the view of one frame: the camera moved near the origin, the band of
// the view plane where the water lies and the vertex constants that carry
// them.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/device.h"
#include "win32/windef.h"

class CDXOcean;
class IOceanEnvironment;

// Row heights of the flat grid: five finer rows at the top edge, then even
// rows down to -1.
std::vector<float> FlatOceanGridRows(UINT rows);
// Row heights of the wave grid: y = 1.5 t - 0.5 t^2, t = 1 - 2 i / (rows - 1)
// (1 at the top, -2 at the bottom).
std::vector<float> WaveOceanGridRows(UINT rows);
// One strip over the grid, rows joined alternately:
// (rows - 1)(2 columns + 1) - 1 indices.
std::vector<WORD> OceanGridIndices(UINT columns, UINT rows);
// Positions (2 j / (columns - 1) - 1, row y, -1) of the grid into a vertex
// buffer and the strip into an index buffer, write-only and managed,
// software processing without vertex shader 1.1; false (nothing kept) on
// failure.
bool CreateOceanGrid(C3DDevice* device, UINT columns, const std::vector<float>& rowY, IDirect3DVertexBuffer9** vertices,
                     IDirect3DIndexBuffer9** indices);

// The view of one frame.
struct SOceanGridView {
    CCamera moved;              // the camera moved to (x mod D, y, z mod D)
    D3DXVECTOR4 offset;         // the move
    D3DXMATRIX viewProjection;  // of the moved camera, as the device draws
    float width = 0.0f;         // of the view window at unit distance
    float bottom = 0.0f, top = 0.0f;
};

// The moved camera, its view-projection and the view window, with the
// flat ocean's one-pixel margins or without them (the wave ocean's).
void BeginOceanGridView(const CCamera& camera, const D3DVIEWPORT9& viewport, float farDistance, bool margins,
                        SOceanGridView& view);
// Narrows the band to where the water plane lies between the camera's near
// distance and far (the larger of minimum extent and the camera's far);
// false when no water is seen.
bool LimitOceanGridBand(const CCamera& camera, float seaLevel, float minimumExtent, SOceanGridView& view);

// c0-c3 the grid-to-world ray transform, c4-c7 the view-projection
// (transposed), c15 and c16 with the sun, c18 for a shoal map, c19 the
// moved camera, c20 the water plane, c28 and c29 the lit water colours,
// c25-c27 the common constants and c93 the fog mode (linear, exp, exp2,
// none) the shaders fog with.
void SetOceanGridConstants(C3DDevice* device, CDXOcean& ocean, const SOceanGridView& view, int shoalKind);
// Pixel shader c4 and c5: the first two rows of the transposed
// view-projection with their world-y entries 0; c6 (toward the sun,
// reflection scale) and c7 (sun colour, specular power) with the sun; c10
// the fog colour.
void SetOceanPixelConstants(C3DDevice* device, const SOceanGridView& view, const IOceanEnvironment& env);
