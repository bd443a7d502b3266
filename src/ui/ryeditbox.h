// The game's text input: a single-line or multi-line child window keeping
// its text as UTF-16 cells with laid-out rectangles and colour attributes,
// with a blinking caret, a selection, the keyboard, the mouse and the
// clipboard, and the input method's composition shown inline with its
// clause colours while the candidate list floats beside it. Every change of
// the text is posted to the parent (code 0), Enter in a single-line box too
// (code 1).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/imemanager.h"
#include "ui/rybasewindow.h"
#include "ui/ryscroll.h"

// One cell of text or composition.
struct CEditUCS2 {
    WORD code = 0;
    WORD zero = 0;
    WORD textAttr = 0;
    WORD backAttr = 0;
    RECT rect = {0, 0, 0, 0};
};

// One laid-out position of a row: the cell and its index in its list.
struct CEditCheck {
    CEditUCS2 cell;
    int index = 0;
};
using CImeEditGridRow = std::vector<CEditCheck>;

class CRyEditBox : public CRyBaseWindow, public CRyIMETerminal {
    DECLARE_DYNAMIC(CRyEditBox)
public:
    enum : DWORD {
        STYLE_DIGITS = 0x10000,
        STYLE_NO_IME = 0x20000,
        STYLE_PASSWORD = 0x40000,
        STYLE_MULTILINE = 0x80000,
        STYLE_READONLY = 0x100000,
    };
    enum : DWORD {
        EDIT_SELECTING = 0x1,
        EDIT_KEY_HANDLED = 0x2,
        EDIT_USES_IME = 0x4,
        EDIT_REOPEN_IME = 0x8,
        EDIT_REDRAW_TEXT = 0x1000,
        EDIT_REDRAW_COMPOSITION = 0x2000,
    };
    enum : WORD { ATTR_SELECTED = 0x8000, ATTR_COMPOSING = 0x4000 };
    enum { CODE_CHANGED = 0, CODE_ENTER = 1 };
    static constexpr DWORD kTextId = 0x80000000u;
    static constexpr DWORD kCompositionId = 0x80000001u;

    explicit CRyEditBox(int maxLength = 256);
    ~CRyEditBox() override;

    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);

    void SetText(const WCHAR* text);
    void SetNumber(int n);
    void GetText(std::u16string* out) const;
    std::u16string GetText() const;
    // The decimal value of the text (saturated at the 32-bit limits); 0 with
    // the flag set when empty.
    int GetNumber(BOOL* empty) const;
    int GetLength() const;
    void Clear();
    void InsertText(const WCHAR* text, int count);
    void SetCaret(int index, BOOL extend);
    void DeleteSelection();
    void DeleteChar(BOOL backward);
    void DeleteToEnd();
    void ScrollToCaret();
    void OpenIme();
    void CloseIme();
    BOOL IsImeOpen() const;
    void EnableIme();
    void DisableIme();
    BOOL NotifyIme(DWORD action, DWORD index, DWORD value);
    // Copies the selection to the clipboard; false when nothing was copied.
    BOOL Copy();
    void Paste();

    int GetCaret() const { return m_nCaret; }
    int GetAnchor() const { return m_nAnchor; }
    int GetCompositionStart() const { return m_nCompStart; }
    int GetCompositionLength() const { return m_nCompLength; }
    BOOL IsComposing() const { return m_bComposing; }
    DWORD GetEditFlags() const { return m_dwEditFlags; }
    const std::vector<CEditUCS2>& GetCells() const { return m_text; }
    const std::vector<CEditUCS2>& GetCompositionCells() const { return m_composition; }
    CRyDrawLink* GetTextList() const { return m_pTextList; }
    const CFlatTile& GetCaretTile() const { return m_caret; }
    CImeCandidateWindow* GetCandidateWindow() const { return m_pCandidates.get(); }
    CRyScrollV& GetScrollBar() { return m_scroll; }
    POINT GetImePoint() const { return m_ptIme; }
    // The colours of a cell (background 0 when it has none).
    static D3DCOLOR TextColour(const CEditUCS2& cell);
    static D3DCOLOR BackColour(const CEditUCS2& cell);

    int NeedsParentHit() override { return m_pCandidates ? 1 : 0; }
    void OnTimer(DWORD ms) override;
    void OnDraw() override;
    void OnUpdate(DWORD ms) override;
    void OnActivate(int active) override;
    void OnMove(int moved, int resized) override;
    void OnActivateApp(int active) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnChar(UINT code, UINT repeat, UINT flags) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnKillFocus() override;
    void OnSetFocus() override;
    void OnVScroll(int id) override;
    void OnDestroy() override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;
    void OnImeMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL IsMultiLine() const { return (m_dwStyle & STYLE_MULTILINE) != 0; }
    BOOL IsReadOnly() const { return (m_dwStyle & STYLE_READONLY) != 0; }
    BOOL HasFocus() const;
    BOOL IsTerminal() const;
    RECT TextArea() const;
    int AreaWidth() const;
    // Lays the cells out from (x, y).
    void Layout(std::vector<CEditUCS2>& cells, POINT start) const;
    void LayoutText() { Layout(m_text, POINT{0, 0}); }
    void LayoutComposition() { Layout(m_composition, CaretPosition(m_nCompStart)); }
    POINT CaretPosition(int index) const;
    void PlaceCaret();
    void MarkSelection();
    std::vector<CImeEditGridRow> BuildRows(const std::vector<CEditUCS2>& cells) const;
    int IndexAt(POINT local) const;
    void Redraw(const std::vector<CEditUCS2>& cells, DWORD id, UINT backLayer, UINT textLayer);
    // Scrolls so that a list point is in view.
    void ScrollToPoint(POINT p, int height);
    void UpdateScrollBar(POINT caret);
    void UpdateComposition();
    void DropComposition();
    void OpenCandidates();
    void CloseCandidates();
    void ReleaseCapture();
    int SelectionStart() const { return std::min(m_nCaret, m_nAnchor); }
    int SelectionEnd() const { return std::max(m_nCaret, m_nAnchor); }
    void Changed() { PostCommandToParent(CODE_CHANGED); }
    void PostCommandToParent(int code);

    CRyDrawLink* m_pTextList = nullptr;
    int m_nMargin = 4;
    int m_nMaxLength;
    int m_nCaret = 0;
    int m_nAnchor = 0;
    int m_nCompStart = -1;
    int m_nCompLength = 0;
    // Composing, also when the composition started at index 0.
    BOOL m_bComposing = FALSE;
    DWORD m_dwEditFlags = 0;
    int m_nBlink = 0;
    POINT m_ptIme = {0, 0};
    CRyScrollV m_scroll;
    std::vector<CEditUCS2> m_text;
    std::vector<CEditUCS2> m_composition;
    CFlatTile m_caret;
    std::unique_ptr<CImeCandidateWindow> m_pCandidates;
};
