// One vertex layer of an overlay: a dynamic buffer of pre-transformed,
// coloured, textured vertices (28 bytes, XYZRHW | DIFFUSE | TEX1) drawn as
// one triangle list with one texture. A frame reserves what its items need
// (never more than the layer holds), writes quads while the reservation has
// room, and ends with the count of what was written; an item that does not
// fit is left out for that frame.
#pragma once

#include "d3d9/d3d9.h"
#include "draw2d/drawprimitive.h"
#include "draw2d/sprite.h"

struct SOverlayVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(SOverlayVertex) == 28, "the overlay vertex is 28 bytes");
constexpr DWORD OVERLAY_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class COverlayLayer {
public:
    explicit COverlayLayer(UINT capacity) : m_nCapacity(capacity) {}

    bool Create(C3DDevice* device);
    bool Exists() const { return m_slot.GetBuffer() != nullptr; }
    void Release();
    UINT GetCapacity() const { return m_nCapacity; }

    // The counts of the frame set to 0.
    void Clear() { m_nTriangles = 0; }
    // Reserves room for so many triangles, cut to the capacity; false when
    // nothing can be written.
    bool Begin(UINT triangles);
    bool IsOpen() const { return m_pWrite != nullptr; }
    // Whether so many more quads fit into the reservation.
    bool HasRoom(UINT quads) const { return m_pWrite && m_nWritten + 6 * quads <= m_nReserved; }
    // A quad over (x0, y0)-(x1, y1) with the texture rectangle uv (left,
    // top, right, bottom); nothing when it does not fit.
    void AddQuad(float x0, float y0, float x1, float y1, const float uv[4], D3DCOLOR colour, float z);
    // Sets the triangle count to what was written and unlocks.
    void End();

    UINT GetTriangles() const { return m_nTriangles; }
    UINT GetWritten() const { return m_nLastWritten; }
    // One triangle list of the frame's triangles; nothing without any.
    void Draw(C3DDevice* device);

private:
    CVertexBufferSlot m_slot;
    UINT m_nCapacity;
    UINT m_nTriangles = 0;
    UINT m_nReserved = 0;
    UINT m_nWritten = 0;
    UINT m_nLastWritten = 0;
    SOverlayVertex* m_pWrite = nullptr;
};

// The texture rectangle of a graphic (zeros without a record).
void GetGraphicUV(DWORD graphic, float uv[4]);
