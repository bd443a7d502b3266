/*
 * Holds the shortcut slots and skill records that server answers deliver, together with the state
 * of the request for them. Request empties a list and starts the wait, Tick lets the wait run out,
 * and Fill rebuilds the list from the answer and marks it received. The containers own their
 * entries through plain pointers, so code that drops an entry has to delete it as well.
 */
#include "game/model/skillholders.h"

#include <algorithm>
#include <vector>

#include "data/gamecore.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/rysocket.h"

void CSlotInfoArray::Clear()
{
    // Places that hold null are harmless here, since deleting null does nothing.
    for (INT_PTR i = 0; i < GetSize(); ++i) delete GetAt(i);
    RemoveAll();
}

void CSkillInfoMap::Clear()
{
    for (const CPair* p = PGetFirstAssoc(); p; p = PGetNextAssoc(p)) delete p->value;
    RemoveAll();
}

void CSkillRequestState::Tick(float seconds)
{
    // Time counts only while an answer is awaited, so an answered or given up request keeps its
    // state however long the ticks go on.
    if (m_nState != REQUESTED) return;
    m_fElapsed += seconds;
    if (m_fElapsed >= kTimeOutSeconds) m_nState = TIMED_OUT;
}

void CSkillRequestState::Started(BOOL sent)
{
    m_fElapsed = 0.0f;
    m_nState = sent ? REQUESTED : IDLE;
}

void CSkillRequestState::Received()
{
    // The earlier state is not checked: an answer that comes after the time-out, or without a
    // request, still counts as received.
    m_nState = RECEIVED;
    m_fElapsed = 0.0f;
}

void SSkillSlotHolder::Request(CRySocket& socket)
{
    m_slots.Clear();
    Started(socket.SendQuickSlotUseRequest() != 0);
}

void SSkillSlotHolder::Fill(const CQuickSlotUseNotifyObj& notice)
{
    m_slots.Clear();
    const INT_PTR count = notice.m_uses.GetSize();
    // The array gets its full size first, because SetAt below only writes to places that exist.
    m_slots.SetSize(count);
    for (INT_PTR i = 0; i < count; ++i) {
        // The words in the order of the message: id, item flag, three item
        // values, two skill values, disabled.
        const CQuickSlotUseNotifyObj::CItem& e = notice.m_uses[i];
        CSlotInfo* slot = nullptr;
        if (e.kind != 0) {
            auto* item = new CSlotItemInfo;
            item->m_dwItemValue1 = e.b;
            item->m_dwCount = e.c;
            item->m_dwItemValue2 = e.d;
            slot = item;
        } else {
            auto* skill = new CSlotSkillInfo;
            // The two words cross over: e.f becomes the first skill value and e.e the second.
            skill->m_dwSkillValue1 = e.f;
            skill->m_dwSkillValue2 = e.e;
            slot = skill;
        }
        slot->m_dwID = e.a;
        slot->m_dwDisabled = e.g;
        m_slots.SetAt(i, slot);
    }
    Received();
}

BOOL SSkillSlotHolder::IsItemSlot(int index) const
{
    if (index < 0 || index >= m_slots.GetSize()) return FALSE;
    const CSlotInfo* slot = m_slots.GetAt(index);
    // Id 0 is tested before the type, because an empty slot is also stored as an object of one of
    // the two types.
    if (!slot || slot->m_dwID == 0) return FALSE;
    return slot->IsItemSlot();
}

void SSkillInfoHolder::Request(CRySocket& socket)
{
    m_skills.Clear();
    Started(socket.SendSkillListRequest() != 0);
}

void SSkillInfoHolder::Fill(const CCharaSkillNotifyObj& notice)
{
    m_skills.Clear();
    Received();
    // The count comes from the message, so it is limited to the entries the notice can hold; a
    // count of -3 gives 0 and leaves the list empty.
    const int count = std::clamp(int(notice.m_nCount), 0, int(CCharaSkillNotifyObj::MAX_ENTRIES));
    for (int i = 0; i < count; ++i) {
        // On the wire: skill id, disabled, second value, first value.
        const CCharaSkillNotifyObj::SEntry& e = notice.GetEntry(i);
        auto* info = new CSkillInfo;
        info->dwSkillID = DWORD(e.nSkill);
        info->dwDisabled = DWORD(e.nLevel);
        info->dwValue2 = e.dwValue1;
        info->dwValue1 = e.dwValue2;
        // The reference points into the map itself, so assigning to it stores the record. A new id
        // has to start as null here for the delete to do nothing.
        CSkillInfo*& stored = m_skills[UINT(info->dwSkillID)];
        delete stored;  // a duplicate id: the earlier record goes
        stored = info;
    }
}

CSkillInfo* SSkillInfoHolder::Find(DWORD skillId) const
{
    CSkillInfo* info = nullptr;
    return m_skills.Lookup(UINT(skillId), info) ? info : nullptr;
}

void SSkillInfoHolder::Remove(DWORD skillId)
{
    CSkillInfo* info = nullptr;
    if (!m_skills.Lookup(UINT(skillId), info)) return;
    // RemoveKey drops only the pointer, so the record is freed here; a pointer obtained earlier
    // from Find is invalid afterwards.
    delete info;
    m_skills.RemoveKey(UINT(skillId));
}

// The list only borrows the records: its pointers hold until the next Request, Fill, Remove or
// Clear. The sort is needed because a hash map hands out its records in no useful order.
int SSkillInfoHolder::ListSorted(CTypedPtrList<CPtrList, CSkillInfo*>& list) const
{
    list.RemoveAll();
    std::vector<CSkillInfo*> sorted;
    for (const auto* p = m_skills.PGetFirstAssoc(); p; p = m_skills.PGetNextAssoc(p)) sorted.push_back(p->value);
    std::sort(sorted.begin(), sorted.end(),
              [](const CSkillInfo* a, const CSkillInfo* b) { return a->dwSkillID < b->dwSkillID; });
    for (CSkillInfo* info : sorted) list.AddTail(info);
    return int(sorted.size());
}

CSkillHolders::CSkillHolders(CGameCoreSteps& steps)
{
    // The step captures this, so the object must stay at its address while the step is registered.
    m_resetHold.Add(steps, EGameCoreStep::SkillMapRemoveAll, [this] {
        Clear();
        return TRUE;
    });
}
