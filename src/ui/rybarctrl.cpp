/*
 * Draws a slider and turns mouse input into its value. Setters and input handlers change only the
 * numbers and raise m_bRebuild; the next OnTimer empties the client list and makes the sprites and
 * numbers afresh. The list holds those parts, and the m_p pointers merely refer to them, so they
 * are cleared whenever the list is emptied or deleted. Clicks and drags pass through PointToValue,
 * and these and the wheel end in ChangeValue, which tells the parent.
 */
#include "ui/rybarctrl.h"

#include <algorithm>
#include <cstdint>

#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRyBarCtrl, CRyBaseWindow)

namespace {

constexpr DWORD kKnobGraphic = 473, kTrackGraphic = 474;
constexpr int kSide = 8;

// Subtracts in 64 bits, so the widest int range does not overflow, and answers at least 1, so
// callers can divide by it: 5 to 5 gives 1.
std::int64_t RangeOf(int minimum, int maximum)
{
    return std::max<std::int64_t>(static_cast<std::int64_t>(maximum) - minimum, 1);
}

}  // namespace

CRyBarCtrl::~CRyBarCtrl()
{
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseDrawLinks();
}

// The style also makes UpdateDrawClip cut the drawing to the parent's client area.
BOOL CRyBarCtrl::Create(const RECT& rect, int id, CDxWindow* parent)
{
    ClearParts();
    m_bDragging = FALSE;
    return CDxWindow::Create(rect, MODE_CHILD, STYLE_HIT_OUTSIDE_PARENT, id, parent);
}

void CRyBarCtrl::SetRange(int minimum, int maximum)
{
    m_nMinimum = minimum;
    m_nMaximum = maximum;
    m_bRebuild = TRUE;
}

void CRyBarCtrl::SetValue(int value)
{
    m_nValue = value;
    m_bRebuild = TRUE;
}

void CRyBarCtrl::SetFillColour(D3DCOLOR colour)
{
    m_dwFillColour = colour;
    m_bRebuild = TRUE;
}

// A client area of 200 by 40 gives left 8, top 16, right 192, bottom 26; the knob then fills 26 to
// 36.
RECT CRyBarCtrl::GetTrackRect() const
{
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    return RECT{kSide, std::min<LONG>(16, ch - 4), cw - kSide, (16 + (ch - 4)) / 2};
}

int CRyBarCtrl::PointToValue(POINT point) const
{
    const LONG width = m_rcClient.right - m_rcClient.left - 2 * kSide;
    const std::int64_t range = RangeOf(m_nMinimum, m_nMaximum);
    // With a client width of 200 and a range of 0 to 100, x = 100 gives 92 * 100 / 184 = 50.
    // Fractions are dropped.
    double v = width > 0 ? static_cast<double>(point.x - kSide) * static_cast<double>(range) / width : 0.0;
    v = std::clamp(v, 0.0, static_cast<double>(range));
    const std::int64_t value = m_nMinimum + static_cast<std::int64_t>(v);
    // The upper bound is never below the minimum, as std::clamp requires; a reversed range yields
    // the minimum.
    return static_cast<int>(std::clamp<std::int64_t>(value, m_nMinimum, std::max(m_nMinimum, m_nMaximum)));
}

void CRyBarCtrl::RebuildParts()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveAll(TRUE);
    ClearParts();
    const RECT track = GetTrackRect();
    const LONG trackWidth = track.right - track.left, trackHeight = track.bottom - track.top;
    // The product is 64-bit to avoid overflow. Value 25 of 0 to 100 on a 184 wide track starting
    // at 8 gives 8 + 46 = 54.
    const LONG knobX = track.left + static_cast<LONG>(static_cast<std::int64_t>(trackWidth) *
                                                      (static_cast<std::int64_t>(m_nValue) - m_nMinimum) /
                                                      RangeOf(m_nMinimum, m_nMaximum));
    // The knob hangs below the track.
    CSprite* knob = list->AddSprite(kKnobGraphic, knobX - 4, track.bottom, 1, 0xFFFFFFFF);
    knob->SetRect(knobX - 4, track.bottom, 8, trackHeight);
    m_pKnob = knob;
    CSprite* back = list->AddSpriteAt(kTrackGraphic, POINT{track.left, track.top}, 1, 0xFF909090);
    back->SetRect(track);
    m_pTrack = back;
    CSprite* fill = list->AddSprite(kTrackGraphic, track.left, track.top, 2, m_dwFillColour);
    fill->SetRect(track.left, track.top, knobX - track.left, trackHeight);
    m_pFill = fill;
    m_pMinimumNumber = list->AddNumber6Left(static_cast<DWORD>(m_nMinimum), kSide, 4, 2, 0xFFFFFFFF);
    m_pMaximumNumber = list->AddNumber6Right(static_cast<DWORD>(m_nMaximum), track.right, 16, 2, 0xFFFFFFFF);
    CDrawPrimitive* value = list->AddNumber6Left(static_cast<DWORD>(m_nValue), 0, 4, 2, 0xFFFFFFFF);
    // The number's width is known only once it exists, so it is added at 0 and then centred over
    // the track.
    const RECT r = value->GetRect();
    value->MoveTo(track.left + (trackWidth - (r.right - r.left)) / 2, 4);
    m_pValueNumber = value;
    m_bRebuild = FALSE;
}

