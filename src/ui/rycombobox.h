// The drop-down list of the game's combo boxes: a small top-level window
// its owner opens under a selector, listing text entries one below the
// other with a vertical bar. The entry under the mouse is highlighted, a
// click on an enabled entry reports it, and a click outside, Esc or a right
// click ask the owner to close it. The list holds no lasting selection.
#pragma once

#include <memory>
#include <vector>

#include "mfc/string.h"
#include "ui/itemview.h"

// One entry: enabled, the owner's 32-bit value, the text colour, the
// rectangle in the item list's content coordinates, the text and its
// measured width.
struct CRyComboItem {
    BOOL enabled = TRUE;
    DWORD data = 0;
    D3DCOLOR colour = 0xFFFFFFFF;
    RECT rect = {0, 0, 0, 0};
    CStringW text;
    int textWidth = 0;
};

// The height of a drop list showing n entries: rows of 16 pixels, 4 between
// rows and 8 above and below.
int CalcComboListHeight(int n);

class CRyComboBox : public CItemViewWindow {
    DECLARE_DYNAMIC(CRyComboBox)
public:
    enum { CODE_HOVER = 0, CODE_CHOOSE = 1, CODE_CLOSE = 2 };
    enum { SCROLL_ID = 13000, ROW_PITCH = 20, INSET = 4 };
    static constexpr DWORD kTextId = 0x80000000;
    static constexpr D3DCOLOR kHoverColour = 0xFF40BBA9;

    CRyComboBox() = default;
    ~CRyComboBox() override;

    using CRyBaseWindow::Create;
    // A top-level window under the owner; owners pass style 0x90.
    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* owner);
    int AddString(const WCHAR* text, D3DCOLOR colour, DWORD data);
    int AddString(const WCHAR* text, DWORD data) { return AddString(text, 0xFFFFFFFF, data); }
    int AddString(const WCHAR* text) { return AddString(text, 0xFFFFFFFF, 0); }
    int SetItemEnabled(int index, BOOL enabled);
    int DeleteString(int index);
    void ResetContent();

    int GetCount() const { return m_nCount; }
    const CRyComboItem* GetItem(int index) const;
    const CRyComboItem* GetHoveredItem() const { return m_pHovered; }
    const CSelectWordBrush* GetHoverBrush() const { return m_pHoverBrush; }
    CRyScrollV& GetScrollBar() { return m_scroll; }
    int GetCurSel() const { return m_nSelection; }
    // The entry under the cursor, null when none.
    CRyComboItem* ItemUnderCursor() const;

    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnUpdate(DWORD ms) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int Close(int byUser) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnVScroll(int id) override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;

protected:
    // The frame list, between the window's own lists and the entries.
    void DrawUnderItems() override;
    void LayoutItems();
    // The width the entries ask for, at least the created width.
    LONG FitWidth() const;
    void ResizeToFit();
    void UpdateScrollBars();
    void Notify(int code, DWORD value);
    // Hover from the cursor; posts code 0 when the entry changed.
    void TrackHover();

    int m_nCreatedWidth = 0, m_nCreatedHeight = 0;
    int m_nSelection = -1;
    int m_nCount = 0;
    int m_bDirty = 1;
    CSelectWordBrush* m_pHoverBrush = nullptr;
    CRyComboItem* m_pHovered = nullptr;
    CRyDrawLink* m_pFrameList = nullptr;
    std::vector<std::unique_ptr<CRyComboItem>> m_items;
    CRyScrollV m_scroll;
};
