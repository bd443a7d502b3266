// The plain text list of the window system: one line of text per row in the
// image font, a single selection or (style 0x10000) a multiple selection
// with Ctrl and Shift clicks, an always present vertical bar and a
// horizontal bar while a text is wider than the view, and queued
// notifications of selection changes, double clicks and Enter.
#pragma once

#include <memory>
#include <vector>

#include "mfc/string.h"
#include "ui/itemview.h"

// One row: its selected flag, the owner's 32-bit value, the text colour,
// the measured text width, the text and its primitives while built.
struct CRyListItem {
    BOOL selected = FALSE;
    DWORD data = 0;
    D3DCOLOR colour = 0xFFFFFFFF;
    int textWidth = 0;
    CStringW text;
    CImageFont* textPrimitive = nullptr;
    CSelectWordBrush* brush = nullptr;
};

class CRyListBox : public CItemViewWindow {
    DECLARE_DYNAMIC(CRyListBox)
public:
    enum : DWORD { STYLE_MULTIPLE = 0x10000 };
    enum { CODE_SELECT = 0, CODE_DOUBLE_CLICK = 1, CODE_ENTER = 2 };
    enum { VSCROLL_ID = 13000, HSCROLL_ID = 13001, ROW_HEIGHT = 16 };
    static constexpr D3DCOLOR kSelectionColour = 0xFF40BBA9;

    // A work record of the rebuild: the row and its place.
    struct SItemMake {
        CRyListItem* row;
        int x, y;
    };

    CRyListBox() = default;
    ~CRyListBox() override;

    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, int spacing);

    void AddString(const WCHAR* text, D3DCOLOR colour, DWORD data);
    void AddString(const WCHAR* text, DWORD data) { AddString(text, 0xFFFFFFFF, data); }
    void AddString(const WCHAR* text) { AddString(text, 0xFFFFFFFF, 0); }
    void SetString(int index, const WCHAR* text);
    int DeleteString(int index);
    void ResetContent();

    BOOL IsValidIndex(int index) const { return index >= 0 && index < m_nCount; }
    CRyListItem* GetRow(int index) const;
    const WCHAR* GetText(int index) const;
    DWORD GetItemData(int index) const;
    void SetItemData(int index, DWORD data);
    RECT GetRowRect(int index) const;
    RECT GetContentRect() const;
    int GetCurSel() const { return m_nSelection; }
    int GetCount() const { return m_nCount; }
    int GetAnchor() const { return m_nAnchor; }
    BOOL IsSelected(int index) const;
    int GetSelCount() const;
    void SelectRow(int index);
    void DeselectRow(int index);
    void DeselectAll();
    void SetSel(int index, BOOL clearOthers, BOOL notify);
    void SetCurSel(int index) { SetSel(index, TRUE, FALSE); }
    int SelectByData(DWORD data);
    void SetSelState(int index, BOOL on);
    void EnsureVisible();
    int RowFromPoint(POINT client) const;

    CRyScrollV* GetVScrollBar() { return m_vscroll.HasParentOrChild() ? &m_vscroll : nullptr; }
    CRyScrollH* GetHScrollBar() { return m_hscroll.HasParentOrChild() ? &m_hscroll : nullptr; }
    int GetSpacing() const { return m_nSpacing; }
    BOOL IsDirty() const { return m_bDirty != 0; }

    void OnDestroy() override;
    void OnUpdate(DWORD ms) override;
    void OnMove(int moved, int resized) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnVScroll(int id) override;
    void OnHScroll(int id) override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;
    virtual CSelectWordBrush* AddSelectionBrush(const RECT& rect);
    virtual CImageFont* AddRowText(const WCHAR* text, D3DCOLOR colour, int x, int y);

protected:
    BOOL IsMultiple() const { return (m_dwStyle & STYLE_MULTIPLE) != 0; }
    void UpdateScrollBars();
    void ApplyOrigin();
    void RemoveRowPrimitives(CRyListItem& row);
    int WidestText() const;
    void Notify(int code, int value);

    int m_nSelection = -1;
    int m_nCount = 0;
    int m_nAnchor = -1;
    std::vector<std::unique_ptr<CRyListItem>> m_rows;
    CRyScrollV m_vscroll;
    CRyScrollH m_hscroll;
    D3DCOLOR m_selectionColour = kSelectionColour;
    int m_bDirty = 1;
    int m_nSpacing = -1;
};