// The value is stored before the parent is called, so OnHScroll can already read it; the drawing
// follows at the next tick. SetValue, by contrast, does not tell the parent.
void CRyBarCtrl::ChangeValue(int value)
{
    if (value == m_nValue) return;
    m_nValue = value;
    m_bRebuild = TRUE;
    if (m_pParent) m_pParent->OnHScroll(m_nId);
}

void CRyBarCtrl::EndDrag()
{
    if (!m_bDragging) return;
    m_bDragging = FALSE;
    if (HasCapture()) ReleaseCapture();
}

void CRyBarCtrl::ClearParts()
{
    m_pKnob = m_pFill = m_pTrack = nullptr;
    m_pMinimumNumber = m_pMaximumNumber = m_pValueNumber = nullptr;
}

void CRyBarCtrl::OnTimer(DWORD)
{
    if (m_bRebuild) RebuildParts();
    // Needed when RebuildParts returned early for want of a list; OnCreate builds the parts once
    // the lists exist.
    m_bRebuild = FALSE;
}

void CRyBarCtrl::OnActivateApp(int) { EndDrag(); }

int CRyBarCtrl::OnLButtonDown(UINT, POINT point)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    CDrawPrimitive* hit = list ? list->HitTest(point) : nullptr;
    // Grabbing the knob leaves the value alone until the mouse moves.
    if (hit && hit == m_pKnob) {
        m_bDragging = TRUE;
        SetCapture();
        return 1;
    }
    const RECT track = GetTrackRect();
    // Twice the track's height, to take in the strip where the knob hangs. A press here sets the
    // value but starts no drag.
    const RECT area{track.left, track.top, track.right, track.top + 2 * (track.bottom - track.top)};
    if (PtInRect(&area, point)) ChangeValue(PointToValue(point));
    return 1;
}

int CRyBarCtrl::OnLButtonUp(UINT, POINT)
{
    EndDrag();
    return 1;
}

int CRyBarCtrl::OnMouseMove(UINT, POINT point)
{
    if (m_bDragging) ChangeValue(PointToValue(point));
    return 1;
}

int CRyBarCtrl::OnMouseWheel(UINT, int delta, POINT)
{
    // One wheel notch is 120; smaller turns truncate to 0 steps. A delta of 240 takes value 50 to
    // 48.
    const int steps = static_cast<SHORT>(delta) / 120;
    if (m_bDragging || steps == 0) return 0;
    // Forward lowers the value.
    const std::int64_t wanted = static_cast<std::int64_t>(m_nValue) - steps;
    const int value = static_cast<int>(std::clamp<std::int64_t>(wanted, m_nMinimum, std::max(m_nMinimum, m_nMaximum)));
    if (value == m_nValue) return 0;
    ChangeValue(value);
    return 1;
}

void CRyBarCtrl::OnCreate()
{
    // The base creates the client list that RebuildParts draws into, so it must run first.
    CRyBaseWindow::OnCreate();
    RebuildParts();
}

void CRyBarCtrl::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    m_bRebuild = TRUE;
}

void CRyBarCtrl::BuildFrame() { SetFrameBrush(0, 0xFFFFFFFF); }

void CRyBarCtrl::ReleaseDrawLinks()
{
    CRyBaseWindow::ReleaseDrawLinks();
    ClearParts();
}
