/*
 * Builds and draws triangle lists for outlined sprites, two-layer sprites, plain numbers and money
 * texts. The setters store the value and size the tile; Update asks BeginQuadList for a write
 * pointer, lays its quads in drawing order and closes with EndQuadList. A null pointer means the
 * buffer is not locked, so Update must return without calling EndQuadList. Draw hands the count in
 * m_nQuads to DrawQuadList together with a single texture, so the graphics of one object have to
 * share that texture.
 */
#include "draw2d/numbersprite.h"

#include <algorithm>
#include <cstdio>

// ---------------------------------------------------------------------------
// Quad lists

SSpriteVertex* BeginQuadList(CFlatTile& tile, C3DDevice* device, BOOL force, UINT quads, UINT capacityQuads)
{
    CVertexBufferSlot& slot = tile.GetVertexSlot();
    if (force && slot.GetBuffer()) slot.Drop();
    // A clean tile keeps its vertices; null then makes the caller leave m_nQuads as it is.
    if (!tile.IsDirty() && slot.GetBuffer()) return nullptr;
    const RECT r = tile.GetRect();
    // Returns with the dirty flag still set, so the tile is built once it has an area.
    if (!(r.left < r.right && r.top < r.bottom)) return nullptr;
    const UINT quadBytes = 6 * sizeof(SSpriteVertex);
    // A longer value than the buffer was made for: a new, larger buffer.
    if (slot.GetBuffer() && slot.GetCapacity() < quads * quadBytes) slot.Drop();
    // capacityQuads asks for spare room, but the buffer is never smaller than quads needs. A
    // failed creation leaves the tile dirty, and the next Update tries again.
    if (!slot.GetBuffer() &&
        !slot.Create(device, std::max(capacityQuads, quads) * quadBytes, kSpriteFVF, sizeof(SSpriteVertex)))
        return nullptr;
    void* data = nullptr;
    if (quads == 0 || !slot.Write(quads * quadBytes, &data)) {
        // Cleared here too, so an empty list or a failed write is not tried again until the next
        // change.
        tile.SetDirty(FALSE);
        return nullptr;
    }
    return static_cast<SSpriteVertex*>(data);
}

void EndQuadList(CFlatTile& tile)
{
    tile.GetVertexSlot().Unlock();
    tile.SetDirty(FALSE);
}

int DrawQuadList(CFlatTile& tile, C3DDevice* device, const RECT& clip, IDirect3DBaseTexture9* texture, UINT quads,
                 BOOL alpha80)
{
    CVertexBufferSlot& slot = tile.GetVertexSlot();
    if (!IsDrawable(tile, slot, clip) || quads == 0) return 0;
    device->SetFVF(kSpriteFVF);
    tile.SetBlendStates(device);
    SetClampAddress(device);
    SetLinearFilter(device, tile.TestFlag(CDrawPrimitive::FLAG_SCALED));
    device->SetDeviceTexture(0, texture);
    slot.SetStream(device, 0);
    // Raises the alpha test so pixels below 80 of 255 drop out. Afterwards it is set to 16 of 255,
    // a fixed value rather than the one found before.
    if (alpha80) device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 80.0f / 255.0f);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, slot.GetStartVertex(), 2 * quads);
    if (alpha80) device->SetAlphaFunc(D3DCMP_GREATEREQUAL, 16.0f / 255.0f);
    UnbindTextureAndStream(device);
    return 1;
}

