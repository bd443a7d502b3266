// The children that show equipment records: the equipment shop's list of
// priced items, the grid of traded items (the cart, the sale list) and the
// display grid of held items. Each keeps pointers to the owning window's
// records (valid until the window gives it a new list), builds one item per
// record, and opens the detail tip that suits the item's kind. A cell's or
// row's user value is the record's index in the child's list, which the
// notifications carry.
#pragma once

#include <vector>

#include "game/model/equipment.h"
#include "hud/tips/detailinfo.h"
#include "ui/selectgrid.h"
#include "ui/selectlist.h"

namespace equipgrid {
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr DWORD kSpecialMark = 206;
constexpr DWORD kWornMark = 207;
}  // namespace equipgrid

// The tip an equipment record opens by its kind group and kind; the list
// opens none for groups 1 and 2. DETAIL_INFO_NONE: no tip.
E_DETAIL_INFO GetEquipRecordTipKind(LONG itemId, BOOL shopList);
void OpenEquipRecordTip(const CEquipData& record, const RECT& screen, const DWORD* owner, BOOL shopList);

// ---- The shop's list ---------------------------------------------------------------------------

class CListEquipItem : public CSelectListItem {
public:
    CListEquipItem(const CEquipData* data, DWORD index);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CEquipData* GetData() const { return m_pData; }

private:
    const CEquipData* m_pData;
};

class CListEquipChild : public CListBaseChild {
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 244, NAME_X = 52 };
    CListEquipChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListEquipChild() override;
    // The list's records in order; the scroll positions are kept within
    // the new ends.
    void SetList(const CEquipDataList& list);
    CEquipData* GetRecord(DWORD index) const { return index < m_list.size() ? m_list[index] : nullptr; }
    static int RowWidth(const CEquipData& data);
    void OnHoverItem(CSelectListItem* item) override;

private:
    std::vector<CEquipData*> m_list;
};

// ---- The traded items' grid ----------------------------------------------------------------------

class CGridEquipTradeItem : public CSelectGridItem {
public:
    CGridEquipTradeItem(const CEquipData* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CEquipData* GetData() const { return m_pData; }

private:
    const CEquipData* m_pData;
};

class CGridEquipTradeChild : public CSelectGridChild {
public:
    CGridEquipTradeChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridEquipTradeChild() override;
    void SetList(const CEquipDataList& list);
    CEquipData* GetRecord(DWORD index) const { return index < m_list.size() ? m_list[index] : nullptr; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CEquipData*> m_list;
};

// ---- The held items' grid ----------------------------------------------------------------------

class CGridEquipHaveItem : public CSelectGridItem {
public:
    CGridEquipHaveItem(const CEquipData* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CEquipData* GetData() const { return m_pData; }

private:
    const CEquipData* m_pData;
};

class CGridEquipHaveChild : public CSelectGridChild {
public:
    CGridEquipHaveChild() : CSelectGridChild(48, 48, 48, 48) {}
    ~CGridEquipHaveChild() override;
    void SetList(const CEquipDataList& list);
    CEquipData* GetRecord(DWORD index) const { return index < m_list.size() ? m_list[index] : nullptr; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    std::vector<CEquipData*> m_list;
};
