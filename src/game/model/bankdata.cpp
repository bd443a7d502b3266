/*
 * Applies the rules by which safe-deposit box items are found, removed, compared and sorted, and
 * builds the list of insurance plans. Countable items are matched by item id, the others by their
 * three-part key. Sub value, lock state and display order come from helpers for held items, which
 * are given the item's equipment and ship part records. The insurance list is rebuilt as a whole
 * from pairs of amounts, with names made from game messages.
 */
#include "game/model/bankdata.h"

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "game/model/heldstate.h"

namespace {

constexpr DWORD kMessageNoInsurance = 800;
constexpr DWORD kMessagePlan = 798;

}  // namespace

// ---- CSDBoxItem -----------------------------------------------------------------

BOOL CSDBoxItem::IsCountable() const { return IsSpecialItemKind(m_nItemId); }

BYTE CSDBoxItem::GetSubValue() const { return GetHeldSubValue(m_nItemId, m_equip, m_part); }

int CSDBoxItem::GetLockState() const { return GetHeldLockState(m_nItemId, m_equip, m_part); }

void CSDBoxItem::Init()
{
    m_key = CItemID();
    m_nItemId = 0;
    m_wCount = 0;
    m_dwValue = 0;
    m_dwPrice = 0;
    // A reset entry starts as selectable; IsSelectable still answers 0 while the lock state is not
    // 0.
    m_dwSelectable = 1;
    m_equip.Init();
}

// ---- CSDBoxItemArray --------------------------------------------------------------

CSDBoxItem* CSDBoxItemArray::FindByKey(DWORD k0, DWORD k1, DWORD k2)
{
    // The result points into the array, so adding or removing elements can leave it dangling.
    const CItemID key(k0, k1, k2);
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetKey() == key) return &GetAt(i);
    return nullptr;
}

CSDBoxItem* CSDBoxItemArray::FindByItemId(LONG itemId)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetItemId() == itemId) return &GetAt(i);
    return nullptr;
}

CSDBoxItem* CSDBoxItemArray::Find(const CSDBoxItem& entry)
{
    if (entry.IsCountable()) return FindByItemId(entry.GetItemId());
    const CItemID& key = entry.GetKey();
    return FindByKey(key.m_dwKey[0], key.m_dwKey[1], key.m_dwKey[2]);
}

int CSDBoxItemArray::Remove(const CSDBoxItem& entry)
{
    const bool countable = entry.IsCountable() != FALSE;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CSDBoxItem& held = GetAt(i);
        // A countable entry can match by id or by key. The function returns right after RemoveAt,
        // so the shifted indexes and the stale reference are not used.
        if ((countable && held.GetItemId() == entry.GetItemId()) || held.GetKey() == entry.GetKey()) {
            RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

int CSDBoxItemArray::Differs(const CSDBoxItemArray& other) const
{
    if (GetSize() != other.GetSize()) return 1;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CSDBoxItem& mine = GetAt(i);
        const bool countable = mine.IsCountable() != FALSE;
        bool found = false;
        for (INT_PTR j = 0; j < other.GetSize() && !found; ++j) {
            const CSDBoxItem& theirs = other.GetAt(j);
            if (countable) {
                if (theirs.GetItemId() != mine.GetItemId()) continue;
                // The first entry with the same id decides: 5 here against 3 there ends the whole
                // comparison as different.
                if (theirs.GetCount() != mine.GetCount()) return 1;
                found = true;
            } else {
                found = theirs.GetKey() == mine.GetKey();
            }
        }
        if (!found) return 1;
    }
    return 0;
}

void CSDBoxItemArray::Sort() { SortArrayBlock(*this, CompareHeldItems<CSDBoxItem>); }

// ---- Insurance ---------------------------------------------------------------------

BOOL CInsuranceData::GetIcon(SStillImageKey& key) const
{
    key.m_nCache = 2;
    key.m_nSet = 99;
    key.m_nImage = m_byPlan != 0 ? 203 : 900;
    return TRUE;
}

void CSelectInsuranceData::Fill(DWORD currentPlan, const DWORD amounts[INSURANCE_PLANS][2])
{
    m_dwCurrent = currentPlan;
    // Emptied first, so filling the same record again does not pile up entries.
    m_plans.RemoveAll();
    // No insurance goes in first, which makes each plan's number equal to its index in the array.
    CInsuranceData none;
    none.SetName(FormatGameMessage(kMessageNoInsurance));
    m_plans.Add(none);
    for (int plan = 1; plan <= INSURANCE_PLANS; ++plan) {
        CInsuranceData entry;
        // Plan 1 reads amounts[0] and plan 20 amounts[19]. The LONG cast keeps a negative amount
        // negative when it widens to 64 bits.
        entry.SetAmount1(static_cast<LONG>(amounts[plan - 1][0]));
        entry.SetAmount2(static_cast<LONG>(amounts[plan - 1][1]));
        entry.SetPlan(static_cast<BYTE>(plan));
        CParamDigit number(plan);
        entry.SetName(FormatGameMessage(kMessagePlan, &number));
        m_plans.Add(entry);
    }
}
