/*
 * Implements the two display orders and the merging, searching, summing and comparing of the owned
 * item lists. AddItem searches through FindItem and FindNode, which ask the virtual IsSameItem, so
 * the shop and bazaar classes decide what merges; SameContents asks KeysMatch in the same way.
 * Quantity and price sums wrap at their width instead of overflowing. The finders return pointers
 * to wrappers the list still owns, so these last only as long as the entry does.
 */
#include "game/model/itemlists.h"

#include <vector>

#include "data/rulehelpers.h"

namespace {

int CompareIds(LONG a, LONG b) { return a == b ? 0 : (a < b ? -1 : 1); }

// Equal ids of equipment: slot and sub value of the records.
int CompareEquipTies(const CItemBaseData& a, const CItemBaseData& b)
{
    // A wrapper of another class gives a null cast, and the pair then counts as equal.
    const auto* ea = dynamic_cast<const CEquipItem*>(&a);
    const auto* eb = dynamic_cast<const CEquipItem*>(&b);
    return ea && eb ? CompareEquipData(ea->GetEquipData(), eb->GetEquipData()) : 0;
}

}  // namespace

int CompareListedItems(const CItemBaseData& a, const CItemBaseData& b)
{
    // Held as DWORD so the comparison is unsigned: 0xFFFFFFFF sorts last, where a signed -1 would
    // sort first.
    const DWORD ra = GetItemSortOrder(a.GetItemId());
    const DWORD rb = GetItemSortOrder(b.GetItemId());
    if (ra != rb) return ra < rb ? -1 : 1;
    if (const int byId = CompareIds(a.GetItemId(), b.GetItemId())) return byId;
    // The ids are equal from here on, so the group of a is also the group of b.
    switch (GetItemKindGroup(a.GetItemId())) {
    case 0: return CompareEquipTies(a, b);
    case 1: {
        const auto* pa = dynamic_cast<const CShipPartsItem*>(&a);
        const auto* pb = dynamic_cast<const CShipPartsItem*>(&b);
        return pa && pb ? CompareShipParts(pa->GetPartsData(), pb->GetPartsData()) : 0;
    }
    default: return 0;
    }
}

int ComparePresentItems(const CItemBaseData& a, const CItemBaseData& b)
{
    if (const int byId = CompareIds(a.GetItemId(), b.GetItemId())) return byId;
    return GetItemKindGroup(a.GetItemId()) == 0 ? CompareEquipTies(a, b) : 0;
}

// ---- CItemPtrList -----------------------------------------------------------

int CItemPtrList::AddItem(std::unique_ptr<CItemBaseData>& item)
{
    if (!item) return 0;
    // A merge changes only the held entry's count. Its key, unit price and position stay, so no
    // new sort is needed.
    if (CItemBaseData* held = FindItem(*item)) {
        held->SetCount(WrapAdd(held->GetCount(), item->GetCount()));
        return 0;
    }
    // The move empties the caller's pointer. Sorting afterwards can shift entries, so indexes
    // obtained earlier no longer hold.
    Append(std::move(item));
    if (m_bSort) Sort();
    return 1;
}

int CItemPtrList::FindNode(const CItemBaseData& item) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const CItemBaseData& held = *GetAt(i);
        // The id test must stay: a shop list that is not strict accepts any countable pair in
        // IsSameItem.
        if (held.GetItemId() == item.GetItemId() && IsSameItem(held, item)) return i;
    }
    return -1;
}

CItemBaseData* CItemPtrList::FindItem(const CItemBaseData& item) const
{
    const int index = FindNode(item);
    return index < 0 ? nullptr : GetAt(index);
}

CItemBaseData* CItemPtrList::FindExact(const CItemBaseData& item) const
{
    for (const auto& held : m_items)
        if (held->GetItemId() == item.GetItemId() && held->GetItemKey() == item.GetItemKey() &&
            held->GetCount() == item.GetCount() && held->GetUnitPrice() == item.GetUnitPrice())
            return held.get();
    return nullptr;
}

LONG CItemPtrList::SumListedQuantity(LONG itemId) const
{
    LONG total = 0;
    for (const auto& held : m_items)
        if (held->IsCountable() && held->GetItemId() == itemId) total = WrapAdd(total, held->GetCount());
    return total;
}

