// The children of the trade goods windows: the shop's goods list, the grid
// of the fleet's cargo entries, the grid of package buttons and the grid of
// held or offered entries of the sell window. Each keeps pointers to the
// owning window's records (valid until the window gives it a new list),
// builds one item per record, and opens the detail tip of the item under
// the cursor. The notifications carry the item's index in the child's list.
#pragma once

#include <vector>

#include "game/model/marketgoods.h"
#include "ui/selectgrid.h"
#include "ui/selectlist.h"
#include "windows/common/tradecell.h"

// ---- The shop's goods list ------------------------------------------------------------------

class CListTradeItem : public CSelectListItem {
public:
    CListTradeItem(const CTradeShopData* data, DWORD index);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CTradeShopData* GetData() const { return m_pData; }

private:
    const CTradeShopData* m_pData;
};

class CListTradeChild : public CListBaseChild {
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 244, NAME_X = 52 };
    CListTradeChild() : CListBaseChild(ROW_HEIGHT) {}
    void SetList(const std::vector<CTradeShopData*>& list);
    CTradeShopData* GetRecord(DWORD index) const { return index < m_list.size() ? m_list[index] : nullptr; }
    int GetRecordCount() const { return int(m_list.size()); }
    // The width a row of the record takes.
    static int RowWidth(const CTradeShopData& data);
    void OnHoverItem(CSelectListItem* item) override;

private:
    std::vector<CTradeShopData*> m_list;
};

// ---- The cargo grid ---------------------------------------------------------------------------

class CGridTradeChild : public CSelectGridChild {
public:
    CGridTradeChild() : CSelectGridChild(50, 54, 48, 48) {}
    void SetList(const std::vector<CTradeShipData*>& list);
    CTradeShipData* GetRecord(DWORD index) const { return index < m_list.size() ? m_list[index] : nullptr; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CTradeShipData*> m_list;
};

// ---- The package grid ---------------------------------------------------------------------------

class CGridTradePackageItem : public CSelectGridItem {
public:
    CGridTradePackageItem(const CShopTradePackage* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CShopTradePackage* GetData() const { return m_pData; }

private:
    const CShopTradePackage* m_pData;
};

class CGridTradePackageChild : public CSelectGridChild {
public:
    CGridTradePackageChild() : CSelectGridChild(62, 64, 48, 48) {}
    void SetList(const std::vector<CShopTradePackage*>& list);
    CShopTradePackage* GetRecord(DWORD index) const { return index < m_list.size() ? m_list[index] : nullptr; }
    // The price per unit the package's tip shows (a level without units
    // divides by 1).
    static LONGLONG UnitPrice(const CShopTradePackage& package);
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CShopTradePackage*> m_list;
};

// ---- The sell grids ---------------------------------------------------------------------------

class CGridTradeSellItem : public CSelectGridItem {
public:
    CGridTradeSellItem(const CTradeSellShipData* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CTradeSellShipData* GetData() const { return m_pData; }
    // The colour of the unit price: the item's colour when selling gains,
    // else red (dark red for an entry that cannot be chosen).
    static D3DCOLOR PriceColour(const CTradeSellShipData& data);

private:
    const CTradeSellShipData* m_pData;
};

class CGridTradeSellChild : public CSelectGridChild {
public:
    CGridTradeSellChild() : CSelectGridChild(50, 66, 48, 48) {}
    void SetList(const std::vector<CTradeSellShipData*>& list);
    CTradeSellShipData* GetRecord(DWORD index) const { return index < m_list.size() ? m_list[index] : nullptr; }
    void SetSaleSide(int on) { m_nSaleSide = on; }
    int IsSaleSide() const { return m_nSaleSide; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CTradeSellShipData*> m_list;
    int m_nSaleSide = 0;
};
