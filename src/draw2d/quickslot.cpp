/*
 * Writes and draws pictures with a slot number on top, as button faces and as plain sprites. Setup
 * takes hold of the still pictures, a build step writes every quad that may be needed into one run
 * of vertices, and the draw step picks quads from that run by fixed offsets. The order of writing
 * and the offsets used for drawing must therefore change together, along with the vertex or quad
 * count given in the header. The sprites keep their stills until ReleasePictures, which needs the
 * same key that acquired them.
 */
#include "draw2d/quickslot.h"

#include "draw2d/quadbuild.h"

#include <algorithm>
#include <cstdio>

namespace {

const float kNoUV[4] = {0, 0, 0, 0};

// Stands in for missing coordinates so that the quad is still written and the quads after it keep
// their offsets.
const float* UVOrNone(const float* uv) { return uv ? uv : kNoUV; }

// The count digits: graphic 270 + the digit's character code, 8 x 16, all
// on the texture of graphic 318.
constexpr DWORD kDigitBase = 270;
// The character '0' is 48, so the digits are graphics 318 to 327; '4' gives 322.
constexpr DWORD kDigitTexture = 318;

// The texture coordinates of a still's cell, or none.
const float* StillUV(const CStillCache* cache, const SStillKey& key, SStillCell* cell)
{
    return facedraw::StillUV(cache, key, cell);
}

// Acquires a still; its cache, or null when there is none.
CStillCache* AcquireStill(const SStillKey& key)
{
    CStillCache* cache = GetStillCache(key.cache);
    if (cache) cache->GetCachedItem(key.group, key.number);
    return cache;
}

// Clearing the caller's pointer makes a second call do nothing, so a sprite released by its list
// and then destroyed gives its still back once.
void ReleaseStill(CStillCache*& cache, const SStillKey& key)
{
    if (cache) cache->ReleaseCachedItem(key.group, key.number);
    cache = nullptr;
}

// Without a cache the size is zero, which gives the sprite an empty rectangle and so no quads.
SIZE StillSize(const CStillCache* cache, const SStillKey& key)
{
    return cache ? cache->GetImageSize(key.group, key.number) : SIZE{0, 0};
}

}  // namespace

// ---------------------------------------------------------------------------
// Button faces

void CQuickSlotStillButtonBrush::Setup(int slot, int x, int y, const SStillKey& key, DWORD shadow)
{
    // The label graphic is worked out from this both when building and when drawing; slot 3 gives
    // 131163.
    m_nSlot = slot;
    CStillShadowButtonBrush::Setup(x, y, key, shadow);
}

// Five quads in this order: raised picture at vertex 0, raised label at 4, pushed picture at 8,
// pushed label at 12, shadow at 16. The rectangle includes 2 pixels for the shadow: with a width
// of 34 the raised picture covers 0 to 32, the pushed one and the shadow 2 to 34.
BOOL CQuickSlotStillButtonBrush::WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b)
{
    SStillCell cell;
    const float* uv = StillUV(m_pCache, m_key, &cell);
    const DWORD label = QuickSlotLabel(m_nSlot);
    WriteStripQuad(v, l, t, r - 2, b - 2, uv);
    facedraw::WriteGraphicQuad(v, label, l + 2, t + 2);
    WriteStripQuad(v, l + 2, t + 2, r, b, uv);
    facedraw::WriteGraphicQuad(v, label, l + 4, t + 4);
    WriteStripQuad(v, l + 2, t + 2, r, b, UVOrNone(GetGraphicUV(m_dwShadow)));
    return TRUE;
}

int CQuickSlotStillButtonBrush::DrawState(C3DDevice* device, int)
{
    const BOOL down = IsFacePushedOrChecked(m_dwFaceState);
    const UINT start = m_vertices.GetStartVertex();
    // The shadow goes first so that the picture covers it; a pushed face has moved onto the
    // shadow's place and shows none. 0xFFFFFFFF means no shadow graphic.
    if (!down && m_dwShadow != 0xFFFFFFFF) facedraw::DrawGraphicQuad(device, m_dwShadow, start + 16);
    facedraw::DrawStillQuad(device, m_pCache, m_key, start + (down ? 8 : 0));
    // The number shows even while the picture is not there.
    facedraw::DrawGraphicQuad(device, QuickSlotLabel(m_nSlot), start + (down ? 12 : 4));
    return 1;
}

