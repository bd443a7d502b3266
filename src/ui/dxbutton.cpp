/*
 * Turns mouse and Enter input into button state bits and click notifications for the parent. Two
 * gestures share the pressed bit and the capture: a mouse press runs from OnLButtonDown to
 * OnLButtonUp, and an Enter press, marked by m_bKeyPress, ends in Click. While m_bKeyPress is set,
 * the mouse handlers leave the press alone. Losing activation drops either gesture through
 * CancelPress, without a notification.
 */
#include "ui/dxbutton.h"

#include "user/winuser.h"

IMPLEMENT_DYNAMIC(CDxButton, CDxWindow)

namespace {
constexpr SFrameMetrics kButtonFrame = {0, 0, 0, 0, 0};
constexpr UINT kKeyWasDown = 0x4000;
}  // namespace

BOOL CDxButton::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent)
{
    m_dwButtonState = 0;
    m_bKeyPress = 0;
    // A low style word of zero asks for the defaults. With any low bit set the style is taken as
    // complete, and STYLE_FOCUSABLE then has to come from the caller.
    if ((style & 0xFFFF) == 0) {
        style |= STYLE_HIT_OUTSIDE_PARENT;
        if (!(style & STYLE_NOT_FOCUSABLE)) style |= STYLE_FOCUSABLE;
    }
    return CDxWindow::Create(rect, MODE_CHILD, style, id, parent);
}

const SFrameMetrics& CDxButton::GetFrameMetrics() { return kButtonFrame; }

void CDxButton::SetCheck(int checked)
{
    // The hooks run even when the check does not change, and nothing is posted to the parent.
    if (checked) {
        m_dwButtonState |= BUTTON_CHECKED;
        OnChecked();
    } else {
        m_dwButtonState &= ~BUTTON_CHECKED;
        OnUnchecked();
    }
}

void CDxButton::OnPress()
{
    SetCapture();
    m_dwButtonState |= BUTTON_PRESSED;
    OnPushed();
}

void CDxButton::PostToParent(int code, int value)
{
    if (m_pParent) m_pParent->PostCommand(m_nId, code, value);
}

void CDxButton::ApplyClickCheck()
{
    if (m_dwStyle & STYLE_TOGGLE) {
        SetCheck(GetCheck() ? 0 : 1);
    } else if ((m_dwStyle & STYLE_RADIO) && !GetCheck()) {
        m_dwButtonState |= BUTTON_CHECKED;
        OnChecked();
    }
}

int CDxButton::OnLButtonDown(UINT, POINT)
{
    // A checked radio ignores the press, so it posts no second click.
    if (!m_bKeyPress && !IsPressed() && !IsRadioChecked()) OnPress();
    return 1;
}

int CDxButton::OnMouseMove(UINT, POINT point)
{
    // The face follows the mouse in and out of the button.
    if (IsPressed() && !m_bKeyPress) {
        if (HitTestClientPoint(point))
            OnPushed();
        else
            OnReleased();
    }
    return 1;
}

int CDxButton::OnLButtonUp(UINT, POINT point)
{
    // 1.
    if (m_bKeyPress) return 1;
    // 2.
    const bool wasPressed = IsPressed();
    // The press is ended before the hit test, so a release outside the button still restores the
    // face and frees the capture, yet posts no click.
    if (HasCapture()) ReleaseCapture();
    if (wasPressed) {
        m_dwButtonState &= ~BUTTON_PRESSED;
        OnReleased();
    }
    // 3.
    if (!wasPressed || !HitTestClientPoint(point)) return 1;
    // 4.
    ApplyClickCheck();
    // 5.
    PostToParent(CODE_CLICKED, 0);
    return 1;
}

int CDxButton::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_RETURN) return CDxWindow::OnKeyDown(key, repeat, flags);
    // A fresh press only arms the click; the first repeat or the key's release completes it. Click
    // clears m_bKeyPress, so later repeats and the release of a held key post no second click.
    if (!(flags & kKeyWasDown)) {
        if (!IsRadioChecked()) {
            if (!IsPressed()) OnPress();
            m_bKeyPress = 1;
        }
    } else if (m_bKeyPress) {
        // Holding Enter clicks once, at the first auto-repeat.
        Click();
    }
    return 1;
}

int CDxButton::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_RETURN && m_bKeyPress) {
        Click();
        return 1;
    }
    return CDxWindow::OnKeyUp(key, repeat, flags);
}

void CDxButton::Click()
{
    m_bKeyPress = 0;
    ApplyClickCheck();
    if (HasCapture()) ReleaseCapture();
    if (IsPressed()) {
        m_dwButtonState &= ~BUTTON_PRESSED;
        OnReleased();
    }
    PostToParent(CODE_CLICKED, 0);
}

void CDxButton::CancelPress()
{
    if (HasCapture()) ReleaseCapture();
    if (IsPressed()) {
        m_dwButtonState &= ~BUTTON_PRESSED;
        OnReleased();
    }
    m_bKeyPress = 0;
}

void CDxButton::OnActivate(int active)
{
    if (!active) CancelPress();
}

void CDxButton::OnActivateApp(int active)
{
    if (!active) CancelPress();
}

int CDxButton::OnMouseEnter()
{
    m_dwButtonState |= BUTTON_HOVER;
    if (m_dwStyle & STYLE_REPORT_HOVER) PostToParent(CODE_MOUSE_ENTER, 0);
    return 1;
}

int CDxButton::OnMouseLeave()
{
    m_dwButtonState &= ~BUTTON_HOVER;
    if (m_dwStyle & STYLE_REPORT_HOVER) PostToParent(CODE_MOUSE_LEAVE, 0);
    return 1;
}

void CDxButton::OnHoverChange(int hover)
{
    if (hover)
        m_dwButtonState |= BUTTON_HOVER;
    else
        m_dwButtonState &= ~BUTTON_HOVER;
    if (m_dwStyle & STYLE_REPORT_HOVER) PostToParent(CODE_HOVER, hover);
}
