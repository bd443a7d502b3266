/*
 * Turns the state of four kinds of bar into quads: one for the frame graphic and one for each
 * coloured fill. The setters store values and mark the bar dirty when something visible changes;
 * Update then asks the subclass's GetFills for rectangles in screen pixels and writes them behind
 * the frame, and Draw issues the number of quads that Update last wrote. GetFills only reads
 * members, so the setters must have run before it for a change to show.
 */
#include "hud/parts/battlebars.h"

#include <algorithm>

#include "draw2d/numbersprite.h"
#include "draw2d/uitables.h"

namespace {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kYellow = 0xFFFFFF80;
}  // namespace

// ---- The common steps ----------------------------------------------------------------

void CBattleBarBase::Place(int x, int y)
{
    const SIZE size = GetGraphicSize(m_dwFrame);
    const RECT before = GetRect();
    SetRect(x, y, int(size.cx), int(size.cy));
    const RECT after = GetRect();
    if (before.left != after.left || before.top != after.top || before.right != after.right ||
        before.bottom != after.bottom)
        SetDirty(TRUE);
}

void CBattleBarBase::Update(C3DDevice* device, BOOL force)
{
    if (force && GetVertexSlot().GetBuffer()) GetVertexSlot().Drop();
    if (!IsShown()) return;
    const float* frameUV = GetGraphicUV(m_dwFrame);
    const float* fillUV = GetGraphicUV(kFillGraphic);
    if (!frameUV || !fillUV) return;
    // Room for the largest GetFills here, the two segments of the land gauge. A bar with more
    // fills needs a larger array and a larger quad capacity in its constructor.
    SFill fills[2];
    const RECT s = GetScreenRect();
    const int count = GetFills(s, fills);
    SSpriteVertex* v = BeginQuadList(*this, device, FALSE, UINT(count) + 1, m_nCapacity);
    if (!v) return;
    WriteListQuad(v, s, frameUV, kWhite);
    for (int i = 0; i < count; ++i) {
        const D3DCOLOR c[4] = {fills[i].colour, fills[i].colour, fills[i].colour, fills[i].colour};
        WriteListQuad(v, fills[i].left, fills[i].top, fills[i].right, fills[i].bottom, fillUV, c);
    }
    // Kept for Draw, and set only once the quads are written; the early returns above leave the
    // old count.
    m_nQuads = UINT(count) + 1;
    EndQuadList(*this);
}

int CBattleBarBase::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!IsShown()) return 0;
    return DrawQuadList(*this, device, listScreen, GetGraphicTexture(m_dwFrame), m_nQuads, FALSE);
}

// ---- The cannon's reload ------------------------------------------------------------------

void CBattleCannonBar::Setup(POINT at, LONG cannonId, LONG itemId)
{
    // Leaving STATE_UNBOUND is what makes the bar visible again. It is marked dirty in any case,
    // since Place does so only when the rectangle changes.
    m_nCannonId = cannonId;
    m_nItemId = itemId;
    m_nValue = 0;
    m_nState = STATE_RELOADING;
    Place(at.x, at.y);
    SetDirty(TRUE);
}

// Below 100 is reloading, 100 to 199 ready, from 200 full. The state is overwritten whatever it
// was, so a call on an unbound bar would make it show.
void CBattleCannonBar::SetValue(int value)
{
    if (value != m_nValue) SetDirty(TRUE);
    m_nValue = value;
    const int state = value < 100 ? STATE_RELOADING : value < 200 ? STATE_READY : STATE_FULL;
    if (state != m_nState) SetDirty(TRUE);
    m_nState = state;
    // The pulse of a full bar changes every frame.
    if (state == STATE_FULL) SetDirty(TRUE);
}

