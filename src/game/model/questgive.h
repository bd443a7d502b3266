// The items a quest asks the player to hand over, as the quest give-item
// window shows them, and the record of the quest message window.
#pragma once

#include "game/model/equipment.h"
#include "game/model/shipparts.h"
#include "mfc/string.h"

// One candidate item; only the record of its item group means anything.
class CQuestGiveItem {
public:
    void SetKey(const CItemID& key) { m_key = key; }
    const CItemID& GetKey() const { return m_key; }
    void SetItemId(LONG id) { m_nItemId = id; }
    LONG GetItemId() const { return m_nItemId; }
    void SetValue(LONG v) { m_nValue = v; }
    LONG GetValue() const { return m_nValue; }
    void SetAvailable(LONG v) { m_nAvailable = v; }
    LONG GetAvailable() const { return m_nAvailable; }
    CEquipData& GetEquipData() { return m_equip; }
    const CEquipData& GetEquipData() const { return m_equip; }
    CShipPartsData& GetPartsData() { return m_part; }
    const CShipPartsData& GetPartsData() const { return m_part; }

    // The sub value of the group's record; 0 for other items.
    DWORD GetSortValue() const;
    // 1 for a worn piece; 1 or 2 for a part fitted on the reference or
    // another ship; else 0.
    int GetState() const;

private:
    CItemID m_key;
    LONG m_nItemId = 0;
    LONG m_nValue = 0;
    LONG m_nAvailable = 1;
    CEquipData m_equip;
    CShipPartsData m_part;
};

class CQuestGiveItemArray : public CArray<CQuestGiveItem, CQuestGiveItem&> {
public:
    CQuestGiveItem* FindByKey(const CItemID& key);
    // 1 when the first element with this key was removed, else 0.
    int RemoveByKey(const CItemID& key);
    // Item kind rank, item id, sort value descending.
    void Sort();
};

// The record of the quest give-item window.
class CQuestGiveItemData {
public:
    LONG GetValue1() const { return m_nValue1; }
    void SetValue1(LONG v) { m_nValue1 = v; }
    LONG GetValue2() const { return m_nValue2; }
    void SetValue2(LONG v) { m_nValue2 = v; }
    CQuestGiveItemArray& GetItems() { return m_items; }
    const CQuestGiveItemArray& GetItems() const { return m_items; }

private:
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;  // the window reads it as a byte
    CQuestGiveItemArray m_items;
};

// The record of the quest message window: two texts and three values.
struct CQuestMessageData {
    CString m_strText1;
    CString m_strText2;
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    LONG m_nValue3 = 0;
};
