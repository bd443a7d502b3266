/*
 * Fills and draws a vertex buffer of screen quads for one frame at a time. The calls go Clear,
 * Begin, AddQuad, End, Draw: Begin locks the reserved room, AddQuad copies into it, and End
 * unlocks it and publishes the triangle count that Draw uses. If Begin fails, AddQuad and End do
 * nothing and the old count stays, which is why Clear comes first. Draw sets only the stream,
 * leaving texture, vertex format and states to the caller.
 */
#include "hud/overlays/overlaylayer.h"

#include <algorithm>

#include "draw2d/graphicset.h"

bool COverlayLayer::Create(C3DDevice* device)
{
    if (!device) return false;
    m_nTriangles = 0;
    return m_slot.Create(device, m_nCapacity * sizeof(SOverlayVertex), OVERLAY_FVF, sizeof(SOverlayVertex)) != nullptr;
}

void COverlayLayer::Release()
{
    // A buffer still locked by an open Begin is unlocked before it is dropped.
    if (m_pWrite) m_slot.Unlock();
    m_pWrite = nullptr;
    m_slot.Drop();
    m_nTriangles = 0;
}

bool COverlayLayer::Begin(UINT triangles)
{
    m_nWritten = 0;
    m_nLastWritten = 0;
    // Counted in vertices and kept to whole triangles: with a capacity of 100, a request for 40
    // triangles (120 vertices) is cut to 99.
    m_nReserved = std::min(triangles * 3, m_nCapacity - m_nCapacity % 3);
    if (!Exists() || m_nReserved == 0) return false;
    void* data = nullptr;
    if (!m_slot.Write(m_nReserved * sizeof(SOverlayVertex), &data) || !data) {
        m_nReserved = 0;
        return false;
    }
    m_pWrite = static_cast<SOverlayVertex*>(data);
    return true;
}

void COverlayLayer::AddQuad(float x0, float y0, float x1, float y1, const float uv[4], D3DCOLOR colour, float z)
{
    if (!HasRoom(1)) return;
    const float uL = uv[0], vT = uv[1], uR = uv[2], vB = uv[3];
    // The two triangles wind in opposite directions, so the caller must turn culling off or half
    // of each quad vanishes.
    const SOverlayVertex quad[6] = {
        {x0, y0, z, 1.0f, colour, uL, vT}, {x0, y1, z, 1.0f, colour, uL, vB}, {x1, y0, z, 1.0f, colour, uR, vT},
        {x0, y1, z, 1.0f, colour, uL, vB}, {x1, y0, z, 1.0f, colour, uR, vT}, {x1, y1, z, 1.0f, colour, uR, vB},
    };
    std::copy(quad, quad + 6, m_pWrite + m_nWritten);
    m_nWritten += 6;
}

void COverlayLayer::End()
{
    if (!m_pWrite) return;
    m_slot.Unlock();
    m_pWrite = nullptr;
    m_nTriangles = m_nWritten / 3;
    m_nLastWritten = m_nWritten;
}

void COverlayLayer::Draw(C3DDevice* device)
{
    if (!device || !m_nTriangles || !Exists()) return;
    m_slot.SetStream(device, 0);
    if (device->GetMode() == 2)
        device->DrawPrimitiveEmulated(D3DPT_TRIANGLELIST, m_slot.GetStartVertex(), m_nTriangles);
    else
        device->DrawPrimitive(D3DPT_TRIANGLELIST, m_slot.GetStartVertex(), m_nTriangles);
}

void GetGraphicUV(DWORD graphic, float uv[4])
{
    const float* record = GetGraphicUV(graphic);
    for (int i = 0; i < 4; ++i) uv[i] = record ? record[i] : 0.0f;
}
