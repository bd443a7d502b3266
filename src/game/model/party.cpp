/*
 * Keeps the party as a linked list in which position carries meaning: the head is the leader, so
 * changing leader means moving a node. Adding and inserting look the id up first to keep ids
 * unique, while bulk assignment and loading append records as they come. The recruitment entry
 * pairs a set of condition switches with a mode that turns them on, and a category that decides
 * how far its range may reach.
 */
#include "game/model/party.h"

#include "common/utf8.h"
#include "data/gamecore.h"

// The pointer refers to the list's own element and is valid only until that member is removed or
// moved by MakeLeader.
CRyPartyMember* CRyParty::FindMember(DWORD id)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CRyPartyMember& member = GetNext(pos);
        if (member.m_dwID == id) return &member;
    }
    return nullptr;
}

const CRyPartyMember* CRyParty::FindMember(DWORD id) const { return const_cast<CRyParty*>(this)->FindMember(id); }

CRyPartyMember* CRyParty::GetAt(int index)
{
    POSITION pos = FindIndex(index);
    return pos ? &CList::GetAt(pos) : nullptr;
}

const CRyPartyMember* CRyParty::GetAt(int index) const { return const_cast<CRyParty*>(this)->GetAt(index); }

const CRyPartyMember* CRyParty::GetLeader() const { return IsEmpty() ? nullptr : &GetHead(); }

DWORD CRyParty::GetLeaderId() const { return IsEmpty() ? 0 : GetHead().m_dwID; }

int CRyParty::AddMember(const CRyPartyMember& member)
{
    // A member already present keeps its old record; the new data is not merged in.
    if (!Contains(member.m_dwID)) AddTail(member);
    return 1;
}

void CRyParty::AddMembers(const CArray<CRyPartyMember>& members)
{
    for (INT_PTR i = 0; i < members.GetSize(); ++i) AddMember(members[i]);
}

void CRyParty::InsertMember(const CRyPartyMember& member, int position)
{
    if (Contains(member.m_dwID)) return;
    // Position 0 does not insert at the head, so a newcomer cannot displace the leader this way;
    // it joins the tail unless the list is empty.
    POSITION pos = position > 0 ? FindIndex(position) : nullptr;
    if (pos)
        InsertBefore(pos, member);
    else
        AddTail(member);
}

int CRyParty::MakeLeader(DWORD id)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        // GetNext advances pos, so the node's own position is saved first for the removal.
        POSITION at = pos;
        if (GetNext(pos).m_dwID != id) continue;
        if (at != GetHeadPosition()) {
            // Copied out before RemoveAt destroys the element. The others keep their relative
            // order: A, B, C with C promoted becomes C, A, B.
            CRyPartyMember moved = CList::GetAt(at);
            RemoveAt(at);
            AddHead(moved);
        }
        return 1;
    }
    return 0;
}

int CRyParty::RemoveMember(DWORD id)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        POSITION at = pos;
        if (GetNext(pos).m_dwID == id) {
            RemoveAt(at);
            return 1;
        }
    }
    return 0;
}

void CRyParty::SetMemberFlag(DWORD id, BYTE flag)
{
    if (CRyPartyMember* member = FindMember(id)) member->m_byFlag = flag;
}

// Record order is kept, so the first record becomes the leader. Ids are not checked for duplicates
// here.
void CRyParty::Assign(const CArray<CRyPartyMember>& members)
{
    RemoveAll();
    for (INT_PTR i = 0; i < members.GetSize(); ++i) AddTail(members[i]);
}

void CRyParty::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos;) {
            const CRyPartyMember& m = GetNext(pos);
            ar << m.m_dwID << m.m_strName << m.m_byFlag;
            for (WORD w : m.m_wValue) ar << w;
            ar << m.m_dwValue;
        }
        return;
    }
    // Fields must be read in exactly the order they are written above. Existing members stay, so a
    // caller wanting a replacement empties the list first.
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
        CRyPartyMember m;
        ar >> m.m_dwID >> m.m_strName >> m.m_byFlag;
        for (WORD& w : m.m_wValue) ar >> w;
        ar >> m.m_dwValue;
        AddTail(m);
    }
}