namespace {

// The eight one-pixel offsets of an outline.
constexpr POINT kOutline[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

void Quad(SSpriteVertex*& out, const RECT& s, int dx, int dy, const float uv[4], const D3DCOLOR colours[4])
{
    WriteListQuad(out, static_cast<float>(s.left + dx), static_cast<float>(s.top + dy),
                  static_cast<float>(s.right + dx), static_cast<float>(s.bottom + dy), uv, colours);
}

}  // namespace

// ---------------------------------------------------------------------------
// CFrameSprite

void CFrameSprite::SetGraphic(DWORD id, int x, int y, D3DCOLOR colour, D3DCOLOR outline)
{
    m_outline = outline;
    CSprite::SetGraphic(id, x, y, colour);
}

void CFrameSprite::SetGraphic(DWORD id, int x, int y, const D3DCOLOR colours[4], D3DCOLOR outline)
{
    m_outline = outline;
    CSprite::SetGraphic(id, x, y, colours);
}

void CFrameSprite::Update(C3DDevice* device, BOOL force)
{
    const float* uv = GetGraphicUV(m_dwGraphic);
    if (!uv) {
        // Nothing to show: no quads from missing texture coordinates.
        if (IsDirty()) m_nQuads = 0;
        return;
    }
    SSpriteVertex* v = BeginQuadList(*this, device, force, 9, 9);
    if (!v) return;
    const RECT s = GetScreenRect();
    const D3DCOLOR outline[4] = {m_outline, m_outline, m_outline, m_outline};
    // The outline is written first, so the sprite drawn after it covers the middle.
    for (const POINT& o : kOutline) Quad(v, s, o.x, o.y, uv, outline);
    Quad(v, s, 0, 0, uv, m_colours);
    const SIZE natural = GetGraphicSize(m_dwGraphic);
    // Any difference from the graphic's own size, such as 32 pixels shown as 40, turns on linear
    // filtering in DrawQuadList.
    SetScaled(s.right - s.left != natural.cx || s.bottom - s.top != natural.cy);
    m_nQuads = 9;
    EndQuadList(*this);
}

int CFrameSprite::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    return DrawQuadList(*this, device, listScreen, GetGraphicTexture(m_dwGraphic), m_nQuads, FALSE);
}

// ---------------------------------------------------------------------------
// CAlphaSprite

void CAlphaSprite::SetGraphics(DWORD overlay, DWORD base, int x, int y, D3DCOLOR colour)
{
    const D3DCOLOR colours[4] = {colour, colour, colour, colour};
    SetGraphics(overlay, base, x, y, colours);
}

void CAlphaSprite::SetGraphics(DWORD overlay, DWORD base, int x, int y, const D3DCOLOR colours[4])
{
    m_dwOverlay = overlay;
    m_dwBase = base;
    const SIZE size = GetGraphicSize(overlay);
    CDrawPrimitive::SetRect(x, y, size.cx, size.cy);
    std::copy(colours, colours + 4, m_colours);
    SetDirty(TRUE);
}

void CAlphaSprite::SetPercent(int percent)
{
    percent = std::min(percent, 100);
    if (percent == m_nPercent) return;
    m_nPercent = percent;
    SetDirty(TRUE);
}

// SetPercent limits only the upper end, so the sum is clamped here: 10 - 30 gives 0, and 90 + 25
// gives 100.
void CAlphaSprite::AddPercent(int delta) { SetPercent(std::clamp(m_nPercent + delta, 0, 100)); }

void CAlphaSprite::Update(C3DDevice* device, BOOL force)
{
    const float* base = GetGraphicUV(m_dwBase);
    const float* overlay = GetGraphicUV(m_dwOverlay);
    SSpriteVertex* v = BeginQuadList(*this, device, force, 2, 2);
    if (!v) return;
    const RECT s = GetScreenRect();
    m_nQuads = 0;
    // A missing graphic gives a quad without area.
    static const float kNone[4] = {0, 0, 0, 0};
    const RECT nothing{s.left, s.top, s.left, s.top};
    Quad(v, base ? s : nothing, 0, 0, base ? base : kNone, m_colours);
    // Replaces the overlay's alpha, while the base keeps its own. MulDiv rounds to nearest, so 50
    // percent gives 128, not 127.
    const DWORD alpha = static_cast<DWORD>(MulDiv(255, m_nPercent, 100)) << 24;
    D3DCOLOR faded[4];
    for (int i = 0; i < 4; ++i) faded[i] = (m_colours[i] & 0x00FFFFFFu) | alpha;
    Quad(v, overlay ? s : nothing, 0, 0, overlay ? overlay : kNone, faded);
    m_nQuads = 2;
    EndQuadList(*this);
}

int CAlphaSprite::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    // Both quads are drawn with the overlay's texture, so the base graphic must lie in the same
    // one.
    return DrawQuadList(*this, device, listScreen, GetGraphicTexture(m_dwOverlay), m_nQuads, FALSE);
}

// ---------------------------------------------------------------------------
// Numbers

int GetDigitCount(DWORD value)
{
    // Starts at 1 so that 0 still has a digit; the largest DWORD, 4294967295, gives 10.
    int count = 1;
    while (value /= 10) ++count;
    return count;
}

RECT GetNumberExtent(DWORD value, int digitWidth, int digitHeight)
{
    return RECT{0, 0, digitWidth * GetDigitCount(value), digitHeight};
}

RECT GetNumberExtent8(DWORD value) { return GetNumberExtent(value, 8, 16); }
RECT GetNumberExtent6(DWORD value) { return GetNumberExtent(value, 6, 12); }
int GetDigitsWidth8(int digits) { return digits * 8; }
int GetDigitsWidth6(int digits) { return digits * 6; }

