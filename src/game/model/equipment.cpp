/*
 * Orders, searches, merges and copies equipment records held in an array, an owning list or a
 * change list. CompareEquipData supplies the one order that both the array and the owning list
 * sort by. The finds return a pointer to the held record, which the caller may edit but which ends
 * when its container drops it.
 */
#include "game/model/equipment.h"

#include "data/rulehelpers.h"
#include "game/model/itemname.h"

// The qualified call assigns the CEquipData part alone, so CEquipChangeItem::Init can use it and
// then clear its own three values.
void CEquipData::Init() { CEquipData::operator=(CEquipData()); }

BOOL CEquipData::IsCountable() const { return m_nItemId != 0 && IsSpecialItemKind(m_nItemId) ? TRUE : FALSE; }

LPCWSTR CEquipData::GetItemName() const { return LookupBaseItemName(m_nItemId); }

int CompareEquipData(const CEquipData& a, const CEquipData& b)
{
    if (a.m_nItemId != b.m_nItemId) return a.m_nItemId < b.m_nItemId ? -1 : 1;
    // An unworn piece holds slot 255, the largest byte, which is what puts it behind the worn
    // ones.
    if (a.m_bySlot != b.m_bySlot) return a.m_bySlot < b.m_bySlot ? -1 : 1;
    if (a.m_bySubValue != b.m_bySubValue) return a.m_bySubValue > b.m_bySubValue ? -1 : 1;
    return 0;
}

// ---- CEquipDataArray ------------------------------------------------------

void CEquipDataArray::Copy(const CEquipDataArray& other)
{
    if (&other == this) return;
    CArray::Copy(other);
    for (int i = 0; i < 4; ++i) m_nHeader[i] = other.m_nHeader[i];
}

void CEquipDataArray::Sort() { SortArrayBlock(*this, CompareEquipData); }

CEquipData* CEquipDataArray::FindByItemKey(DWORD key0, DWORD key1, DWORD key2)
{
    const CItemID key(key0, key1, key2);
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).m_key == key) return &GetAt(i);
    return nullptr;
}

CEquipData* CEquipDataArray::FindBySlot(BYTE slot)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).m_dwWorn != 0 && GetAt(i).m_bySlot == slot) return &GetAt(i);
    return nullptr;
}

// ---- CEquipDataList -------------------------------------------------------

int CEquipDataList::AddMerge(std::unique_ptr<CEquipData>& record)
{
    if (!record) return 0;
    for (const auto& held : m_items) {
        // Equal ids make the new record countable too, so testing the held one is enough. A merge
        // changes the held quantity alone: 3 held and 2 new give 5, while the held price stays.
        if (held->IsCountable() && held->m_nItemId == record->m_nItemId && held->m_key == record->m_key) {
            held->m_nQuantity = WrapAdd(held->m_nQuantity, record->m_nQuantity);
            return 0;
        }
    }
    // Ownership moves into the list here and leaves the caller's pointer empty.
    Append(std::move(record));
    if (m_bSort) Sort();
    return 1;
}

LONG CEquipDataList::SumQuantity() const
{
    LONG total = 0;
    for (const auto& held : m_items) total = WrapAdd(total, held->m_nQuantity);
    return total;
}

CEquipData* CEquipDataList::FindCountable(const CEquipData& record) const
{
    // The key is not compared, unlike in AddMerge, so a match here does not promise that the
    // record would merge.
    for (const auto& held : m_items)
        if (held->IsCountable() && held->m_nItemId == record.m_nItemId) return held.get();
    return nullptr;
}

void CEquipDataList::AssignCopy(const CEquipDataList& other)
{
    if (&other == this) return;
    DeleteAll();
    // The copies keep the source's order, and this list's own sort flag stays as it was.
    for (const auto& held : other.m_items) Append(std::make_unique<CEquipData>(*held));
}

// ---- Equipment-change lines ------------------------------------------------

CEquipChangeItem* CEquipChangeItemList::FindByItemKey(DWORD key0, DWORD key1, DWORD key2)
{
    const CItemID key(key0, key1, key2);
    for (POSITION pos = GetHeadPosition(); pos;) {
        CEquipChangeItem& item = GetNext(pos);
        if (item.m_key == key) return &item;
    }
    return nullptr;
}

CEquipChangeSet& CEquipChangeSet::operator=(const CEquipChangeSet& other)
{
    // Without this test, RemoveAll below would empty the source of a self-assignment.
    if (&other == this) return *this;
    m_nCount = other.m_nCount;
    m_items.RemoveAll();
    for (POSITION pos = other.m_items.GetHeadPosition(); pos;) m_items.AddTail(other.m_items.GetNext(pos));
    return *this;
}
