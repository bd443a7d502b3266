// The present window: one item of the belongings, out of those the server
// names as possible presents, is given to the command target. The window is
// opened with the candidates' keys only, fetches their items 17 at a time,
// shows those with a count in a grid and presents the selected one when it
// is available.
#pragma once

#include <vector>

#include "game/model/itemlists.h"
#include "game/model/packs.h"
#include "ui/commandwindow.h"
#include "ui/selectgrid.h"
#include "windows/common/detailfetch.h"

class CGridPresentItem : public CSelectGridItem {
public:
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    explicit CGridPresentItem(const CItemBaseData* item);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CItemBaseData& GetItem() const { return *m_pItem; }

private:
    const CItemBaseData* m_pItem;
};

// Shows the window's items (which it does not own) in their order.
class CGridPresentChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridPresentChild)
public:
    CGridPresentChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridPresentChild() override;
    // The scroll position kept (at most its new maximum).
    void Refill(const CPresentList& items);
    const CItemBaseData* GetSelectedData() const;
    void OnHoverItem(CSelectGridItem* item) override;
};

class CSelectPresentWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectPresentWindow)
public:
    enum { WINDOW_ID = 30033, ID_PRESENT = 12000, ID_CLOSE = 12001, ID_GRID = 20034 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum : DWORD { ID_DETAILS = 0x80000000u };
    enum { BATCH = 17 };
    enum { BADGE_WORN = 1, BADGE_SPECIAL = 3 };

    explicit CSelectPresentWindow(const CIndexPackArray& packs);
    ~CSelectPresentWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectPresentWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken (or not the window's), 0 refused: the command ends.
    int MergeItems(const CPresentList& items, int serial, int result);
    // Presents the selected item when it is available.
    void Present();

    BOOL IsBuilt() const { return m_bBuilt; }
    const CPresentList& GetItems() const { return m_items; }
    const CDetailFetch& GetFetch() const { return m_fetch; }
    CGridPresentChild& GetGrid() { return m_grid; }

private:
    int RequestItems(const std::vector<int>& batch);
    void Build();
    void UpdatePresentButton();

    CIndexPackArray m_packs;
    CPresentList m_items;
    BOOL m_bBuilt = FALSE;
    CDetailFetch m_fetch{*this, BATCH};
    CGridPresentChild m_grid;
};