CPartyRecruit::CPartyRecruit()
{
    // All six switches start on, so a new entry passes IsValid as soon as its condition mode is
    // turned on; the remaining words stay 0.
    for (int i = 0; i < CONDITION_COUNT; ++i) m_nConditions[i] = 1;
}

CPartyRecruit& CPartyRecruit::operator=(const CPartyRecruit& other)
{
    if (this == &other) return *this;
    m_strName = other.m_strName;
    m_strComment = other.m_strComment;
    // Copies all the stored words, not just the six that SetCondition can reach.
    for (int i = 0; i < CONDITION_WORDS; ++i) m_nConditions[i] = other.m_nConditions[i];
    m_nConditionMode = other.m_nConditionMode;
    m_nCategory = other.m_nCategory;
    m_wRangeMin = other.m_wRangeMin;
    m_wRangeMax = other.m_wRangeMax;
    return *this;
}

void CPartyRecruit::SetCondition(int i, int value)
{
    if (i >= 0 && i < CONDITION_COUNT) m_nConditions[i] = value;
}

int CPartyRecruit::GetCondition(int i) const
{
    // With the mode off the stored switches are hidden, not erased, and show again when it is
    // turned back on.
    if (i < 0 || i >= CONDITION_COUNT || m_nConditionMode == 0) return 0;
    return m_nConditions[i];
}

BOOL CPartyRecruit::IsValid() const
{
    // An entry with the mode on needs at least one switch set.
    if (m_nConditionMode != 0) {
        bool any = false;
        for (int i = 0; i < CONDITION_COUNT; ++i) any = any || m_nConditions[i] != 0;
        if (!any) return FALSE;
    }
    if (m_nCategory == NO_CATEGORY) return TRUE;
    // A maximum of 60 passes in the wide category, whose limit is 150, but fails in the others,
    // where it is 50. Without a category the range is not checked at all.
    const WORD limit = GetRangeLimit();
    return m_wRangeMin <= limit && m_wRangeMax <= limit;
}

BOOL CPartyRecruit::IsDifferent(const CPartyRecruit& other) const
{
    if (m_strName != other.m_strName || m_strComment != other.m_strComment) return TRUE;
    // Mode and switches are compared as on or off, so 1 and 2 count as equal.
    if ((m_nConditionMode == 0) != (other.m_nConditionMode == 0)) return TRUE;
    for (int i = 0; i < CONDITION_COUNT; ++i)
        if ((m_nConditions[i] == 0) != (other.m_nConditions[i] == 0)) return TRUE;
    return m_nCategory != other.m_nCategory || m_wRangeMin != other.m_wRangeMin || m_wRangeMax != other.m_wRangeMax;
}

void CPartyRecruit::Load(const SPartyRecruitData& data)
{
    DecodeUtf8(data.szName, m_strName, -1);
    DecodeUtf8(data.szComment, m_strComment, -1);
    m_nConditionMode = IsRecruitOpen(data.byOptionFlags) ? 1 : 0;
    m_nCategory = GetRecruitChoice(data.byOptionFlags);
    m_wRangeMin = data.wValue1;
    m_wRangeMax = data.wValue2;
    // With the mode off, the switches keep whatever values they had before the load.
    if (m_nConditionMode != 0)
        for (int i = 0; i < CONDITION_COUNT; ++i)
            m_nConditions[i] = TestRecruitConditionBit(data.byConditionBits, i) ? 1 : 0;
}

CRyParty::CRyParty(CGameCoreSteps& steps) : CRyParty()
{
    // The step captures this, so its registration must not outlive the list; the hold is a member
    // and ends with it.
    m_resetHold.Add(steps, EGameCoreStep::PartyRemoveAll, [this] {
        RemoveAll();
        return TRUE;
    });
}
