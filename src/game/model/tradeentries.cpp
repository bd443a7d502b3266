/*
 * Identifies, orders, splits and totals the lines of a trade, and works out the caution flags for
 * one side. Item kind and kind group steer nearly everything, while item id 0 means money and is
 * tested before a kind is looked up. A list takes entries through AddMerge, which looks for an
 * equal entry first and otherwise stores the new one and sorts by CompareTradeEntries. Equality
 * and order are separate rules: entries that compare as 0 need not be mergeable.
 */
#include "game/model/tradeentries.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "game/model/item.h"
#include "game/model/itemname.h"

namespace {

constexpr int kMsgMoney = 501;
constexpr SStillImageKey kMoneyIcon = {2, 99, 201};
constexpr int kKindShipClaim = 12;

// Compares rather than subtracts, so values far apart, such as -2000000000 and 2000000000, cannot
// overflow into the wrong sign.
int Compare(LONG a, LONG b) { return a == b ? 0 : (a < b ? -1 : 1); }

bool SameEntry(const CTradeBaseData& a, const CTradeBaseData& b)
{
    // Ship claims share one item id and return a default key, so value A is what keeps two of them
    // apart. Quantity, availability and value B play no part.
    return a.GetItemId() == b.GetItemId() && a.GetItemKey() == b.GetItemKey() && a.GetValueA() == b.GetValueA();
}

}  // namespace

// ---- Entries ------------------------------------------------------------------------

BOOL CTradeBaseData::IsCountable() const
{
    const LONG id = GetItemId();
    return id != 0 && IsSpecialItemKind(id) ? TRUE : FALSE;
}

BOOL CTradeBaseData::IsLocked() const
{
    const LONG id = GetItemId();
    const int group = GetItemKindGroup(id);
    return (group == 0 || group == 1 || GetItemKind(id) == kKindShipClaim) && m_nAvailable == 0 ? TRUE : FALSE;
}

LPCWSTR CTradeEquipItem::GetName() const { return LookupBaseItemName(GetItemId()); }

LONG CTradeEquipItem::GetValueB() const
{
    const int kind = GetItemKind(GetItemId());
    if (kind >= 0 && kind <= 3) return LONG(m_equip.m_dwAttr6);
    if (kind == 4) return LONG(m_equip.m_dwAttr5);
    return 0;
}

LPCWSTR CTradeShipPartsItem::GetName() const { return LookupBaseItemName(GetItemId()); }

LPCWSTR CTradeItemData::GetName() const
{
    return m_nItemId == 0 ? FormatGameMessage(DWORD(kMsgMoney)) : LookupBaseItemName(m_nItemId);
}

BOOL CTradeItemData::GetIcon(SStillImageKey& key) const
{
    if (m_nItemId != 0) return CTradeBaseData::GetIcon(key);
    key = kMoneyIcon;
    return TRUE;
}

LONG CTradeShipItem::GetItemId() const { return SHIP_CLAIM_ITEM_ID; }

// The source entry is only read: its count is not reduced, and the quantity is not checked against
// it. The new entry starts with the default availability of 1.
std::unique_ptr<CTradeBaseData> CreateTradeEntry(const CTradeBaseData* entry, LONG quantity)
{
    if (!entry) return nullptr;
    const LONG id = entry->GetItemId();
    std::unique_ptr<CTradeItemData> part;
    if (id == 0) {
        part = std::make_unique<CTradeItemData>();
    } else {
        const auto* goods = dynamic_cast<const CTradeItemData*>(entry);
        switch (GetItemKind(id)) {
        // Kind 14 gets a blank key, so parts made here merge by id alone. Kinds 15 and 21 keep key
        // and value, and kind 16 keeps the key only.
        case 14: part = std::make_unique<CTradeItemData>(id, CItemID(), 0); break;
        case 15:
        case 21: part = std::make_unique<CTradeItemData>(id, entry->GetItemKey(), goods ? goods->GetValue() : 0); break;
        case 16: part = std::make_unique<CTradeItemData>(id, entry->GetItemKey(), 0); break;
        default: return nullptr;
        }
    }
    part->SetCount(quantity);
    return part;
}

int CompareTradeEntries(const CTradeBaseData& a, const CTradeBaseData& b)
{
    const DWORD ra = GetItemSortOrder(a.GetItemId());
    const DWORD rb = GetItemSortOrder(b.GetItemId());
    if (ra != rb) return ra < rb ? -1 : 1;
    if (const int byId = Compare(a.GetItemId(), b.GetItemId())) return byId;
    const LONG id = a.GetItemId();
    switch (GetItemKindGroup(id)) {
    case 0: {
        const auto* ea = dynamic_cast<const CTradeEquipItem*>(&a);
        const auto* eb = dynamic_cast<const CTradeEquipItem*>(&b);
        // The order goes by item id, not by class, so a failed cast on either side makes the pair
        // a tie.
        return ea && eb ? CompareEquipData(ea->GetEquipData(), eb->GetEquipData()) : 0;
    }
    case 1: {
        const auto* pa = dynamic_cast<const CTradeShipPartsItem*>(&a);
        const auto* pb = dynamic_cast<const CTradeShipPartsItem*>(&b);
        return pa && pb ? CompareShipParts(pa->GetPartsData(), pb->GetPartsData()) : 0;
    }
    default:
        if (GetItemKind(id) == kKindShipClaim) {
            const DWORD va = DWORD(a.GetValueB()), vb = DWORD(b.GetValueB());
            // Higher value B comes first. As value B is 3 minus the second byte, bytes 0 and 2
            // give 3 and 1, and the claim with byte 0 leads.
            return va == vb ? 0 : (va > vb ? -1 : 1);
        }
        return 0;
    }
}

