/*
 * Holds the working state of the shipyard's fitting, remodel and repair windows and works out what
 * changed and what it costs. Fitting and remodelling keep the received values beside the edited
 * ones, and the difference between them decides whether there is a change or a fee. A remodel runs
 * through ChooseRig, which writes the chosen option into the ship, and then GetRemodelCost, which
 * compares that ship with the received values.
 */
#include "game/model/shipservice.h"

#include <cstdlib>

// ---- Fitting ---------------------------------------------------------------------

CShipEquipData& CShipEquipData::operator=(const CShipEquipData& other)
{
    if (&other == this) return *this;
    for (int i = 0; i < SHIP_PART_KINDS; ++i) m_llFees[i] = other.m_llFees[i];
    m_byValue = other.m_byValue;
    for (int i = 0; i < SHIP_PART_SLOT_POSITIONS; ++i) {
        m_received[i] = other.m_received[i];
        m_edited[i] = other.m_edited[i];
    }
    m_store.Copy(other.m_store);
    return *this;
}

void CShipEquipData::PlacePart(const CShipPartsData& part)
{
    const int position = part.GetSlotIndex();
    if (position < 0 || position >= SHIP_PART_SLOT_POSITIONS) return;
    // Both arrangements get the same part, so a freshly placed part does not count as a change
    // until the edited one is replaced.
    m_received[position] = part;
    m_edited[position] = part;
}

int CShipEquipData::IsChanged() const
{
    // Only item keys are compared, so a different amount or price on the same part is no change,
    // and the store is not looked at.
    for (int i = 0; i < SHIP_PART_SLOT_POSITIONS; ++i)
        if (!(*m_edited[i].GetItemKey() == *m_received[i].GetItemKey())) return 1;
    return 0;
}

// ---- Remodel ---------------------------------------------------------------------

int CShipRemodelData::CountOptions() const
{
    int count = 0;
    for (const CShipRigOption& option : m_options)
        if (option.GetRigId() != 0) ++count;
    return count;
}

int CShipRemodelData::FindOption(BYTE rigId) const
{
    // The count serves as the search limit, so used options must fill the front positions. With
    // rig ids 4, 0, 7 the count is 2 and the search ends before 7.
    const int count = CountOptions();
    for (int i = 0; i < count; ++i)
        if (m_options[i].GetRigId() == rigId) return i;
    return -1;
}

const CShipRigOption* CShipRemodelData::Found(BYTE rigId) const
{
    const int position = FindOption(rigId);
    return position < 0 ? nullptr : &m_options[position];
}

WORD CShipRemodelData::GetOptionPerformance1Base(BYTE rigId) const
{
    const CShipRigOption* option = Found(rigId);
    return option ? option->GetPerformance1Base() : 0;
}

WORD CShipRemodelData::GetOptionPerformance1Extra(BYTE rigId) const
{
    const CShipRigOption* option = Found(rigId);
    return option ? option->GetPerformance1Extra() : 0;
}

WORD CShipRemodelData::GetOptionPerformance2Base(BYTE rigId) const
{
    const CShipRigOption* option = Found(rigId);
    return option ? option->GetPerformance2Base() : 0;
}

WORD CShipRemodelData::GetOptionPerformance2Extra(BYTE rigId) const
{
    const CShipRigOption* option = Found(rigId);
    return option ? option->GetPerformance2Extra() : 0;
}

BOOL CShipRemodelData::ChooseRig(CRyShipData& ship, BYTE rigId) const
{
    if (rigId == ship.GetRigId()) return FALSE;
    const int position = FindOption(rigId);
    if (position < 0) return FALSE;
    const CShipRigOption& option = m_options[position];
    ship.SetRigId(rigId);
    // The index is the option's position, not its rig id; GetRemodelCost compares it with the
    // received index to see whether the rig changed.
    ship.SetRigIndex(static_cast<DWORD>(position));
    ship.SetPerformance1Base(option.GetPerformance1Base());
    ship.SetPerformance1Extra(option.GetPerformance1Extra());
    ship.SetPerformance2Base(option.GetPerformance2Base());
    ship.SetPerformance2Extra(option.GetPerformance2Extra());
    return TRUE;
}

const CShipRigOption& CShipRemodelData::GetOptionInUse(int position) const
{
    // Static because a reference to it is returned and must outlive the call.
    static const CShipRigOption kEmpty;
    return position >= 0 && position < CountOptions() ? m_options[position] : kEmpty;
}

LONGLONG CShipRemodelData::GetRemodelCost(const CRyShipData& ship) const
{
    LONGLONG cost = 0;
    const BYTE now = ship.GetRigIndex();
    if (now != m_byReceivedRigIndex) {
        const CShipRigOption& before = GetOptionInUse(m_byReceivedRigIndex);
        const CShipRigOption& after = GetOptionInUse(now);
        // Widened before subtracting, so the 16-bit values neither wrap when added nor lose a
        // negative difference.
        const LONG d1 = LONG(before.GetPerformance1Base()) + before.GetPerformance1Extra() -
                        (LONG(after.GetPerformance1Base()) + after.GetPerformance1Extra());
        const LONG d2 = LONG(before.GetPerformance2Base()) + before.GetPerformance2Extra() -
                        (LONG(after.GetPerformance2Base()) + after.GetPerformance2Extra());
        // The fee grows with the size of the change, whether performance rises or falls. Sums
        // going from 120 to 100 and from 50 to 65 give 20 + 15 = 35 times the rig cost.
        cost += LONGLONG(std::abs(d1) + std::abs(d2)) * m_llRigCost;
    }
    // A flat cost, charged once for a higher or a lower capacity, whatever the size of the
    // difference.
    if (ship.GetMaxSailors() != m_wReceivedSailors) cost += m_llSailorCost;
    if (ship.GetLoadCapacity() != m_wReceivedLoad) cost += m_llLoadCost;
    return cost;
}

// ---- Repair ----------------------------------------------------------------------

DWORD CShipRepairCost::GetSelectedMask() const
{
    DWORD mask = 0;
    // Any nonzero value counts as selected and sets the bit of its index: repairs 0 and 2 give 1 +
    // 4 = 5.
    for (int i = 0; i < 3; ++i)
        if (m_dwSelected[i] != 0) mask |= 1u << i;
    return mask;
}

LONGLONG CShipRepairCost::GetSelectedTotal() const
{
    LONGLONG total = 0;
    // The costs of unselected repairs are left out, so the total is 0 when nothing is selected.
    for (int i = 0; i < 3; ++i)
        if (m_dwSelected[i] != 0) total += m_llCost[i];
    return total;
}
