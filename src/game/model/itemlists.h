// The item lists of the company shop, the bazaar and the present window:
// ordered lists of item wrappers that own their wrappers. The company shop
// and bazaar lists merge equal items into one entry with a quantity, keep
// themselves in display order and answer the sums the windows check before
// they send; they differ only in when two entries are the same item.
#pragma once

#include <memory>

#include "game/model/item.h"

// The display order of listed items: GetItemSortOrder (unsigned), item id,
// then for equipment slot and sub value, for ship parts the parts order.
int CompareListedItems(const CItemBaseData& a, const CItemBaseData& b);
// The present window's order: item id, then for equipment slot and sub
// value.
int ComparePresentItems(const CItemBaseData& a, const CItemBaseData& b);

class CItemPtrList : public COwningPtrList<CItemBaseData> {
public:
    // Adds the wrapper's quantity to the first entry that is the same item
    // and answers 0 (the caller keeps the wrapper); otherwise takes it,
    // sorts when the sort flag is set and answers 1. A null wrapper: 0.
    int AddItem(std::unique_ptr<CItemBaseData>& item);
    // The index, or the held wrapper, of the first entry that is the same
    // item; -1 / null when none.
    int FindNode(const CItemBaseData& item) const;
    CItemBaseData* FindItem(const CItemBaseData& item) const;
    // The first entry with the same id, key, quantity and unit price.
    CItemBaseData* FindExact(const CItemBaseData& item) const;

    // Quantities of the countable entries of this id.
    LONG SumListedQuantity(LONG itemId) const;
    // Sum of quantity * unit price in 64 bits.
    LONGLONG SumListedPrice() const;
    LONG SumKind16Quantity() const { return SumKindQuantity(16); }
    // Entries of kinds 0 to 11, 15 and 17 to 21.
    int CountPlainEntries() const;
    // Both lists hold the same entries in any order (each entry of the other
    // list matched once).
    BOOL SameContents(const CItemPtrList& other) const;
    virtual void Sort() { SortBy(CompareListedItems); }
    // Appends the wrapper at the tail as it is (null is refused).
    void AppendItem(std::unique_ptr<CItemBaseData> item)
    {
        if (item) Append(std::move(item));
    }
    void SetSortFlag(BOOL on) { m_bSort = on; }

protected:
    // held stands for the same item as item; both have the same id.
    virtual bool IsSameItem(const CItemBaseData& held, const CItemBaseData& item) const = 0;
    // For SameContents: mine (of this list) may match theirs by key.
    virtual bool KeysMatch(const CItemBaseData& mine, const CItemBaseData& theirs) const = 0;
    LONG SumKindQuantity(int kind) const;

private:
    BOOL m_bSort = TRUE;
};

// The company shop's lists (exhibit, buy, and the lists its windows build).
class CHongShopItemList : public CItemPtrList {
public:
    LONG SumKind14Quantity() const { return SumKindQuantity(14); }
    int CountKind16() const;
    // Takes the other list's strict flag and copies of its entries.
    void AssignCopy(const CHongShopItemList& other);
    void SetStrictFlag(BOOL on) { m_bStrict = on; }
    BOOL GetStrictFlag() const { return m_bStrict; }

protected:
    bool IsSameItem(const CItemBaseData& held, const CItemBaseData& item) const override;
    bool KeysMatch(const CItemBaseData& mine, const CItemBaseData& theirs) const override;

private:
    BOOL m_bStrict = FALSE;  // only countable items with an equal key are the same
};

// The bazaar setting and watch windows' lists: the same item has an equal key.
class CBazaarItemList : public CItemPtrList {
protected:
    bool IsSameItem(const CItemBaseData& held, const CItemBaseData& item) const override;
    bool KeysMatch(const CItemBaseData& mine, const CItemBaseData& theirs) const override;
};

// The items offered in the present window; filled by its answer.
class CPresentList : public COwningPtrList<CItemBaseData> {
public:
    // Appends the wrapper (null is refused).
    void Add(std::unique_ptr<CItemBaseData> item)
    {
        if (item) Append(std::move(item));
    }
    void Sort() { SortBy(ComparePresentItems); }
};
