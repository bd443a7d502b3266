/*
 * Implements scroll bars for both directions and a two-arrow spin control, along with the parts
 * they draw. A bar keeps range, page and position; setters clamp or store them and call Refresh,
 * which updates the arrows and places the thumb. A mouse press creates a tracking record, mouse
 * moves update it or drag the thumb, and OnTimer repeats the step while it is held. Position
 * changes made by the user go through ScrollBy, and a nonzero result is passed to the parent as
 * OnVScroll or OnHScroll. The spin control follows the same pattern with a value from 0 to a
 * maximum.
 */
#include "ui/ryscroll.h"

#include <algorithm>
#include <cstdint>

#include "draw2d/quadbuild.h"
#include "settings/options.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRyScroll, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CRyScrollV, CRyScroll)
IMPLEMENT_DYNAMIC(CRyScrollH, CRyScroll)
IMPLEMENT_DYNAMIC(CRySpin, CRyBaseWindow)

namespace {

const float kNoUV[4] = {0, 0, 0, 0};

// A graphic without texture coordinates gets four zeros, so the quad writers do not have to handle
// null.
const float* UVOf(DWORD graphic)
{
    const float* uv = GetGraphicUV(graphic);
    return uv ? uv : kNoUV;
}

// a * b / c in 64 bits, rounding toward zero; 0 for c = 0.
int MulDivTrunc(std::int64_t a, std::int64_t b, std::int64_t c) { return c == 0 ? 0 : static_cast<int>(a * b / c); }

// Left and top belong to the rectangle, right and bottom do not, so a point on the border of two
// adjoining parts hits one of them.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Makes a part held with one reference in a layer of the list.
template <class T>
T* AddPart(CRyDrawLink* list, UINT layer, DWORD graphic, const RECT& rect)
{
    auto* part = new T;
    part->AddRef();
    list->Insert(part, layer);
    part->SetGraphic(graphic, rect.left, rect.top, 0xFFFFFFFF);
    // An empty rectangle is left to the Layout call at the end of the caller's OnCreate.
    if (rect.right > rect.left) part->SetRect(rect);
    return part;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parts

void CScrollDecoration::SetDisabled(BOOL on)
{
    const DWORD state = on ? (m_dwState | DISABLED) : (m_dwState & ~DISABLED);
    if (state != m_dwState) m_dwState = state;
}

// Keeps the disabled bit and replaces the rest of the state, so releasing an arrow does not enable
// it.
void CScrollDecoration::SetPressed(BOOL on) { m_dwState = (m_dwState & DISABLED) | (on ? 1u : 0u); }

// Writes three quads over the same rectangle: normal, pressed and disabled. Draw picks one by
// index, so a state change needs no new vertices, but the order here and there must agree.
void CScrollSpin::Update(C3DDevice* device, BOOL force)
{
    BuildColouredQuads(*this, m_vertices, device, force, 3, [this](SSpriteVertex* v, const RECT& s) {
        const float l = static_cast<float>(s.left), t = static_cast<float>(s.top);
        const float r = static_cast<float>(s.right), b = static_cast<float>(s.bottom);
        WriteStripQuad(v, l, t, r, b, UVOf(m_dwGraphic), m_colours[0]);
        WriteStripQuad(v, l, t, r, b, UVOf(m_dwGraphic + 1), m_colours[0]);
        WriteStripQuad(v, l, t, r, b, UVOf(m_dwGraphic + 2), GetDisabledColour());
    });
}

int CScrollSpin::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!BeginColouredQuads(*this, m_vertices, device, listScreen)) return 0;
    // Pressed wins over disabled. The same number selects quad and texture: for graphic 477 the
    // pressed picture is 478 and the disabled one 479.
    const UINT image = IsPressed() ? 1 : IsDisabled() ? 2 : 0;
    DrawColouredQuad(device, m_vertices, image, GetGraphicTexture(m_dwGraphic + image));
    UnbindTextureAndStream(device);
    return 1;
}

D3DCOLOR CCtrlSpin::GetDisabledColour() const
{
    const D3DCOLOR c = m_colours[0];
    // Each colour channel drops to three fifths while alpha stays, so 255 becomes 153 and
    // 0xFFFFFFFF becomes 0xFF999999.
    auto dim = [c](int shift) { return (((c >> shift) & 0xFF) * 3 / 5) << shift; };
    return (c & 0xFF000000u) | dim(16) | dim(8) | dim(0);
}

