// The skills of the guild windows (learn, forget) and of the skill
// information window.
#pragma once

#include "game/model/packs.h"
#include "mfc/collections.h"
#include "mfc/string.h"

// One skill the guild teaches or the player may forget.
class CSkillData {
public:
    struct SRequirement {
        WORD wId = 0;
        BYTE byRequired = 0;
        DWORD dwMet = 0;
    };

    DWORD m_dwSkillId = 0;
    CString m_strName;
    DWORD m_dwValueA = 0;
    BYTE m_byB = 0;
    LONGLONG m_llPrice = 0;
    DWORD m_dwValueC = 0;
    DWORD m_dwValueD = 0;
    DWORD m_dwValueE = 0;
    DWORD m_dwValueF = 0;
    DWORD m_dwLearnable = 0;
    DWORD m_dwEnabled = 1;
    DWORD m_dwMark1 = 0;
    DWORD m_dwMark2 = 0;
    DWORD m_dwValues[3] = {0, 0, 0};
    SRequirement m_requirement[2];
};
class CSkillDataArray : public CArray<CSkillData, CSkillData&> {};

// One skill of the skill information window.
class CSkillInfoItem {
public:
    CSkillInfoItem() = default;
    CSkillInfoItem(const CSkillInfoItem& other) { *this = other; }
    CSkillInfoItem& operator=(const CSkillInfoItem& other);

    DWORD m_dwSkillId = 0;
    BYTE m_byA = 0;
    BYTE m_byB = 0;
    WORD m_wC = 0;
    WORD m_wD = 0;
    BYTE m_byGroup = 0;
    BYTE m_byRank = 0;
    BYTE m_byE = 0;
    BYTE m_byF[3] = {0, 0, 0};
    CSkillPackArray m_packs;
    CArray<int, int> m_numbers;
    DWORD m_dwState = 1;
    DWORD m_dwMark = 0;
    DWORD m_dwG = 0;
    DWORD m_dwH = 0;
};

class CSkillInfoItemArray : public CArray<CSkillInfoItem, CSkillInfoItem&> {
public:
    CSkillInfoItemArray() = default;
    CSkillInfoItemArray(const CSkillInfoItemArray& other) : CArray() { *this = other; }
    CSkillInfoItemArray& operator=(const CSkillInfoItemArray& other);

    // By skill id ascending (unsigned).
    void Sort();
    // The three values (index 0 to 2; others: 0, and nothing set).
    DWORD GetValue(int index) const { return index >= 0 && index < 3 ? m_dwValue[index] : 0; }
    void SetValue(int index, DWORD value)
    {
        if (index >= 0 && index < 3) m_dwValue[index] = value;
    }
    BYTE GetByte() const { return m_byValue; }
    void SetByte(BYTE value) { m_byValue = value; }

private:
    BYTE m_byValue = 0;
    DWORD m_dwValue[3] = {0, 0, 0};
};
