/*
 * Lays UTF-16 text out into glyph records, turns these into triangle lists and draws them with the
 * two page textures of the glyph cache. The text setters pass through SetLaidOutText, which gives
 * back the old cells, acquires new ones and marks the text dirty. Update then counts and fills one
 * vertex batch per page, and Draw sends the decorations before the letters. A record stands for
 * one acquired cell, so records must not be dropped without releasing their cells. Colour changes
 * alter the records and show after the next Update.
 */
#include "draw2d/imagefont.h"

#include <cstring>
#include <new>
#include <vector>

#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"

namespace {

// The field order must follow kFVF: a transformed position with rhw, the diffuse colour, then one
// texture coordinate pair. That makes 16 + 4 + 8 = 28 bytes.
struct FontVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == CImageFont::kStride);

// Six vertices: top-left, bottom-left, top-right, bottom-left, top-right,
// bottom-right.
FontVertex* WriteQuad(FontVertex* out, float l, float t, float r, float b, const D3DCOLOR colours[4], const float uv[4])
{
    const FontVertex tl{l, t, 1.0f, 1.0f, colours[0], uv[0], uv[1]};
    const FontVertex tr{r, t, 1.0f, 1.0f, colours[1], uv[2], uv[1]};
    const FontVertex bl{l, b, 1.0f, 1.0f, colours[2], uv[0], uv[3]};
    const FontVertex br{r, b, 1.0f, 1.0f, colours[3], uv[2], uv[3]};
    // The two triangles wind in opposite directions, so both show only with culling off.
    out[0] = tl;
    out[1] = bl;
    out[2] = tr;
    out[3] = bl;
    out[4] = tr;
    out[5] = br;
    return out + 6;
}

constexpr float kOutline[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

}  // namespace

// Overwrites m_pGlyphs without freeing it, so ReleaseGlyphs must have run, as SetLaidOutText
// arranges; otherwise the old cells would never be given back.
SIZE CImageFont::Layout(const WCHAR* text, SIZE glyph, D3DCOLOR colour, int lineStep)
{
    // The records grow with the text, so a text of any length lays out whole.
    std::vector<SImageFontGlyph> records;
    LONG x = 0, y = 0, widest = 0, height = 0;
    for (const WCHAR* p = text; p && *p; ++p) {
        const WCHAR c = *p;
        if (c == 0x000D) {
            y += lineStep;
            height += lineStep;
            x = 0;
            // Skips the line feed of a pair, which would otherwise move down a second time.
            if (p[1] == 0x000A) ++p;
            continue;
        }
        if (c == 0x000A) {
            y += lineStep;
            height += lineStep;
            x = 0;
            continue;
        }
        // Character widths are scaled from a 16-pixel glyph: a width of 8 at glyph.cx 24 gives 8 *
        // 24 / 16 = 12, with any fraction dropped.
        const LONG w = GetFontManager().GetCharSize(c).cx * glyph.cx / 16;
        SImageFontGlyph g;
        g.left = x;
        g.top = y;
        g.right = x + w;
        g.bottom = y + glyph.cy;
        // Advances before the cell is acquired, so a character the cache cannot supply leaves a
        // gap of its width.
        x += w;
        const int handle = AcquireGlyph(c);
        if (handle != -1) {
            g.page = handle >> 16;
            g.cell = handle & 0xFFFF;
            for (D3DCOLOR& corner : g.colours) corner = colour;
            records.push_back(g);
        }
        if (x > widest) widest = x;
    }
    // Breaks have already added the earlier lines; the last one counts only if it has width. With
    // a step of 18, two filled lines are 36 high, and one line ending in a break is 18.
    if (!records.empty() && x > 0) height += lineStep;
    m_nGlyphs = 0;
    m_pGlyphs = nullptr;
    if (!records.empty()) {
        m_pGlyphs = new (std::nothrow) SImageFontGlyph[records.size()];
        if (!m_pGlyphs) {
            // No record will survive to release these cells later, so they go back now.
            for (const SImageFontGlyph& g : records) ReleaseGlyph(g.page, g.cell);
            return SIZE{0, 0};
        }
        std::memcpy(m_pGlyphs, records.data(), records.size() * sizeof(SImageFontGlyph));
        m_nGlyphs = static_cast<int>(records.size());
    }
    return SIZE{widest, height};
}

