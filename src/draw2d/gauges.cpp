/*
 * Turns gauge values into coloured quads and draws them from a vertex buffer kept by each bar.
 * Setting a record or an alpha marks the bar dirty; Update then has the bar's WritePatches refill
 * the buffer and count its patches, and Draw issues them in one or two calls. Normally blended
 * patches must be written before additive ones, because Draw finds the second group by skipping
 * the first. Later patches cover earlier ones, so the writing order also decides which segment
 * stays visible.
 */
#include "draw2d/gauges.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// The common build and draw

LONG CGaugeTile::SegmentLength(LONG width, unsigned long long value, unsigned long long maximum)
{
    // The result is rounded down: 1 of 3 over 100 pixels gives 33, and a small value can give 0.
    // Callers that want a visible pixel raise it themselves.
    if (width <= 0 || maximum == 0) return 0;
    // The product overflows 32 bits for large values; the quotient fits.
    return static_cast<LONG>(static_cast<unsigned long long>(width) * value / maximum);
}

// Writes six vertices whether or not the sprite is loaded, so the patch counts and the offset of
// the additive group stay right.
void CGaugeTile::Patch(SSpriteVertex*& out, DWORD graphic, LONG l, LONG t, LONG r, LONG b, D3DCOLOR colour)
{
    static const float kNone[4] = {0, 0, 0, 0};
    const float* uv = GetGraphicUV(graphic);
    // A sprite that is not loaded keeps its place as a patch without area.
    if (!uv) uv = kNone, r = l, b = t;
    WriteListQuad(out, RECT{l, t, r, b}, uv, colour);
}

// The end pieces are 4 pixels wide and the middle one stretches between them: a bar from 10 to 110
// is split at 14 and 106.
void CGaugeTile::FramePatches(SSpriteVertex*& out, DWORD first, const RECT& bar, D3DCOLOR colour)
{
    Patch(out, first, bar.left, bar.top, bar.left + 4, bar.bottom, colour);
    Patch(out, first + 1, bar.left + 4, bar.top, bar.right - 4, bar.bottom, colour);
    Patch(out, first + 2, bar.right - 4, bar.top, bar.right, bar.bottom, colour);
}

void CGaugeTile::Update(C3DDevice* device, BOOL force)
{
    // Dropping the buffer first makes the next test fail, so a forced update rebuilds even a bar
    // that is not dirty.
    if (force && m_vertices.GetBuffer()) m_vertices.Drop();
    if (!IsDirty() && m_vertices.GetBuffer()) return;
    if (IsRect16Empty(m_rect)) return;
    const UINT bytes = GetBuildBytes();
    // There is room for two builds, and Draw asks GetStartVertex where the current one begins. If
    // creating or writing fails, the bar stays dirty and the next Update tries again.
    if (!m_vertices.GetBuffer() && !m_vertices.Create(device, 2 * bytes, kSpriteFVF, sizeof(SSpriteVertex))) return;
    void* data = nullptr;
    if (!m_vertices.Write(bytes, &data)) return;
    auto* out = static_cast<SSpriteVertex*>(data);
    // Several WritePatches count upwards, so both counts have to start from 0 on each build.
    m_nNormal = m_nAdditive = 0;
    WritePatches(out, GetScreenRect());
    m_vertices.Unlock();
    SetDirty(FALSE);
}

int CGaugeTile::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!IsDrawable(*this, m_vertices, listScreen)) return 0;
    // A bar that reports itself as not counted skips this test; its WritePatches sets a fixed
    // count of 4.
    if (IsCounted() && m_nNormal + m_nAdditive == 0) return 0;
    device->SetFVF(kSpriteFVF);
    SetClampAddress(device);
    SetBlendStates(device);
    SetLinearFilter(device, TRUE);
    m_vertices.SetStream(device, 0);
    // One texture is enough for the frame and the segments, since the bar sprites share it.
    device->SetDeviceTexture(0, GetGraphicTexture(kFill));
    const UINT start = m_vertices.GetStartVertex();
    if (m_nNormal) device->DrawPrimitive(D3DPT_TRIANGLELIST, start, 2 * m_nNormal);
    if (m_nAdditive) {
        // The additive patches brighten what lies under them.
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        // Each patch is six vertices and two triangles: with 4 normal patches the additive group
        // begins 24 vertices after the start.
        device->DrawPrimitive(D3DPT_TRIANGLELIST, start + 6 * m_nNormal, 2 * m_nAdditive);
        // Puts the ordinary alpha blend back, so that later draws do not inherit the additive one.
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    UnbindTextureAndStream(device);
    return 1;
}

