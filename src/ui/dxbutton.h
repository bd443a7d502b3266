// The window library's button: a child window that turns a press and
// release of the left mouse button, or of Enter while it has the focus, into
// a click notification to its parent, keeps a checked bit for toggle and
// radio buttons and reports hover changes when asked to. It draws nothing;
// the game's buttons redraw their faces in OnPushed, OnReleased, OnChecked
// and OnUnchecked.
#pragma once

#include "ui/dxwindow.h"

class CDxButton : public CDxWindow {
    DECLARE_DYNAMIC(CDxButton)
public:
    // Button styles (high half of the style word).
    enum : DWORD {
        STYLE_TOGGLE = 0x10000,
        STYLE_RADIO = 0x20000,
        STYLE_NOT_FOCUSABLE = 0x100000,
        STYLE_REPORT_HOVER = 0x200000,
    };
    // Button state bits.
    enum : DWORD { BUTTON_CHECKED = 0x1, BUTTON_PRESSED = 0x10000, BUTTON_PUSHED = 0x20000, BUTTON_HOVER = 0x40000 };
    // Notification codes posted to the parent.
    enum { CODE_CLICKED = 0, CODE_MOUSE_ENTER = 1, CODE_HOVER = 2, CODE_MOUSE_LEAVE = 3 };

    using CDxWindow::Create;
    // Always a child window.
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    void SetCheck(int checked);
    int GetCheck() const { return (m_dwButtonState & BUTTON_CHECKED) ? 1 : 0; }
    // Completes a click: check state, capture, face, notification.
    void Click();
    DWORD GetButtonState() const { return m_dwButtonState; }

    const SFrameMetrics& GetFrameMetrics() override;
    void OnActivate(int active) override;
    void OnActivateApp(int active) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    int OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    int OnMouseEnter() override;
    void OnHoverChange(int hover) override;
    int OnMouseLeave() override;

    virtual void OnPress();
    virtual void OnPushed() { m_dwButtonState |= BUTTON_PUSHED; }
    virtual void OnReleased() { m_dwButtonState &= ~BUTTON_PUSHED; }
    virtual void OnChecked() {}
    virtual void OnUnchecked() {}

protected:
    bool IsPressed() const { return m_dwButtonState & BUTTON_PRESSED; }
    bool IsRadioChecked() const { return (m_dwStyle & STYLE_RADIO) && (m_dwButtonState & BUTTON_CHECKED); }
    // The check change of a click: toggles flip, radios set.
    void ApplyClickCheck();
    // Ends a press without a click.
    void CancelPress();
    void PostToParent(int code, int value);

    DWORD m_dwButtonState = 0;
    int m_bKeyPress = 0;
};