void CScrollDrag::SetEnds(BOOL atStart, BOOL atEnd)
{
    m_bAtStart = atStart;
    m_bAtEnd = atEnd;
}

// Writes five quads: the middle, the two end caps, and two other caps for a thumb resting at the
// start or the end of the range. Caps are 8 pixels long, so a thumb of 16 pixels has an empty
// middle. Draw relies on this order.
void CScrollDrag::Update(C3DDevice* device, BOOL force)
{
    BuildColouredQuads(*this, m_vertices, device, force, 5, [this](SSpriteVertex* v, const RECT& s) {
        const float l = static_cast<float>(s.left), t = static_cast<float>(s.top);
        const float r = static_cast<float>(s.right), b = static_cast<float>(s.bottom);
        const DWORD g = m_dwGraphic;
        if (IsVertical()) {
            WriteStripQuad(v, l, t + 8, r, b - 8, UVOf(g + 1), m_colours);
            WriteStripQuad(v, l, t, r, t + 8, UVOf(g), m_colours);
            WriteStripQuad(v, l, b - 8, r, b, UVOf(g + 2), m_colours);
            WriteStripQuad(v, l, t, r, t + 8, UVOf(g + 3), m_colours);
            WriteStripQuad(v, l, b - 8, r, b, UVOf(g + 4), m_colours);
        } else {
            WriteStripQuad(v, l + 8, t, r - 8, b, UVOf(g + 1), m_colours);
            WriteStripQuad(v, l, t, l + 8, b, UVOf(g), m_colours);
            WriteStripQuad(v, r - 8, t, r, b, UVOf(g + 2), m_colours);
            WriteStripQuad(v, l, t, l + 8, b, UVOf(g + 3), m_colours);
            WriteStripQuad(v, r - 8, t, r, b, UVOf(g + 4), m_colours);
        }
    });
}

int CScrollDrag::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    if (!BeginColouredQuads(*this, m_vertices, device, listScreen)) return 0;
    const DWORD g = m_dwGraphic;
    DrawColouredQuad(device, m_vertices, 0, GetGraphicTexture(g + 1));
    // Quads 3 and 4 take the place of 1 and 2 at the ends of the range, with the matching
    // graphics.
    DrawColouredQuad(device, m_vertices, m_bAtStart ? 3 : 1, GetGraphicTexture(m_bAtStart ? g + 3 : g));
    DrawColouredQuad(device, m_vertices, m_bAtEnd ? 4 : 2, GetGraphicTexture(m_bAtEnd ? g + 4 : g + 2));
    UnbindTextureAndStream(device);
    return 1;
}

// ---------------------------------------------------------------------------
// Scroll bar

CRyScroll::~CRyScroll()
{
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseDrawLinks();
}

BOOL CRyScroll::Create(const RECT& rect, int id, const SScrollInfo* info, CDxWindow* parent)
{
    if (info) {
        m_nRange = info->range;
        m_nPage = info->page;
        m_nPos = info->position;
        m_nStep = info->step;
    } else {
        // Without info the step keeps its value; range, page and position become 0.
        m_nRange = m_nPage = m_nPos = 0;
    }
    const BOOL created = CDxWindow::Create(rect, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, id, parent);
    // OnCreate places the parts but leaves the arrows' disabled state alone, so Refresh sets it
    // from the values above.
    if (created) Refresh();
    return created;
}

void CRyScroll::SetRange(int range, int page)
{
    m_nRange = range;
    m_nPage = page;
    // Pulls the position back when the range shrinks. With range 200, page 80 and position 150,
    // 230 exceeds 200 and the position becomes 120; a page larger than the range gives 0. The sum
    // is taken in 64 bits so that it cannot overflow.
    if (static_cast<std::int64_t>(m_nPos) + page > range) m_nPos = std::max(range - page, 0);
    Refresh();
}

void CRyScroll::SetScrollPos(int position)
{
    // The last position is the range less one page. If the page is larger, this is negative and
    // the next line makes it 0. The parent is not told, so a caller that shows the content has to
    // follow up itself.
    position = std::min(position, m_nRange - m_nPage);
    m_nPos = position > 0 ? position : 0;
    Refresh();
}

