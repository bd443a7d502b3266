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
#include "ui/ryscroll.h"

// The view of a grid or list kept while a window rebuilds its items.
struct SChildViewState {
    int vertical = 0;
    int horizontal = 0;
    int selection = -1;
};

class CSelectGridItem {
public:
    enum : DWORD { FLAG_SELECTED = 0x10000, FLAG_DISABLED = 0x20000 };
    using SPrim = SItemPart;

    CSelectGridItem() = default;
    CSelectGridItem(const CSelectGridItem&) = delete;
    CSelectGridItem& operator=(const CSelectGridItem&) = delete;
    virtual ~CSelectGridItem() = default;

    // Builds (or, when they exist, places) the parts in the cell.
    virtual void BuildParts(const RECT& cell, CRyDrawLink* list) = 0;
    virtual void RemoveParts();
    // A built hit-test part holds the content point (also where a shifting
    // part was before it moved).
    virtual BOOL HitTestPart(POINT content);
    virtual void OnHover() {}
    virtual void Select();
    virtual void Deselect();
    virtual int Place(const RECT& cell, CDrawPrimitiveLink* list);

    void SetPrims(const SPartDef* table, int n) { m_parts.SetPrims(table, n); }
    void ClearPrims() { m_parts.ClearPrims(); }
    void GetPrimPos(POINT* out, int i) const { *out = m_parts.GetPrimPos(m_rcCell, i); }
    SPrim& GetPrim(int i) { return m_parts.GetPrim(i); }
    int GetBuiltPartCount() const { return m_parts.GetBuiltCount(); }
    // The cell in screen coordinates through the item list; 0 (and the
    // cell as it is) when the item was never placed.
    BOOL GetScreenRect(RECT* out) const;

    DWORD GetUserData() const { return m_dwUser; }
    void SetUserData(DWORD value) { m_dwUser = value; }
    DWORD GetFlags() const { return m_dwFlags; }
    BOOL IsDisabled() const { return (m_dwFlags & FLAG_DISABLED) != 0; }
    void SetDisabled(BOOL on) { m_dwFlags = on ? (m_dwFlags | FLAG_DISABLED) : (m_dwFlags & ~FLAG_DISABLED); }
    BOOL IsShownSelected() const { return (m_dwFlags & FLAG_SELECTED) != 0; }
    const RECT& GetCell() const { return m_rcCell; }
    void SetCell(const RECT& cell) { m_rcCell = cell; }
    CDrawPrimitiveLink* GetDrawList() const { return m_pList; }

protected:
    CDrawPrimitiveLink* m_pList = nullptr;
    DWORD m_dwFlags = 0;
    DWORD m_dwUser = 0;
    RECT m_rcCell = {0, 0, 0, 0};
    CItemParts m_parts;
};

class CSelectGridChild : public CRyBaseWindow {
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
    enum { SCROLL_ID = 13000, SCROLL_WIDTH = 16 };
    static constexpr D3DCOLOR kFrameColour = 0xFF0BD2AA;
    static constexpr D3DCOLOR kShadeColour = 0x6F000000;

    CSelectGridChild(int itemWidth, int itemHeight, int frameWidth, int frameHeight);
    ~CSelectGridChild() override;

    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent);
    void SetLayout(int top, int bottom, int left, int right, int hspace, int vspace, int inflation);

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
    CRyDrawLink* GetItemList() const { return m_pItemList; }
    CRyScrollV* GetScrollBar() { return m_scroll.HasParentOrChild() ? &m_scroll : nullptr; }
    const CSelectWordFrameBrush& GetSelectionFrame() const { return m_selectFrame; }
    const CSelectWordFrameBrush& GetPressFrame() const { return m_pressFrame; }
    const CFlatTile& GetShade() const { return m_shade; }
    BOOL IsDirty() const { return m_bDirty != 0; }
    // The frame rectangle of a mark at item index i (content coordinates).
    RECT GetFrameRect(int index);

    void OnDestroy() override;
    void OnDraw() override;
    void OnUpdate(DWORD ms) override;
    void OnActivate(int active) override;
    void OnEnable(int enabled) override;
    void OnMove(int moved, int resized) override;
    void OnActivateApp(int active) override;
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
    void ReleaseDrawLinks() override;
    virtual int IsColumnFirst() { return 0; }
    virtual void UpdateScrollBars();
    virtual void OnHoverItem(CSelectGridItem*) {}

    // The moves of the cursor keys from index s (see the table of the
    // rows-first and columns-first moves).
    int MoveSelLeft(int s);
    int MoveSelUp(int s);
    int MoveSelRight(int s);
    int MoveSelDown(int s);

protected:
    BOOL IsSelectable() const { return (m_dwStyle & STYLE_SELECTABLE) != 0; }
    BOOL IsReadOnly() const { return (m_dwStyle & STYLE_READ_ONLY) != 0; }
    void MoveSelection(int (CSelectGridChild::*move)(int));
    void UpdateSelectionMark();
    void UpdatePressMark();
    void CancelHover();
    void CreateScrollBar();
    void PlayClickSound();
    void Notify(int code, DWORD value);
    // The bar's position, 0 without a bar.
    int ScrollPos() const { return m_scroll.HasParentOrChild() ? m_scroll.GetPos() : 0; }
    void ForgetItem(CSelectGridItem* item);

    int m_bDirty = 1;
    int m_nSelection = -1;
    int m_nItemWidth, m_nItemHeight;
    int m_nFrameWidth, m_nFrameHeight;
    CRyDrawLink* m_pItemList = nullptr;
    CSelectGridItem* m_pHovered = nullptr;
    CSelectGridItem* m_pPrevHovered = nullptr;
    CSelectGridItem* m_pPressed = nullptr;
    int m_nLeftMargin = 8, m_nTopMargin = 8, m_nRightMargin = 6, m_nBottomMargin = 6;
    int m_nHSpace = 6, m_nVSpace = 6;
    int m_nInflation = 4;
    CSelectWordFrameBrush m_selectFrame;
    CSelectWordFrameBrush m_pressFrame;
    CFlatTile m_shade;
    CRyScrollV m_scroll;
    std::vector<std::unique_ptr<CSelectGridItem>> m_items;
};

// The client rectangle in screen coordinates of the window's nearest
// ancestor that is not a child window (the window's own when it is none).
RECT GetTopLevelClientRect(const CDxWindow* window);