void CQuickSlotSkillButtonBrush::Setup(int slot, int x, int y, const SStillKey& icon, DWORD shadow)
{
    m_nSlot = slot;
    CSkillShadowButtonBrush::Setup(x, y, icon, shadow);
}

BOOL CQuickSlotSkillButtonBrush::WriteBuild(SFlatSpriteVertex* v, float l, float t, float r, float b)
{
    SStillCell cell;
    float bg[4], icon[4];
    const float* uv = StillUV(m_pCaches[0], m_keys[0], &cell);
    // Copied out because the icon's lookup below fills the same cell again, while the background
    // coordinates are needed in both passes of the loop.
    std::copy(uv, uv + 4, bg);
    const float* ic = StillUV(m_pCaches[1], m_keys[1], &cell);
    IconScreenRect(l, t, icon);
    const DWORD label = QuickSlotLabel(m_nSlot);
    // One pass for the raised face and one for the pushed face, 2 pixels down and right. Each
    // writes background, icon and label, 12 vertices, so the pushed set starts at 12 and the
    // shadow at 24.
    for (float d : {0.0f, 2.0f}) {
        WriteStripQuad(v, l + d, t + d, r - 2 + d, b - 2 + d, bg);
        WriteStripQuad(v, icon[0] + d, icon[1] + d, icon[2] + d, icon[3] + d, ic);
        facedraw::WriteGraphicQuad(v, label, l + 2 + d, t + 2 + d);
    }
    WriteStripQuad(v, l + 2, t + 2, r, b, UVOrNone(GetGraphicUV(m_dwShadow)));
    return TRUE;
}

int CQuickSlotSkillButtonBrush::DrawState(C3DDevice* device, int)
{
    const BOOL down = IsFacePushedOrChecked(m_dwFaceState);
    const UINT start = m_vertices.GetStartVertex();
    if (!down && m_dwShadow != 0xFFFFFFFF) facedraw::DrawGraphicQuad(device, m_dwShadow, start + 24);
    const UINT first = start + (down ? 12 : 0);
    DrawPicture(device, first);
    facedraw::DrawGraphicQuad(device, QuickSlotLabel(m_nSlot), first + 8);
    return 1;
}

// ---------------------------------------------------------------------------
// Sprites

void CQuickSlotSprite::Update(C3DDevice* device, BOOL force)
{
    // Returning before the build leaves the dirty mark alone, so an item sprite without a cache
    // can still be built after a later Setup.
    if (!CanBuild()) return;
    BuildColouredQuads(*this, m_vertices, device, force, GetBuildQuads(), [this](SSpriteVertex* v, const RECT& s) {
        WriteQuads(v, static_cast<float>(s.left), static_cast<float>(s.top), static_cast<float>(s.right),
                   static_cast<float>(s.bottom));
    });
}

int CQuickSlotSprite::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!BeginColouredQuads(*this, m_vertices, device, listScreen)) return 0;
    DrawQuads(device, m_vertices.GetStartVertex());
    UnbindTextureAndStream(device);
    return 1;
}

// Takes the vertex pointer by reference, so that the caller can go on writing behind the label.
void CQuickSlotSprite::WriteLabel(SSpriteVertex*& v, float x, float y) const
{
    const DWORD label = QuickSlotLabel(m_nSlot);
    const SIZE size = GetGraphicSize(label);
    WriteStripQuad(v, x, y, x + static_cast<float>(size.cx), y + static_cast<float>(size.cy),
                   UVOrNone(GetGraphicUV(label)), m_colours[0]);
}

void CQuickSlotItemSprite::ReleasePictures() { ReleaseStill(m_pCache, m_key); }

void CQuickSlotItemSprite::Setup(int slot, int x, int y, const SStillKey& key, DWORD count)
{
    // Must come before m_key is replaced, as the old still is released by its old key.
    ReleasePictures();
    m_key = key;
    m_dwCount = count;
    m_nSlot = slot;
    m_pCache = AcquireStill(key);
    const SIZE size = StillSize(m_pCache, key);
    SetRectColour(x, y, size.cx, size.cy, 0xFFFFFFFF);
}

