/*
 * Turns graphic ids into textured quads and draws them. An id is resolved through the graphic
 * manager to texture coordinates, a texture and a natural size, and the setters store the id,
 * rectangle and colours. Update then writes four vertices into the sprite's own buffer slot when
 * something changed, and Draw binds the texture and draws them as a strip. Update therefore has to
 * run before Draw, which shows nothing until a quad exists. CSprite keeps a colour in each vertex,
 * while CFlatSprite uses one colour for the whole quad.
 */
#include "draw2d/sprite.h"

#include <algorithm>

// The uv array holds left, top, right, bottom; colours run top-left, top-right, bottom-left,
// bottom-right. The pointer moves on by four, so further calls append, but separate quads do not
// join into one strip.
void WriteStripQuad(SSpriteVertex*& out, float l, float t, float r, float b, const float uv[4],
                    const D3DCOLOR colours[4])
{
    out[0] = {l, t, 1.0f, 1.0f, colours[0], uv[0], uv[1]};
    out[1] = {r, t, 1.0f, 1.0f, colours[1], uv[2], uv[1]};
    out[2] = {l, b, 1.0f, 1.0f, colours[2], uv[0], uv[3]};
    out[3] = {r, b, 1.0f, 1.0f, colours[3], uv[2], uv[3]};
    out += 4;
}

void WriteStripQuad(SSpriteVertex*& out, float l, float t, float r, float b, const float uv[4], D3DCOLOR colour)
{
    const D3DCOLOR colours[4] = {colour, colour, colour, colour};
    WriteStripQuad(out, l, t, r, b, uv, colours);
}

void WriteStripQuad(SFlatSpriteVertex*& out, float l, float t, float r, float b, const float uv[4])
{
    out[0] = {l, t, 1.0f, 1.0f, uv[0], uv[1]};
    out[1] = {r, t, 1.0f, 1.0f, uv[2], uv[1]};
    out[2] = {l, b, 1.0f, 1.0f, uv[0], uv[3]};
    out[3] = {r, b, 1.0f, 1.0f, uv[2], uv[3]};
    out += 4;
}

void WriteListQuad(SSpriteVertex*& out, float l, float t, float r, float b, const float uv[4],
                   const D3DCOLOR colours[4])
{
    const SSpriteVertex tl{l, t, 1.0f, 1.0f, colours[0], uv[0], uv[1]};
    const SSpriteVertex tr{r, t, 1.0f, 1.0f, colours[1], uv[2], uv[1]};
    const SSpriteVertex bl{l, b, 1.0f, 1.0f, colours[2], uv[0], uv[3]};
    const SSpriteVertex br{r, b, 1.0f, 1.0f, colours[3], uv[2], uv[3]};
    // Six vertices make two independent triangles, so many quads can share one draw call. The two
    // wind in opposite directions, so face culling has to be off for both to show.
    out[0] = tl, out[1] = tr, out[2] = bl, out[3] = tr, out[4] = bl, out[5] = br;
    out += 6;
}

void WriteListQuad(SSpriteVertex*& out, const RECT& s, const float uv[4], D3DCOLOR colour)
{
    const D3DCOLOR colours[4] = {colour, colour, colour, colour};
    WriteListQuad(out, static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.right),
                  static_cast<float>(s.bottom), uv, colours);
}

const float* GetGraphicUV(DWORD id)
{
    const CGraphicManager* graphics = GetGraphicManager();
    // The element is checked first, so an unknown id yields null, which the Update methods treat
    // as nothing to draw.
    return graphics && graphics->GetElement(id) ? graphics->GetUV(id) : nullptr;
}

IDirect3DTexture9* GetGraphicTexture(DWORD id)
{
    const CGraphicManager* graphics = GetGraphicManager();
    return graphics ? graphics->GetTexture(id) : nullptr;
}

SIZE GetGraphicSize(DWORD id)
{
    const CGraphicManager* graphics = GetGraphicManager();
    return graphics ? graphics->GetSize(id) : SIZE{0, 0};
}

BOOL IsDrawable(const CFlatTile& tile, const CVertexBufferSlot& vertices, const RECT& clip)
{
    if (!vertices.GetBuffer() || !tile.GetOwner()) return FALSE;
    const RECT mine = tile.GetScreenRect();
    RECT both;
    // Rectangles that only touch do not count: one ending at x = 100 and a clip starting at 100
    // give FALSE.
    return IntersectRect(&both, &mine, &clip);
}

// ---------------------------------------------------------------------------
// CSprite

void CSprite::SetGraphic(DWORD id, int x, int y, D3DCOLOR colour)
{
    const D3DCOLOR colours[4] = {colour, colour, colour, colour};
    SetGraphic(id, x, y, colours);
}

void CSprite::SetGraphic(DWORD id, int x, int y, const D3DCOLOR colours[4])
{
    m_dwGraphic = id;
    const SIZE size = GetGraphicSize(id);
    CDrawPrimitive::SetRect(x, y, size.cx, size.cy);
    std::copy(colours, colours + 4, m_colours);
    // The colours are baked into the vertices, so a change shows only after they are rewritten.
    SetDirty(TRUE);
}

// Uses the given size instead of the graphic's own, so the image is stretched to fit.
void CSprite::SetGraphicInRect(DWORD id, int x, int y, int width, int height, D3DCOLOR colour)
{
    m_dwGraphic = id;
    CFlatTile::SetRectColour(x, y, width, height, colour);
}

