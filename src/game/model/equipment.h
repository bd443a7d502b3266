// Equipment: the full record of one piece (item kinds 0 to 5) with its
// values and skill entries, the array and the owning list that hold such
// records, and the lines of an equipment-change list.
#pragma once

#include <memory>

#include "game/model/itemid.h"
#include "game/model/packs.h"
#include "mfc/collections.h"

inline constexpr BYTE EQUIP_NO_SLOT = 255;

class CEquipData {
public:
    CEquipData() = default;
    CEquipData(const CEquipData&) = default;
    CEquipData& operator=(const CEquipData&) = default;
    virtual ~CEquipData() = default;

    // Every field back to its default, the skill entries emptied.
    void Init();
    BOOL IsCountable() const;
    LPCWSTR GetItemName() const;
    BOOL HasItemKey() const { return m_key.IsNull() ? FALSE : TRUE; }
    LONG GetCount() const { return m_nQuantity; }
    void SetCount(LONG quantity) { m_nQuantity = quantity; }

    LONG m_nItemId = 0;
    CItemID m_key;
    LONG m_nQuantity = 1;
    LONGLONG m_llUnitPrice = 0;  // -1 where the answer carries no price
    BYTE m_byAttr1 = 0;
    BYTE m_byAttr2 = 0;
    BYTE m_bySubValue = 0;
    DWORD m_dwAttr3 = 0;
    BYTE m_byAttr4 = 0;
    DWORD m_dwAttr5 = 0;
    DWORD m_dwAttr6 = 0;
    WORD m_wAttr7 = 0;  // a skill id
    BYTE m_byAttr8 = 0;
    DWORD m_dwAttr9 = 0;
    BYTE m_byAttr10 = 0;
    CSkillPackArray m_skills;
    DWORD m_dwWorn = 0;
    BYTE m_bySlot = EQUIP_NO_SLOT;
    LONG m_nAvailable = 1;
};

// The order of equipment: item id ascending, then slot byte ascending (worn
// pieces before unworn ones), then sub value descending. Negative, 0 or
// positive.
int CompareEquipData(const CEquipData& a, const CEquipData& b);

class CEquipDataArray : public CArray<CEquipData, CEquipData&> {
public:
    CEquipDataArray() = default;
    CEquipDataArray(const CEquipDataArray& other) : CArray() { Copy(other); }
    CEquipDataArray& operator=(const CEquipDataArray& other)
    {
        Copy(other);
        return *this;
    }

    // The elements and the four header values.
    void Copy(const CEquipDataArray& other);
    void Sort();
    CEquipData* FindByItemKey(DWORD key0, DWORD key1, DWORD key2);
    // The first worn piece in this slot.
    CEquipData* FindBySlot(BYTE slot);

    LONG GetHeaderValue1() const { return m_nHeader[0]; }
    LONG GetHeaderValue2() const { return m_nHeader[1]; }
    LONG GetHeaderValue3() const { return m_nHeader[2]; }
    LONG GetHeaderValue4() const { return m_nHeader[3]; }
    void SetHeaderValue1(LONG v) { m_nHeader[0] = v; }
    void SetHeaderValue2(LONG v) { m_nHeader[1] = v; }
    void SetHeaderValue3(LONG v) { m_nHeader[2] = v; }
    void SetHeaderValue4(LONG v) { m_nHeader[3] = v; }

private:
    LONG m_nHeader[4] = {0, 0, 0, 0};
};

// The pieces a player picks in a shop window; the list owns its records.
class CEquipDataList : public COwningPtrList<CEquipData> {
public:
    // Merges a countable record into a held countable record of the same id
    // and key (1: taken; 0: merged, the caller keeps the record). A taken
    // record is appended, and the list sorted when the sort flag is set.
    int AddMerge(std::unique_ptr<CEquipData>& record);
    LONG SumQuantity() const;
    BOOL ContainsCountable(const CEquipData& record) const { return FindCountable(record) ? TRUE : FALSE; }
    CEquipData* FindCountable(const CEquipData& record) const;
    void Sort() { SortBy(CompareEquipData); }
    void DeleteAllItems() { DeleteAll(); }
    void AssignCopy(const CEquipDataList& other);
    void SetSortFlag(BOOL on) { m_bSort = on; }

private:
    BOOL m_bSort = TRUE;
};

class CEquipChangeItem : public CEquipData {
public:
    void Init()
    {
        CEquipData::Init();
        m_nValue1 = m_nValue2 = m_nValue3 = 0;
    }
    LONG GetValue1() const { return m_nValue1; }
    LONG GetValue2() const { return m_nValue2; }
    LONG GetValue3() const { return m_nValue3; }
    void SetValue1(LONG v) { m_nValue1 = v; }
    void SetValue2(LONG v) { m_nValue2 = v; }
    void SetValue3(LONG v) { m_nValue3 = v; }

private:
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    LONG m_nValue3 = 0;  // 1 on the leading entries the answer marks
};

class CEquipChangeItemList : public CList<CEquipChangeItem, const CEquipChangeItem&> {
public:
    CEquipChangeItemList() : CList(10) {}
    CEquipChangeItem* FindByItemKey(DWORD key0, DWORD key1, DWORD key2);
};

// An equipment-change set: the answer's entry count and its lines.
struct CEquipChangeSet {
    CEquipChangeSet() = default;
    CEquipChangeSet(const CEquipChangeSet& other) { *this = other; }
    CEquipChangeSet& operator=(const CEquipChangeSet& other);

    LONG m_nCount = 0;
    CEquipChangeItemList m_items;
};