void CQuickSlotItemSprite::WriteQuads(SSpriteVertex* v, float l, float t, float r, float b)
{
    SStillCell cell;
    WriteStripQuad(v, l, t, r, b, StillUV(m_pCache, m_key, &cell), m_colours[0]);
    WriteLabel(v, l + 2, t + 2);
    // Reset before the early return, so that a count of 0 or 1 draws no digits left from an
    // earlier build.
    m_nDigits = 0;
    if (m_dwCount <= 1) return;
    char digits[4];
    // The cap at 999 keeps the text to three digits and a terminator, which fits the array and the
    // five quads of a build; a count of 1500 shows as 999.
    const int n = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(std::min<DWORD>(m_dwCount, 999)));
    // With the right edge at 32 and a count of 45, the 4 covers 12 to 20 and the 5 covers 20 to
    // 28.
    for (int i = 0; i < n; ++i) {
        // The last digit at R - 12, each earlier one 8 pixels further left.
        const float right = r - 4 - 8.0f * static_cast<float>(n - 1 - i);
        WriteStripQuad(v, right - 8, b - 20, right, b - 4,
                       UVOrNone(GetGraphicUV(kDigitBase + static_cast<DWORD>(digits[i]))), m_colours[0]);
    }
    m_nDigits = n;
}

void CQuickSlotItemSprite::DrawQuads(C3DDevice* device, UINT start)
{
    facedraw::DrawStillQuad(device, m_pCache, m_key, start);
    facedraw::DrawGraphicQuad(device, QuickSlotLabel(m_nSlot), start + 4);
    if (m_nDigits == 0) return;
    // All digits lie on one texture, so it is set once; their quads follow the picture and the
    // label, from vertex 8.
    device->SetDeviceTexture(0, GetGraphicTexture(kDigitTexture));
    for (int i = 0; i < m_nDigits; ++i)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, start + 8 + 4 * static_cast<UINT>(i), 2);
}

void CQuickSlotSkillSprite::ReleasePictures()
{
    for (int i = 0; i < 2; ++i) ReleaseStill(m_pCaches[i], m_keys[i]);
}

void CQuickSlotSkillSprite::Setup(int slot, int x, int y, const SStillKey& icon)
{
    // Both old stills are released while m_keys still names them.
    ReleasePictures();
    MakeStillKey901(&m_keys[0]);
    m_keys[1] = icon;
    for (int i = 0; i < 2; ++i) m_pCaches[i] = AcquireStill(m_keys[i]);
    m_nSlot = slot;
    // The background alone sets the sprite's size; the icon is fitted to it when the quads are
    // written.
    const SIZE size = StillSize(m_pCaches[0], m_keys[0]);
    SetRectColour(x, y, size.cx, size.cy, 0xFFFFFFFF);
}

void CQuickSlotSkillSprite::WriteQuads(SSpriteVertex* v, float l, float t, float r, float b)
{
    // One cell can serve both lookups here because the background quad is written before the
    // icon's lookup.
    SStillCell cell;
    WriteStripQuad(v, l, t, r, b, StillUV(m_pCaches[0], m_keys[0], &cell), m_colours[0]);
    const SIZE icon = StillSize(m_pCaches[1], m_keys[1]);
    // Centres the icon at its natural size: 32 pixels on a background of 36 leaves 2 on each side.
    const float il = l + (r - l - static_cast<float>(icon.cx)) * 0.5f;
    const float it = t + (b - t - static_cast<float>(icon.cy)) * 0.5f;
    WriteStripQuad(v, il, it, il + static_cast<float>(icon.cx), it + static_cast<float>(icon.cy),
                   StillUV(m_pCaches[1], m_keys[1], &cell), m_colours[0]);
    WriteLabel(v, l + 2, t + 2);
}

// Drawn from back to front in the order written: background, icon, label.
void CQuickSlotSkillSprite::DrawQuads(C3DDevice* device, UINT start)
{
    facedraw::DrawStillQuad(device, m_pCaches[0], m_keys[0], start);
    facedraw::DrawStillQuad(device, m_pCaches[1], m_keys[1], start + 4);
    facedraw::DrawGraphicQuad(device, QuickSlotLabel(m_nSlot), start + 8);
}
