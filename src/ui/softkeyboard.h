// The on-screen keyboard of the authentication dialog: the account and the
// password are typed with the mouse. Seven rows of key buttons laid out with
// random gaps, at a random place on the screen each time the keyboard is
// built; typed characters of the physical keyboard are ignored. Beside it
// the field of the owning dialog that shows the entered text: a button the
// owner opens the keyboard from.
#pragma once

#include <string>

#include "ui/rybasewindow.h"
#include "ui/rybutton.h"

class CRySoftwareKeyboardDlg : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRySoftwareKeyboardDlg)
public:
    // Command keys; a character key's id is ID_CHAR + its character code.
    enum { ID_BACKSPACE = 12000, ID_OK = 12001, ID_SHIFT = 12002, ID_CLOSE = 12003, ID_CHAR = 40000 };
    enum { MAX_TEXT = 20 };
    // The key of the physical keyboard that toggles shift.
    enum : UINT { KEY_SHIFT_TOGGLE = 0xF0 };
    static constexpr DWORD kTextId = 0x80000000u;

    CRySoftwareKeyboardDlg() = default;
    ~CRySoftwareKeyboardDlg() override;

    using CRyBaseWindow::Create;
    BOOL Create(int id, BOOL mask, const WCHAR* prompt, const WCHAR* initial, CDxWindow* parent);
    const std::u16string& GetText() const { return m_text; }
    const RECT& GetInputRect() const { return m_rcInput; }
    const RECT& GetPromptRect() const { return m_rcPrompt; }
    // The shift state shared by every keyboard.
    static BOOL IsShiftOn();

    void OnCreate() override;
    void BuildFrame() override;
    int OnChar(UINT, UINT, UINT) override { return 1; }
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int byUser) override;

    void BuildKeys();
    BOOL AppendChar(WCHAR c);
    void RefreshText();
    void RelabelKeys();

private:
    void ToggleShift();

    BOOL m_bMask = FALSE;
    RECT m_rcInput{};
    RECT m_rcPrompt{};
    std::u16string m_prompt;
    std::u16string m_text;
};

class CRySoftwareKeyboardInput : public CRyButton {
    DECLARE_DYNAMIC(CRySoftwareKeyboardInput)
public:
    // Shows the text as asterisks.
    enum : DWORD { STYLE_MASKED = 0x10000 };
    static constexpr DWORD kTextId = 0x80000000u;

    CRySoftwareKeyboardInput() = default;
    ~CRySoftwareKeyboardInput() override;

    using CRyButton::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    void SetText(const WCHAR* text);
    // Copies the text out; returns its length.
    int GetText(std::u16string* out) const;
    const std::u16string& GetText() const { return m_text; }
    const CWindowBrush* GetHighlight() const { return m_pHighlight; }
    const CWindowBrush* GetPanel() const { return m_pPanel; }

    void BuildFace() override;
    void BuildCaption() override {}
    void ReleaseFace() override;
    int OnMouseEnter() override;
    int OnMouseLeave() override;
    void OnPushed() override;
    void OnReleased() override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;

    void Layout();
    void RefreshText();

private:
    void ShowHighlight(BOOL on);

    std::u16string m_text;
    CWindowBrush* m_pHighlight = nullptr;
    CWindowBrush* m_pPanel = nullptr;
};