void CRyScroll::SetScrollInfo(const SScrollInfo* info)
{
    if (!info) return;
    m_nRange = info->range;
    m_nPage = info->page;
    m_nPos = info->position;
    // A step of 0 would leave the arrows and the wheel without effect.
    m_nStep = std::max(info->step, 1);
    Refresh();
}

// Returns the distance really moved, which callers use to decide whether to notify. At position
// 115 with a last position of 120, a delta of 16 returns 5, and the next one returns 0.
int CRyScroll::ScrollBy(int delta)
{
    const int old = m_nPos;
    const std::int64_t target = static_cast<std::int64_t>(old) + delta;
    SetScrollPos(static_cast<int>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX)));
    return m_nPos - old;
}

// When the page covers the whole range at position 0, both ends are reached at once and both
// arrows are disabled.
void CRyScroll::Refresh()
{
    const bool atStart = m_nPos <= 0;
    const bool atEnd = static_cast<std::int64_t>(m_nPos) + m_nPage >= m_nRange;
    if (m_pMinus) m_pMinus->SetDisabled(atStart);
    if (m_pPlus) m_pPlus->SetDisabled(atEnd);
    Layout();
}

LONG CRyScroll::Length() const
{
    return IsVertical() ? m_rcClient.bottom - m_rcClient.top : m_rcClient.right - m_rcClient.left;
}

void CRyScroll::Layout()
{
    // The parts exist from OnCreate until ReleaseDrawLinks; outside that time there is nothing to
    // place.
    if (!m_pMinus || !m_pPlus || !m_pThumb || !m_pTrack) return;
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    const bool vertical = IsVertical();
    const LONG across = vertical ? w : h, along = vertical ? h : w;
    // Rectangles along the bar: (start, end) along it, (0, across) across.
    auto place = [vertical](CDrawPrimitive* p, LONG a0, LONG a1, LONG c0, LONG c1) {
        p->SetRect(vertical ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1});
    };
    place(m_pMinus, 0, 16, 0, across);
    place(m_pPlus, along - 16, along, 0, across);
    const LONG trackLeft = (across - 8) / 2;
    place(m_pTrack, 16, along - 16, trackLeft, trackLeft + 8);
    // Two arrows of 16 pixels and a smallest thumb of 16 come off the length; the rest is shared
    // between the thumb's offset f and its extra length g.
    const LONG travel = along - 48;
    LONG f = 0, g = travel;
    const bool atEnd = static_cast<std::int64_t>(m_nPos) + m_nPage >= m_nRange;
    if (m_nRange != 0 && m_nPage < m_nRange) {
        // A bar 148 long has travel 100. With range 400, page 100 and position 100, f and g are
        // both 25 and the thumb covers 41 to 73. At the end g is taken as travel - f, so rounding
        // leaves no gap before the arrow: position 300 gives 91 to 132.
        f = MulDivTrunc(m_nPos, travel, m_nRange);
        g = atEnd ? travel - f : MulDivTrunc(m_nPage, travel, m_nRange);
    }
    place(m_pThumb, 16 + f, 32 + f + g, 0, across);
    m_pThumb->SetEnds(m_nPos <= 0, atEnd);
    m_pThumb->SetDirty(TRUE);
}

// Turns a distance along the bar into scroll units, with the length between the arrows standing
// for the whole range. A bar 148 long has a span of 116, so with range 400, 29 pixels make 100
// units. A bar with no room between the arrows gives 0 instead of a division by zero.
int CRyScroll::UnitsOf(int pixels) const
{
    const LONG span = Length() - 32;
    if (span <= 0) return 0;
    return MulDivTrunc(pixels, std::max(m_nRange, m_nPage), span);
}

void CRyScroll::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // Without a list the part pointers stay null, which Refresh, Layout and the hit tests allow
    // for.
    if (!list) return;
    const bool vertical = IsVertical();
    m_pTrack = AddPart<CSprite>(list, 0, vertical ? 501 : 502, RECT{0, 0, 8, 16});
    m_pMinus = AddPart<CScrollSpin>(list, 2, vertical ? 477 : 483, RECT{0, 0, 0, 0});
    m_pPlus = AddPart<CScrollSpin>(list, 2, vertical ? 480 : 486, RECT{0, 0, 0, 0});
    if (vertical)
        m_pThumb = AddPart<CScrollVDrag>(list, 1, 489, RECT{0, 0, 16, 16});
    else
        m_pThumb = AddPart<CScrollHDrag>(list, 1, 495, RECT{0, 0, 16, 16});
    Layout();
}

