// The row list of the game's windows: rows one below the other, vertical
// and horizontal bars as the content needs them, a hovered, a pressed and
// optionally a selected row, the mouse and the Up and Down keys, and queued
// notifications to the parent. Every row is a record of parts laid out in
// its rectangle; only rows that meet the view hold primitives. The list is
// the row counterpart of the grid control, with its own layout, marks,
// styles and notification codes.
#pragma once

#include <memory>
#include <vector>

#include "ui/selectgrid.h"

class CSelectListItem : public CPartedItem {
public:
    enum : DWORD { FLAG_PRESSED = FLAG_SHOWN };

    virtual void BuildParts(const RECT& rect, CRyDrawLink* list) = 0;
    virtual void RemoveParts() { RemoveBuiltParts(); }
    virtual void OnHover() {}
    virtual void Select() { m_dwFlags |= FLAG_PRESSED; }
    virtual void Deselect() { m_dwFlags &= ~FLAG_PRESSED; }
    virtual int Place(const RECT& rect, CDrawPrimitiveLink* list) { return PlaceParts(rect, list); }

    BOOL IsShownPressed() const { return (m_dwFlags & FLAG_PRESSED) != 0; }
    const RECT& GetRect() const { return m_rect; }
    void SetRect(const RECT& rect) { m_rect = rect; }
};

class CListBaseChild : public CItemViewWindow {
    DECLARE_DYNAMIC(CListBaseChild)
public:
    enum : DWORD { STYLE_SELECTABLE = 0x10000, STYLE_INACTIVE = 0x20000, STYLE_KEEP_VSCROLL = 0x40000 };
    enum { CODE_CLICK = 0, CODE_DOUBLE_CLICK = 1, CODE_SELECT = 2, CODE_HOVER = 3, CODE_ENTER = 4 };
    enum { VSCROLL_ID = 13000, HSCROLL_ID = 13001 };
    static constexpr D3DCOLOR kMarkColour = 0xFF40BBA9;

    explicit CListBaseChild(int rowHeight);
    ~CListBaseChild() override;

    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    BOOL CreateEx(const RECT& rect, DWORD style, int id, CDxWindow* parent, int spacing, int inflation);
    BOOL CreateEx2(const RECT& rect, DWORD style, int id, CDxWindow* parent, int left, int top, int spacing);
    BOOL CreateEx3(const RECT& rect, DWORD style, int id, CDxWindow* parent, int left, int top, int spacing,
                   int inflation);

    // In a fill (CItemViewWindow::CFill) the row takes its place at once
    // and the bars and the view wait for the fill's end.
    void AddItem(CSelectListItem* row, int width);
    void RemoveItem(CSelectListItem* row);
    int RemoveItemByData(DWORD data);
    void RemoveItemAt(int index);
    void RemoveAllItems();

    int GetCount() const { return static_cast<int>(m_rows.size()); }
    int GetCurSel() const { return m_nSelection; }
    CSelectListItem* GetItemAt(int index) const;
    CSelectListItem* GetSelectedItem() const { return GetItemAt(m_nSelection); }
    BOOL IsSelectedItem(const CSelectListItem* row) const { return row && row == GetSelectedItem(); }
    BOOL IsValidIndex(int index) const { return index >= 0 && index < GetCount(); }
    int IndexOf(const CSelectListItem* row) const;
    CSelectListItem* ItemFromPoint(POINT client);
    BOOL HitTestItem(CSelectListItem* row, POINT client);
    void GetItemRectByData(RECT* out, DWORD data) const;
    const RECT& GetContentRect() const { return m_rcContent; }

    void SetCurSel(int index);
    void EnsureVisible();
    void GetViewState(SChildViewState* state) const;
    void SetViewState(const SChildViewState& state);

    CSelectListItem* GetHoveredItem() const { return m_pHovered; }
    CSelectListItem* GetPressedItem() const { return m_pPressed; }
    CRyScrollV* GetVScrollBar()
    {
        SettleView();
        return m_vscroll.HasParentOrChild() ? &m_vscroll : nullptr;
    }
    CRyScrollH* GetHScrollBar()
    {
        SettleView();
        return m_hscroll.HasParentOrChild() ? &m_hscroll : nullptr;
    }
    const CSelectWordBrush& GetSelectionBrush() const { return m_selectBrush; }
    const CSelectWordBrush& GetPressBrush() const { return m_pressBrush; }
    int GetRowHeight() const { return m_nRowHeight; }
    BOOL IsDirty() const { return m_bDirty != 0; }
    // The band a mark takes for row index i (content coordinates).
    RECT GetMarkRect(int index) const;

    void OnDestroy() override;
    void OnUpdate(DWORD ms) override;
    void OnMove(int moved, int resized) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnHoverChange(int over) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnVScroll(int id) override;
    void OnHScroll(int id) override;
    void BuildFrame() override;
    virtual void UpdateScrollBars();
    virtual void OnHoverItem(CSelectListItem*) {}
    // Tells the parent of a new hovered row (null: none) and OnHoverItem.
    void NotifyItem(int code, CSelectListItem* row);

protected:
    BOOL IsSelectable() const { return (m_dwStyle & STYLE_SELECTABLE) != 0; }
    BOOL IsInactiveList() const { return (m_dwStyle & STYLE_INACTIVE) != 0; }
    void LayoutRows();
    // Places the row just added (its width given) below the others.
    void PlaceLastRow(int width);
    void LayOutView() override { UpdateScrollBars(); }
    // Forgets every row and lays out the empty list (the view unchanged).
    void DropAllRows();
    void UpdateSelectionMark();
    void UpdatePressMark();
    void CancelHover() override;
    void ResetHover();
    void MoveSelection(int (*move)(int selection, int count));
    static int MoveSelUp(int selection, int count);
    static int MoveSelDown(int selection, int count);
    void CreateScrollBar();
    void Notify(int code, DWORD value);
    void ForgetRow(CSelectListItem* row);
    void DeleteRowAt(int index);
    // The row's band: its top-left, the content width, the row height.
    RECT RowBand(const CSelectListItem* row) const;
    void ApplyOrigin();

    int m_bDirty = 1;
    int m_nRowHeight;
    RECT m_rcContent = {0, 0, 0, 0};
    CSelectListItem* m_pHovered = nullptr;
    CSelectListItem* m_pPrevHovered = nullptr;
    CSelectListItem* m_pPressed = nullptr;
    int m_nSelection = -1;
    int m_nLeftMargin = 8, m_nTopMargin = 8, m_nSpacing = 8;
    int m_nInflation = 4;
    std::vector<std::unique_ptr<CSelectListItem>> m_rows;
    CRyScrollV m_vscroll;
    CRyScrollH m_hscroll;
    CSelectWordBrush m_selectBrush;
    CSelectWordBrush m_pressBrush;
};
