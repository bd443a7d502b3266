/*
 * Guards access to fixed-size records by checking each index or count before an array is touched,
 * and puts trading houses in town order. Setters ignore a bad index or count, while getters answer
 * it with null, -1, 0 or an empty string.
 */
#include "game/model/charainfo.h"

#include <algorithm>

#include "data/gamecore.h"

const CCharaInfoData::SEntry* CCharaInfoData::GetEntry(int index) const
{
    // The count never exceeds the array size because its setter caps it, so passing this test also
    // keeps the index in bounds.
    return index >= 0 && DWORD(index) < m_dwEntryCount ? &m_entries[index] : nullptr;
}

void CSelectHairTypeData::SetTypes(int count, const BYTE* types)
{
    if (count < 1 || count > MAX_TYPES || !types) return;
    m_dwTypeCount = DWORD(count);
    // Going from 5 types to 2 leaves three old bytes behind, hidden because the readers stop at
    // the count.
    for (int i = 0; i < count; ++i) m_byTypes[i] = types[i];
}

int CSelectHairTypeData::GetType(int position) const
{
    return position >= 0 && DWORD(position) < m_dwTypeCount ? m_byTypes[position] : -1;
}

int CSelectHairTypeData::FindType(int type) const
{
    for (DWORD i = 0; i < m_dwTypeCount; ++i)
        if (m_byTypes[i] == type) return int(i);
    return -1;
}

BOOL CHongData::GetIcon(SStillImageKey& key) const
{
    // Without a house the caller's key stays untouched.
    if (m_dwHouseId == 0) return FALSE;
    key.m_nCache = 2;
    key.m_nSet = 3;
    key.m_nImage = LONG(m_dwHouseId);
    return TRUE;
}

CString CHongData::GetTownName(const CGameCore* core) const
{
    return core ? core->GetTownName(LONG(m_dwTownId)) : CString();
}

void CHongDataArray::Sort()
{
    if (GetSize() < 2) return;
    // The copy must be taken before RemoveAll, which discards the elements it reads from.
    std::vector<CHongData> sorted(GetData(), GetData() + GetSize());
    RemoveAll();
    // A stable sort keeps houses of the same town in their earlier order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CHongData& a, const CHongData& b) { return a.m_dwTownId < b.m_dwTownId; });
    for (const CHongData& house : sorted) Add(house);
}

void CCompanyDetailData::SetText(int field, LPCWSTR text)
{
    if (field >= 0 && field < TEXT_COUNT) m_strTexts[field] = text ? CString(text) : CString();
}

CString CCompanyDetailData::GetText(int field) const
{
    return field >= 0 && field < TEXT_COUNT ? m_strTexts[field] : CString();
}

void CCompanyDetailData::SetIndexedText(int index, LPCWSTR text)
{
    if (index >= 0 && index < INDEXED_TEXT_COUNT) m_strIndexed[index] = text ? CString(text) : CString();
}

const CString* CCompanyDetailData::GetIndexedText(int index) const
{
    // The pointer leads into the record, so a later SetIndexedText on that index changes what it
    // shows.
    return index >= 0 && index < INDEXED_TEXT_COUNT ? &m_strIndexed[index] : nullptr;
}

void CCompanyDetailData::SetValue(int field, LONG value)
{
    if (field >= 0 && field < VALUE_COUNT) m_nValues[field] = value;
}

LONG CCompanyDetailData::GetValue(int field) const { return field >= 0 && field < VALUE_COUNT ? m_nValues[field] : 0; }