void CImageFont::SetLaidOutText(const WCHAR* text, int x, int y, SIZE glyph, D3DCOLOR colour, int lineGap, DWORD style)
{
    ReleaseGlyphs();
    m_text = text ? text : u"";
    const int step = glyph.cy + (lineGap < 0 ? 0 : lineGap);
    const SIZE size = Layout(text, glyph, colour, step);
    // The base version is named because this class's own SetRect only moves the text and would
    // ignore the new size.
    CDrawPrimitive::SetRect(x, y, size.cx, size.cy);
    // Clears both decoration bits first, so a plain text loses a former shadow or outline.
    m_dwStyle = (m_dwStyle & ~(STYLE_SHADOW | STYLE_OUTLINE)) | style;
    SetDirty(TRUE);
}

void CImageFont::SetText(const WCHAR* text, int x, int y, D3DCOLOR colour, int lineGap)
{
    m_colour = colour;
    SetScaled(FALSE);
    SetLaidOutText(text, x, y, SIZE{16, 16}, colour, lineGap, 0);
}

void CImageFont::SetTextKeepPosition(const WCHAR* text, int lineGap)
{
    SetLaidOutText(text, m_rect.left, m_rect.top, SIZE{16, 16}, m_colour, lineGap, 0);
}

void CImageFont::SetScaledText(const WCHAR* text, int x, int y, SIZE glyph, D3DCOLOR colour, int lineGap)
{
    m_colour = colour;
    SetScaled(glyph.cx != 16 || glyph.cy != 16);
    SetLaidOutText(text, x, y, glyph, colour, lineGap, 0);
}

void CImageFont::SetShadowText(const WCHAR* text, int x, int y, D3DCOLOR colour, D3DCOLOR shadow, int lineGap)
{
    m_colour = colour;
    m_decoration = shadow;
    SetScaled(FALSE);
    SetLaidOutText(text, x, y, SIZE{16, 16}, colour, lineGap, STYLE_SHADOW);
}

void CImageFont::SetOutlineText(const WCHAR* text, int x, int y, D3DCOLOR colour, D3DCOLOR outline, int lineGap)
{
    m_colour = colour;
    m_decoration = outline;
    SetScaled(FALSE);
    SetLaidOutText(text, x, y, SIZE{16, 16}, colour, lineGap, STYLE_OUTLINE);
}

void CImageFont::SetColours(const D3DCOLOR* colours)
{
    for (int i = 0; i < m_nGlyphs; ++i) std::memcpy(m_pGlyphs[i].colours, colours, sizeof m_pGlyphs[i].colours);
    SetDirty(TRUE);
}

// Leaves m_colour alone, so GetColour and SetTextKeepPosition go on using the colour given with
// the last text.
void CImageFont::SetColour(D3DCOLOR colour)
{
    for (int i = 0; i < m_nGlyphs; ++i)
        for (D3DCOLOR& c : m_pGlyphs[i].colours) c = colour;
    SetDirty(TRUE);
}

void CImageFont::SetAlpha(BYTE alpha)
{
    // Replaces the top byte only: 0xFF336699 with alpha 0x80 becomes 0x80336699.
    for (int i = 0; i < m_nGlyphs; ++i)
        for (D3DCOLOR& c : m_pGlyphs[i].colours) c = (c & 0x00FFFFFFu) | static_cast<D3DCOLOR>(alpha) << 24;
    SetDirty(TRUE);
}

void CImageFont::ReleaseGlyphs()
{
    for (int i = 0; i < m_nGlyphs; ++i) ReleaseGlyph(m_pGlyphs[i].page, m_pGlyphs[i].cell);
    m_nGlyphs = 0;
    delete[] m_pGlyphs;
    m_pGlyphs = nullptr;
    ReleaseDeviceObjects();
}

void CImageFont::Release()
{
    // Only a text that goes away gives its cells back; a shared one keeps them.
    if (GetRefCount() <= 1) ReleaseGlyphs();
    CDrawPrimitive::Release();
}

void CImageFont::ReleaseDeviceObjects()
{
    for (SBatch& b : m_batches) {
        b.vertices.Drop();
        b.bytes = b.mainTriangles = b.decorationTriangles = 0;
    }
}

BOOL CImageFont::IsReady() const
{
    for (const SBatch& b : m_batches)
        if (b.bytes && !b.vertices.GetBuffer()) return FALSE;
    return TRUE;
}

