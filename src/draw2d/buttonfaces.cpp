/*
 * Draws button pictures from vertices written ahead for the looks a button can take, so a change
 * of the face-state word just selects other vertices and needs no rewrite. CRyButtonBrush carries
 * the flow: Update has WriteBuild fill the buffer when the primitive is dirty or the buffer is
 * gone, and Draw turns the word into a state and calls DrawState between BeginDraw and EndDraw.
 * WriteBuild, DrawState and GetBuildVertices of a class must agree on the order and number of
 * vertices. Faces with still-cache pictures acquire them in Setup and release them on the next
 * Setup or on destruction.
 */
#include "draw2d/buttonfaces.h"

#include <algorithm>
#include <cmath>

#include "win32/timeapi.h"

// The first match wins, so a word with several flags shows one state: 0x90000000, checked and
// disabled, gives FACE_PUSHED, while GetTint still picks the disabled tint for it.
int GetFaceState(DWORD word)
{
    if (IsFacePushedOrChecked(word)) return FACE_PUSHED;
    if (word & FACE_DISABLED) return FACE_GREYED;
    if (word & FACE_MOUSE_OVER) return FACE_OVER;
    if (word & FACE_FOCUS) return FACE_FOCUSED;
    return FACE_NORMAL;
}

SIZE GetButtonImageSize(DWORD number)
{
    const CStillCache* cache = GetStillCache(5);
    return cache ? cache->GetImageSize(0, number) : SIZE{0, 0};
}

SIZE SButtonFace::GetSize() const { return GetButtonImageSize(numbers[0]); }

namespace {

// Writes a rectangle as two list triangles, six vertices, and moves out past them so that calls
// can follow each other. uv holds left, top, right, bottom. The two triangles wind opposite ways,
// so both show only with culling off.
void Pair(SFlatSpriteVertex*& out, float l, float t, float r, float b, const float uv[4])
{
    const SFlatSpriteVertex tl{l, t, 1.0f, 1.0f, uv[0], uv[1]};
    const SFlatSpriteVertex tr{r, t, 1.0f, 1.0f, uv[2], uv[1]};
    const SFlatSpriteVertex bl{l, b, 1.0f, 1.0f, uv[0], uv[3]};
    const SFlatSpriteVertex br{r, b, 1.0f, 1.0f, uv[2], uv[3]};
    out[0] = tl, out[1] = tr, out[2] = bl, out[3] = tr, out[4] = bl, out[5] = br;
    out += 6;
}

const float kNoUV[4] = {0, 0, 0, 0};

const float* UVOrNone(const float* uv) { return uv ? uv : kNoUV; }

}  // namespace

namespace facedraw {

// On success the result points into *cell, so the caller must keep that cell alive and unchanged
// while it uses the coordinates.
const float* StillUV(const CStillCache* cache, const SStillKey& key, SStillCell* cell)
{
    return cache && cache->GetCell(key.group, key.number, cell) ? cell->uv : kNoUV;
}

int DrawStillQuad(C3DDevice* device, const CStillCache* cache, const SStillKey& key, UINT start)
{
    SStillCell cell;
    if (!cache || !cache->GetCell(key.group, key.number, &cell)) return 0;
    device->SetDeviceTexture(0, cell.texture->GetTexture());
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, start, 2);
    return 1;
}

void DrawGraphicQuad(C3DDevice* device, DWORD graphic, UINT start)
{
    device->SetDeviceTexture(0, GetGraphicTexture(graphic));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, start, 2);
}

// Moves v past the four vertices, so further quads can be written straight after it.
void WriteGraphicQuad(SFlatSpriteVertex*& v, DWORD graphic, float x, float y)
{
    const SIZE size = GetGraphicSize(graphic);
    WriteStripQuad(v, x, y, x + static_cast<float>(size.cx), y + static_cast<float>(size.cy),
                   UVOrNone(GetGraphicUV(graphic)));
}

}  // namespace facedraw

// ---------------------------------------------------------------------------
// CRyButtonBrush

CRyButtonBrush::CRyButtonBrush()
{
    m_colours[0] = 0xFFFFFFFF;
    m_colours[1] = 0xFF909090;
    SetFollowSize(TRUE);
}

