/*
 * Builds window and panel backgrounds from rectangular sprite patches and draws them as one
 * triangle list. Each brush's BuildPatches says which graphic covers which screen rectangle;
 * CPatchBrush::Update turns that into vertices when the brush is dirty or has no buffer, and Draw
 * renders them. Corners keep their size while edges and centre stretch. Draw binds the texture of
 * the first graphic alone, so the patches of a brush have to share one texture.
 */
#include "draw2d/brushes.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Patches

int BuildNinePatches(float l, float t, float r, float b, float c, const DWORD g[9], BOOL centre, SBrushPatch* out)
{
    // Corners are c by c: for 0, 0, 100, 60 with c = 4 the top edge runs from x = 4 to 96. The
    // centre comes last, so leaving it out changes the count from 9 to 8 and no other index.
    int n = 0;
    out[n++] = {g[0], l, t, l + c, t + c};
    out[n++] = {g[1], l + c, t, r - c, t + c};
    out[n++] = {g[2], r - c, t, r, t + c};
    out[n++] = {g[3], l, t + c, l + c, b - c};
    out[n++] = {g[5], r - c, t + c, r, b - c};
    out[n++] = {g[6], l, b - c, l + c, b};
    out[n++] = {g[7], l + c, b - c, r - c, b};
    out[n++] = {g[8], r - c, b - c, r, b};
    if (centre) out[n++] = {g[4], l + c, t + c, r - c, b - c};
    return n;
}

namespace {

// Fills nine consecutive graphics in the order BuildNinePatches expects: top row, middle row,
// bottom row, each from left to right.
void Sequence(DWORD first, DWORD out[9])
{
    for (DWORD i = 0; i < 9; ++i) out[i] = first + i;
}

}  // namespace

void CPatchBrush::Update(C3DDevice* device, BOOL force)
{
    // Dropping the buffer makes the code below create and fill a new one even when the brush is
    // not dirty.
    if (force && m_vertices.GetBuffer()) m_vertices.Drop();
    if (!IsDirty() && m_vertices.GetBuffer()) return;
    if (!m_bFactorColour && IsRect16Empty(m_rect)) return;
    const UINT bytes = GetBuildBytes();
    const DWORD fvf = m_bFactorColour ? kFlatSpriteFVF : kSpriteFVF;
    // Room for two builds. A failed Create or Write returns before the dirty flag is cleared, so
    // the next Update tries again.
    if (!m_vertices.GetBuffer() && !m_vertices.Create(device, 2 * bytes, fvf, GetStride())) return;
    void* data = nullptr;
    if (!m_vertices.Write(bytes, &data)) return;
    const RECT s = GetScreenRect();
    // CChatBrush fills all 12 places; a brush with more patches needs a larger array.
    SBrushPatch patches[12];
    const int count = BuildPatches(static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.right),
                                   static_cast<float>(s.bottom), patches);
    static const float kNone[4] = {0, 0, 0, 0};
    // Two views of the same memory; the colour mode decides which one is written and advanced.
    auto* coloured = static_cast<SSpriteVertex*>(data);
    auto* plain = static_cast<SFlatSpriteVertex*>(data);
    for (int i = 0; i < count; ++i) {
        const SBrushPatch& p = patches[i];
        const float* uv = GetGraphicUV(p.graphic);
        // A sprite that is not loaded keeps its place as a patch without area.
        const float r = uv ? p.right : p.left, b = uv ? p.bottom : p.top;
        if (!uv) uv = kNone;
        if (m_bFactorColour) {
            // This vertex has no colour, as Draw supplies it through the texture factor. The two
            // triangles, tl-tr-bl and tr-bl-br, wind in opposite directions, so back-face culling
            // would drop one of them.
            const SFlatSpriteVertex tl{p.left, p.top, 1.0f, 1.0f, uv[0], uv[1]};
            const SFlatSpriteVertex tr{r, p.top, 1.0f, 1.0f, uv[2], uv[1]};
            const SFlatSpriteVertex bl{p.left, b, 1.0f, 1.0f, uv[0], uv[3]};
            const SFlatSpriteVertex br{r, b, 1.0f, 1.0f, uv[2], uv[3]};
            *plain++ = tl, *plain++ = tr, *plain++ = bl, *plain++ = tr, *plain++ = bl, *plain++ = br;
        } else {
            const D3DCOLOR c[4] = {m_colours[0], m_colours[0], m_colours[0], m_colours[0]};
            WriteListQuad(coloured, p.left, p.top, r, b, uv, c);
        }
    }
    m_vertices.Unlock();
    SetDirty(FALSE);
}

int CPatchBrush::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!IsDrawable(*this, m_vertices, listScreen)) return 0;
    SetBlendStates(device);
    SetClampAddress(device);
    SetLinearFilter(device, TRUE);
    if (m_bFactorColour) UseTextureFactor(device, m_colours[0]);
    device->SetFVF(m_bFactorColour ? kFlatSpriteFVF : kSpriteFVF);
    m_vertices.SetStream(device, 0);
    device->SetDeviceTexture(0, GetGraphicTexture(GetFirstGraphic()));
    // Two triangles per patch, so 12 patches make 24. GetPatchCount has to agree with what
    // BuildPatches returns, since the count from Update is not kept.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, m_vertices.GetStartVertex(), 2 * static_cast<UINT>(GetPatchCount()));
    // Undoes the texture factor setup, so that later draws take their colour from the vertices
    // again.
    if (m_bFactorColour) UseDiffuseArgs(device);
    UnbindTextureAndStream(device);
    return 1;
}

