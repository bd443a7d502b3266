/*
 * Builds and draws vertex buffers that hold several coloured quads of one tile. BuildColouredQuads
 * fills the buffer at update time; at draw time BeginColouredQuads must succeed first, since it
 * binds the stream and format that each DrawColouredQuad call relies on.
 */
#include "draw2d/quadbuild.h"

bool BuildColouredQuads(CFlatTile& tile, CVertexBufferSlot& vertices, C3DDevice* device, BOOL force, UINT quads,
                        const std::function<void(SSpriteVertex* v, const RECT& screen)>& write)
{
    if (force && vertices.GetBuffer()) vertices.Drop();
    if (!tile.IsDirty() && vertices.GetBuffer()) return false;
    const RECT rect = tile.GetRect();
    // The dirty mark stays set here, so the quads are written once the rectangle has a size.
    if (IsRectEmpty(&rect)) return false;
    // Four 28-byte vertices a quad: 5 quads take 560 bytes and the buffer 1120. That size is fixed
    // at creation, so a tile must keep to its quad count.
    const auto bytes = static_cast<UINT>(std::size_t{quads} * 4 * sizeof(SSpriteVertex));
    if (!vertices.GetBuffer() && !vertices.Create(device, 2 * bytes, kSpriteFVF, sizeof(SSpriteVertex))) return false;
    void* data = nullptr;
    const bool written = vertices.Write(bytes, &data);
    if (written) {
        write(static_cast<SSpriteVertex*>(data), tile.GetScreenRect());
        vertices.Unlock();
    }
    tile.SetDirty(FALSE);
    return written;
}

bool BeginColouredQuads(const CFlatTile& tile, CVertexBufferSlot& vertices, C3DDevice* device, const RECT& clip)
{
    if (!IsDrawable(tile, vertices, clip)) return false;
    SetClampAddress(device);
    tile.SetBlendStates(device);
    SetLinearFilter(device, tile.TestFlag(CDrawPrimitive::FLAG_SCALED));
    device->SetFVF(kSpriteFVF);
    vertices.SetStream(device, 0);
    return true;
}

void DrawColouredQuad(C3DDevice* device, const CVertexBufferSlot& vertices, UINT quad, IDirect3DBaseTexture9* texture)
{
    device->SetDeviceTexture(0, texture);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, vertices.GetStartVertex() + 4 * quad, 2);
}
