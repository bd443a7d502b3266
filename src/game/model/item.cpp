/*
 * Settles what depends on an item's kind: whether it is countable, its quantity limit, which class
 * a copy gets and where it sorts. The id that a wrapper reports chooses the case, through
 * GetItemKindGroup for broad groups and GetItemKind where one kind needs its own treatment.
 */
#include "game/model/item.h"

#include "data/rulehelpers.h"
#include "game/model/itemname.h"

BOOL CItemBaseData::IsCountable() const
{
    const LONG id = GetItemId();
    return id != 0 && IsSpecialItemKind(id) ? TRUE : FALSE;
}

LONG CItemBaseData::GetCountLimit() const
{
    const LONG id = GetItemId();
    if (id == 0) return -1;
    switch (GetItemKindGroup(id)) {
    case 2: return 1000;
    case 3: return 200;
    default: return -1;
    }
}

LPCWSTR CEquipItem::GetName() const { return LookupBaseItemName(GetItemId()); }
LPCWSTR CShipPartsItem::GetName() const { return LookupBaseItemName(GetItemId()); }
LPCWSTR COtherItem::GetName() const { return LookupBaseItemName(GetItemId()); }

void CShipClaim::SetValue(int index, WORD v)
{
    if (index >= 0 && index < SHIP_CLAIM_VALUES) m_wValues[index] = v;
}

WORD CShipClaim::GetValue(int index) const
{
    return index >= 0 && index < SHIP_CLAIM_VALUES ? m_wValues[index] : WORD(0);
}

namespace {

template <class T>
std::unique_ptr<CItemBaseData> CopyAs(const CItemBaseData& source)
{
    // A wrapper whose id does not fit its class has no copy.
    const T* typed = dynamic_cast<const T*>(&source);
    // Copying through the concrete type T keeps the derived record, which a copy of the base alone
    // would lose.
    return typed ? std::make_unique<T>(*typed) : nullptr;
}

}  // namespace

std::unique_ptr<CItemBaseData> CreateItemCopy(const CItemBaseData* source)
{
    if (!source) return nullptr;
    const LONG id = source->GetItemId();
    switch (GetItemKindGroup(id)) {
    case 0: return CopyAs<CEquipItem>(*source);
    case 1: return CopyAs<CShipPartsItem>(*source);
    case 2:
    case 3:
    case 4:
        // Ship claims fall in these groups but have their own class; without this test the cast to
        // COtherItem would fail and give null.
        if (GetItemKind(id) == 12) return CopyAs<CShipClaim>(*source);
        return CopyAs<COtherItem>(*source);
    default: return nullptr;
    }
}

DWORD GetItemSortOrder(LONG itemId)
{
    if (itemId == 0) return 0;
    switch (GetItemKind(itemId)) {
    case 14: return 1;
    case 16: return 2;
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    // Kinds 0 to 5 share one rank, so the caller must break ties, as CompareHeldItems does by item
    // id.
    case 5: return 3;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return 4;
    case 15: return 5;
    case 17: return 6;
    case 18: return 7;
    case 13: return 8;
    case 19: return 9;
    case 20: return 10;
    case 21: return 11;
    case 12: return 12;
    // The largest DWORD puts any other kind last, provided ranks are compared unsigned.
    default: return 0xFFFFFFFFu;
    }
}