// ---- CTradeItemList ---------------------------------------------------------------------

CTradeBaseData* CTradeItemList::Find(const CTradeBaseData& entry) const
{
    for (const auto& held : m_entries)
        if (SameEntry(*held, entry)) return held.get();
    return nullptr;
}

int CTradeItemList::AddMerge(std::unique_ptr<CTradeBaseData>& entry)
{
    if (!entry) return 0;
    if (CTradeBaseData* held = Find(*entry)) {
        // Only the quantity is taken over; the held entry keeps its own availability and other
        // data.
        held->SetCount(WrapAdd(held->GetCount(), entry->GetCount()));
        return 0;
    }
    // After the move the caller's pointer is null, whereas a merge leaves it set.
    m_entries.push_back(std::move(entry));
    Sort();
    return 1;
}

void CTradeItemList::Sort()
{
    if (m_entries.size() < 2) return;
    // The comparison dereferences both entries, which relies on AddMerge and Append refusing null.
    // Entries that tie may change places, since std::sort is not stable.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const auto& a, const auto& b) { return CompareTradeEntries(*a, *b) < 0; });
}

BOOL CTradeItemList::Remove(const CTradeBaseData* entry)
{
    // Matches by address, not content, so an equal copy is not found. After TRUE the caller's
    // pointer dangles.
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& held) { return held.get() == entry; });
    if (found == m_entries.end()) return FALSE;
    m_entries.erase(found);
    return TRUE;
}

LONG CTradeItemList::SumQuantityOfKind(int kind) const
{
    LONG sum = 0;
    for (const auto& entry : m_entries)
        if (entry->GetItemId() != 0 && GetItemKind(entry->GetItemId()) == kind) sum = WrapAdd(sum, entry->GetCount());
    return sum;
}

LONG CTradeItemList::SumQuantity14() const { return SumQuantityOfKind(14); }

LONG CTradeItemList::SumQuantity16() const { return SumQuantityOfKind(16); }

LONG CTradeItemList::CountSlotEntries() const
{
    LONG count = 0;
    for (const auto& entry : m_entries) {
        const LONG id = entry->GetItemId();
        if (id == 0) continue;
        const int kind = GetItemKind(id);
        // Counts entries, not quantities: one entry of 50 pieces adds 1. Kinds 12, 13, 14 and 16
        // add nothing.
        if ((kind >= 0 && kind <= 11) || kind == 15 || (kind >= 17 && kind <= 21)) ++count;
    }
    return count;
}

LONG CTradeItemList::GetMoney() const
{
    for (const auto& entry : m_entries)
        if (entry->GetItemId() == 0) return entry->GetCount();
    return 0;
}

// ---- CTradeData and CTradeWarning ----------------------------------------------------------

namespace {

template <class T>
int RemoveFirst(std::vector<T>& values, const T& value)
{
    // Duplicates go one per call: removing 5 from 5, 7, 5 leaves 7, 5.
    const auto found = std::find(values.begin(), values.end(), value);
    if (found == values.end()) return 0;
    values.erase(found);
    return 1;
}

}  // namespace

int CTradeData::RemoveKey(const CItemID& key) { return RemoveFirst(m_keys, key); }

int CTradeData::RemoveSecondKey(const CItemID& key) { return RemoveFirst(m_secondKeys, key); }

int CTradeData::RemoveValue(UINT value) { return RemoveFirst(m_values, value); }

int CTradeWarning::GetFlags() const
{
    int flags = 0;
    // The limits are exclusive: exactly 100000000 raises no flag.
    if (m_llMoney > 100000000) flags |= FLAG_MONEY;
    // The sum is made in int, so 40000 + 30000 stays 70000 instead of being cut to 16 bits.
    if (int(m_wValueC) < int(m_wValueA) + int(m_wValueB)) flags |= FLAG_VALUES;
    if (m_byD > 50) flags |= FLAG_BYTE_D;
    if (m_byE > 15) flags |= FLAG_BYTE_E;
    if (m_byF > 3) flags |= FLAG_BYTE_F;
    if (!m_ids.empty()) flags |= FLAG_IDS;
    return flags;
}

BOOL CTradeWarning::HasId(UINT id) const
{
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end() ? TRUE : FALSE;
}