void CImageFont::Update(C3DDevice* device, BOOL force)
{
    if (!force && !IsDirty() && IsReady()) return;
    ReleaseDeviceObjects();
    for (int i = 0; i < m_nGlyphs; ++i) {
        const SImageFontGlyph& g = m_pGlyphs[i];
        if (g.page < 0 || g.page > 1) continue;
        SBatch& b = m_batches[g.page];
        b.mainTriangles += 2;
        // Outline wins when both bits are set. The filling pass below tests in the same order; if
        // the two disagreed, the quads written would not match the buffer size.
        if (m_dwStyle & STYLE_OUTLINE)
            b.decorationTriangles += 16;
        else if (m_dwStyle & STYLE_SHADOW)
            b.decorationTriangles += 2;
    }
    for (SBatch& b : m_batches) {
        const UINT triangles = b.mainTriangles + b.decorationTriangles;
        if (triangles == 0) continue;
        // 84 bytes are three vertices of 28. One outlined glyph takes 2 + 16 triangles, 1512
        // bytes.
        if (!b.vertices.Create(device, triangles * 84, kFVF, kStride)) return;  // stays dirty
        b.bytes = triangles * 84;
    }
    // Screen positions go into the vertices themselves, so a moved text has to be rebuilt.
    const RECT screen = GetScreenRect();
    const float sx = static_cast<float>(screen.left), sy = static_cast<float>(screen.top);
    for (int page = 0; page < 2; ++page) {
        SBatch& b = m_batches[page];
        if (!b.vertices.GetBuffer()) continue;
        void* data = nullptr;
        if (!b.vertices.Write(b.bytes, &data)) continue;
        auto* out = static_cast<FontVertex*>(data);
        const D3DCOLOR decoration[4] = {m_decoration, m_decoration, m_decoration, m_decoration};
        auto each = [&](auto fn) {
            for (int i = 0; i < m_nGlyphs; ++i)
                if (m_pGlyphs[i].page == page) fn(m_pGlyphs[i]);
        };
        auto quad = [&](const SImageFontGlyph& g, float dx, float dy, const D3DCOLOR* colours) {
            float uv[4];
            GetGlyphUV(g.page, g.cell, uv);
            out = WriteQuad(out, static_cast<float>(g.left) + sx + dx, static_cast<float>(g.top) + sy + dy,
                            static_cast<float>(g.right) + sx + dx, static_cast<float>(g.bottom) + sy + dy, colours, uv);
        };
        // Decoration comes first in the buffer, because Draw starts the main glyphs at vertex 3 *
        // decorationTriangles.
        if (m_dwStyle & STYLE_OUTLINE) {
            each([&](const SImageFontGlyph& g) {
                for (const auto& o : kOutline) quad(g, o[0], o[1], decoration);
            });
        } else if (m_dwStyle & STYLE_SHADOW) {
            each([&](const SImageFontGlyph& g) { quad(g, 1.0f, 1.0f, decoration); });
        }
        each([&](const SImageFontGlyph& g) { quad(g, 0.0f, 0.0f, g.colours); });
        b.vertices.Unlock();
    }
    SetDirty(FALSE);
}

int CImageFont::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!m_pOwner) return 0;
    const RECT mine = GetScreenRect();
    RECT both;
    if (!IntersectRect(&both, &mine, &listScreen)) return 0;
    SetClampAddress(device);
    device->SetFVF(kFVF);
    SetBlendStates(device);
    // Decorations of both pages are drawn before the letters; otherwise page 1's outlines could
    // cover neighbouring letters from page 0.
    for (int page = 0; page < 2; ++page) {
        SBatch& b = m_batches[page];
        if (!b.vertices.GetBuffer() || !b.decorationTriangles) continue;
        SetLinearFilter(device, TRUE);
        if (CTextureElement* texture = GetGlyphPageTexture(page)) texture->SetToStage(device, 0);
        b.vertices.SetStream(device, 0);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, b.decorationTriangles);
    }
    // Decorations above were filtered linearly at any size; letters are only when scaled.
    SetLinearFilter(device, TestFlag(FLAG_SCALED));
    for (int page = 0; page < 2; ++page) {
        SBatch& b = m_batches[page];
        if (!b.vertices.GetBuffer() || !b.mainTriangles) continue;
        if (CTextureElement* texture = GetGlyphPageTexture(page)) texture->SetToStage(device, 0);
        b.vertices.SetStream(device, 0);
        // With one outlined glyph the main quad starts at vertex 3 * 16 = 48.
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * b.decorationTriangles, b.mainTriangles);
    }
    UnbindTextureAndStream(device);
    return 1;
}
