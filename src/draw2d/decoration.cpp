/*
 * Builds and draws screen decorations: bars of two caps and a stretched middle, a title line with
 * a repeating texture, a nine-part text backdrop and a row of icons standing for a quantity. Each
 * Update writes vertices from the current screen rectangle, and the matching Draw binds one
 * texture for them, so the graphics of a decoration must share the texture of its first one. Bars
 * and title line go through BeginStrip and DrawStrip; the other two use the quad-list helpers.
 * Flags or quad counts tell Draw whether there is anything to show.
 */
#include "draw2d/decoration.h"

#include "draw2d/numbersprite.h"

namespace {

// Returns the place to write the vertices, or null when the caller has nothing to do: the buffer
// is still current, the rectangle is empty, or the buffer could not be created or written. After
// writing, the caller must finish with EndQuadList.
SSpriteVertex* BeginStrip(CFlatTile& tile, C3DDevice* device, BOOL force, UINT vertices)
{
    CVertexBufferSlot& slot = tile.GetVertexSlot();
    if (force && slot.GetBuffer()) slot.Drop();
    if (!tile.IsDirty() && slot.GetBuffer()) return nullptr;
    const RECT r = tile.GetRect();
    if (!(r.left < r.right && r.top < r.bottom)) return nullptr;
    const UINT bytes = vertices * sizeof(SSpriteVertex);
    if (!slot.GetBuffer() && !slot.Create(device, bytes, kSpriteFVF, sizeof(SSpriteVertex))) return nullptr;
    void* data = nullptr;
    if (!slot.Write(bytes, &data)) return nullptr;
    return static_cast<SSpriteVertex*>(data);
}

int DrawStrip(CFlatTile& tile, C3DDevice* device, const RECT& clip, IDirect3DBaseTexture9* texture, UINT triangles,
              BOOL linearWrap)
{
    CVertexBufferSlot& slot = tile.GetVertexSlot();
    if (!IsDrawable(tile, slot, clip)) return 0;
    device->SetFVF(kSpriteFVF);
    tile.SetBlendStates(device);
    if (linearWrap) {
        SetWrapAddress(device);
    } else {
        SetClampAddress(device);
    }
    SetLinearFilter(device, linearWrap);
    device->SetDeviceTexture(0, texture);
    slot.SetStream(device, 0);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, slot.GetStartVertex(), triangles);
    // Clamping is put back because wrapping would let later sprites pick up texels from the
    // opposite edge of their texture.
    if (linearWrap) SetClampAddress(device);
    UnbindTextureAndStream(device);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Three-part bars

void CThreePartBar::Update(C3DDevice* device, BOOL force)
{
    const float* uv[3] = {GetGraphicUV(m_graphics[0]), GetGraphicUV(m_graphics[1]), GetGraphicUV(m_graphics[2])};
    // Without all three graphics nothing is written. A dirty bar also hides its old quads, which
    // no longer match it; a clean one keeps showing them. The dirty state is left alone, so a
    // later Update tries again.
    if (!uv[0] || !uv[1] || !uv[2]) {
        if (IsDirty()) m_bHasQuads = FALSE;
        return;
    }
    SSpriteVertex* v = BeginStrip(*this, device, force, 12);
    if (!v) return;
    const RECT s = GetScreenRect();
    const int length = m_bVertical ? s.bottom - s.top : s.right - s.left;
    const int cap = GetCapSize(length);
    const int start = m_bVertical ? s.top : s.left;
    // The caps keep their size and the middle takes the rest: start 20, length 100 and cap 10 give
    // the edges 20, 30, 110 and 120.
    const int edges[4] = {start, start + cap, start + length - cap, start + length};
    const D3DCOLOR c = m_colours[0];
    // The parts form one strip. Neighbours repeat the two corners of their common edge, which lets
    // the texture coordinates jump there, and the two triangles joining them have no area.
    for (int part = 0; part < 3; ++part) {
        const float a = static_cast<float>(edges[part]), b = static_cast<float>(edges[part + 1]);
        const float* t = uv[part];
        if (m_bVertical) {
            const float l = static_cast<float>(s.left), r = static_cast<float>(s.right);
            *v++ = {l, a, 1.0f, 1.0f, c, t[0], t[1]};
            *v++ = {r, a, 1.0f, 1.0f, c, t[2], t[1]};
            *v++ = {l, b, 1.0f, 1.0f, c, t[0], t[3]};
            *v++ = {r, b, 1.0f, 1.0f, c, t[2], t[3]};
        } else {
            const float top = static_cast<float>(s.top), bottom = static_cast<float>(s.bottom);
            *v++ = {a, top, 1.0f, 1.0f, c, t[0], t[1]};
            *v++ = {a, bottom, 1.0f, 1.0f, c, t[0], t[3]};
            *v++ = {b, top, 1.0f, 1.0f, c, t[2], t[1]};
            *v++ = {b, bottom, 1.0f, 1.0f, c, t[2], t[3]};
        }
    }
    m_bHasQuads = TRUE;
    EndQuadList(*this);
}

int CThreePartBar::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!m_bHasQuads) return 0;
    // Twelve strip vertices make 10 triangles: two for each part and two flat ones at each of the
    // two joins.
    return DrawStrip(*this, device, listScreen, GetGraphicTexture(m_graphics[0]), 10, FALSE);
}