void CNumPoly::SetNumber(DWORD value, int x, int y, D3DCOLOR colour)
{
    m_dwValue = value;
    m_nDigits = GetDigitCount(value);
    CFlatTile::SetRectColour(RECT{x, y, x + m_nDigits * m_nDigitWidth, y + m_nDigitHeight}, colour);
}

void CNumPoly::SetNumberRightAligned(DWORD value, int right, int bottom, D3DCOLOR colour)
{
    m_dwValue = value;
    m_nDigits = GetDigitCount(value);
    // right and bottom are the outer edges: 305 with 8-pixel digits starts at right - 24.
    CFlatTile::SetRectColour(RECT{right - m_nDigits * m_nDigitWidth, bottom - m_nDigitHeight, right, bottom}, colour);
}

void CNumPoly::Update(C3DDevice* device, BOOL force)
{
    // Room for twice the digits lets a growing number keep its buffer: made for 99, it holds 4
    // digits and so fits 100.
    SSpriteVertex* v =
        BeginQuadList(*this, device, force, static_cast<UINT>(m_nDigits), 2 * static_cast<UINT>(m_nDigits));
    if (!v) return;
    const RECT s = GetScreenRect();
    DWORD value = m_dwValue;
    m_nQuads = 0;
    int right = s.right;
    for (int i = 0; i < m_nDigits; ++i) {
        // The digit graphics follow m_dwDigitZero in order. The lowest digit comes first, so 305
        // is laid from the right as 5, 0, 3.
        const float* uv = GetGraphicUV(m_dwDigitZero + value % 10);
        if (uv) {
            Quad(v, RECT{right - m_nDigitWidth, s.top, right, s.bottom}, 0, 0, uv, m_colours);
            ++m_nQuads;
        }
        right -= m_nDigitWidth;
        value /= 10;
    }
    EndQuadList(*this);
}

int CNumPoly::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    return DrawQuadList(*this, device, listScreen, GetGraphicTexture(m_dwDigitZero), m_nQuads, FALSE);
}

// ---------------------------------------------------------------------------
// Money texts