// Keeps rectangle and colours; a graphic of another size is stretched into the old rectangle.
void CSprite::SetGraphicId(DWORD id)
{
    m_dwGraphic = id;
    SetDirty(TRUE);
}

// Rebuilds the quad only when it is dirty, forced or has no buffer. An empty rectangle or a failed
// Create returns with the dirty flag still set, so a later call tries again. Missing texture
// coordinates clear the flag, and the sprite stays hidden until it is changed or forced.
void CSprite::WriteQuad(C3DDevice* device, BOOL force, const float* uv, SIZE natural, BOOL setScaled)
{
    if (force && m_vertices.GetBuffer()) m_vertices.Drop();
    if (!IsDirty() && m_vertices.GetBuffer()) return;
    if (IsRect16Empty(m_rect)) return;
    if (!m_vertices.GetBuffer() && !m_vertices.Create(device, kBufferBytes, kSpriteFVF, sizeof(SSpriteVertex))) return;
    m_bHasQuad = FALSE;
    void* data = nullptr;
    // Without texture coordinates there is nothing to show: no quad is
    // built from them and the sprite is not drawn.
    if (uv && m_vertices.Write(kUpdateBytes, &data)) {
        const RECT s = GetScreenRect();
        auto* v = static_cast<SSpriteVertex*>(data);
        WriteStripQuad(v, static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.right),
                       static_cast<float>(s.bottom), uv, m_colours);
        // A 64x32 graphic in a 128x32 rectangle counts as scaled, and DrawQuad passes that flag to
        // SetLinearFilter.
        if (setScaled) SetScaled(m_rect.right - m_rect.left != natural.cx || m_rect.bottom - m_rect.top != natural.cy);
        m_vertices.Unlock();
        m_bHasQuad = TRUE;
    }
    SetDirty(FALSE);
}

void CSprite::Update(C3DDevice* device, BOOL force)
{
    WriteQuad(device, force, GetGraphicUV(m_dwGraphic), GetGraphicSize(m_dwGraphic), TRUE);
}

int CSprite::DrawQuad(C3DDevice* device, const RECT& clip, IDirect3DBaseTexture9* texture)
{
    if (!IsDrawable(*this, m_vertices, clip) || !m_bHasQuad) return 0;
    SetLinearFilter(device, TestFlag(FLAG_SCALED));
    SetClampAddress(device);
    // SELECTARG2 takes the second colour argument alone, without multiplying by the texture's
    // colour. MODULATE is put back after the draw so that later primitives do not inherit the
    // change.
    device->SetTextureStageState(0, D3DTSS_COLOROP, m_bColourOnly ? D3DTOP_SELECTARG2 : D3DTOP_MODULATE);
    device->SetFVF(kSpriteFVF);
    device->SetDeviceTexture(0, texture);
    SetBlendStates(device);
    m_vertices.SetStream(device, 0);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_vertices.GetStartVertex(), 2);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    UnbindTextureAndStream(device);
    return 1;
}

int CSprite::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    // The texture is looked up on each draw and not stored in the sprite.
    return DrawQuad(device, listScreen, GetGraphicTexture(m_dwGraphic));
}

// ---------------------------------------------------------------------------
// CFlatSprite

void CFlatSprite::SetGraphic(DWORD id, int x, int y, D3DCOLOR colour)
{
    m_dwGraphic = id;
    const SIZE size = GetGraphicSize(id);
    CDrawPrimitive::SetRect(x, y, size.cx, size.cy);
    // Only the first colour slot is used; Draw reads it directly, so it never enters the vertices.
    m_colours[0] = colour;
}

// Follows the same steps as CSprite::WriteQuad, but with a vertex format that has no colour.
void CFlatSprite::Update(C3DDevice* device, BOOL force)
{
    if (force && m_vertices.GetBuffer()) m_vertices.Drop();
    if (!IsDirty() && m_vertices.GetBuffer()) return;
    if (IsRect16Empty(m_rect)) return;
    if (!m_vertices.GetBuffer() && !m_vertices.Create(device, kBufferBytes, kFlatSpriteFVF, sizeof(SFlatSpriteVertex)))
        return;
    const float* uv = GetGraphicUV(m_dwGraphic);
    m_bHasQuad = FALSE;
    void* data = nullptr;
    if (uv && m_vertices.Write(kUpdateBytes, &data)) {
        const RECT s = GetScreenRect();
        auto* v = static_cast<SFlatSpriteVertex*>(data);
        WriteStripQuad(v, static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.right),
                       static_cast<float>(s.bottom), uv);
        const SIZE natural = GetGraphicSize(m_dwGraphic);
        SetScaled(m_rect.right - m_rect.left != natural.cx || m_rect.bottom - m_rect.top != natural.cy);
        m_vertices.Unlock();
        m_bHasQuad = TRUE;
    }
    SetDirty(FALSE);
}

int CFlatSprite::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!IsDrawable(*this, m_vertices, listScreen) || !m_bHasQuad) return 0;
    UseTextureFactor(device, m_colours[0]);
    SetClampAddress(device);
    device->SetFVF(kFlatSpriteFVF);
    device->SetDeviceTexture(0, GetGraphicTexture(m_dwGraphic));
    SetBlendStates(device);
    m_vertices.SetStream(device, 0);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_vertices.GetStartVertex(), 2);
    // Undoes UseTextureFactor, so the next primitive does not take its colour from this sprite.
    UseDiffuseArgs(device);
    UnbindTextureAndStream(device);
    return 1;
}
