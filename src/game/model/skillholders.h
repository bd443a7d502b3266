// The two lists of the skill panel that the server keeps and the client
// asks for when the player opens them: the shortcut slots (a skill or an
// item in each) and the character's skills with their state. Each holder
// keeps its list with a small request state: asked (state 1), answered
// (2) or given up after 10 seconds without an answer (4); 0 while nothing
// was asked or the request could not be sent.
//
// The application owns both holders (CSkillHolders); the game core's reset
// empties them and the category-10 answers 47 and 51 fill them.
#pragma once

#include <memory>

#include "data/gamecoresteps.h"
#include "mfc/collections.h"
#include "win32/windef.h"

class CRySocket;
class CCharaSkillNotifyObj;
class CQuickSlotUseNotifyObj;

class CSlotInfo {
public:
    virtual ~CSlotInfo() = default;
    virtual BOOL IsItemSlot() const = 0;

    DWORD m_dwID = 0;        // skill id or item id; 0: an empty slot
    DWORD m_dwDisabled = 0;  // not 0: the slot's button is disabled
};

class CSlotSkillInfo : public CSlotInfo {
public:
    BOOL IsItemSlot() const override { return FALSE; }

    DWORD m_dwSkillValue1 = 0;  // the tip shows it as a 16-bit number
    DWORD m_dwSkillValue2 = 0;
};

class CSlotItemInfo : public CSlotInfo {
public:
    BOOL IsItemSlot() const override { return TRUE; }

    DWORD m_dwItemValue1 = 0;
    DWORD m_dwCount = 0;  // shown on the icon
    DWORD m_dwItemValue2 = 0;
};

// Owns its slots.
class CSlotInfoArray : public CTypedPtrArray<CPtrArray, CSlotInfo*> {
public:
    CSlotInfoArray() = default;
    CSlotInfoArray(const CSlotInfoArray&) = delete;
    CSlotInfoArray& operator=(const CSlotInfoArray&) = delete;
    ~CSlotInfoArray() override { Clear(); }
    // Deletes every slot; the size becomes 0.
    void Clear();
};

struct CSkillInfo {
    DWORD dwSkillID = 0;
    DWORD dwValue1 = 0;
    DWORD dwValue2 = 0;
    DWORD dwDisabled = 0;  // not 0: shown disabled
};

// Skill id to its record; owns the records.
class CSkillInfoMap : public CMap<UINT, UINT, CSkillInfo*, CSkillInfo*&> {
public:
    CSkillInfoMap() : CMap(10) { InitHashTable(17); }
    ~CSkillInfoMap() override { Clear(); }
    // Deletes every record and empties the map.
    void Clear();
};

// The request state of a holder.
class CSkillRequestState {
public:
    enum : int { IDLE = 0, REQUESTED = 1, RECEIVED = 2, TIMED_OUT = 4 };
    static constexpr float kTimeOutSeconds = 10.0f;

    int GetState() const { return m_nState; }
    float GetElapsed() const { return m_fElapsed; }
    // Only while requested: the seconds add up; at 10 or more the request
    // has timed out.
    void Tick(float seconds);

protected:
    // Sent (1) or not (0); the wait starts over.
    void Started(BOOL sent);
    void Received();

private:
    int m_nState = IDLE;
    float m_fElapsed = 0.0f;
};

class SSkillSlotHolder : public CSkillRequestState {
public:
    // Empties the list and asks for it (10/51).
    void Request(CRySocket& socket);
    // One slot per entry of the answer (eight values each: id, item flag,
    // three item values, two skill values, disabled).
    void Fill(const CQuickSlotUseNotifyObj& notice);
    int GetCount() const { return int(m_slots.GetSize()); }
    // The class library's bounds check applies.
    CSlotInfo* GetAt(int index) const { return m_slots.GetAt(index); }
    // 0 outside the array, for a missing slot or an empty one (id 0).
    BOOL IsItemSlot(int index) const;
    void Clear() { m_slots.Clear(); }

private:
    CSlotInfoArray m_slots;
};

class SSkillInfoHolder : public CSkillRequestState {
public:
    // Empties the list and asks for it (10/47).
    void Request(CRySocket& socket);
    // The answer's entries (skill id, disabled, second value, first value)
    // replace the list; a later entry with the same id replaces (and frees)
    // the earlier record.
    void Fill(const CCharaSkillNotifyObj& notice);
    CSkillInfo* Find(DWORD skillId) const;
    void Remove(DWORD skillId);
    // Empties list, then appends every record by skill id ascending; the
    // number of records.
    int ListSorted(CTypedPtrList<CPtrList, CSkillInfo*>& list) const;
    int GetCount() const { return int(m_skills.GetCount()); }
    void Clear() { m_skills.Clear(); }

private:
    CSkillInfoMap m_skills;
};

// Both holders, as the application keeps them.
struct CSkillHolders {
    CSkillHolders() = default;
    // Empties both in the game core's reset and unload.
    explicit CSkillHolders(CGameCoreSteps& steps);
    SSkillSlotHolder slots;
    SSkillInfoHolder skills;
    void Clear()
    {
        slots.Clear();
        skills.Clear();
    }

private:
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
