// The children of the company shop windows: a grid of item cells (the
// exhibit window's belongings and exhibit, the buy window's cart) and a
// list of priced rows (the buy window's shop entries). Each shows a list of
// the window's item wrappers that it does not own; a cell's or row's user
// data is its index in that list, which the notifications carry.
#pragma once

#include <vector>

#include "game/model/itemlists.h"
#include "game/model/packs.h"
#include "ui/selectgrid.h"
#include "ui/selectlist.h"

// The first entry of the list that stands for the item: with the list's
// strict flag set only an entry with an equal key; otherwise a countable
// entry of the same id whatever its key, any other with an equal key.
CItemBaseData* FindHongShopItem(const CHongShopItemList& list, const CItemBaseData& item);

// The first entry of the list with the item's id and key.
CItemBaseData* FindBazaarItem(const CItemPtrList& list, const CItemBaseData& item);

// The detail tip of an item of the company shop's children: the plain tips
// (the belongings grid), the priced ones (the exhibit and the cart; flag
// set on the exhibit's) or the shop rows' tips. A kind without a tip opens
// nothing.
enum class EHongShopTip { Plain, Priced, Row };
void OpenHongShopTip(const CItemBaseData& item, const RECT& screen, const DWORD* owner, EHongShopTip column, BOOL flag);

// A cell: icon, frame 593, count of a countable item and the marks of its
// badge (207 or 208 at the top left, 206 at the bottom left); grey while
// disabled or not available.
class CGridHongShopItem : public CSelectGridItem {
public:
    CGridHongShopItem(CItemBaseData* item, DWORD index, BOOL enabled);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    CItemBaseData* GetItem() const { return m_pItem; }

private:
    CItemBaseData* m_pItem;
};

class CGridHongShopChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGridHongShopChild)
public:
    // The list shown: the belongings, the exhibit or the cart.
    enum EMode : BYTE { MODE_BELONGINGS = 0, MODE_EXHIBIT = 1, MODE_CART = 2 };
    // The other list decides the cells once it holds this many entries.
    enum { OTHER_LIMIT = 3 };

    CGridHongShopChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGridHongShopChild() override;

    BOOL Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, EMode mode);
    // One cell per entry of the list; once the other list holds
    // OtherLimit entries or more a cell is enabled exactly when the other
    // list holds its item, else when the item is available; every cell is
    // disabled while the grid is. The scroll position is kept.
    void Rebuild(const CItemPtrList& list, const CItemPtrList* other);
    CItemBaseData* GetEntry(DWORD index) const { return index < m_items.size() ? m_items[index] : nullptr; }
    EMode GetMode() const { return m_mode; }
    void OnHoverItem(CSelectGridItem* item) override;

protected:
    virtual int OtherLimit() const { return OTHER_LIMIT; }
    // FindHongShopItem on a company shop list.
    virtual BOOL IsInOther(const CItemPtrList& other, const CItemBaseData& item) const;

private:
    std::vector<CItemBaseData*> m_items;
    EMode m_mode = MODE_BELONGINGS;
};

// A row: icon, count of a countable item, the name, text 512, the unit
// price in gold digits with the coin, and mark 206 of badge 3; all but the
// name grey while disabled or not available.
class CListHongShopItem : public CSelectListItem {
public:
    CListHongShopItem(CItemBaseData* item, DWORD index, BOOL enabled);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    CItemBaseData* GetItem() const { return m_pItem; }

private:
    CItemBaseData* m_pItem;
};

class CListHongShopChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListHongShopChild)
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 244, NAME_X = 52, OTHER_LIMIT = 8 };

    CListHongShopChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListHongShopChild() override;

    // As the grid's, with the other list deciding from 8 entries on.
    void Rebuild(const CItemPtrList& list, const CItemPtrList* other);
    CItemBaseData* GetEntry(DWORD index) const { return index < m_items.size() ? m_items[index] : nullptr; }
    // The name's width plus 52, at least 244.
    static int RowWidth(const CItemBaseData& item);
    void OnHoverItem(CSelectListItem* item) override;

protected:
    virtual BOOL IsInOther(const CItemPtrList& other, const CItemBaseData& item) const;

private:
    std::vector<CItemBaseData*> m_items;
};

// The other-stall window's cart grid and stall list: the company shop's
// cells and rows, an item in the other list when an entry has its id and
// key, the other list deciding from 8 entries on.
class CGridBazaarChild : public CGridHongShopChild {
    DECLARE_DYNAMIC(CGridBazaarChild)
public:
    enum { OTHER_LIMIT = 8 };
    ~CGridBazaarChild() override;

protected:
    int OtherLimit() const override { return OTHER_LIMIT; }
    BOOL IsInOther(const CItemPtrList& other, const CItemBaseData& item) const override
    {
        return FindBazaarItem(other, item) != nullptr;
    }
};

class CListBazaarChild : public CListHongShopChild {
    DECLARE_DYNAMIC(CListBazaarChild)
public:
    ~CListBazaarChild() override;

protected:
    BOOL IsInOther(const CItemPtrList& other, const CItemBaseData& item) const override
    {
        return FindBazaarItem(other, item) != nullptr;
    }
};
