// A game window with a draw list of its own for its items, the item list:
// made over the client area when the window is created, drawn over the
// window's own lists, clipped to the nearest window that is not a child,
// and released with them. Optionally a shade over the view while the
// window is disabled. The grid, list and list box controls and the combo
// list build on it.
#pragma once

#include <memory>
#include <vector>

#include "draw2d/drawmanagers.h"
#include "ui/ryscroll.h"

class CItemViewWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CItemViewWindow)
public:
    enum { SCROLL_WIDTH = 16 };
    static constexpr D3DCOLOR kShadeColour = 0x6F000000;

    CItemViewWindow() = default;
    ~CItemViewWindow() override;

    CRyDrawLink* GetItemList() const { return m_pItemList; }

    // Items added while a fill of the view lives take their places at once;
    // the bars, the view's rectangle and its origin are set once when the
    // last fill ends, or before anything reads them. What the view shows
    // and does is what adding the items one by one makes of it; a window
    // that adds many items in a row saves an update of the view per item.
    class CFill {
    public:
        explicit CFill(CItemViewWindow& view) : m_view(view) { ++view.m_nFills; }
        ~CFill()
        {
            if (--m_view.m_nFills == 0) m_view.SettleView();
        }
        CFill(const CFill&) = delete;
        CFill& operator=(const CFill&) = delete;

    private:
        CItemViewWindow& m_view;
    };
    const CFlatTile& GetShade() const { return m_shade; }

    void OnDraw() override;
    void OnEnable(int enabled) override;
    // A window or the application losing activation ends the hover and
    // any press in progress.
    void OnActivate(int active) override;
    void OnActivateApp(int active) override;
    void ReleaseDrawLinks() override;

protected:
    // Ends the hover and a press in progress (nothing in the base).
    virtual void CancelHover() {}
    // Sets the bars, the view's rectangle and its origin for the items held
    // (nothing in the base).
    virtual void LayOutView() {}
    // An item was added: the view is laid out now, or when the fill ends.
    void ItemAdded()
    {
        if (m_nFills > 0)
            m_bViewPending = 1;
        else
            LayOutView();
    }
    // Lays out the view the items added during a fill wait for.
    void SettleView()
    {
        if (m_bViewPending) LayOutView();
    }
    // The same for a query: the layout it reads is brought up to date first.
    void SettleView() const { const_cast<CItemViewWindow*>(this)->SettleView(); }
    // Draws what lies between the window's own lists and the item list
    // (nothing in the base).
    virtual void DrawUnderItems() {}
    // A list over the client area in screen coordinates, origin (0, 0),
    // registered with the restore manager.
    static CRyDrawLink* MakeClientList(const CDxWindow& window);
    // The white window frame of style 0 over the view, in layer 0 of the
    // item list (it scrolls with the content).
    void AddViewFrame();
    // The shade over the visible rectangle in layer 15, following the
    // list's size and origin, shown while the window is disabled.
    void InsertShade();
    // The item list's clip becomes the nearest non-child ancestor's client
    // area; when moved, it takes the client area less the bars.
    void PlaceItemList(int moved, BOOL rightBar, BOOL bottomBar);
    // Destroys the bar when it exists and creates it with the values,
    // repeat dividers 4, shown.
    void MakeScrollBar(CRyScroll& bar, const RECT& rect, int id, const SScrollInfo& info);
    // Draws a list of the window, when there is a device.
    static void DrawList(CRyDrawLink* list);

    CRyDrawLink* m_pItemList = nullptr;
    CFlatTile m_shade;
    // Fills living, and whether items were added during them since the
    // view was last laid out (the view's LayOutView clears it).
    int m_nFills = 0;
    int m_bViewPending = 0;
};

// The owned items of a control in their order: the item at an index (null
// outside), the index of an item (-1 when not there) and the first item
// with the user data (null when none).
template <class Item>
using CItemArray = std::vector<std::unique_ptr<Item>>;

template <class Item>
Item* ItemAtIndex(const CItemArray<Item>& items, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)].get()
                                                                        : nullptr;
}

template <class Item>
int IndexOfItem(const CItemArray<Item>& items, const Item* item)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item) return static_cast<int>(i);
    return -1;
}

template <class Item>
Item* FindItemByData(const CItemArray<Item>& items, DWORD data)
{
    for (const auto& item : items)
        if (item->GetUserData() == data) return item.get();
    return nullptr;
}

// The client rectangle in screen coordinates of the window's nearest
// ancestor that is not a child window (the window's own when it is none).
RECT GetTopLevelClientRect(const CDxWindow* window);

// The hover step of an item control, called every frame with 1 for the
// window under the mouse: the item under the cursor (none unless over)
// gets its hover call, and a change is told with the code (the item's
// user data, 0 when the mouse left all items) and OnHoverItem.
template <class Control, class Item>
void StepItemHover(Control& control, Item*& hovered, Item*& previous, int over, int code)
{
    if (!control.IsActive()) {
        if (previous) control.NotifyItem(code, nullptr);
        hovered = previous = nullptr;
        return;
    }
    POINT p = GetCursorManager().GetClientPosition();
    control.ScreenToClient(&p);
    hovered = over == 1 ? control.ItemFromPoint(p) : nullptr;
    if (hovered) {
        hovered->OnHover();
        if (hovered != previous) control.NotifyItem(code, hovered);
    } else if (previous) {
        control.NotifyItem(code, nullptr);
    }
    previous = hovered;
}