// ---------------------------------------------------------------------------
// The brushes

const CWindowBrush::SStyle CWindowBrush::kStyles[16] = {
    {0, 4},
    {9, 4},
    {18, 4},
    {27, 4},
    {54, 8},
    {36, 4},
    {45, 4},
    {599, 20},
    {63, 4},
    {72, 4},
    {451, 8},
    {634, 24},
    {2u * 65536 + 267, 20},
    {2u * 65536 + 276, 20},
    {2u * 65536 + 285, 20},
    {2u * 65536 + 294, 20},
};

// The style gives the first of nine graphics and the corner size: {54, 8} uses graphics 54 to 62
// with corners of 8, and 58 fills the centre.
int CWindowBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    DWORD g[9];
    Sequence(Style().firstGraphic, g);
    return BuildNinePatches(l, t, r, b, Style().corner, g, TRUE, out);
}

// The same patches without the centre, so what lies behind the frame's middle stays visible.
int CWindowFrameBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    DWORD g[9];
    Sequence(Style().firstGraphic, g);
    return BuildNinePatches(l, t, r, b, Style().corner, g, FALSE, out);
}

int CCommandButtonBackBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    // The right cap is 32 wide while there is room: a width of 200 splits into 80, 88 and 32. At a
    // width of 100 the middle is empty and the cap shrinks to 20.
    const float m = r - 32 > l + 80 ? r - 32 : l + 80;
    out[0] = {107, l, t, l + 80, b};
    out[1] = {108, l + 80, t, m, b};
    out[2] = {109, m, t, r, b};
    return 3;
}

int CSelectWordBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    DWORD g[9];
    Sequence(18, g);
    return BuildNinePatches(l, t, r, b, 4, g, TRUE, out);
}

int CSelectWordFrameBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    DWORD g[9];
    Sequence(27, g);
    return BuildNinePatches(l, t, r, b, 4, g, FALSE, out);
}

int CChatBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    // The outline is a tab above a body. The top edge runs at t over the tab, s + 9 is the 32 by
    // 32 joint at its right end, and from there the edge continues at t + 24. With a tab width of
    // 100 the joint covers l + 108 to l + 140, so the rectangle needs a width of at least 148. The
    // s + 4 fill comes in two pieces, under the tab and below t + 32.
    const DWORD s = m_dwBase;
    const float tab = static_cast<float>(m_nTabWidth);
    int n = 0;
    out[n++] = {s, l, t, l + 8, t + 8};
    out[n++] = {s + 1, l + 8, t, l + 8 + tab, t + 8};
    out[n++] = {s + 9, l + 8 + tab, t, l + 8 + tab + 32, t + 32};
    out[n++] = {s + 1, l + 8 + tab + 32, t + 24, r - 8, t + 32};
    out[n++] = {s + 2, r - 8, t + 24, r, t + 32};
    out[n++] = {s + 3, l, t + 8, l + 8, b - 8};
    out[n++] = {s + 4, l + 8, t + 8, l + 8 + tab, t + 32};
    out[n++] = {s + 4, l + 8, t + 32, r - 8, b - 8};
    out[n++] = {s + 5, r - 8, t + 32, r, b - 8};
    out[n++] = {s + 6, l, b - 8, l + 8, b};
    out[n++] = {s + 7, l + 8, b - 8, r - 8, b};
    out[n++] = {s + 8, r - 8, b - 8, r, b};
    return n;
}

int CSkillPanelBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    DWORD g[9];
    Sequence(36, g);
    // The code below relies on index 3 being the left edge. It is shortened to end at t + 12, and
    // a tenth patch resumes it at t + 108, leaving 96 units open.
    int n = BuildNinePatches(l, t, r, b, 4, g, TRUE, out);
    // The left edge in two pieces around its opening.
    out[3] = {39, l, t + 4, l + 4, t + 12};
    out[n++] = {39, l, t + 108, l + 4, b - 4};
    return n;
}

int CCommandWindowBrush::BuildPatches(float l, float t, float r, float b, SBrushPatch* out) const
{
    // Keeps the middle row from turning inside out below a height of 48. At 40 it is empty, and
    // the bottom row, starting at t + 16, overlaps the top one.
    const float middleBottom = std::max(b - 24, t + 24);
    int n = 0;
    out[n++] = {98, l, t, l + 24, t + 24};
    out[n++] = {99, l + 24, t, r - 24, t + 24};
    out[n++] = {100, r - 24, t, r, t + 24};
    out[n++] = {101, l, t + 24, l + 8, middleBottom};
    out[n++] = {102, l + 8, t + 24, r - 8, middleBottom};
    out[n++] = {103, r - 8, t + 24, r, middleBottom};
    out[n++] = {104, l, b - 24, l + 24, b};
    out[n++] = {105, l + 24, b - 24, r - 24, b};
    out[n++] = {106, r - 24, b - 24, r, b};
    return n;
}
