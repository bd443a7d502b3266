// The records of the quest selection, job and contest information windows:
// quest entries and the quest list, job entries, and the contest record
// with its top scorers.
#pragma once

#include "game/model/itemicon.h"
#include "mfc/collections.h"
#include "mfc/string.h"

// The base of list entries: an id (-1 when new) and a text.
class CListItems {
public:
    CListItems() = default;
    CListItems(LONG id, const CString& text) : m_nId(id), m_strText(text) {}
    CListItems(const CListItems&) = default;
    CListItems& operator=(const CListItems&) = default;
    virtual ~CListItems() = default;

    LONG GetId() const { return m_nId; }
    void SetId(LONG id) { m_nId = id; }
    const CString& GetText() const { return m_strText; }
    void SetText(const CString& text) { m_strText = text; }

private:
    LONG m_nId = -1;
    CString m_strText;
};

// An item a quest asks for: item number 0 is none.
struct SQuestRequiredItem {
    DWORD m_dwItem = 0;
    DWORD m_dwCount = 0;
    // 1 when the player holds the count.
    DWORD m_dwHeld = 0;
};

class CQuestItem : public CListItems {
public:
    DWORD GetListValue() const { return m_dwListValue; }
    void SetListValue(DWORD v) { m_dwListValue = v; }
    const CString& GetSecondText() const { return m_strSecond; }
    void SetSecondText(const CString& text) { m_strSecond = text; }
    BYTE GetFirstByte() const { return m_byFirst; }
    void SetFirstByte(BYTE v) { m_byFirst = v; }
    DWORD GetFirstValue() const { return m_dwFirst; }
    void SetFirstValue(DWORD v) { m_dwFirst = v; }
    BYTE GetSecondByte() const { return m_bySecond; }
    void SetSecondByte(BYTE v) { m_bySecond = v; }
    LONGLONG GetFirstAmount() const { return m_llAmount[0]; }
    LONGLONG GetSecondAmount() const { return m_llAmount[1]; }
    // The halves low first.
    void SetFirstAmount(DWORD low, DWORD high) { m_llAmount[0] = Join(low, high); }
    void SetSecondAmount(DWORD low, DWORD high) { m_llAmount[1] = Join(low, high); }
    // index 0 to 2.
    const SQuestRequiredItem& GetRequiredItem(int index) const { return m_required[index]; }
    void SetRequiredItem(int index, const SQuestRequiredItem& item) { m_required[index] = item; }
    BYTE GetThirdByte() const { return m_byThird; }
    void SetThirdByte(BYTE v) { m_byThird = v; }
    DWORD GetThirdValue() const { return m_dwThird; }
    void SetThirdValue(DWORD v) { m_dwThird = v; }
    DWORD GetFourthValue() const { return m_dwFourth; }
    void SetFourthValue(DWORD v) { m_dwFourth = v; }

    // FALSE when a required item has a count of 0.
    BOOL AreItemsFilled() const;

private:
    static LONGLONG Join(DWORD low, DWORD high)
    {
        return static_cast<LONGLONG>((static_cast<ULONGLONG>(high) << 32) | low);
    }

    DWORD m_dwListValue = 0;
    CString m_strSecond;
    BYTE m_byFirst = 0;
    DWORD m_dwFirst = 0;
    BYTE m_bySecond = 0;
    LONGLONG m_llAmount[2] = {0, 0};
    SQuestRequiredItem m_required[3];
    BYTE m_byThird = 0;
    DWORD m_dwThird = 0;
    DWORD m_dwFourth = 1;
};

using CQuestItemArray = CArray<CQuestItem, CQuestItem&>;

// The record of the quest selection window: the quest giver's town, whether
// the player may accept, whether the server sends the quests' details
// unasked, and the offered quests with their ids only.
struct CSelectQuestData {
    DWORD m_dwTownId = 0;
    BOOL m_bCanAccept = FALSE;
    BOOL m_bDetailsFollow = FALSE;
    CQuestItemArray m_quests;
};

// The text of a quest type 0 to 4 (texts 30054 to 30058); empty for any
// other type. The interface tables and the quest windows read this one.
CString GetQuestTypeText(int type);

