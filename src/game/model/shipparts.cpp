/*
 * Maps a part's kind and slot byte to one position on the ship, orders parts for display, and
 * finds, adds and removes them. The kind is derived from the item id each time, so the id must be
 * set before anything that depends on the kind.
 */
#include "game/model/shipparts.h"

#include "data/rulehelpers.h"
#include "game/model/itemname.h"

int GetShipPartSlotBase(int itemKind)
{
    switch (itemKind) {
    // Each base starts where the previous kind's positions end: cannons take 6 to 12, so armour
    // with slot byte 2 lands on 13 + 2 = 15.
    case 7: return 6;
    case 8: return 13;
    case 9: return 16;
    case 10: return 18;
    case 11: return 19;
    default: return 0;  // sails (6) and every other kind
    }
}

void CShipPartsData::SetCannonValue(BYTE value)
{
    if (GetItemKind(m_nItemId) == 7) m_byCannonValue = value;
}

// The sum is an int, so a part with the no-slot byte 255 gives 255 or more, outside the twenty
// positions, instead of wrapping onto a real one.
int CShipPartsData::GetSlotIndex() const { return GetShipPartSlotBase(GetItemKind(m_nItemId)) + m_bySlot; }

LPCWSTR CShipPartsData::GetName() const { return LookupBaseItemName(m_nItemId); }

int CompareShipParts(const CShipPartsData& a, const CShipPartsData& b)
{
    // Compared rather than subtracted, since the difference of two signed ids could overflow.
    if (a.GetItemId() != b.GetItemId()) return a.GetItemId() < b.GetItemId() ? -1 : 1;
    if (a.IsFitted() != b.IsFitted()) return a.IsFitted() ? -1 : 1;
    if (a.IsFittedOnReference() != b.IsFittedOnReference()) return a.IsFittedOnReference() ? -1 : 1;
    if (a.GetSubValue() != b.GetSubValue()) return a.GetSubValue() > b.GetSubValue() ? -1 : 1;
    return 0;
}

CShipPartsData* CShipPartsArray::FindByItemKey(const CItemID& key)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (*GetAt(i).GetItemKey() == key) return &GetAt(i);
    return nullptr;
}

CShipPartsData* CShipPartsArray::FindByItemId(LONG itemId)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetItemId() == itemId) return &GetAt(i);
    return nullptr;
}

void CShipPartsArray::Sort() { SortArrayBlock(*this, CompareShipParts); }

int CShipPartsList::Add(std::unique_ptr<CShipPartsData> part)
{
    if (!part) return 0;
    Append(std::move(part));
    if (m_bAutoSort) Sort();
    return 1;
}

std::unique_ptr<CShipPartsData> CShipPartsList::Remove(const CShipPartsData* part)
{
    const int index = IndexOf(part);
    return index < 0 ? nullptr : Detach(index);
}