namespace {

std::string WithSeparators(const std::string& digits)
{
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string FormatGold(int value)
{
    // Widened before negating, because the smallest int has no positive counterpart in 32 bits.
    // The sign is added after grouping so it is not counted as a digit.
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    const std::string text = WithSeparators(std::to_string(magnitude));
    return value < 0 ? "-" + text : text;
}

std::string FormatPrice(DWORD value)
{
    // The largest range is tested first, and the divisions drop the rest: 99999 stays 99,999,
    // 250999 becomes S250 and 12345678 becomes G12.
    if (value >= 1000000000u) return "GGG";
    if (value >= 10000000u) return "G" + WithSeparators(std::to_string(value / 1000000u));
    if (value >= 100000u) return "S" + WithSeparators(std::to_string(value / 1000u));
    return WithSeparators(std::to_string(value));
}

const SMoneyGlyphs kGold8Glyphs{328, 8, 338, 339, 8, 0, 0, 328, 16};
const SMoneyGlyphs kGold6Glyphs{526, 6, 536, 537, 6, 0, 0, 526, 12};
const SMoneyGlyphs kPriceGlyphs{328, 8, 338, 0, 0, 341, 342, 328, 16};

// A zero graphic for minus, silver or gold turns that character off. On false, graphic and width
// are left unset, so callers must test the result.
bool SMoneyGlyphs::Find(char c, DWORD& graphic, int& width) const
{
    if (c >= '0' && c <= '9') {
        graphic = digitZero + static_cast<DWORD>(c - '0');
        width = digitWidth;
    } else if (c == ',') {
        graphic = comma;
        width = 4;
    } else if (c == '-' && minus) {
        graphic = minus;
        width = minusWidth;
    } else if (c == 'S' && silver) {
        graphic = silver;
        width = 16;
    } else if (c == 'G' && gold) {
        graphic = gold;
        width = 16;
    } else {
        return false;
    }
    return true;
}

// Skips the characters Update skips, so the width matches what is laid: 1,234 with 8-pixel digits
// is 4 * 8 + 4 = 36.
int SMoneyGlyphs::Measure(const std::string& text) const
{
    int total = 0;
    for (char c : text) {
        DWORD graphic;
        int width;
        if (Find(c, graphic, width)) total += width;
    }
    return total;
}

void CMoneyText::SetText(const std::string& text, int x, int y, BOOL rightAligned, D3DCOLOR colour)
{
    m_text = text;
    // An outline needs eight copies plus the text, a shadow one plus the text: five outlined
    // characters reserve 45 quads. m_dwEffect must therefore be set before this call.
    const UINT copies = m_dwEffect == EFFECT_OUTLINE ? 9 : m_dwEffect == EFFECT_SHADOW ? 2 : 1;
    m_nQuadCount = static_cast<UINT>(text.size()) * copies;
    const int width = m_glyphs.Measure(text);
    const RECT r =
        rightAligned ? RECT{x - width, y - m_glyphs.height, x, y} : RECT{x, y, x + width, y + m_glyphs.height};
    CFlatTile::SetRectColour(r, colour);
}

void CMoneyText::Update(C3DDevice* device, BOOL force)
{
    SSpriteVertex* v = BeginQuadList(*this, device, force, m_nQuadCount, m_nQuadCount);
    if (!v) return;
    const RECT s = GetScreenRect();
    m_nQuads = 0;
    auto lay = [&](int dx, int dy, const D3DCOLOR colours[4]) {
        int x = s.left;
        for (char c : m_text) {
            DWORD graphic;
            int width;
            if (!m_glyphs.Find(c, graphic, width)) continue;
            if (const float* uv = GetGraphicUV(graphic)) {
                Quad(v, RECT{x, s.top, x + width, s.bottom}, dx, dy, uv, colours);
                ++m_nQuads;
            }
            // Advances even when the graphic has no coordinates, so the characters after it keep
            // the places Measure allowed for.
            x += width;
        }
    };
    const D3DCOLOR effect[4] = {m_effectColour, m_effectColour, m_effectColour, m_effectColour};
    if (m_dwEffect == EFFECT_OUTLINE) {
        for (const POINT& o : kOutline) lay(o.x, o.y, effect);
    } else if (m_dwEffect == EFFECT_SHADOW) {
        lay(1, 1, effect);
    }
    lay(0, 0, m_colours);
    EndQuadList(*this);
}

int CMoneyText::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    return DrawQuadList(*this, device, listScreen, GetGraphicTexture(m_glyphs.texture), m_nQuads, TRUE);
}

void CGoldPoly::SetValue(int value, int x, int y, D3DCOLOR colour)
{
    // Leaves m_dwEffect alone, so an effect set earlier still applies.
    m_nValue = value;
    SetText(FormatGold(value), x, y, FALSE, colour);
}

void CGoldPoly::SetValueRightAligned(int value, int right, int bottom, D3DCOLOR colour)
{
    m_nValue = value;
    SetText(FormatGold(value), right, bottom, TRUE, colour);
}

void CGoldPoly::SetValueThousands(int value, int x, int y, D3DCOLOR colour)
{
    m_nValue = value;
    // The thousands are appended as text, so no multiplication can overflow: 25 becomes 25,000 and
    // 0 stays 0.
    SetText(FormatGold(value) + (value > 0 ? ",000" : ""), x, y, FALSE, colour);
}

void CGoldPoly::SetValueThousandsRightAligned(int value, int right, int bottom, D3DCOLOR colour)
{
    m_nValue = value;
    SetText(FormatGold(value) + (value > 0 ? ",000" : ""), right, bottom, TRUE, colour);
}

void CGoldPoly::SetValueWithEffect(int value, int x, int y, D3DCOLOR colour, DWORD effect, D3DCOLOR effectColour)
{
    m_effectColour = effectColour;
    // The effect goes in before SetValue, which reaches SetText and its count of copies.
    m_dwEffect = effect;
    SetValue(value, x, y, colour);
}

void CGoldPoly::SetValueRightAlignedWithEffect(int value, int right, int bottom, D3DCOLOR colour, DWORD effect,
                                               D3DCOLOR effectColour)
{
    m_effectColour = effectColour;
    m_dwEffect = effect;
    SetValueRightAligned(value, right, bottom, colour);
}

void CPrice::SetPrice(DWORD value, int x, int y, D3DCOLOR colour)
{
    // Keeps the exact value, while the text may be shortened to the S or G form.
    m_dwValue = value;
    SetText(FormatPrice(value), x, y, FALSE, colour);
}

void CPrice::SetPriceRightAligned(DWORD value, int right, int bottom, D3DCOLOR colour)
{
    m_dwValue = value;
    SetText(FormatPrice(value), right, bottom, TRUE, colour);
}
