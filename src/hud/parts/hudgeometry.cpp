/*
 * Works out the geometry and sets the device states for flat quads and markers on the sea plane.
 * One part gives an orientation matrix or transformed corners, another writes a quad's vertices
 * with its texture window, and the two state functions bracket the draw calls. Nothing is kept
 * between calls, so the caller supplies the vertex memory and binds the textures.
 */
#include "hud/parts/hudgeometry.h"

#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"

D3DXMATRIX MatrixFromFlowDirection(const float direction[4])
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    MatrixFromDirection(&m, D3DXVECTOR4(direction[0], direction[1], direction[2], 0.0f),
                        D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    // Negating both the x and z columns is a half turn about y, so a quad's winding does not
    // change.
    for (int row = 0; row < 4; ++row) {
        m.m[row][0] = -m.m[row][0];
        m.m[row][2] = -m.m[row][2];
    }
    return m;
}

void TransformMarkerCorners(const D3DXMATRIX& m, const float corners[4][2], float out[4][2])
{
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0], z = corners[i][1];
        out[i][0] = x * m._11 + z * m._31 + m._41;
        out[i][1] = x * m._13 + z * m._33 + m._43;
    }
}

SMapWindow GetMapWindowUV(const float position[4], float s)
{
    const auto coordinate = [](float world) {
        // The cast cuts towards zero and the remainder keeps its sign; the offset 51200 keeps the
        // sum positive. x = 1000000 gives 61200 and about 0.448, x = -1000000 gives 41200 and
        // about 0.302.
        const long long cell = static_cast<long long>(world * 0.01f);
        return static_cast<float>(cell % 25600 + 51200) * 7.3242186e-6f;
    };
    const float u = coordinate(position[0]), v = coordinate(position[2]);
    return {u - s, v - s, u + s, v + s};
}

SMapQuadVertex* WriteMapQuad(const float position[4], SMapQuadVertex* cursor, float s, float e, D3DCOLOR colour)
{
    const SMapWindow w = GetMapWindowUV(position, s);
    cursor[0] = {-e, 0.0f, -e, colour, w.left, w.top, 0.0f, 0.0f};
    cursor[1] = {e, 0.0f, -e, colour, w.right, w.top, 1.0f, 0.0f};
    cursor[2] = {-e, 0.0f, e, colour, w.left, w.bottom, 0.0f, 1.0f};
    cursor[3] = {e, 0.0f, e, colour, w.right, w.bottom, 1.0f, 1.0f};
    return cursor + 4;
}

void SetFlowQuadStates(C3DDevice& device)
{
    device.SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device.SetTexCoordIndex(0, 0);
    device.SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    device.SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    device.SetStage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TEXTURE);
    device.SetTexCoordIndex(1, 1);
    device.SetTextureFilter(1, D3DTEXF_POINT, D3DTEXF_POINT);
    device.SetAlphaBlendEnable(TRUE);
    device.SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device.SetZWriteEnable(FALSE);
    device.SetFogEnable(FALSE);
    device.SetLighting(FALSE);
}

// Call it after the last masked draw. Blending, fog and lighting stay as SetFlowQuadStates left
// them.
void RestoreFlowQuadStates(C3DDevice& device)
{
    device.SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    device.SetStage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
    device.SetTexCoordIndex(1, 1);
    device.SetDeviceTexture(1, nullptr);
    device.SetZWriteEnable(TRUE);
}
