// Sprites: one graphic id drawn as a textured quad tinted by four corner
// colours (CSprite), or by one colour through the texture factor
// (CFlatSprite); and the vertex helpers the other textured primitives share.
#pragma once

#include "draw2d/drawprimitive.h"
#include "draw2d/graphicset.h"

// A pre-transformed, coloured, textured vertex (FVF 0x144).
struct SSpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(SSpriteVertex) == 28);
inline constexpr DWORD kSpriteFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A pre-transformed, textured vertex without colour (FVF 0x104).
struct SFlatSpriteVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(SFlatSpriteVertex) == 24);
inline constexpr DWORD kFlatSpriteFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Four strip vertices (top-left, top-right, bottom-left, bottom-right) of
// the float rectangle with the texture coordinates (left, top, right,
// bottom), at *out, which moves on by four.
void WriteStripQuad(SSpriteVertex*& out, float l, float t, float r, float b, const float uv[4],
                    const D3DCOLOR colours[4]);
void WriteStripQuad(SSpriteVertex*& out, float l, float t, float r, float b, const float uv[4], D3DCOLOR colour);
void WriteStripQuad(SFlatSpriteVertex*& out, float l, float t, float r, float b, const float uv[4]);
// Six list vertices (top-left, top-right, bottom-left, top-right,
// bottom-left, bottom-right) of the rectangle.
void WriteListQuad(SSpriteVertex*& out, float l, float t, float r, float b, const float uv[4],
                   const D3DCOLOR colours[4]);
void WriteListQuad(SSpriteVertex*& out, const RECT& screen, const float uv[4], D3DCOLOR colour);
// The texture coordinates of a graphic whose texture is loaded, else null;
// its texture (null when none); its natural size ((0, 0) when none).
const float* GetGraphicUV(DWORD id);
IDirect3DTexture9* GetGraphicTexture(DWORD id);
SIZE GetGraphicSize(DWORD id);
// True when the primitive has a buffer and an owner list, and its screen
// rectangle meets the clip rectangle.
BOOL IsDrawable(const CFlatTile& tile, const CVertexBufferSlot& vertices, const RECT& clip);

class CSprite : public CFlatTile {
public:
    static constexpr UINT kBufferBytes = 8 * sizeof(SSpriteVertex);
    static constexpr UINT kUpdateBytes = 4 * sizeof(SSpriteVertex);

    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;

    void SetGraphic(DWORD id, int x, int y, D3DCOLOR colour);
    void SetGraphic(DWORD id, int x, int y, const D3DCOLOR colours[4]);
    void SetGraphic(DWORD id, POINT at, D3DCOLOR colour) { SetGraphic(id, at.x, at.y, colour); }
    void SetGraphicInRect(DWORD id, int x, int y, int width, int height, D3DCOLOR colour);
    void SetGraphicId(DWORD id);
    DWORD GetGraphicId() const { return m_dwGraphic; }
    void SetColourOnly(BOOL on) { m_bColourOnly = on; }
    BOOL IsColourOnly() const { return m_bColourOnly; }

protected:
    // Writes the quad with these texture coordinates (the update's common
    // steps); a null uv writes nothing and leaves the primitive undrawn.
    void WriteQuad(C3DDevice* device, BOOL force, const float* uv, SIZE natural, BOOL setScaled);
    // The draw's common steps with the texture of stage 0.
    int DrawQuad(C3DDevice* device, const RECT& clip, IDirect3DBaseTexture9* texture);

    DWORD m_dwGraphic = 0xFFFFFFFF;
    BOOL m_bColourOnly = FALSE;
    BOOL m_bHasQuad = FALSE;
};

class CFlatSprite : public CFlatTile {
public:
    static constexpr UINT kBufferBytes = 8 * sizeof(SFlatSpriteVertex);
    static constexpr UINT kUpdateBytes = 4 * sizeof(SFlatSpriteVertex);

    int Draw(C3DDevice* device, const RECT& listScreen, const RECT& visibleLocal) override;
    void Update(C3DDevice* device, BOOL force) override;
    // The colour is read at draw time: neither marks the primitive dirty.
    void SetColours(const D3DCOLOR* colours) override { m_colours[0] = colours[0]; }
    void SetColour(D3DCOLOR colour) override { m_colours[0] = colour; }

    void SetGraphic(DWORD id, int x, int y, D3DCOLOR colour);
    DWORD GetGraphicId() const { return m_dwGraphic; }

private:
    DWORD m_dwGraphic = 0xFFFFFFFF;
    BOOL m_bHasQuad = FALSE;
};