// ---------------------------------------------------------------------------
// The plain bar and the fatigue bar

namespace {

// The fill of a single-value bar: at least a pixel for any value, never
// full unless the value is the maximum.
LONG SingleFill(LONG width, DWORD value, DWORD maximum)
{
    LONG n = CGaugeTile::SegmentLength(width, value, maximum);
    // With 98 pixels, 1 of 1000 rounds down to 0 and is raised to 1. A value of 0 stays at 0.
    if (value > 0 && width > 0 && n <= 0)
        n = 1;
    else if (value < maximum && width > 0 && n >= width)
        n = width - 1;
    return n;
}

}  // namespace

void CRyBar::SetBarParam(const SRyBarParam& param)
{
    // At least 2 x 2, so that taking one pixel off each side leaves an inner size of 0 rather than
    // a negative one.
    Take(param, std::max<LONG>(param.width, 2), std::max<LONG>(param.height, 2));
    // The usable values are kept beside the record, which stays as given. A maximum of 0 counts as
    // 1, so any positive value then fills the bar.
    m_dwMaximum = param.maximum ? param.maximum : 1;
    m_dwValue = std::min(param.value, m_dwMaximum);
}

void CRyBar::SetAlpha(BYTE alpha)
{
    // Only the top byte is replaced, keeping the colour. SetBarAlpha does the same for the fill
    // and marks the bar dirty for both changes.
    m_param.frameColour = (m_param.frameColour & 0x00FFFFFFu) | static_cast<D3DCOLOR>(alpha) << 24;
    SetBarAlpha(alpha);
}

void CRyBar::SetBarAlpha(BYTE alpha)
{
    m_param.barColour = (m_param.barColour & 0x00FFFFFFu) | static_cast<D3DCOLOR>(alpha) << 24;
    SetDirty(TRUE);
}

void CRyBar::WritePatches(SSpriteVertex*& out, const RECT& bar)
{
    D3DCOLOR frame = m_param.frameColour;
    // Drawn additively, the frame only lends its alpha.
    if (m_wSrcBlend == D3DBLEND_SRCALPHA && m_wDestBlend == D3DBLEND_ONE) frame &= 0xFF000000u;
    FramePatches(out, kFrameLeft, bar, frame);
    const RECT in = Inner(bar);
    const LONG n = SingleFill(in.right - in.left, m_dwValue, m_dwMaximum);
    Patch(out, kFill, in.left, in.top, in.left + n, in.bottom, m_param.barColour);
    // The fill patch is written even when its length is 0, so the count is fixed at three frame
    // pieces and one fill.
    m_nNormal = 4;
}

void CRyLassitudeBar::SetBarParam(const SRyLassitudeBarParam& param)
{
    Take(param, std::max<LONG>(param.width, 2), 4);
    // Take copies the record as given, so the corrections must follow it. Here they go into the
    // record itself, and GetParam returns the corrected values.
    m_param.maximum = param.maximum ? param.maximum : 1;
    m_param.value = std::min(param.value, m_param.maximum);
}

void CRyLassitudeBar::WritePatches(SSpriteVertex*& out, const RECT& bar)
{
    FramePatches(out, kTiredFrameLeft, bar, 0xFFFFFFFF);
    const RECT in = Inner(bar);
    const LONG n = SingleFill(in.right - in.left, m_param.value, m_param.maximum);
    Patch(out, kTiredFill, in.left, in.top, in.left + n, in.bottom, 0xFFFF8000);
    m_nNormal = 4;
}

// ---------------------------------------------------------------------------
// Sailors