LONGLONG CItemPtrList::SumListedPrice() const
{
    // Unsigned arithmetic wraps where signed would overflow.
    ULONGLONG total = 0;
    // The count is sign-extended before the multiplication: 3 pieces at 200 add 600, and 2 at -1
    // wrap to -2 after the final cast.
    for (const auto& held : m_items)
        total += static_cast<ULONGLONG>(static_cast<LONGLONG>(held->GetCount())) *
                 static_cast<ULONGLONG>(held->GetUnitPrice());
    return static_cast<LONGLONG>(total);
}

LONG CItemPtrList::SumKindQuantity(int kind) const
{
    LONG total = 0;
    for (const auto& held : m_items)
        if (GetItemKind(held->GetItemId()) == kind) total = WrapAdd(total, held->GetCount());
    return total;
}

int CItemPtrList::CountPlainEntries() const
{
    int count = 0;
    for (const auto& held : m_items) {
        // Counts entries, not pieces: one entry with a quantity of 50 adds 1.
        const int kind = GetItemKind(held->GetItemId());
        if ((kind >= 0 && kind <= 11) || kind == 15 || (kind >= 17 && kind <= 21)) ++count;
    }
    return count;
}

BOOL CItemPtrList::SameContents(const CItemPtrList& other) const
{
    if (GetCount() != other.GetCount()) return FALSE;
    // Marks the other list's entries already paired, so duplicates need as many partners. A, A, B
    // against A, B, B has equal sizes, but the second A finds no free partner.
    std::vector<bool> used(static_cast<std::size_t>(other.GetCount()), false);
    for (const auto& mine : m_items) {
        bool found = false;
        for (int i = 0; i < other.GetCount() && !found; ++i) {
            const CItemBaseData& theirs = *other.GetAt(i);
            if (used[static_cast<std::size_t>(i)] || theirs.GetItemId() != mine->GetItemId() ||
                theirs.GetCount() != mine->GetCount() || theirs.GetUnitPrice() != mine->GetUnitPrice() ||
                !KeysMatch(*mine, theirs))
                continue;
            used[static_cast<std::size_t>(i)] = true;
            found = true;
        }
        if (!found) return FALSE;
    }
    return TRUE;
}

// ---- The company shop and the bazaar ------------------------------------------

bool CHongShopItemList::IsSameItem(const CItemBaseData& held, const CItemBaseData& item) const
{
    const bool keys = held.GetItemKey() == item.GetItemKey();
    // Not strict, countable items merge on the id alone and others on an equal key. Strict, an
    // uncountable piece never merges and gets its own entry.
    if (held.IsCountable()) return m_bStrict ? keys : true;
    return m_bStrict ? false : keys;
}

bool CHongShopItemList::KeysMatch(const CItemBaseData& mine, const CItemBaseData& theirs) const
{
    // Unlike IsSameItem, a strict list still pairs uncountable entries with equal keys; otherwise
    // a list holding one could not equal its own copy.
    return mine.GetItemKey() == theirs.GetItemKey() || (!m_bStrict && mine.IsCountable());
}

int CHongShopItemList::CountKind16() const
{
    int count = 0;
    for (const auto& held : m_items)
        if (GetItemKind(held->GetItemId()) == 16) ++count;
    return count;
}

void CHongShopItemList::AssignCopy(const CHongShopItemList& other)
{
    // Copying a list to itself must stop here, because DeleteAll would destroy the source.
    if (&other == this) return;
    m_bStrict = other.m_bStrict;
    DeleteAll();
    // An entry whose copy comes back null is skipped. The source order is kept without sorting,
    // and the sort flag is not taken over.
    for (const auto& held : other.m_items)
        if (auto copy = CreateItemCopy(held.get())) Append(std::move(copy));
}

bool CBazaarItemList::IsSameItem(const CItemBaseData& held, const CItemBaseData& item) const
{
    return held.GetItemKey() == item.GetItemKey();
}

bool CBazaarItemList::KeysMatch(const CItemBaseData& mine, const CItemBaseData& theirs) const
{
    return mine.GetItemKey() == theirs.GetItemKey();
}
