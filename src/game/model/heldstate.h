// What the safe-deposit box and the quest give-item window ask of an item
// that carries an equipment record and a ship part record, of which only
// the one of its item group means anything.
#pragma once

#include "data/rulehelpers.h"
#include "game/model/equipment.h"
#include "game/model/item.h"
#include "game/model/shipparts.h"

// Equipment: 1 while the piece is worn (slot not 255). Ship parts: 0 not
// fitted, 1 fitted on the reference ship, 2 fitted on another ship. Other
// items 0.
inline int GetHeldLockState(LONG itemId, const CEquipData& equip, const CShipPartsData& part)
{
    switch (GetItemKindGroup(itemId)) {
    case 0: return equip.m_bySlot != EQUIP_NO_SLOT ? 1 : 0;
    case 1:
        if (!part.IsFitted()) return 0;
        return part.IsFittedOnReference() ? 1 : 2;
    default: return 0;
    }
}

// The sub value of the record of the item's group; 0 for other items.
inline BYTE GetHeldSubValue(LONG itemId, const CEquipData& equip, const CShipPartsData& part)
{
    switch (GetItemKindGroup(itemId)) {
    case 0: return equip.m_bySubValue;
    case 1: return part.GetSubValue();
    default: return 0;
    }
}

// The display order of such items: item kind rank (GetItemSortOrder), item
// id, then the larger sub value first. Negative, 0 or positive.
template <class T>
int CompareHeldItems(const T& a, const T& b)
{
    const DWORD ra = GetItemSortOrder(a.GetItemId());
    const DWORD rb = GetItemSortOrder(b.GetItemId());
    if (ra != rb) return ra < rb ? -1 : 1;
    if (a.GetItemId() != b.GetItemId()) return a.GetItemId() < b.GetItemId() ? -1 : 1;
    const BYTE sa = GetHeldSubValue(a.GetItemId(), a.GetEquipData(), a.GetPartsData());
    const BYTE sb = GetHeldSubValue(b.GetItemId(), b.GetEquipData(), b.GetPartsData());
    if (sa != sb) return sa > sb ? -1 : 1;
    return 0;
}