// Resets both tints, so a caller that wants other tints must call SetTints after this.
void CRyButtonBrush::Setup(const RECT& rect)
{
    CDrawPrimitive::SetRect(rect);
    SetTints(0xFFFFFFFF, 0xFF909090);
}

void CRyButtonBrush::Setup(int x, int y, int width, int height)
{
    RECT r;
    SetRectPosSize(&r, x, y, width, height);
    Setup(r);
}

void CRyButtonBrush::SetTints(D3DCOLOR normal, D3DCOLOR disabled)
{
    m_colours[0] = normal;
    m_colours[1] = disabled;
    SetDirty(TRUE);
}

void CRyButtonBrush::Update(C3DDevice* device, BOOL force)
{
    // Dropping the buffer makes the test below fail, so a forced update rebuilds even when the
    // primitive is not dirty.
    if (force && m_vertices.GetBuffer()) m_vertices.Drop();
    if (!IsDirty() && m_vertices.GetBuffer()) return;
    const UINT bytes = GetBuildVertices() * sizeof(SFlatSpriteVertex);
    // The buffer has room for two builds: 90 vertices of 24 bytes make 2160 bytes, so 4320 are
    // created. Drawing therefore has to count from GetStartVertex, not from 0. If creation fails,
    // the primitive stays dirty and the next Update tries again.
    if (!m_vertices.GetBuffer() && !m_vertices.Create(device, 2 * bytes, kFlatSpriteFVF, sizeof(SFlatSpriteVertex)))
        return;
    const RECT s = GetScreenRect();
    const float l = static_cast<float>(s.left), t = static_cast<float>(s.top);
    const float r = static_cast<float>(s.right), b = static_cast<float>(s.bottom);
    void* data = nullptr;
    m_bBuilt = FALSE;
    // A face with nothing to show writes nothing and is not drawn (never
    // the vertices of an earlier build).
    if (m_vertices.Write(bytes, &data)) {
        m_bBuilt = WriteBuild(static_cast<SFlatSpriteVertex*>(data), l, t, r, b);
        m_vertices.Unlock();
    }
    SetDirty(FALSE);
}

BOOL CRyButtonBrush::WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b)
{
    const float cap = GetCapWidth();
    // The middle slice needs a positive width: with caps of 8 a face 16 pixels wide is refused and
    // one of 17 is built.
    if (!(l + cap < r - cap && t < b)) return FALSE;
    // Three slices of six vertices for each state, in the order of the FACE_ values; DrawState
    // relies on these 18 vertices per state.
    for (DWORD g : kDefaultFaces) {
        Pair(v, l, t, l + cap, b, UVOrNone(GetGraphicUV(g)));
        Pair(v, l + cap, t, r - cap, b, UVOrNone(GetGraphicUV(g + 1)));
        Pair(v, r - cap, t, r, b, UVOrNone(GetGraphicUV(g + 2)));
    }
    return TRUE;
}

void CRyButtonBrush::BeginDraw(C3DDevice* device, D3DCOLOR tint)
{
    UseTextureFactor(device, tint);
    SetClampAddress(device);
    device->SetFVF(kFlatSpriteFVF);
    SetBlendStates(device);
    SetLinearFilter(device, TestFlag(FLAG_SCALED));
    m_vertices.SetStream(device, 0);
}

void CRyButtonBrush::EndDraw(C3DDevice* device)
{
    // The texture-factor setup of BeginDraw must not stay on the device, because sprites with a
    // colour in their vertices are drawn through the diffuse arguments.
    UseDiffuseArgs(device);
    UnbindTextureAndStream(device);
}

int CRyButtonBrush::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!IsDrawable(*this, m_vertices, listScreen) || !m_bBuilt) return 0;
    BeginDraw(device, GetTint());
    // The global function is named explicitly because the member GetFaceState hides it and returns
    // the raw word instead of a state.
    const int drawn = DrawState(device, ::GetFaceState(m_dwFaceState));
    EndDraw(device);
    return drawn;
}

