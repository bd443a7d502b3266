/*
 * Works out an item's sub value and lock state on each call from its id and its two group records,
 * so changed records show at once. The array finds and removes by key, linearly.
 */
#include "game/model/questgive.h"

#include "game/model/heldstate.h"

DWORD CQuestGiveItem::GetSortValue() const { return GetHeldSubValue(m_nItemId, m_equip, m_part); }

int CQuestGiveItem::GetState() const { return GetHeldLockState(m_nItemId, m_equip, m_part); }

CQuestGiveItem* CQuestGiveItemArray::FindByKey(const CItemID& key)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i).GetKey() == key) return &GetAt(i);
    return nullptr;
}

int CQuestGiveItemArray::RemoveByKey(const CItemID& key)
{
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        if (GetAt(i).GetKey() == key) {
            // Removal shifts later elements down, so the loop ends here.
            RemoveAt(i);
            return 1;
        }
    }
    return 0;
}

void CQuestGiveItemArray::Sort() { SortArrayBlock(*this, CompareHeldItems<CQuestGiveItem>); }