int CBattleCannonBar::GetFills(const RECT& s, SFill* out) const
{
    const float full = float(s.right - s.left - 6);
    // The fill stops growing at 100. With 40 pixels of room, 50 gives 20 pixels, and 1 gives 0.4,
    // which is raised to 1 so that a started reload is visible.
    float width = float(std::min(m_nValue, 100)) * 0.01f * full;
    if (m_nValue > 0) width = std::max(width, 1.0f);
    if (m_nValue <= 0) width = 0.0f;
    out[0].left = float(s.left + 5);
    out[0].top = float(s.top + 1);
    out[0].right = out[0].left + width;
    out[0].bottom = out[0].top + 4.0f;
    switch (m_nState) {
    case STATE_RELOADING: out[0].colour = kYellow; break;
    case STATE_READY: out[0].colour = kRed; break;
    default: {
        // Half the blink alpha goes into green and blue: 200 gives 0xFFFF6464, 0 gives pure red.
        const DWORD half = DWORD(GetBlinkAlpha()) / 2;
        out[0].colour = 0xFFFF0000u | half << 8 | half;
        break;
    }
    }
    return 1;
}

// ---- The duel's time ----------------------------------------------------------------------

void CCombatTimeBar::SetTime(float elapsed, int value)
{
    const float before = m_fShown;
    if (value != m_nTarget) {
        m_nTarget = value;
        m_fShown = float(value);
    } else {
        // While the value stays the same the bar sinks, but not past the next lower number: from
        // 5, half a second leads to 4.525, and it then waits at 4.
        const float floor = float(std::max(value - 1, 0));
        m_fShown = std::max(m_fShown - 0.95f * elapsed, floor);
    }
    if (m_fShown != before) SetDirty(TRUE);
}

int CCombatTimeBar::GetFills(const RECT& s, SFill* out) const
{
    // A shown value of 6 fills the whole inner width, 3 half of it.
    const float width = std::max(m_fShown / 6.0f, 0.0f) * float(s.right - s.left - 2);
    out[0].left = float(s.left + 1);
    out[0].top = float(s.top + 1);
    out[0].right = out[0].left + width;
    out[0].bottom = out[0].top + 4.0f;
    out[0].colour = kRed;
    return 1;
}

// ---- The land battle's gauge --------------------------------------------------------------

void CLandBattleBar::Setup(int value, int x, int y)
{
    if (value != m_nValue) SetDirty(TRUE);
    m_nValue = value;
    Place(x, y);
}

int CLandBattleBar::GetFills(const RECT& s, SFill* out) const
{
    // A value of 130 splits into 100 and 30, which become 25 and 7.5 pixels. The second segment
    // stays empty up to 100.
    const int segments[2] = {std::min(m_nValue, 100), std::min(std::max(m_nValue - 100, 0), 100)};
    const int starts[2] = {1, 28};
    for (int i = 0; i < 2; ++i) {
        const int v = segments[i];
        float width = float(v) * 0.01f * 25.0f;
        if (v > 0) width = std::clamp(width, 1.0f, 25.0f);
        if (v <= 0) width = 0.0f;
        out[i].left = float(s.left + starts[i]);
        out[i].top = float(s.top + 1);
        out[i].right = out[i].left + width;
        out[i].bottom = out[i].top + 4.0f;
        out[i].colour = v > 99 ? kRed : 0xFFFFFF00;
    }
    return 2;
}

// ---- Hit points ----------------------------------------------------------------------------

void CLandBattleHpBar::Setup(int current, int maximum, int x, int y)
{
    // The maximum is raised to at least 1 first, because GetFills divides by it and the current
    // value is capped to it.
    maximum = std::max(maximum, 1);
    current = std::min(current, maximum);
    if (current != m_nCurrent || maximum != m_nMaximum) SetDirty(TRUE);
    m_nCurrent = current;
    m_nMaximum = maximum;
    Place(x, y);
}

int CLandBattleHpBar::GetFills(const RECT& s, SFill* out) const
{
    // The product is formed in 64 bits so that large hit points cannot overflow it. 75 of 200
    // gives 19 pixels; any remaining hit point shows at least 1.
    int width = int((long long)std::max(m_nCurrent, 0) * 52 / m_nMaximum);
    if (m_nCurrent > 0) width = std::clamp(width, 1, 52);
    out[0].left = float(s.left + 1);
    out[0].top = float(s.top + 1);
    out[0].right = out[0].left + float(width);
    out[0].bottom = float(s.bottom - 1);
    out[0].colour = 0xFFFF80FF;
    return 1;
}