// ---------------------------------------------------------------------------
// CTitleBackLine

void CTitleBackLine::Update(C3DDevice* device, BOOL force)
{
    const float* uv = GetGraphicUV(598);
    if (!uv) {
        if (IsDirty()) m_bHasQuad = FALSE;
        return;
    }
    SSpriteVertex* v = BeginStrip(*this, device, force, 4);
    if (!v) return;
    const RECT s = GetScreenRect();
    const D3DCOLOR alpha = m_colours[0] & 0xFF000000u;
    // The line fades from white on the left to a light blue on the right; only the alpha of the
    // set colour is used. With alpha 0x80 the ends are 0x80FFFFFF and 0x80A8D4E0.
    const D3DCOLOR left = alpha | 0xFFFFFFu, right = alpha | 0xA8D4E0u;
    // One texture width covers 32 pixels, so a line of 96 pixels repeats it three times. This
    // needs the wrap addressing that Draw asks for.
    const float u0 = uv[0], u1 = uv[0] + static_cast<float>(s.right - s.left) / 32.0f;
    // Uses the upper seven eighths of the graphic's height.
    const float v0 = uv[1], v1 = uv[1] + 0.875f * (uv[3] - uv[1]);
    const float l = static_cast<float>(s.left), t = static_cast<float>(s.top);
    const float r = static_cast<float>(s.right), b = static_cast<float>(s.bottom);
    v[0] = {l, t, 1.0f, 1.0f, left, u0, v0};
    v[1] = {l, b, 1.0f, 1.0f, left, u0, v1};
    v[2] = {r, t, 1.0f, 1.0f, right, u1, v0};
    v[3] = {r, b, 1.0f, 1.0f, right, u1, v1};
    m_bHasQuad = TRUE;
    EndQuadList(*this);
}

int CTitleBackLine::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!m_bHasQuad) return 0;
    return DrawStrip(*this, device, listScreen, GetGraphicTexture(598), 2, TRUE);
}

// ---------------------------------------------------------------------------
// CEventSentenceBack

void CEventSentenceBack::Update(C3DDevice* device, BOOL force)
{
    SSpriteVertex* v = BeginQuadList(*this, device, force, 9, 9);
    if (!v) return;
    const RECT s = GetScreenRect();
    // Corners stay 32 pixels while the middle stretches: a width of 100 from 0 gives 0, 32, 68 and
    // 100. The edges stay in order from 64 pixels on.
    const int xs[4] = {s.left, s.left + 32, s.right - 32, s.right};
    const int ys[4] = {s.top, s.top + 32, s.bottom - 32, s.bottom};
    const D3DCOLOR colours[4] = {m_colours[0], m_colours[0], m_colours[0], m_colours[0]};
    static const float kNone[4] = {0, 0, 0, 0};
    m_nQuads = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // The graphics run row by row, so the right part of the middle row is 646 + 5 = 651.
            const float* uv = GetGraphicUV(646 + static_cast<DWORD>(row * 3 + column));
            // A missing part keeps its place as a quad without area.
            const float l = static_cast<float>(xs[column]), t = static_cast<float>(ys[row]);
            const float r = uv ? static_cast<float>(xs[column + 1]) : l, b = uv ? static_cast<float>(ys[row + 1]) : t;
            WriteListQuad(v, l, t, r, b, uv ? uv : kNone, colours);
            ++m_nQuads;
        }
    EndQuadList(*this);
}

