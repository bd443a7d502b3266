// The game's context menu: a modal top-level window listing text items,
// each with an optional icon and check mark, one highlighted at a time,
// chosen with the mouse or the keys. It reports to its parent at once
// through Notify (derived menus take the reports themselves): 0 closed
// without a choice, 1 chosen (then 4), 2 a toggle item flipped, 3 the
// highlight moved, 4 hidden.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "draw2d/brushes.h"
#include "game/commands/commandbuttons.h"
#include "ui/rybasewindow.h"

class CImageFont;

// An item of the menu. Its flags word: bit 0x0001 disabled, 0x0002 check
// mark shown, 0x8000 to be redrawn (the menu redraws every item with this bit
// at its next timer tick and clears it). Each setter changes its bit and
// answers the flags.
class CMenuItem {
public:
    enum : WORD { FLAG_DISABLED = 0x0001, FLAG_CHECKED = 0x0002, FLAG_REDRAW = 0x8000 };
    enum : WORD { TYPE_PLAIN = 0, TYPE_CHECK = 1, TYPE_TOGGLE = 2 };

    WORD SetChecked(BOOL on) { return Change(FLAG_CHECKED, on); }
    WORD SetEnabled(BOOL on) { return Change(FLAG_DISABLED, !on); }
    WORD SetRedraw(BOOL on) { return Change(FLAG_REDRAW, on); }
    WORD GetFlags() const { return flags; }

    DWORD icon = 0xFFFFFFFF;
    int commandId = 0;
    WORD type = TYPE_PLAIN;
    WORD flags = FLAG_REDRAW;
    CDrawPrimitive* iconSprite = nullptr;
    CDrawPrimitive* checkSprite = nullptr;
    CImageFont* textPrimitive = nullptr;
    std::u16string text;

private:
    WORD Change(WORD bit, BOOL on)
    {
        flags = static_cast<WORD>(on ? (flags | bit) : (flags & ~bit));
        return flags;
    }
};

// One row of a menu description.
struct SMenuRow {
    DWORD icon;
    const WCHAR* text;
    int commandId;
    WORD type;
};

class CPopupMenu : public CRyBaseWindow {
    DECLARE_DYNAMIC(CPopupMenu)
public:
    enum { CODE_CLOSED = 0, CODE_CHOSEN = 1, CODE_TOGGLED = 2, CODE_SELECTION = 3, CODE_HIDDEN = 4 };

    ~CPopupMenu() override;
    static void CalcMenuSize(RECT* out, const SMenuRow* rows, int count);
    // The same over the command controller's menu items.
    static void CalcMenuSizeFromList(RECT* out, const CMenuItemExList& list);
    virtual void CalcMenuRect(RECT* out, int widest, int count, BOOL checkColumn);
    // Moves the rectangle by the cursor position and keeps it on the screen.
    static void PlaceAtCursor(RECT* rect);
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& rect, int id, CDxWindow* parent);
    int AddItem(DWORD icon, const WCHAR* text, int commandId, WORD type);
    int AddItems(const SMenuRow* rows, int count);
    int AddItemsFromList(const CMenuItemExList& list);
    int CheckItem(int commandId, BOOL on);
    int IsItemChecked(int commandId) const;
    int GetItemText(std::u16string* out, int commandId) const;
    int EnableItem(int commandId, BOOL enabled);
    void Select(int index);
    void SelectIndex(int index);
    CMenuItem* GetSelectedItem() const;
    int GetSelectedId() const;
    int GetSelection() const { return m_nSelection; }
    void ExecuteSelected();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const CMenuItem& GetItem(int index) const { return *m_items[static_cast<std::size_t>(index)]; }
    BOOL HasCheckColumn() const { return m_bCheckColumn; }
    int HitItem(POINT client) const;

    const SFrameMetrics& GetFrameMetrics() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnNcLButtonDown(UINT flags, POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnScreenSizeChange() override;
    int Close(int byUser) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;

    virtual void LayoutItem(CMenuItem& item, int y);
    virtual void Notify(int id, int code, int value);

protected:
    // Hides the window and reports it.
    void HideMenu();

    CSelectWordBrush* m_pHighlight = nullptr;
    int m_nSelection = -1;
    BOOL m_bCheckColumn = FALSE;
    D3DCOLOR m_textColour = 0xFFFFFFFF;
    D3DCOLOR m_disabledColour = 0xFFA0A0A0;
    int m_nSpacing = 2;
    std::vector<std::unique_ptr<CMenuItem>> m_items;
};
