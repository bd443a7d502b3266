// The player's party as the client mirrors it (the leader first), and the
// party recruitment entries with the member lines shown with them.
#pragma once

#include "data/gamecoresteps.h"
#include "mfc/archive.h"
#include "mfc/collections.h"
#include "net/protocol/notify_party.h"

// The party list. The first member is the leader; the list sets no limit
// on its size (the server does).
class CRyParty : public CList<CRyPartyMember> {
public:
    CRyParty() : CList<CRyPartyMember>(10) {}
    // Empties itself in the game core's reset and unload.
    explicit CRyParty(CGameCoreSteps& steps);

    CRyPartyMember* FindMember(DWORD id);
    const CRyPartyMember* FindMember(DWORD id) const;
    BOOL Contains(DWORD id) const { return FindMember(id) != nullptr; }
    // None when the index is negative or not below the count.
    CRyPartyMember* GetAt(int index);
    const CRyPartyMember* GetAt(int index) const;
    const CRyPartyMember* GetLeader() const;
    DWORD GetLeaderId() const;
    BOOL IsLeader(DWORD id) const { return !IsEmpty() && GetLeaderId() == id; }

    // Appends a copy unless a member has the id; 1 either way.
    int AddMember(const CRyPartyMember& member);
    void AddMembers(const CArray<CRyPartyMember>& members);
    // Unless a member has the id, the copy gets the index position;
    // position 0 or one beyond the last member appends.
    void InsertMember(const CRyPartyMember& member, int position);
    // Moves the member to the head; 0 when no member has the id.
    int MakeLeader(DWORD id);
    // 1 when the member was found and removed.
    int RemoveMember(DWORD id);
    void SetMemberFlag(DWORD id, BYTE flag);
    // Empties the party and appends a copy of every record.
    void Assign(const CArray<CRyPartyMember>& members);

    // The count, then each member (loading appends).
    void Serialize(CArchive& ar) override;

private:
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};

// One party recruitment entry: a title, a comment and the conditions on who
// may join.
class CPartyRecruit {
public:
    enum { CONDITION_WORDS = 16, CONDITION_COUNT = 6, NO_CATEGORY = 4, WIDE_CATEGORY = 3 };

    CPartyRecruit();
    CPartyRecruit(const CPartyRecruit& other) { *this = other; }
    CPartyRecruit& operator=(const CPartyRecruit& other);

    void SetName(const CString& name) { m_strName = name; }
    const CString& GetName() const { return m_strName; }
    void SetComment(const CString& comment) { m_strComment = comment; }
    const CString& GetComment() const { return m_strComment; }
    void SetCondition(int i, int value);
    // The switch while the condition mode is on, else 0.
    int GetCondition(int i) const;
    void SetConditionMode(int mode) { m_nConditionMode = mode; }
    int GetConditionMode() const { return m_nConditionMode; }
    void SetCategory(int category) { m_nCategory = category; }
    int GetCategory() const { return m_nCategory; }
    BOOL HasCategory() const { return m_nCategory != NO_CATEGORY; }
    BOOL IsCategory(int category) const { return m_nCategory == category; }
    void SetRangeMin(WORD value) { m_wRangeMin = value; }
    WORD GetRangeMin() const { return m_wRangeMin; }
    void SetRangeMax(WORD value) { m_wRangeMax = value; }
    WORD GetRangeMax() const { return m_wRangeMax; }
    WORD GetRangeLimit() const { return m_nCategory == WIDE_CATEGORY ? 150 : 50; }

    BOOL IsValid() const;
    BOOL IsDifferent(const CPartyRecruit& other) const;

    // Fills the entry from the recruitment record of a party answer: the
    // texts from UTF-8, bit 0 of the flags the condition mode, the first set
    // bit among bits 1..4 the category (none: 4), the six condition bits
    // only while the mode is on.
    void Load(const SPartyRecruitData& data);

private:
    CString m_strName;
    CString m_strComment;
    int m_nConditions[CONDITION_WORDS] = {};
    int m_nConditionMode = 0;
    int m_nCategory = NO_CATEGORY;
    WORD m_wRangeMin = 0;
    WORD m_wRangeMax = 50;
};

// One member line of a party shown to other players.
class CPartyMemberItem {
public:
    void SetCharacterId(LONG id) { m_nCharacterId = id; }
    LONG GetCharacterId() const { return m_nCharacterId; }
    void SetValue(LONG value) { m_nValue = value; }
    LONG GetValue() const { return m_nValue; }
    void SetMemberByte(BYTE value) { m_byMember = value; }
    BYTE GetMemberByte() const { return m_byMember; }
    void SetName(const CString& name) { m_strName = name; }
    const CString& GetName() const { return m_strName; }
    void SetValues(LONG a, LONG b, LONG c)
    {
        m_nValues[0] = a;
        m_nValues[1] = b;
        m_nValues[2] = c;
    }
    LONG GetValueA() const { return m_nValues[0]; }
    LONG GetValueB() const { return m_nValues[1]; }
    LONG GetValueC() const { return m_nValues[2]; }

private:
    LONG m_nCharacterId = 0;
    LONG m_nValue = 1;
    BYTE m_byMember = 0;
    CString m_strName;
    LONG m_nValues[3] = {0, 0, 0};
};

// Assignment empties the target and appends copies.
using CPartyMemberItemArray = CArray<CPartyMemberItem, CPartyMemberItem&>;

// An entry with its member lines, as the recruitment windows show it.
struct CPartyRecruitData {
    CPartyRecruit recruit;
    CPartyMemberItemArray members;
};