int CEventSentenceBack::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    return DrawQuadList(*this, device, listScreen, GetGraphicTexture(646), m_nQuads, FALSE);
}

// ---------------------------------------------------------------------------
// CBarQuantity

namespace {

struct SIconKind {
    int size, offset;
};
// Indexed by the values in m_kinds, which are also added to the base graphic. The offset moves an
// icon down from the top of the row: 8 + 12 = 20, so small icons stand on the same bottom line as
// large ones.
constexpr SIconKind kIconKinds[3] = {{20, 0}, {20, 0}, {12, 8}};

}  // namespace

void CBarQuantity::SetQuantity(int x, int y, DWORD baseGraphic, DWORD value, D3DCOLOR colour)
{
    m_dwValue = value;
    m_dwBase = baseGraphic;
    // The rectangle is 100 wide because five icons of 20 are the most Layout places.
    CFlatTile::SetRectColour(x, y, 100, 20, colour);
    Layout();
}

void CBarQuantity::Layout()
{
    for (int& k : m_kinds) k = 0;
    m_nIcons = 0;
    m_nTotalWidth = 0;
    m_nHeight = 20;
    // Values 1 to 4 show one small icon each: 3 gives three icons and a width of 36.
    if (m_dwValue >= 1 && m_dwValue <= 4) {
        for (DWORD i = 0; i < m_dwValue; ++i) m_kinds[m_nIcons++] = 2;
    } else if (m_dwValue >= 5) {
        // From 5 on, each full ten is an icon of kind 0, five at most, and a remainder of 5 or
        // more adds one of kind 1 if there is room. So 37 gives three and one, 80 pixels; 7 gives
        // a single kind 1; 60 gives five.
        const DWORD tens = m_dwValue / 10 < 5 ? m_dwValue / 10 : 5;
        for (DWORD i = 0; i < tens; ++i) m_kinds[m_nIcons++] = 0;
        if (m_nIcons < 5 && m_dwValue % 10 >= 5) m_kinds[m_nIcons++] = 1;
    }
    for (int i = 0; i < m_nIcons; ++i) m_nTotalWidth += kIconKinds[m_kinds[i]].size;
}

BOOL CBarQuantity::HitTest(POINT local)
{
    if (m_nTotalWidth <= 0 || !m_pOwner) return FALSE;
    const RECT r = GetRect();
    // Only the part covered by icons reacts, not the whole 100 pixels; the right and bottom edges
    // are outside.
    return local.x >= r.left && local.x < r.left + m_nTotalWidth && local.y >= r.top && local.y < r.top + 20;
}

void CBarQuantity::Update(C3DDevice* device, BOOL force)
{
    if (m_nIcons == 0) {
        // No icons: nothing to write and nothing to draw.
        m_nQuads = 0;
        SetDirty(FALSE);
        return;
    }
    SSpriteVertex* v = BeginQuadList(*this, device, force, static_cast<UINT>(m_nIcons), 5);
    if (!v) return;
    const RECT s = GetScreenRect();
    static const float kNone[4] = {0, 0, 0, 0};
    int x = s.left;
    for (int i = 0; i < m_nIcons; ++i) {
        const SIconKind& kind = kIconKinds[m_kinds[i]];
        const float* uv = GetGraphicUV(m_dwBase + static_cast<DWORD>(m_kinds[i]));
        // A missing graphic gets a quad without width, but x still advances, so the other icons
        // keep their places and the row still matches m_nTotalWidth.
        const RECT icon{x, s.top + kind.offset, uv ? x + kind.size : x, uv ? s.top + kind.offset + kind.size : s.top};
        WriteListQuad(v, icon, uv ? uv : kNone, m_colours[0]);
        x += kind.size;
    }
    m_nQuads = static_cast<UINT>(m_nIcons);
    EndQuadList(*this);
}

int CBarQuantity::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    return DrawQuadList(*this, device, listScreen, GetGraphicTexture(m_dwBase), m_nQuads, FALSE);
}