void CRyScroll::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    Layout();
}

void CRyScroll::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    m_pMinus = m_pPlus = nullptr;
    m_pThumb = nullptr;
    m_pTrack = nullptr;
}

void CRyScroll::EndTracking()
{
    // The arrow is released while the record still names it. Calling this without a press is
    // allowed, as each step checks first.
    if (m_pTracking && m_pTracking->pressed) m_pTracking->pressed->SetPressed(FALSE);
    m_pTracking.reset();
    if (HasCapture()) ReleaseCapture();
}

void CRyScroll::OnDestroy()
{
    EndTracking();
    CRyBaseWindow::OnDestroy();
}

void CRyScroll::OnActivate(int active)
{
    // The record is what keeps OnTimer scrolling, so a hold must not outlive the window's
    // activity.
    if (!active) EndTracking();
}

void CRyScroll::OnActivateApp(int active)
{
    if (!active) EndTracking();
}

// Compares the position along the bar with the thumb and ignores the other axis. Over the thumb
// itself the result is PART_NONE.
int CRyScroll::HitTestTrack(POINT point)
{
    if (!m_pThumb) return PART_NONE;
    const RECT thumb = m_pThumb->GetRect();
    const LONG at = Along(point);
    const LONG start = IsVertical() ? thumb.top : thumb.left, end = IsVertical() ? thumb.bottom : thumb.right;
    if (at < start) return PART_BEFORE;
    if (at >= end) return PART_AFTER;
    return PART_NONE;
}

int CRyScroll::OnLButtonDown(UINT, POINT point)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    CDrawPrimitive* hit = list ? list->HitTest(point) : nullptr;
    int part;
    if (hit && hit == m_pThumb)
        part = PART_THUMB;
    else if (hit && hit == m_pMinus)
        part = PART_MINUS;
    else if (hit && hit == m_pPlus)
        part = PART_PLUS;
    else
        part = HitTestTrack(point);
    if (part == PART_NONE) return 1;
    // A second press during a running one keeps the first record. A new record starts held with
    // its tick count at 0, so the next OnTimer steps at once.
    if (!m_pTracking) {
        CScrollDecoration* arrow = part == PART_MINUS ? m_pMinus : part == PART_PLUS ? m_pPlus : nullptr;
        m_pTracking.reset(new SScrollTracking{part, arrow, 1, 0, point});
        if (arrow) arrow->SetPressed(TRUE);
    }
    SetCapture();
    return 1;
}

int CRyScroll::OnMouseMove(UINT, POINT point)
{
    SScrollTracking* t = m_pTracking.get();
    if (!t) return 1;
    switch (t->part) {
    case PART_MINUS:
    case PART_PLUS:
        t->pressed->SetPressed(FALSE);
        // Leaving the arrow pauses the repeat and coming back resumes it, since the record stays
        // until the button goes up.
        t->held = Contains(t->pressed->GetRect(), point) ? 1 : 0;
        if (t->held) t->pressed->SetPressed(TRUE);
        break;
    case PART_THUMB: OnThumbDrag(point); break;
    default: {
        const RECT client{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top};
        // Paging goes on while the pointer is inside the bar and on the same side of the thumb as
        // at the press.
        t->held = Contains(client, point) && HitTestTrack(point) == t->part ? 1 : 0;
        break;
    }
    }
    return 1;
}

int CRyScroll::OnLButtonUp(UINT, POINT)
{
    EndTracking();
    return 1;
}