namespace {

// A segment of at least a pixel for a positive value clamped to the maximum.
LONG AtLeastOne(LONG width, DWORD value, DWORD maximum)
{
    // Gives 1 even for a value of 0, so callers test for a positive value first.
    return std::max<LONG>(CGaugeTile::SegmentLength(width, std::min(value, maximum), maximum), 1);
}

}  // namespace

// Both segments start at the left edge, B brightening what A has drawn. With 98 pixels and a
// maximum of 100, A = 40 covers 39 and B = 15 brightens the first 14. It adds to the counts, so
// the caller must have set m_nNormal for the patches already written.
void CRySailorBar::WriteSailors(SSpriteVertex*& out, const RECT& in)
{
    const LONG w = in.right - in.left;
    const DWORD m = std::max<DWORD>(m_param.maximum, 1);
    if (m_param.valueA > 0) {
        Patch(out, kFill, in.left, in.top, in.left + AtLeastOne(w, m_param.valueA, m), in.bottom, 0xFFAAFF80);
        ++m_nNormal;
    }
    if (m_param.valueB > 0) {
        Patch(out, kFill, in.left, in.top, in.left + AtLeastOne(w, m_param.valueB, m), in.bottom, 0x58585858);
        ++m_nAdditive;
    }
}

void CRySailorBar::WritePatches(SSpriteVertex*& out, const RECT& bar)
{
    FramePatches(out, kFrameLeft, bar, 0xFFFFFFFF);
    m_nNormal = 3;
    WriteSailors(out, Inner(bar));
}

void CRySailorBarEx::WritePatches(SSpriteVertex*& out, const RECT& bar)
{
    FramePatches(out, kFrameLeft, bar, 0xFFFFFFFF);
    m_nNormal = 3;
    const RECT in = Inner(bar);
    // C goes in before A and shows only where it is longer: in 98 pixels, C = 80 and A = 40 of 100
    // leave dark pixels from 39 to 78. With a maximum of 0 it is left out, while A and B are
    // measured against 1.
    if (m_param.valueC > 0 && m_param.maximum > 0) {
        const LONG c = AtLeastOne(in.right - in.left, m_param.valueC, m_param.maximum);
        Patch(out, kFill, in.left, in.top, in.left + c, in.bottom, 0xFF404040);
        ++m_nNormal;
    }
    WriteSailors(out, in);
}

// ---------------------------------------------------------------------------
// Action points

void CRyActBar::WritePatches(SSpriteVertex*& out, const RECT& bar)
{
    const SRyActBarParam& p = m_param;
    RECT in = bar;
    if (p.frame) {
        FramePatches(out, kFrameLeft, bar, 0xFFFFFFFF);
        m_nNormal = 3;
        in = Inner(bar);
    }
    // Without a frame the count is still 0 here, and Draw then skips the bar.
    if (p.maximum == 0) return;
    const LONG w = in.right - in.left;
    LONG a = SegmentLength(w, std::min(p.current, p.maximum), p.maximum);
    if (a == 0 && p.current > 0) a = 1;
    if (a > 0) {
        Patch(out, kFill, in.left, in.top, in.left + a, in.bottom, 0xFFFF80FF);
        ++m_nNormal;
    }
    LONG b = SegmentLength(w, std::min(p.cost, p.maximum), p.maximum);
    // A tiny cost is raised to one pixel only while there are points for it to cover.
    if (b == 0 && p.cost > 0 && p.current > 0) b = 1;
    if (b > 0) {
        // The cost is shown from the left over the points it uses.
        Patch(out, kFill, in.left, in.top, in.left + b, in.bottom, 0xFFFFFF00);
        ++m_nNormal;
    }
    const LONG c = SegmentLength(w, std::min(p.gain, p.maximum), p.maximum);
    if (c > 0 && p.current < p.maximum) {
        // The gain continues where the current points end and is cut at the right edge. In 98
        // pixels with a maximum of 100, current 60 ends at 58 and a gain of 50 is 49 long, so it
        // is cut from 107 to 98. A gain below one pixel is not drawn.
        const LONG start = in.left + a;
        const LONG end = std::min(start + c, in.right);
        if (end - start >= 1) {
            Patch(out, kFill, start, in.top, end, in.bottom, 0xFFFF00FF);
            ++m_nNormal;
        }
    }
}