class CJobItem {
public:
    DWORD GetJobNumber() const { return m_dwJob; }
    void SetJobNumber(DWORD job) { m_dwJob = job; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    // index 0 to 2.
    DWORD GetValue(int index) const { return m_dwValues[index]; }
    void SetValues(const DWORD values[3])
    {
        for (int i = 0; i < 3; ++i) m_dwValues[i] = values[i];
    }
    // index 0 to 9.
    DWORD GetBlockValue(int index) const { return m_dwBlock[index]; }
    void SetBlock(const DWORD values[10])
    {
        for (int i = 0; i < 10; ++i) m_dwBlock[i] = values[i];
    }
    // index 0 or 1.
    DWORD GetPairValue(int index) const { return m_dwPair[index]; }
    void SetPairValue(int index, DWORD v) { m_dwPair[index] = v; }
    LONGLONG GetAmount() const { return m_llAmount; }
    void SetAmount(LONGLONG amount) { m_llAmount = amount; }
    DWORD GetFlag1() const { return m_dwFlag1; }
    void SetFlag1(DWORD v) { m_dwFlag1 = v; }
    DWORD GetFlag2() const { return m_dwFlag2; }
    void SetFlag2(DWORD v) { m_dwFlag2 = v; }

private:
    DWORD m_dwJob = 0;
    CString m_strName;
    DWORD m_dwValues[3] = {0, 0, 0};
    DWORD m_dwBlock[10] = {};
    DWORD m_dwPair[2] = {0, 0};
    LONGLONG m_llAmount = 0;
    DWORD m_dwFlag1 = 1;
    DWORD m_dwFlag2 = 1;
};

using CJobItemList = CList<CJobItem, const CJobItem&>;

class CTopScorerData {
public:
    DWORD GetValue1() const { return m_dwValue1; }
    void SetValue1(DWORD v) { m_dwValue1 = v; }
    DWORD GetValue2() const { return m_dwValue2; }
    void SetValue2(DWORD v) { m_dwValue2 = v; }
    DWORD GetRank() const { return m_dwRank; }
    void SetRank(DWORD v) { m_dwRank = v; }
    DWORD GetByteValue() const { return m_dwByte; }
    void SetByteValue(BYTE v) { m_dwByte = v; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }

private:
    DWORD m_dwValue1 = 0;
    DWORD m_dwValue2 = 0;
    DWORD m_dwRank = 0;  // the position in the answer's list
    DWORD m_dwByte = 0;
    CString m_strName;
};

class CTopScorerArray : public CArray<CTopScorerData, CTopScorerData&> {};

inline constexpr int CONTEST_MEMBERS = 4;
inline constexpr int CONTEST_ROWS = 3;

// One side of a contest.
struct SContestSide {
    DWORD m_dwValue = 0;
    DWORD m_dwMembers = 0;  // valid member values, at most 4
    DWORD m_dwMember[CONTEST_MEMBERS] = {};
    DWORD m_dwRows[CONTEST_ROWS][3] = {};
    DWORD m_dwScoresA[CONTEST_MEMBERS] = {};
    DWORD m_dwScoresB[CONTEST_MEMBERS] = {};
};

// The record of the contest information window.
class CContestData {
public:
    DWORD m_dwContest = 0;
    SContestSide m_sides[2];
    DWORD m_dwValues[4] = {};
    CTopScorerArray m_topScorers;
    DWORD m_dwBase[5] = {};  // the second to fifth are the bases of the totals
    DWORD m_dwLast[3] = {};

    // side 0 or 1, row 0 to 2.
    DWORD RowTotal(int side, int row) const;
    // first + 2 x second + 3 x third count of the row.
    DWORD RowPoints(int side, int row) const;
    // The side's base (second or fourth base value) plus its scores A over
    // its member count.
    DWORD TotalA(int side) const;
    // The side's base (third or fifth base value) plus its scores B.
    DWORD TotalB(int side) const;
    CTopScorerArray& GetTopScorers() { return m_topScorers; }
    const CTopScorerArray& GetTopScorers() const { return m_topScorers; }
};

// The icon of item 1501000, which the fortune grid shows.
BOOL GetFixedItemIcon(SStillImageKey& key);