// Ticks count timer calls, and the dividers set the pace: with a divider of 4, steps fall on ticks
// 0, 4, 8 and so on. Arrows move by a step, the track by a page, and the parent hears of real
// moves.
void CRyScroll::OnTimer(DWORD)
{
    SScrollTracking* t = m_pTracking.get();
    if (!t) return;
    const bool fits = m_nPage >= m_nRange;
    if (t->part == PART_MINUS || t->part == PART_PLUS) {
        if (t->held && t->ticks % m_dwArrowDivider == 0 && !fits) {
            if (ScrollBy(t->part == PART_MINUS ? -m_nStep : m_nStep)) NotifyParent();
        }
    } else if (t->part == PART_BEFORE || t->part == PART_AFTER) {
        if (t->held && t->ticks % m_dwPageDivider == 0 && !fits) {
            if (ScrollBy(t->part == PART_BEFORE ? -m_nPage : m_nPage)) NotifyParent();
            // Paging stops once the thumb reaches the press point.
            if (m_pTracking && HitTestTrack(t->point) != t->part) t->held = 0;
        }
    }
    // The parent's handler runs inside NotifyParent and may have ended the tracking, so the record
    // is checked again.
    if (m_pTracking) ++m_pTracking->ticks;
}

// Moves by the distance between the reference point and the pointer, both rounded up to whole
// steps. With step 20, points at 30 and 45 units become 40 and 60, so the bar moves by 20.
void CRyScroll::OnThumbDrag(POINT point)
{
    SScrollTracking* t = m_pTracking.get();
    if (!t || m_nPage >= m_nRange || Along(point) == Along(t->point)) return;
    // Guards the division below against a step of 0.
    const int s = std::max(m_nStep, 1);
    const std::int64_t a = (static_cast<std::int64_t>(m_nStep) + UnitsOf(Along(t->point)) - 1) / s * m_nStep;
    const std::int64_t b = (static_cast<std::int64_t>(m_nStep) + UnitsOf(Along(point)) - 1) / s * m_nStep;
    if (a == b) return;
    if (ScrollBy(static_cast<int>(std::clamp<std::int64_t>(b - a, INT32_MIN, INT32_MAX)))) {
        // The reference point follows after a real move, so pointer moves too small for a step add
        // up until they make one.
        t->point = point;
        NotifyParent();
    }
}

int CRyScroll::OnMouseWheel(UINT, int delta, POINT)
{
    if (m_nPage >= m_nRange) return 0;
    // The cast to short restores the sign of a 16-bit wheel value: 0xFF88 is -120, one notch
    // toward the end. Turns of less than 120 round to 0 and do nothing.
    const int notches = static_cast<short>(delta) / 120;
    if (notches != 0 && ScrollBy(-notches * m_nStep)) NotifyParent();
    return 1;
}

void CRyScrollV::NotifyParent()
{
    Layout();
    // The id lets a parent tell its bars apart; the list box, for example, ignores ids other than
    // its own.
    if (m_pParent) m_pParent->OnVScroll(m_nId);
}

void CRyScrollH::NotifyParent()
{
    Layout();
    if (m_pParent) m_pParent->OnHScroll(m_nId);
}

// ---------------------------------------------------------------------------
// Spin control

CRySpin::~CRySpin()
{
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseDrawLinks();
}

BOOL CRySpin::Create(const RECT& rect, int id, const SInfo* info, CDxWindow* parent)
{
    // Without info the maximum is 0, so Refresh disables both arrows.
    m_nMax = info ? info->maximum : 0;
    m_nValue = info ? info->value : 0;
    const BOOL created = CDxWindow::Create(rect, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, id, parent);
    Refresh();
    return created;
}

void CRySpin::SetMax(int maximum)
{
    m_nMax = maximum;
    // Lowers the value to a smaller maximum, and to 0 if the maximum is negative.
    if (m_nValue > maximum) m_nValue = std::max(maximum, 0);
    Refresh();
}

void CRySpin::SetValue(int value)
{
    value = std::min(value, m_nMax);
    m_nValue = value > 0 ? value : 0;
    Refresh();
}

void CRySpin::SetInfo(const SInfo* info)
{
    if (!info) return;
    m_nMax = info->maximum;
    m_nValue = info->value;
    Refresh();
}

// Returns the real change: at value 10 with maximum 10, a delta of 1 gives 0 and OnTimer does not
// notify.
int CRySpin::StepBy(int delta)
{
    const int old = m_nValue;
    SetValue(static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(old) + delta, INT32_MIN, INT32_MAX)));
    return m_nValue - old;
}

