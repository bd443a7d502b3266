/*
 * Clears, copies and evaluates the player's quest record, which is an outline with a progress held
 * beside it. ResetQuest and SetProgress pass through to the two parts, and the constructor
 * registers ResetQuest as a step of the game core. The copy routines also serve the copy
 * constructors and assignments of their classes, so a new field has to be added to them by hand or
 * copies lose it.
 */
#include "game/model/questrecord.h"

#include <algorithm>
#include <cstring>

#include "data/gamecore.h"

void CQuestOutline::Clear()
{
    // The assignment below runs CopyFrom, which takes the blank name too, so the name is saved
    // first and put back after.
    CString name = m_strName;
    *this = CQuestOutline();
    m_strName = name;
}

void CQuestOutline::CopyFrom(const CQuestOutline& other)
{
    if (&other == this) return;
    m_dwId = other.m_dwId;
    m_strName = other.m_strName;
    m_wValue1 = other.m_wValue1;
    m_byValue2 = other.m_byValue2;
    m_byValue3 = other.m_byValue3;
    m_dwValueA = other.m_dwValueA;
    m_dwValueB = other.m_dwValueB;
    m_dwValueC = other.m_dwValueC;
    std::copy(std::begin(other.m_wValues), std::end(other.m_wValues), m_wValues);
    m_key = other.m_key;
    m_wValue4 = other.m_wValue4;
    m_dwValue5 = other.m_dwValue5;
    m_dwValue6 = other.m_dwValue6;
}

void CQuestInfoStep::InitStep(DWORD id, BYTE type, BYTE done, const CString& text, DWORD value)
{
    m_dwId = id;
    m_byType = type;
    m_byDone = done;
    m_strText1 = text;
    m_strText2.Empty();
    m_dwValue = value;
}

int GetStepDisplayIndex(const CQuestInfoStep& step)
{
    // The table skips 7, the icon of an open step without a value: done type 5 gives 6, done type
    // 6 gives 8.
    static const int kDone[13] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
    if (step.m_byDone == 0) return step.m_dwValue != 0 ? 15 : 7;
    return step.m_byType <= 12 ? kDone[step.m_byType] : 0;
}

void CQuestProgress::Reset()
{
    m_dwValue1 = 0;
    m_dwState = 3;
    m_dwValue3 = 0;
    m_dwValue5 = 0;
}

void CQuestProgress::CopyFrom(const CQuestProgress& other)
{
    // Copying from itself must stop here, because RemoveAll would empty the list about to be read.
    if (&other == this) return;
    m_dwValue1 = other.m_dwValue1;
    m_dwState = other.m_dwState;
    m_dwValue3 = other.m_dwValue3;
    m_strText = other.m_strText;
    m_dwValue5 = other.m_dwValue5;
    m_steps.RemoveAll();
    for (POSITION pos = other.m_steps.GetHeadPosition(); pos;) m_steps.AddTail(other.m_steps.GetNext(pos));
    m_current = other.m_current;
    std::memcpy(m_byBlock, other.m_byBlock, sizeof(m_byBlock));
    for (int g = 0; g < QUEST_COUNTER_GROUPS; ++g) {
        SQuestCounterGroup& mine = m_counters.m_groups[g];
        const SQuestCounterGroup& theirs = other.m_counters.m_groups[g];
        mine.m_nMembers = theirs.m_nMembers;
        mine.m_nBase = theirs.m_nBase;
        mine.m_values.Copy(theirs.m_values);
    }
    m_counters.m_war = other.m_counters.m_war;
    m_counters.m_values.Copy(other.m_counters.m_values);
}

LONG GetCounterTotal(const CQuestProgress& progress, int group)
{
    if (group < 0 || group >= QUEST_COUNTER_GROUPS) return 0;
    const SQuestCounterGroup& g = progress.m_counters.m_groups[group];
    // A member count above the stored values is cut down: base 10, count 3 and values 5 and 7 give
    // 22. A negative count adds nothing.
    const INT_PTR members = std::min<INT_PTR>(g.m_nMembers, g.m_values.GetSize());
    // Unsigned arithmetic wraps where signed would overflow.
    DWORD total = static_cast<DWORD>(g.m_nBase);
    for (INT_PTR i = 0; i < members; ++i) total += static_cast<DWORD>(g.m_values.GetAt(i));
    return static_cast<LONG>(total);
}

void ResetQuest(CQuestRecord& record)
{
    record.GetOutline().Clear();
    record.GetProgress().Reset();
}

void SetProgress(CQuestRecord& record, const CQuestProgress& progress) { record.GetProgress().CopyFrom(progress); }

void CQuestPartyInfoList::CopyFrom(const CQuestPartyInfoList& other)
{
    // DeleteAll would free the source's own entries if both lists were the same.
    if (&other == this) return;
    DeleteAll();
    for (int i = 0; i < other.GetCount(); ++i) Append(std::make_unique<CQuestPartyInfo>(*other.GetAt(i)));
}

int MapQuestKind(int kind) { return kind >= 0 && kind <= 3 ? kind + 2 : -1; }

CQuestRecord::CQuestRecord(CGameCoreSteps& steps)
{
    // The step captures this record's address, so the record must not move while the hold is
    // registered.
    m_resetHold.Add(steps, EGameCoreStep::QuestOutlineReset, [this] {
        ResetQuest(*this);
        return TRUE;
    });
}
