// Party records and the notification objects of the party messages
// (answers of category 12 and notices of category 105).
#pragma once

#include "mfc/collections.h"
#include "net/protocol/notify_base.h"

// One party member as the party notices carry it.
class CRyPartyMember {
public:
    CRyPartyMember() = default;
    CRyPartyMember(const CRyPartyMember&) = default;
    CRyPartyMember& operator=(const CRyPartyMember&) = default;
    virtual ~CRyPartyMember() = default;

    // The name from its UTF-8 bytes (count < 0: up to the terminator).
    void SetName(const char* utf8, int count = -1);
    const CString& GetName() const { return m_strName; }
    // The byte after the name is the member's nation.
    BYTE GetNation() const { return m_byFlag; }

    DWORD m_dwID = 0;
    CString m_strName;
    BYTE m_byFlag = 0;
    WORD m_wValue[4] = {0, 0, 0, 0};
    DWORD m_dwValue = 0;
};

// The party recruitment notice the player registers with request 12/1.
struct SPartyRecruitRecord {
    CString strName;
    CString strComment;
    // One bit per condition index 0..5 in byte 0.
    BYTE byConditionBits[2] = {0, 0};
    BYTE byOptionFlags = 0;
    WORD wValue1 = 0;
    WORD wValue2 = 0;
};

// The recruitment notice as answer 12/16 returns it; the texts stay UTF-8.
// All zero when the answer carries none.
struct SPartyRecruitData {
    enum { NAME_SIZE = 60, COMMENT_SIZE = 120 };
    char szName[NAME_SIZE + 1];
    char szComment[COMMENT_SIZE + 1];
    BYTE byOptionFlags;
    BYTE byConditionBits[2];
    WORD wValue1;
    WORD wValue2;
};

// Answers 12/1 to 12/15 hand over this pair in place of an object.
struct SPartyReplyPair {
    SHORT nSerial;
    SHORT nResult;
};

// Condition values of the indexes 0..5 are 1..6.
int GetRecruitCondition(int index);
// The index of a condition value, -1 when none has it.
int FindRecruitCondition(int value);
// Bit n of the condition bits: byte n / 8, bit n mod 8.
BOOL TestRecruitConditionBit(const BYTE* bits, int n);
void SetRecruitConditionBit(BYTE* bits, int n, BOOL on);
// Option flags: bit 0 open; bits 1..3 one choice of three; bit 4 any.
void SetRecruitOpen(BYTE& flags, BOOL on);
BOOL IsRecruitOpen(BYTE flags);
// On clears bits 1..4 and sets bit 1 + choice; off clears only that bit.
void SetRecruitChoice(BYTE& flags, int choice, BOOL on);
BOOL IsRecruitChoice(BYTE flags, int choice);
// 0..3 for the lowest set bit among bits 1..4, else 4.
int GetRecruitChoice(BYTE flags);
// On clears bits 1..3 and sets bit 4; off clears bit 4.
void SetRecruitAny(BYTE& flags, BOOL on);
BOOL IsRecruitAny(BYTE flags);

class CPartyNotifyObj : public CObject {
    DECLARE_DYNAMIC(CPartyNotifyObj)
public:
    ~CPartyNotifyObj() override = default;
    INT_PTR GetMemberCount() const { return m_arrMembers.GetSize(); }

    DWORD m_dwPartyValue = 0;
    CArray<CRyPartyMember> m_arrMembers;
    SHORT m_nSerial = 0;
    // Answer 12/16: valid only during the notification.
    const SPartyRecruitData* m_pRecruit = nullptr;
};

class CPartyRecruitNotifyObj : public CObject {
    DECLARE_DYNAMIC(CPartyRecruitNotifyObj)
public:
    ~CPartyRecruitNotifyObj() override = default;

    DWORD m_dwValue1 = 0;
    DWORD m_dwValue2 = 0;
    // 1 when the wire byte is not 0.
    DWORD m_dwFlag = 0;
    CString m_strName;
    CArray<DWORD, DWORD> m_arrIDs;
};
