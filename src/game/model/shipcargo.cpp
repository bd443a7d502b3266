/*
 * Searches a ship's supplies and goods one by one by item id or key, and keeps a map from goods
 * item id to the supply they can become and the rate. UpdateGoods reads the map to refresh a
 * replaced entry; PreviewDiversion reads it to add chosen goods to a copy of the supplies. The
 * held supplies stay as they are during a preview.
 */
#include "game/model/shipcargo.h"

int CompareShipCargo(const CShipCargo& a, const CShipCargo& b)
{
    if (a.GetItemId() == b.GetItemId()) return 0;
    return a.GetItemId() < b.GetItemId() ? -1 : 1;
}

CShipCargo* CShipCargoArray::FindByItemId(LONG itemId)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetItemId() == itemId) return &GetAt(i);
    return nullptr;
}

CShipCargo* CShipCargoArray::FindByItemKey(const CItemID& key)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (*GetAt(i).GetItemKey() == key) return &GetAt(i);
    return nullptr;
}

int CShipCargoArray::RemoveByItemId(LONG itemId)
{
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i).GetItemId() == itemId) {
            RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

LONG CShipCargoArray::GetTotalQuantity() const
{
    LONG total = 0;
    for (INT_PTR i = 0; i < GetSize(); ++i) total = WrapAdd(total, GetAt(i).GetQuantity());
    return total;
}

CShipCargoData& CShipCargoData::operator=(const CShipCargoData& other)
{
    // Assigning a record to itself would otherwise empty its divert map before the loop below
    // reads it.
    if (&other == this) return *this;
    m_supplies.Copy(other.m_supplies);
    m_goods.Copy(other.m_goods);
    m_dwHoldCapacity = other.m_dwHoldCapacity;
    m_divert.RemoveAll();
    POSITION pos = other.m_divert.GetStartPosition();
    while (pos) {
        int key = 0;
        CDivertData value;
        other.m_divert.GetNextAssoc(pos, key, value);
        m_divert.SetAt(key, value);
    }
    return *this;
}

void CShipCargoData::SetSupplies(const LONG quantities[4])
{
    m_supplies.RemoveAll();
    for (int i = 0; i < 4; ++i) {
        CShipCargo supply;
        supply.SetItemId(SHIP_SUPPLY_IDS[i]);
        supply.SetQuantity(quantities[i]);
        m_supplies.Add(supply);
    }
}

BOOL CShipCargoData::UpdateGoods(const CShipCargo& received)
{
    CShipCargo* held = m_goods.FindByItemKey(*received.GetItemKey());
    if (!held) return FALSE;
    *held = received;
    // Replacing the entry also overwrote its divert rate and supply id, so they are taken from the
    // map again; without a rule the received ones stay.
    CDivertData rule;
    if (m_divert.Lookup(received.GetItemId(), rule)) {
        held->SetDivertRate(rule.m_dwRate);
        held->SetDivertSupplyId(rule.m_nSupplyId);
    }
    return TRUE;
}

void CShipCargoData::PreviewDiversion(const CShipCargo* chosen, int count, CShipCargoArray& supplies) const
{
    supplies.Copy(m_supplies);
    for (int i = 0; i < count; ++i) {
        CDivertData rule;
        // A missing rule ends the preview but keeps the additions made so far; a rule whose supply
        // is not held skips just that entry.
        if (!m_divert.Lookup(chosen[i].GetItemId(), rule)) return;
        CShipCargo* supply = supplies.FindByItemId(rule.m_nSupplyId);
        if (!supply) continue;
        // Multiplied unsigned so that a large product wraps instead of overflowing a signed value.
        // 3 units at rate 5 add 15, taking a supply of 20 to 35.
        const LONG added = static_cast<LONG>(static_cast<DWORD>(chosen[i].GetQuantity()) * rule.m_dwRate);
        supply->SetQuantity(WrapAdd(supply->GetQuantity(), added));
    }
}
