/*
 * Keeps carried items merged and in order, both in arrays of plain items and in the list of
 * wrappers. The arrays are searched from the front: adding matches on item id, while removing and
 * the presence test match on the item key. An append is followed by a sort; a changed quantity or
 * a removal leaves the remaining order intact. For the wrapper list, this code supplies the
 * comparison and matching rules that its base class works with.
 */
#include "game/model/belongings.h"

#include "data/rulehelpers.h"

namespace {

constexpr int kKindShipClaim = 12;

int CompareBagItems(const COtherItem& a, const COtherItem& b)
{
    const DWORD ra = GetItemSortOrder(a.GetItemId());
    const DWORD rb = GetItemSortOrder(b.GetItemId());
    if (ra != rb) return ra < rb ? -1 : 1;
    // Within one rank ids compare as unsigned, so -1 becomes 4294967295 and sorts after every
    // positive id.
    const DWORD ia = static_cast<DWORD>(a.GetItemId());
    const DWORD ib = static_cast<DWORD>(b.GetItemId());
    return ia == ib ? 0 : (ia < ib ? -1 : 1);
}

int CompareHaveItems(const CItemBaseData& a, const CItemBaseData& b)
{
    if (const int order = CompareListedItems(a, b)) return order;
    // Only ship claims get a further tie-break; the casts below also check that both items really
    // are claims.
    if (GetItemKind(a.GetItemId()) != kKindShipClaim) return 0;
    const auto* ca = dynamic_cast<const CShipClaim*>(&a);
    const auto* cb = dynamic_cast<const CShipClaim*>(&b);
    if (!ca || !cb || ca->GetClaimFlag() == cb->GetClaimFlag()) return 0;
    return ca->GetClaimFlag() < cb->GetClaimFlag() ? -1 : 1;
}

}  // namespace

// ---- CBagBinderItemArray ----------------------------------------------------------

COtherItem* CBagBinderItemArray::FindByItemId(LONG itemId)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetItemId() == itemId) return &GetAt(i);
    return nullptr;
}

BOOL CBagBinderItemArray::ContainsKey(const CItemBaseData& item) const
{
    const CItemID key = item.GetItemKey();
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetItemKey() == key) return TRUE;
    return FALSE;
}

int CBagBinderItemArray::AddCount(const COtherItem& item, LONG n)
{
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        COtherItem& held = GetAt(i);
        if (held.GetItemId() == item.GetItemId() && held.IsCountable()) {
            held.SetCount(WrapAdd(held.GetCount(), n));
            return 0;
        }
    }
    // An item that is not countable arrives here even when its id is already held, so it takes an
    // element of its own.
    COtherItem copy(item);
    copy.SetCount(n);
    Add(copy);
    Sort();
    return 1;
}

int CBagBinderItemArray::RemoveCount(const CItemBaseData& item, LONG n)
{
    const CItemID key = item.GetItemKey();
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        COtherItem& held = GetAt(i);
        if (!(held.GetItemKey() == key)) continue;
        // With 5 held, n = 3 leaves 2, while n = 5 or n = 8 removes the element.
        if (n < held.GetCount()) {
            held.SetCount(held.GetCount() - n);
            return 0;
        }
        RemoveAt(i);
        return 1;
    }
    return 1;
}

void CBagBinderItemArray::Sort() { SortArrayBlock(*this, CompareBagItems); }

// ---- CHaveItemList ----------------------------------------------------------------

void CHaveItemList::Sort() { SortBy(CompareHaveItems); }

bool CHaveItemList::IsSameItem(const CItemBaseData& held, const CItemBaseData& item) const
{
    return held.IsCountable() && held.GetItemKey() == item.GetItemKey();
}

bool CHaveItemList::KeysMatch(const CItemBaseData& mine, const CItemBaseData& theirs) const
{
    return mine.GetItemKey() == theirs.GetItemKey();
}

SStillImageKey GetPeruseCellIcon(int value)
{
    // Image for values without a case; the mapping is not sequential, as 28 gives 306 but 29 gives
    // 305.
    LONG image = 301;
    switch (value) {
    case 19: image = 307; break;
    case 25: image = 302; break;
    case 26: image = 303; break;
    case 27: image = 304; break;
    case 28: image = 306; break;
    case 29: image = 305; break;
    default: break;
    }
    return SStillImageKey{2, 99, image};
}
