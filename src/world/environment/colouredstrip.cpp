/*
 * Draws a four-cornered coloured strip, either in screen coordinates or in the world. Both ways
 * build their vertices on the stack, copy them through Fill into one shared buffer and, only if
 * that succeeds, let Draw set the states and draw. Each fill overwrites the last.
 */
#include "world/environment/colouredstrip.h"

#include <cstring>

#include "engine3d/device/device.h"

void CColouredStrip::Release()
{
    if (m_pBuffer) m_pBuffer->Release();
    m_pBuffer = nullptr;
}

bool CColouredStrip::Fill(C3DDevice* device, const void* vertices, UINT bytes)
{
    if (!device || !device->GetDevice()) return false;
    // Room for four pre-transformed coloured corners, the larger kind.
    constexpr UINT kCapacity = 4 * 20;
    // Made on first use and kept until Release; a managed buffer survives a device reset.
    if (!m_pBuffer) m_pBuffer = device->CreateVertexBuffer(kCapacity, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED);
    void* data = nullptr;
    if (!m_pBuffer || bytes > kCapacity || FAILED(m_pBuffer->Lock(0, bytes, &data, 0)) || !data) return false;
    std::memcpy(data, vertices, bytes);
    m_pBuffer->Unlock();
    return true;
}

void CColouredStrip::Draw(C3DDevice* device, DWORD fvf, UINT stride)
{
    device->SetLighting(FALSE);
    device->SetActiveStageCount(1);
    // Colour and alpha come from the vertices alone, so a bound texture has no effect.
    device->SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
    device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
    device->SetFVF(fvf);
    device->SetStreamSource(0, m_pBuffer, stride);
    // The two triangles use corners 0, 1, 2 and 1, 2, 3, so corners must run in zigzag order, not
    // around the edge.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void CColouredStrip::DrawOnScreen(C3DDevice* device, const float corners[4][2], const D3DCOLOR colours[4])
{
    struct SVertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    } vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = {corners[i][0], corners[i][1], 0.999f, 1.0f, colours[i]};
    if (!Fill(device, vertices, sizeof(vertices))) return;
    // Over the screen without depth or fog; in the world the plane takes the
    // fog its caller chose.
    device->SetFogEnable(FALSE);
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    Draw(device, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, sizeof(SVertex));
    // Depth testing and writing end switched on whatever they were before, while fog stays off.
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
}

void CColouredStrip::DrawInWorld(C3DDevice* device, const D3DXVECTOR4 corners[4], D3DCOLOR colour)
{
    struct SVertex {
        float x, y, z;
        D3DCOLOR colour;
    } vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = {corners[i].x, corners[i].y, corners[i].z, colour};
    if (!Fill(device, vertices, sizeof(vertices))) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The corners are already world positions, so a leftover world matrix would move them.
    device->SetWorldMatrix(identity, 0);
    Draw(device, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(SVertex));
}