int CRyButtonBrush::DrawState(C3DDevice* device, int state)
{
    // One texture is bound for the whole face, so the slices of every state must lie on the
    // texture of the first graphic. State 2 starts 36 vertices into the build and draws three
    // slices of two triangles.
    device->SetDeviceTexture(0, GetGraphicTexture(kDefaultFaces[0]));
    device->DrawPrimitive(D3DPT_TRIANGLELIST, m_vertices.GetStartVertex() + 18 * static_cast<UINT>(state), 6);
    return 1;
}

// ---------------------------------------------------------------------------
// CTextureButtonBrush

void CTextureButtonBrush::Setup(const RECT& rect, const STextureButtonFace& face)
{
    m_face = face;
    CDrawPrimitive::SetRect(rect);
}

BOOL CTextureButtonBrush::WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b)
{
    // Four strip vertices per state, matching the step of 4 in DrawState. Id puts the normal
    // graphic in the place of a state whose id is 0xFFFFFFFF.
    for (int s = 0; s < 5; ++s) WriteStripQuad(v, l, t, r, b, UVOrNone(GetGraphicUV(Id(s))));
    return TRUE;
}

int CTextureButtonBrush::DrawState(C3DDevice* device, int state)
{
    // The texture is chosen per state, so unlike the default face the five graphics may lie on
    // different textures.
    device->SetDeviceTexture(0, GetGraphicTexture(Id(state)));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_vertices.GetStartVertex() + 4 * static_cast<UINT>(state), 2);
    return 1;
}

// ---------------------------------------------------------------------------
// CTextureCacheButtonBrush

void CTextureCacheButtonBrush::ReleaseImages()
{
    // Releases exactly the five entries Setup acquired, repeats included, so the calls stay
    // balanced when several states share an image. Clearing the flag makes a second call harmless.
    if (m_bAcquired && m_pCache)
        for (int s = 0; s < 5; ++s) m_pCache->ReleaseCachedItem(m_face.Group(s), m_face.Number(s));
    m_bAcquired = FALSE;
}

void CTextureCacheButtonBrush::Setup(const RECT& rect, CStillCache* cache, const SButtonFaceEx& face)
{
    // Must run before m_pCache and m_face are overwritten, since it finds the old images through
    // them.
    ReleaseImages();
    m_pCache = cache;
    m_face = face;
    CDrawPrimitive::SetRect(rect);
    if (cache) {
        for (int s = 0; s < 5; ++s) cache->GetCachedItem(face.Group(s), face.Number(s));
        m_bAcquired = TRUE;
    }
    SetDirty(TRUE);
}

void CTextureCacheButtonBrush::SetupAt(POINT at, CStillCache* cache, const SButtonFaceEx& face)
{
    // The size of the normal image sets the rectangle for all five states; another state's image
    // of a different size is stretched to it.
    const SIZE size = face.GetSize(cache);
    Setup(RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, cache, face);
}

BOOL CTextureCacheButtonBrush::WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b)
{
    for (int s = 0; s < 5; ++s) {
        SStillCell cell;
        // A state without a cell still gets its six vertices, with zero coordinates, so the later
        // states keep their offsets.
        const bool found = m_pCache && m_pCache->GetCell(m_face.Group(s), m_face.Number(s), &cell);
        Pair(v, l, t, r, b, found ? cell.uv : kNoUV);
    }
    return TRUE;
}

int CTextureCacheButtonBrush::DrawImage(C3DDevice* device, int state)
{
    SStillCell cell;
    // The cell is looked up again for its texture; without one the state is skipped and the result
    // is 0.
    if (!m_pCache || !m_pCache->GetCell(m_face.Group(state), m_face.Number(state), &cell)) return 0;
    device->SetDeviceTexture(0, cell.texture->GetTexture());
    device->DrawPrimitive(D3DPT_TRIANGLELIST, m_vertices.GetStartVertex() + 6 * static_cast<UINT>(state), 2);
    return 1;
}

int CTextureCacheButtonBrush::DrawState(C3DDevice* device, int state) { return DrawImage(device, state); }