void CRySpin::NotifyParent()
{
    // The spin control reports through OnVScroll too, so its id must differ from those of vertical
    // bars with the same parent.
    if (m_pParent) m_pParent->OnVScroll(m_nId);
}

void CRySpin::SetArrowDisabled(CCtrlSpin* arrow, BOOL disabled)
{
    if (!arrow) return;
    arrow->SetDisabled(disabled);
    // Ends the press when its arrow becomes disabled, so a hold that counts up to the maximum
    // stops by itself.
    if (disabled && m_pPress && (m_pPress->pressed == arrow || !m_pPress->pressed)) EndPress();
}

void CRySpin::Refresh()
{
    const BOOL enabled = IsWindowEnabled();
    SetArrowDisabled(m_pDown, m_nValue <= 0 || !enabled);
    SetArrowDisabled(m_pUp, m_nValue >= m_nMax || !enabled);
}

// The up arrow takes the top 16 pixels and the down arrow the bottom 16, across the full width.
void CRySpin::Layout()
{
    if (!m_pUp || !m_pDown) return;
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    m_pUp->SetRect(RECT{0, 0, w, 16});
    m_pDown->SetRect(RECT{0, h - 16, w, h});
}

void CRySpin::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    m_pUp = AddPart<CCtrlSpin>(list, 2, 477, RECT{0, 0, 0, 0});
    m_pDown = AddPart<CCtrlSpin>(list, 2, 480, RECT{0, 0, 0, 0});
    Layout();
}

void CRySpin::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    Layout();
}

void CRySpin::ReleaseDrawLinks()
{
    // The press record points at an arrow, so it ends while the arrow pointers are still set.
    EndPress();
    CRyBaseWindow::ReleaseDrawLinks();
    m_pUp = m_pDown = nullptr;
}

void CRySpin::EndPress()
{
    if (m_pPress && m_pPress->pressed) m_pPress->pressed->SetPressed(FALSE);
    m_pPress.reset();
    if (HasCapture()) ReleaseCapture();
}

void CRySpin::OnDestroy()
{
    EndPress();
    CRyBaseWindow::OnDestroy();
}

void CRySpin::OnActivate(int active)
{
    if (!active) EndPress();
}

void CRySpin::OnActivateApp(int active)
{
    if (!active) EndPress();
}

// The enabled state takes part in Refresh, which disables both arrows of a disabled window and
// ends a running press.
void CRySpin::OnEnable(int) { Refresh(); }

int CRySpin::OnLButtonDown(UINT, POINT point)
{
    int part = -1;
    CCtrlSpin* arrow = nullptr;
    // A disabled arrow does not take the press. Part 1 is down and part 0 is up, as OnTimer reads
    // them.
    if (m_pDown && !m_pDown->IsDisabled() && Contains(m_pDown->GetRect(), point)) {
        part = 1, arrow = m_pDown;
    } else if (m_pUp && !m_pUp->IsDisabled() && Contains(m_pUp->GetRect(), point)) {
        part = 0, arrow = m_pUp;
    }
    if (!arrow) return 1;
    if (!m_pPress) m_pPress.reset(new SScrollTracking{part, arrow, 1, 0, point});
    arrow->SetPressed(TRUE);
    SetCapture();
    PlaySoundEffect(1536, 0);
    return 1;
}

int CRySpin::OnMouseMove(UINT, POINT point)
{
    if (!m_pPress || !m_pPress->pressed) return 1;
    CScrollDecoration* arrow = m_pPress->pressed;
    arrow->SetPressed(FALSE);
    m_pPress->held = Contains(arrow->GetRect(), point) ? 1 : 0;
    if (m_pPress->held) arrow->SetPressed(TRUE);
    return 1;
}

int CRySpin::OnLButtonUp(UINT, POINT)
{
    EndPress();
    return 1;
}

void CRySpin::OnTimer(DWORD)
{
    if (!m_pPress) return;
    if (m_pPress->held && m_pPress->ticks % m_dwDivider == 0 && m_nMax > 0) {
        if (StepBy(m_pPress->part == 0 ? 1 : -1)) NotifyParent();
    }
    // StepBy can end the press through Refresh when the value reaches a limit, so the record may
    // be gone by now.
    if (m_pPress) ++m_pPress->ticks;
}
