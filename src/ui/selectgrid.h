// The grid control of the facility windows: items in fixed-size cells, row
// after row (or column after column), an optional vertical bar, a hovered,
// a pressed and optionally a selected item, the mouse and the cursor keys,
// and queued notifications to the parent. Every item is a record of parts
// laid out in its cell; only the items whose cells meet the view hold
// primitives. Derived grids supply the item class and what happens when the
// hovered item changes.
#pragma once

#include <memory>
#include <vector>

#include "ui/itemparts.h"
#include "ui/itemview.h"

// The view of a grid or list kept while a window rebuilds its items.
struct SChildViewState {
    int vertical = 0;
    int horizontal = 0;
    int selection = -1;
};

// What a refill does with the selection the view had.
enum class ERefillSelection { Keep, Clear };

// Refills a grid or a list: the view is read, every item removed, `add`
// adds the new ones within one fill of the view, and the view is set back
// (the scroll positions within the new ends, the selection kept or cleared).
template <class View, class AddItems>
void RefillItems(View& view, ERefillSelection selection, AddItems&& add)
{
    const CItemViewWindow::CFill fill(view);
    SChildViewState state{};
    view.GetViewState(&state);
    view.RemoveAllItems();
    add();
    if (selection == ERefillSelection::Clear) state.selection = -1;
    view.SetViewState(state);
}

class CSelectGridItem : public CPartedItem {
public:
    enum : DWORD { FLAG_SELECTED = FLAG_SHOWN };

    // Builds (or, when they exist, places) the parts in the cell.
    virtual void BuildParts(const RECT& cell, CRyDrawLink* list) = 0;
    virtual void RemoveParts() { RemoveBuiltParts(); }
    // A built hit-test part holds the content point (also where a shifting
    // part was before it moved).
    virtual BOOL HitTestPart(POINT content);
    virtual void OnHover() {}
    virtual void Select();
    virtual void Deselect();
    virtual int Place(const RECT& cell, CDrawPrimitiveLink* list) { return PlaceParts(cell, list); }

    BOOL IsShownSelected() const { return (m_dwFlags & FLAG_SELECTED) != 0; }
    const RECT& GetCell() const { return m_rect; }
    void SetCell(const RECT& cell) { m_rect = cell; }
};

class CSelectGridChild : public CItemViewWindow {
    DECLARE_DYNAMIC(CSelectGridChild)
public:
    enum : DWORD {
        STYLE_SCROLL = 0x10000,
        STYLE_NO_BACKGROUND = 0x20000,
        STYLE_SELECTABLE = 0x40000,
        STYLE_READ_ONLY = 0x80000,
        STYLE_SOUND_1557 = 0x100000,
        STYLE_SOUND_1556 = 0x200000,
    };
    // The notification codes.
    enum { CODE_CLICK = 0, CODE_SELECT = 1, CODE_HOVER = 2, CODE_ENTER = 3, CODE_DOUBLE_CLICK = 4 };
    enum { SCROLL_ID = 13000 };
    static constexpr D3DCOLOR kFrameColour = 0xFF0BD2AA;

    CSelectGridChild(int itemWidth, int itemHeight, int frameWidth, int frameHeight);
    ~CSelectGridChild() override;

    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    void SetLayout(int top, int bottom, int left, int right, int hspace, int vspace, int inflation);

    // In a fill (CItemViewWindow::CFill) the bar and the view wait for the
    // fill's end.
    void AddItem(CSelectGridItem* item);
    void RemoveItem(CSelectGridItem* item);
    int RemoveItemByData(DWORD data);
    void RemoveAllItems();

    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_nSelection; }
    CSelectGridItem* GetItemAt(int index) const;
    CSelectGridItem* GetSelectedItem() const { return GetItemAt(m_nSelection); }
    BOOL IsSelectedItem(const CSelectGridItem* item) const { return item && item == GetSelectedItem(); }
    BOOL IsValidIndex(int index) const { return index >= 0 && index < GetCount(); }
    int IndexOf(const CSelectGridItem* item) const;
    CSelectGridItem* ItemFromPoint(POINT client);
    BOOL HitTestItem(CSelectGridItem* item, POINT client);
    void GetItemRectByData(RECT* out, DWORD data) const;
    int GetColumnCount() const;
    int GetRowCount() const;
    // (column, row) of the item index.
    POINT IndexToCell(int index);

    void SetCurSel(int index);
    void EnsureVisible();
    void GetViewState(SChildViewState* state) const;
    void SetViewState(const SChildViewState& state);

    CSelectGridItem* GetHoveredItem() const { return m_pHovered; }
    CSelectGridItem* GetPressedItem() const { return m_pPressed; }
    CRyScrollV* GetScrollBar()
    {
        SettleView();
        return m_scroll.HasParentOrChild() ? &m_scroll : nullptr;
    }
    const CSelectWordFrameBrush& GetSelectionFrame() const { return m_selectFrame; }
    const CSelectWordFrameBrush& GetPressFrame() const { return m_pressFrame; }
    BOOL IsDirty() const { return m_bDirty != 0; }
    // The frame rectangle of a mark at item index i (content coordinates).
    RECT GetFrameRect(int index);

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
    void BuildFrame() override;
    virtual int IsColumnFirst() { return 0; }
    virtual void UpdateScrollBars();
    virtual void OnHoverItem(CSelectGridItem*) {}

    // The moves of the cursor keys from index s (see the table of the
    // rows-first and columns-first moves).
    int MoveSelLeft(int s);
    int MoveSelUp(int s);
    int MoveSelRight(int s);
    int MoveSelDown(int s);
    // Tells the parent of a new hovered item (null: none) and OnHoverItem.
    void NotifyItem(int code, CSelectGridItem* item);

protected:
    BOOL IsSelectable() const { return (m_dwStyle & STYLE_SELECTABLE) != 0; }
    BOOL IsReadOnly() const { return (m_dwStyle & STYLE_READ_ONLY) != 0; }
    void MoveSelection(int (CSelectGridChild::*move)(int));
    void UpdateSelectionMark();
    void UpdatePressMark();
    void CancelHover() override;
    void CreateScrollBar();
    void PlayClickSound();
    void Notify(int code, DWORD value);
    // The bar's position, 0 without a bar.
    int ScrollPos() const { return m_scroll.HasParentOrChild() ? m_scroll.GetPos() : 0; }
    void ForgetItem(CSelectGridItem* item);
    void LayOutView() override { UpdateScrollBars(); }
    // Forgets every item (the view unchanged).
    void DropAllItems();

    int m_bDirty = 1;
    int m_nSelection = -1;
    int m_nItemWidth, m_nItemHeight;
    int m_nFrameWidth, m_nFrameHeight;
    CSelectGridItem* m_pHovered = nullptr;
    CSelectGridItem* m_pPrevHovered = nullptr;
    CSelectGridItem* m_pPressed = nullptr;
    int m_nLeftMargin = 8, m_nTopMargin = 8, m_nRightMargin = 6, m_nBottomMargin = 6;
    int m_nHSpace = 6, m_nVSpace = 6;
    int m_nInflation = 4;
    CSelectWordFrameBrush m_selectFrame;
    CSelectWordFrameBrush m_pressFrame;
    CRyScrollV m_scroll;
    std::vector<std::unique_ptr<CSelectGridItem>> m_items;
};