// Half a sine wave every 720 ms: the shift turns 0 to 719 ms into 0 to 179 degrees, so the sine is
// never negative. At 120 ms that is 30 degrees and alpha 127; at 360 ms it is 90 degrees and alpha
// 255.
BYTE CTextureCacheAnimeButtonBrush::GlowAlpha(DWORD ms)
{
    const double degrees = static_cast<double>((ms % 720) >> 2);
    return static_cast<BYTE>(std::trunc(255.0 * std::sin(degrees * 3.14159265358979323846 / 180.0)));
}

int CTextureCacheAnimeButtonBrush::DrawState(C3DDevice* device, int state)
{
    // A pushed, checked, hovered, focused or disabled button shows its plain state image; the glow
    // is left to the idle button.
    if ((m_dwFaceState & FACE_PUSHED_MASK) == 1 || (m_dwFaceState & 0xF0000000u)) return DrawImage(device, state);
    // The normal image is drawn in white, replacing the tint BeginDraw set; the tint colours just
    // the glow.
    device->SetTextureFactor(0xFFFFFFFF);
    int drawn = DrawImage(device, FACE_NORMAL);
    const DWORD alpha = GlowAlpha(timeGetTime());
    // The shift binds before the OR, so the pulse alpha replaces the alpha of the normal tint and
    // its RGB is kept.
    device->SetTextureFactor((m_colours[0] & 0x00FFFFFFu) | alpha << 24);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    drawn |= DrawImage(device, FACE_OVER);
    // Additive blending is for the glow alone; ordinary alpha blending is put back for whatever is
    // drawn next.
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    return drawn;
}

// ---------------------------------------------------------------------------
// CStillShadowButtonBrush

void CStillShadowButtonBrush::ReleaseImage()
{
    if (m_bAcquired && m_pCache) m_pCache->ReleaseCachedItem(m_key.group, m_key.number);
    m_bAcquired = FALSE;
}

void CStillShadowButtonBrush::Setup(int x, int y, const SStillKey& key, DWORD shadow)
{
    ReleaseImage();
    m_key = key;
    m_dwShadow = shadow;
    m_pCache = GetStillCache(key.cache);
    SIZE size{0, 0};
    if (m_pCache) {
        m_pCache->GetCachedItem(key.group, key.number);
        m_bAcquired = TRUE;
        size = m_pCache->GetImageSize(key.group, key.number);
    }
    // The 2 extra pixels hold the shadow's offset: a 32 x 32 still at (10, 10) gets the rectangle
    // (10, 10, 44, 44). Without a cache just 2 x 2 remain.
    CDrawPrimitive::SetRect(RECT{x, y, x + size.cx + 2, y + size.cy + 2});
}

BOOL CStillShadowButtonBrush::WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b)
{
    SStillCell cell;
    const float* uv = facedraw::StillUV(m_pCache, m_key, &cell);
    // Three quads: the picture at rest from vertex 0, the picture moved by 2 pixels from vertex 4,
    // and the shadow in that same moved place from vertex 8.
    WriteStripQuad(v, l, t, r - 2, b - 2, uv);
    WriteStripQuad(v, l + 2, t + 2, r, b, uv);
    WriteStripQuad(v, l + 2, t + 2, r, b, UVOrNone(GetGraphicUV(m_dwShadow)));
    return TRUE;
}

int CStillShadowButtonBrush::DrawState(C3DDevice* device, int)
{
    SStillCell cell;
    if (!m_pCache || !m_pCache->GetCell(m_key.group, m_key.number, &cell)) return 0;
    const BOOL down = IsFacePushedOrChecked(m_dwFaceState);
    const UINT start = m_vertices.GetStartVertex();
    // The shadow goes first so that the picture covers it. It is left out while the button is
    // down, because the picture then stands in its place.
    if (!down && m_dwShadow != 0xFFFFFFFF) facedraw::DrawGraphicQuad(device, m_dwShadow, start + 8);
    return facedraw::DrawStillQuad(device, m_pCache, m_key, start + (down ? 4 : 0));
}

// ---------------------------------------------------------------------------
// CSkillShadowButtonBrush

void CSkillShadowButtonBrush::ReleaseImages()
{
    // The flag is set even when a cache was not found, so each cache pointer is tested on its own.
    if (m_bAcquired)
        for (int i = 0; i < 2; ++i)
            if (m_pCaches[i]) m_pCaches[i]->ReleaseCachedItem(m_keys[i].group, m_keys[i].number);
    m_bAcquired = FALSE;
}

