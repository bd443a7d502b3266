// The player's current quest: its outline followed by its progress (steps,
// the current step and the counters), the party members that share it, and
// the small helpers the quest windows use (step icons, counter totals, the
// quest kind).
//
// The application owns the one quest record of the running game; the game
// core's reset clears it and the quest answers fill it.
#pragma once

#include "data/gamecoresteps.h"
#include "game/model/itemid.h"
#include "mfc/collections.h"
#include "mfc/string.h"

class CQuestOutline {
public:
    CQuestOutline() = default;
    CQuestOutline(const CQuestOutline& other) { CopyFrom(other); }
    CQuestOutline& operator=(const CQuestOutline& other)
    {
        CopyFrom(other);
        return *this;
    }
    virtual ~CQuestOutline() = default;

    // Every value to 0; the name stays.
    void Clear();
    // Every outline field, the name as a copy.
    void CopyFrom(const CQuestOutline& other);

    DWORD m_dwId = 0;
    CString m_strName;
    WORD m_wValue1 = 0;
    BYTE m_byValue2 = 0;
    BYTE m_byValue3 = 0;
    DWORD m_dwValueA = 0;
    DWORD m_dwValueB = 0;
    DWORD m_dwValueC = 0;
    WORD m_wValues[3] = {0, 0, 0};
    CItemID m_key;
    WORD m_wValue4 = 0;
    DWORD m_dwValue5 = 0;
    DWORD m_dwValue6 = 0;
};

// One step of a quest.
struct CQuestInfoStep {
    // Id, type, done flag, first text and value; the second text empty.
    void InitStep(DWORD id, BYTE type, BYTE done, const CString& text, DWORD value);

    DWORD m_dwId = 0;
    BYTE m_byType = 0;
    BYTE m_byDone = 0;
    CString m_strText1;
    CString m_strText2;
    DWORD m_dwValue = 0;
};

// The icon index of a step: not done 15 (value set) or 7; done by its type
// 0 to 12: 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14; any other type 0.
int GetStepDisplayIndex(const CQuestInfoStep& step);

inline constexpr int QUEST_COUNTER_GROUPS = 4;

// A counter group: a base value and one value per member.
struct SQuestCounterGroup {
    LONG m_nMembers = 0;
    LONG m_nBase = 0;
    CArray<LONG, LONG&> m_values;
};

inline constexpr int QUEST_WAR_ALLIES = 4;
inline constexpr int QUEST_WAR_PHASES = 3;
inline constexpr int QUEST_WAR_TARGETS = 3;

// A war quest's board: the theatre, the two sides with their allies, the
// three counters of each side in each phase, the current phase and its
// sub-state, side A's share in percent, the target seas and the own four
// counters. The sides' strengths are the four counter groups (side A's
// first and second, then side B's).
struct SQuestWar {
    DWORD m_dwTheatre = 0;
    DWORD m_dwNation[2] = {};
    DWORD m_dwAllies[2] = {};  // at most QUEST_WAR_ALLIES
    DWORD m_dwAlly[2][QUEST_WAR_ALLIES] = {};
    DWORD m_dwCounts[2][QUEST_WAR_PHASES][3] = {};
    DWORD m_dwPhase = 0;
    DWORD m_dwSubState = 0;
    DWORD m_dwFlags = 0;
    DWORD m_dwShare = 0;
    DWORD m_dwTargets = 0;  // at most QUEST_WAR_TARGETS
    DWORD m_dwTarget[QUEST_WAR_TARGETS] = {};
    DWORD m_dwOwn[4] = {};
};

struct CQuestCounters {
    SQuestCounterGroup m_groups[QUEST_COUNTER_GROUPS];
    SQuestWar m_war;
    CArray<DWORD, DWORD&> m_values;
};

class CQuestProgress {
public:
    CQuestProgress() = default;
    CQuestProgress(const CQuestProgress& other) { CopyFrom(other); }
    CQuestProgress& operator=(const CQuestProgress& other)
    {
        CopyFrom(other);
        return *this;
    }
    virtual ~CQuestProgress() = default;

    // The first, third and fifth values 0, the state 3.
    void Reset();
    // Values, text, steps (element by element), current step, block and
    // counters.
    void CopyFrom(const CQuestProgress& other);
    // Appends a copy of the step at the tail.
    void AddStep(const CQuestInfoStep& step) { m_steps.AddTail(step); }

    DWORD m_dwValue1 = 0;
    DWORD m_dwState = 3;
    DWORD m_dwValue3 = 0;
    CString m_strText;
    DWORD m_dwValue5 = 0;
    CList<CQuestInfoStep, const CQuestInfoStep&> m_steps;
    CQuestInfoStep m_current;
    BYTE m_byBlock[16] = {};
    CQuestCounters m_counters;
};

// The base value plus the first n member values of a counter group (n its
// member count; none for 0 or less, at most the values held).
LONG GetCounterTotal(const CQuestProgress& progress, int group);
inline LONG GetCounterTotal1(const CQuestProgress& p) { return GetCounterTotal(p, 0); }
inline LONG GetCounterTotal2(const CQuestProgress& p) { return GetCounterTotal(p, 1); }
inline LONG GetCounterTotal3(const CQuestProgress& p) { return GetCounterTotal(p, 2); }
inline LONG GetCounterTotal4(const CQuestProgress& p) { return GetCounterTotal(p, 3); }

// The quest record: the outline first, its progress after it.
class CQuestRecord : public CQuestOutline {
public:
    CQuestRecord() = default;
    // Resets the quest in the game core's reset and unload.
    explicit CQuestRecord(CGameCoreSteps& steps);
    CQuestOutline& GetOutline() { return *this; }
    const CQuestOutline& GetOutline() const { return *this; }
    CQuestProgress& GetProgress() { return m_progress; }
    const CQuestProgress& GetProgress() const { return m_progress; }

private:
    CQuestProgress m_progress;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};

// Clears the outline and resets the progress.
void ResetQuest(CQuestRecord& record);
// Copies the progress into the record's progress.
void SetProgress(CQuestRecord& record, const CQuestProgress& progress);

// A party member who shares the quest.
class CQuestPartyInfo {
public:
    CQuestPartyInfo() = default;
    CQuestPartyInfo(const CQuestPartyInfo&) = default;
    CQuestPartyInfo& operator=(const CQuestPartyInfo&) = default;
    virtual ~CQuestPartyInfo() = default;

    DWORD m_dwId = 0;
    CString m_strName;
    DWORD m_dwValue = 0;
    DWORD m_dwFlag = 0;
};

// Owns its entries.
class CQuestPartyInfoList : public COwningPtrList<CQuestPartyInfo> {
public:
    void Add(std::unique_ptr<CQuestPartyInfo> info)
    {
        if (info) Append(std::move(info));
    }
    // Deletes its entries, then appends a copy of each entry of the other.
    void CopyFrom(const CQuestPartyInfoList& other);
};

// The kind of a quest: k + 2 for 0 to 3, else -1.
int MapQuestKind(int kind);
