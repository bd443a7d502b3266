// The cells and grid of the bag's item wrappers, shared by the belongings
// and dump windows, with the copies and markers the windows give them.
#pragma once

#include <memory>
#include <vector>

#include "game/model/belongings.h"
#include "ui/selectgrid.h"

// A copy of a wrapper of the class its kind group asks for: equipment,
// ship part, ship claim or other item; none for a group 2 item (or null).
std::unique_ptr<CItemBaseData> CloneHaveItem(const CItemBaseData* source);

// The cell marker of an item: 1 worn (207), 2 fitted to another ship (208),
// 3 special equipment (206), 0 none. Ship parts are compared with the
// viewed ship.
BYTE GetHaveItemBadge(CItemBaseData& item, LONG viewedShipId);

// A cell of the belongings and dump grids: frame, icon, count of a
// countable item and the markers by badge.
class CGridBelongingsItem : public CSelectGridItem {
public:
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kGrey = 0xFF909090;
    explicit CGridBelongingsItem(CItemBaseData* item);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    CItemBaseData* GetItem() const { return m_pItem; }

protected:
    // Draws the parts in the colour; markers 207 and 208 only when
    // stateMarks.
    void BuildIn(const RECT& cell, CRyDrawLink* list, D3DCOLOR colour, BOOL stateMarks);

private:
    CItemBaseData* m_pItem;
};

// A grid of wrappers it does not own; a cell's user data is its index.
class CGridBelongingsChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridBelongingsChild)
public:
    CGridBelongingsChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridBelongingsChild() override;
    // One cell per wrapper of the list, the scroll position kept (at most
    // its new maximum).
    void SetItems(const CHaveItemList& list);
    CItemBaseData* GetEntry(DWORD index) const;
    void OnHoverItem(CSelectGridItem* item) override;

    // The detail tip of a wrapper beside its cell: the plain tips (explained
    // 0) or the explaining tips of the editing windows (1).
    static void OpenItemTip(const CItemBaseData& item, const RECT& screen, const DWORD* owner, BOOL explained);

protected:
    virtual BOOL ExplainsTips() const { return FALSE; }
    virtual CSelectGridItem* MakeCell(CItemBaseData* item) { return new CGridBelongingsItem(item); }
    std::vector<CItemBaseData*> m_items;
};

// The dump window's cells: grey and not clickable while the item may not
// be thrown away (or is a ship claim while claims are left out); markers
// 207 and 208 only on such items.
class CGridDumpItem : public CGridBelongingsItem {
public:
    CGridDumpItem(CItemBaseData* item, BOOL enabled);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    BOOL IsGreyed() const;

private:
    BOOL m_bEnabled;
};

class CGridDumpChild : public CGridBelongingsChild {
    DECLARE_DYNAMIC(CGridDumpChild)
public:
    ~CGridDumpChild() override;
    // The cells made by the next SetItems take claims (1) or grey them (0).
    void SetEnabled(BOOL enabled) { m_bEnabled = enabled; }

protected:
    BOOL ExplainsTips() const override { return TRUE; }
    CSelectGridItem* MakeCell(CItemBaseData* item) override { return new CGridDumpItem(item, m_bEnabled); }

private:
    BOOL m_bEnabled = TRUE;
};