void CSkillShadowButtonBrush::Setup(int x, int y, const SStillKey& icon, DWORD shadow)
{
    ReleaseImages();
    MakeStillKey901(&m_keys[0]);
    m_keys[1] = icon;
    m_dwShadow = shadow;
    SIZE sizes[2] = {{0, 0}, {0, 0}};
    for (int i = 0; i < 2; ++i) {
        m_pCaches[i] = GetStillCache(m_keys[i].cache);
        if (!m_pCaches[i]) continue;
        m_pCaches[i]->GetCachedItem(m_keys[i].group, m_keys[i].number);
        sizes[i] = m_pCaches[i]->GetImageSize(m_keys[i].group, m_keys[i].number);
    }
    m_bAcquired = TRUE;
    const SIZE bg = sizes[0], ic = sizes[1];
    CDrawPrimitive::SetRect(RECT{x, y, x + bg.cx + 2, y + bg.cy + 2});
    // Centres the icon with whole-pixel division: a background of 41 and an icon of 32 leave 9, so
    // the icon starts 4 pixels in. The frame alone sets the button's rectangle.
    const LONG left = x + (bg.cx - ic.cx) / 2, top = y + (bg.cy - ic.cy) / 2;
    m_icon[0] = static_cast<float>(left);
    m_icon[1] = static_cast<float>(top);
    m_icon[2] = static_cast<float>(left + ic.cx);
    m_icon[3] = static_cast<float>(top + ic.cy);
}

void CSkillShadowButtonBrush::IconScreenRect(float l, float t, float out[4]) const
{
    // m_icon is fixed at Setup, so it is shifted by the distance between m_rect and the screen
    // position: with m_rect.left 100 and l 150, an icon left of 104 becomes 154.
    const float dx = l - static_cast<float>(m_rect.left), dy = t - static_cast<float>(m_rect.top);
    out[0] = m_icon[0] + dx, out[1] = m_icon[1] + dy, out[2] = m_icon[2] + dx, out[3] = m_icon[3] + dy;
}

BOOL CSkillShadowButtonBrush::WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b)
{
    SStillCell cell;
    const float* bg = facedraw::StillUV(m_pCaches[0], m_keys[0], &cell);
    float bgUV[4];
    // The coordinates must be copied out, because the next StillUV call reuses the same cell and
    // would overwrite them.
    std::copy(bg, bg + 4, bgUV);
    const float* ic = facedraw::StillUV(m_pCaches[1], m_keys[1], &cell);
    float icon[4];
    IconScreenRect(l, t, icon);
    // The first pass writes background and icon at rest, vertices 0 to 7; the second writes them 2
    // pixels lower and to the right, vertices 8 to 15. The shadow follows at 16.
    for (float d : {0.0f, 2.0f}) {
        WriteStripQuad(v, l + d, t + d, r - 2 + d, b - 2 + d, bgUV);
        WriteStripQuad(v, icon[0] + d, icon[1] + d, icon[2] + d, icon[3] + d, ic);
    }
    WriteStripQuad(v, l + 2, t + 2, r, b, UVOrNone(GetGraphicUV(m_dwShadow)));
    return TRUE;
}

int CSkillShadowButtonBrush::DrawPicture(C3DDevice* device, UINT first)
{
    // The background must come before the icon, which lies on top of it.
    int drawn = facedraw::DrawStillQuad(device, m_pCaches[0], m_keys[0], first);
    drawn |= facedraw::DrawStillQuad(device, m_pCaches[1], m_keys[1], first + 4);
    return drawn;
}

int CSkillShadowButtonBrush::DrawState(C3DDevice* device, int)
{
    const BOOL down = IsFacePushedOrChecked(m_dwFaceState);
    const UINT start = m_vertices.GetStartVertex();
    if (!down && m_dwShadow != 0xFFFFFFFF) facedraw::DrawGraphicQuad(device, m_dwShadow, start + 16);
    return DrawPicture(device, start + (down ? 8 : 0));
}
