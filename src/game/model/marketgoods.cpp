/*
 * Rounds prices and does the arithmetic and upkeep behind the buy and sell windows' lines. A
 * held-goods line gathers a purchase in eight slots, one per package index, and its totals are
 * worked out from the slots on each call. The lists store bare pointers and delete their lines
 * when destroyed, so a line must come from new and sit in one list only.
 */
#include "game/model/marketgoods.h"

#include <algorithm>
#include <vector>

#include "data/rulehelpers.h"
#include "game/model/itemname.h"

LONG RoundToSignificantDigits(LONG value, int digits)
{
    if (value < 0) return value;
    // Counted in 64 bits: ten to the digits may pass the 32-bit range, and
    // once it passes the value the quotient is 0.
    LONGLONG divisor = 1;
    for (int i = 0; i < digits && divisor <= value; ++i) divisor *= 10;
    const LONGLONG b = value / divisor;
    // Becomes the place value of the last digit kept: 12345 to two digits gives b = 123 and p =
    // 1000, hence 12000. A value with no more digits than asked leaves p at 1 and returns
    // unchanged.
    LONGLONG p = 1;
    while (p <= b) p *= 10;
    return LONG(p * ((LONGLONG(value) + p / 2) / p));
}

LPCWSTR CMarketData::GetName() const { return m_nItemId == 0 ? u"" : LookupBaseItemName(m_nItemId); }

int CShopTradePackage::GetUnits() const { return GetDenomination(m_nIndex); }

CTradeShipData::CTradeShipData()
{
    for (int i = 0; i < 8; ++i) m_slot[i].nIndex = i;
}

void CTradeShipData::AddPackages(int index, LONG count, LONGLONG price)
{
    if (index < 0 || index >= 8) return;
    m_slot[index].nCount += count;
    // The latest price covers the whole slot: 2 packages at 100, then 3 at 90, total 5 * 90 = 450.
    m_slot[index].llPrice = price;
}

DWORD CTradeShipData::GetPackageUnitsTotal() const
{
    DWORD total = 0;
    for (int i = 0; i < 8; ++i)
        if (m_slot[i].nCount) total += DWORD(m_slot[i].nCount) * DWORD(GetDenomination(i));
    return total;
}

LONGLONG CTradeShipData::GetTotalPrice() const
{
    LONGLONG total = 0;
    for (const SSlot& slot : m_slot)
        if (slot.nCount) total += slot.nCount * slot.llPrice;
    return total;
}

void CTradeShipData::ClearPackages()
{
    // The slot's nIndex stays, since only the constructor sets it.
    for (SSlot& slot : m_slot) slot.nCount = 0, slot.llPrice = 0;
}

CTradeShipDataList::~CTradeShipDataList()
{
    while (!IsEmpty()) delete RemoveHead();
}

DWORD CTradeShipDataList::GetPackageUnitsTotal() const
{
    DWORD total = 0;
    for (POSITION pos = GetHeadPosition(); pos;) total += GetNext(pos)->GetPackageUnitsTotal();
    return total;
}

CTradeShopDataList::~CTradeShopDataList() { DeleteAll(); }

void CTradeShopDataList::DeleteAll()
{
    while (!IsEmpty()) delete RemoveHead();
}

CTradeShopData* CTradeShopDataList::FindByGoodsId(LONG goodsId) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CTradeShopData* line = GetNext(pos);
        if (line->m_nGoodsId == goodsId) return line;
    }
    return nullptr;
}

void CShopTradePackageList::DeleteAll()
{
    while (!IsEmpty()) delete RemoveHead();
}

CTradeSellShipDataList::~CTradeSellShipDataList()
{
    while (!IsEmpty()) delete RemoveHead();
}

CTradeSellShipData* CTradeSellShipDataList::FindByGoodsId(LONG goodsId) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CTradeSellShipData* line = GetNext(pos);
        if (line->m_nGoodsId == goodsId) return line;
    }
    return nullptr;
}

void CTradeSellShipDataList::Sort()
{
    if (GetCount() < 2) return;
    // Lines are moved out and back without being deleted, so pointers to them stay valid. Lines
    // with equal keys may change places.
    std::vector<CTradeSellShipData*> lines;
    while (!IsEmpty()) lines.push_back(RemoveHead());
    std::sort(lines.begin(), lines.end(),
              [](const CTradeSellShipData* a, const CTradeSellShipData* b) { return a->m_dwOrder < b->m_dwOrder; });
    for (CTradeSellShipData* line : lines) AddTail(line);
}