// ---------------------------------------------------------------------------
// Cargo and ratios

void CRyCargoBar::WritePatches(SSpriteVertex*& out, const RECT& bar)
{
    const SRyCargoBarParam& p = m_param;
    FramePatches(out, kFrameLeft, bar, 0xFFFFFFFF);
    m_nNormal = 3;
    if (p.capacity == 0) return;
    const RECT in = Inner(bar);
    const LONG w = std::max<LONG>(in.right - in.left, 0);
    const unsigned long long total = static_cast<unsigned long long>(p.loadA) + p.loadB;
    double fa = 0, fb = 0;
    // In 98 pixels with capacity 100, loads of 150 and 50 give 73.5 and 24.5, cut to 73 and 24.
    // The missing pixel goes to A, which also wins ties. Below capacity the unfilled rest stays
    // visible.
    if (total > p.capacity) {
        // Overloaded: the shares of the whole load.
        fa = static_cast<double>(w) * p.loadA / static_cast<double>(total);
        fb = static_cast<double>(w) * p.loadB / static_cast<double>(total);
    } else {
        const double k = std::max<DWORD>(p.capacity, 1);
        fa = static_cast<double>(w) * std::min(p.loadA, p.capacity) / k;
        fb = static_cast<double>(w) * std::min(p.loadB, p.capacity) / k;
    }
    LONG a = static_cast<LONG>(std::trunc(fa)), b = static_cast<LONG>(std::trunc(fb));
    if (a == 0 && p.loadA > 0) a = 1;
    if (b == 0 && p.loadB > 0) b = 1;
    if (total >= p.capacity && a + b < w) {
        // A full hold always fills the bar: the rounding loss goes to the
        // share that lost more of it.
        const LONG g = w - a - b;
        // A share raised to one pixel has a negative loss here, so the gap goes to the other
        // share.
        if (fb - b > fa - a)
            b += g;
        else
            a += g;
    }
    if (a > 0) {
        Patch(out, kFill, in.left, in.top, in.left + a, in.bottom, 0xFF00FFFF);
        ++m_nNormal;
    }
    if (b > 0) {
        Patch(out, kFill, in.left + a, in.top, in.left + a + b, in.bottom, 0xFFFF8080);
        ++m_nNormal;
    }
}

void CRyRateBar::WritePatches(SSpriteVertex*& out, const RECT& bar)
{
    const SRyRateBarParam& p = m_param;
    FramePatches(out, kFrameLeft, bar, 0xFFFFFFFF);
    m_nNormal = 3;
    if (p.maximum == 0) return;
    const RECT in = Inner(bar);
    const LONG w = in.right - in.left;
    const unsigned long long total = static_cast<unsigned long long>(p.valueA) + p.valueB;
    LONG a = 0, b = 0;
    // Above the maximum the two values share the bar in proportion to their sum; a share under one
    // pixel is then not drawn.
    if (total > p.maximum) {
        a = SegmentLength(w, p.valueA, total);
        b = SegmentLength(w, p.valueB, total);
    } else {
        const DWORD m = std::max<DWORD>(p.maximum, 1);
        a = SegmentLength(w, std::min(p.valueA, p.maximum), m);
        if (a <= 0 && w > 0 && p.valueA > 0) a = 1;
        // The unsigned subtraction cannot wrap: in this branch the sum is at most the maximum, so
        // valueA is too.
        b = SegmentLength(w, std::min(p.valueB, p.maximum - p.valueA), m);
        if (b <= 0 && w > 0 && p.valueB > 0) b = 1;
    }
    if (a > 0) {
        Patch(out, kFill, in.left, in.top, in.left + a, in.bottom, p.colourA);
        ++m_nNormal;
    }
    if (b > 0) {
        // B starts where A ends, so a pixel added to A as its minimum also moves B to the right.
        Patch(out, kFill, in.left + a, in.top, in.left + a + b, in.bottom, p.colourB);
        ++m_nNormal;
    }
}
