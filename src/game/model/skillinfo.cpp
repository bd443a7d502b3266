/*
 * Copies the skill records of the information window, singly and as arrays, and sorts them by id.
 * The header's copy constructors rely on these assignments.
 */
#include "game/model/skillinfo.h"

#include "game/model/itemid.h"

CSkillInfoItem& CSkillInfoItem::operator=(const CSkillInfoItem& other)
{
    if (this == &other) return *this;
    m_dwSkillId = other.m_dwSkillId;
    m_byA = other.m_byA;
    m_byB = other.m_byB;
    m_wC = other.m_wC;
    m_wD = other.m_wD;
    m_byGroup = other.m_byGroup;
    m_byRank = other.m_byRank;
    m_byE = other.m_byE;
    for (int i = 0; i < 3; ++i) m_byF[i] = other.m_byF[i];
    m_packs.Copy(other.m_packs);
    // Append adds at the end, so without emptying first, copying 1, 2 over 3 would give 3, 1, 2.
    m_numbers.RemoveAll();
    m_numbers.Append(other.m_numbers);
    m_dwState = other.m_dwState;
    m_dwMark = other.m_dwMark;
    m_dwG = other.m_dwG;
    m_dwH = other.m_dwH;
    return *this;
}

CSkillInfoItemArray& CSkillInfoItemArray::operator=(const CSkillInfoItemArray& other)
{
    if (this == &other) return *this;
    RemoveAll();
    for (INT_PTR i = 0; i < other.GetSize(); ++i) {
        // Add takes a non-const reference, which a const source cannot give, hence the local copy.
        CSkillInfoItem item = other.GetAt(i);
        Add(item);
    }
    m_byValue = other.m_byValue;
    for (int i = 0; i < 3; ++i) m_dwValue[i] = other.m_dwValue[i];
    return *this;
}

void CSkillInfoItemArray::Sort()
{
    SortArrayBlock(*this, [](const CSkillInfoItem& a, const CSkillInfoItem& b) {
        // Compared rather than subtracted: 3000000000 minus 1 would turn negative as an int.
        return a.m_dwSkillId < b.m_dwSkillId ? -1 : (a.m_dwSkillId > b.m_dwSkillId ? 1 : 0);
    });
}
