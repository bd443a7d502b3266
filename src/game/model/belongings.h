// What the player carries, as the belongings, dump and bag binder windows
// hold it: arrays of plain items held by value, the belongings record with
// its key lists, the bag binder's pages, and the belongings window's own
// list of item wrappers.
#pragma once

#include "game/model/itemlists.h"
#include "game/model/packs.h"

// Plain items by value.
class CBagBinderItemArray : public CArray<COtherItem, COtherItem&> {
public:
    COtherItem* FindByItemId(LONG itemId);
    // Some element has the item's key.
    BOOL ContainsKey(const CItemBaseData& item) const;
    // n more pieces onto the element of a countable item of the same id (0);
    // otherwise a copy of the item with quantity n is appended and the
    // array sorted (1).
    int AddCount(const COtherItem& item, LONG n);
    // The first element with the item's key loses n pieces (0); when n is
    // not below its quantity it is removed (1). No such element: 1.
    int RemoveCount(const CItemBaseData& item, LONG n);
    // Item kind rank, then item id (unsigned).
    void Sort();
};

inline constexpr BYTE BELONGINGS_CAPACITY = 50;

// The record of the belongings and dump windows.
class CBelongingsData {
public:
    WORD GetValue1() const { return m_wValue1; }
    void SetValue1(WORD v) { m_wValue1 = v; }
    WORD GetValue2() const { return m_wValue2; }
    void SetValue2(WORD v) { m_wValue2 = v; }
    BYTE GetCapacity() const { return m_byCapacity; }
    void SetCapacity(BYTE v) { m_byCapacity = v; }
    LONG GetValue3() const { return m_nValue3; }
    void SetValue3(LONG v) { m_nValue3 = v; }
    LONG GetValue4() const { return m_nValue4; }
    void SetValue4(LONG v) { m_nValue4 = v; }
    // index 0 to 3: values 5 to 8.
    WORD GetValue5(int index) const { return m_wValue5[index]; }
    void SetValue5(int index, WORD v) { m_wValue5[index] = v; }

    // index 0 to 2.
    CIndexPackArray& GetPackList(int index) { return m_packs[index]; }
    const CIndexPackArray& GetPackList(int index) const { return m_packs[index]; }
    // index 0 or 1.
    CBagBinderItemArray& GetBagItems(int index) { return m_bags[index]; }
    const CBagBinderItemArray& GetBagItems(int index) const { return m_bags[index]; }

private:
    WORD m_wValue1 = 0;
    WORD m_wValue2 = 0;
    BYTE m_byCapacity = BELONGINGS_CAPACITY;
    LONG m_nValue3 = 0;
    LONG m_nValue4 = 0;
    WORD m_wValue5[4] = {0, 0, 0, 0};
    CIndexPackArray m_packs[3];
    CBagBinderItemArray m_bags[2];
};

inline constexpr int BAG_BINDER_PAGES = 4;

// The bag binder window's pages and its two counters.
struct CBagBinderPages {
    CBagBinderItemArray m_pages[BAG_BINDER_PAGES];
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;  // the window's: the slot items and the belongings' value 3
};

// The belongings window's wrappers: equal countable items with an equal
// key merge; the list keeps display order, ship claims by their flag.
class CHaveItemList : public CItemPtrList {
public:
    int AddMerge(std::unique_ptr<CItemBaseData>& item) { return AddItem(item); }
    // The entry that is this very wrapper loses n pieces (0), or leaves the
    // list into removed when n is its quantity (1); not held: 0.
    int RemoveCount(const CItemBaseData* item, LONG n, std::unique_ptr<CItemBaseData>& removed)
    {
        return RemoveQuantity(item, n, removed);
    }
    LONG SumQuantity14() const { return SumKindQuantity(14); }
    LONG SumQuantity16() const { return SumKindQuantity(16); }
    int CountSlotItems() const { return CountPlainEntries(); }
    void Sort() override;

protected:
    bool IsSameItem(const CItemBaseData& held, const CItemBaseData& item) const override;
    bool KeysMatch(const CItemBaseData& mine, const CItemBaseData& theirs) const override;
};

// The icon of a special cell of the peruse grid: (2, 99, n) by the cell
// value.
SStillImageKey GetPeruseCellIcon(int value);
