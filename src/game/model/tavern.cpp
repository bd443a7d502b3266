#include "game/model/tavern.h"

#include <algorithm>
#include <vector>

#include "common/utf8.h"
#include "data/formatmsg.h"

namespace {

constexpr DWORD kMessageSailorKind = 30080;

}  // namespace

void FillAssistant(CAssistantEntry& entry, LONG id, const char* name, const DWORD look[4], const DWORD worn[5],
                   DWORD value, DWORD value2)
{
    entry.m_nId = id;
    entry.m_strName.Empty();
    if (name) DecodeUtf8(name, entry.m_strName);
    for (int i = 0; i < 4; ++i) entry.m_dwLook[i] = look ? look[i] : 0;
    for (int i = 0; i < 5; ++i) entry.m_dwLook[4 + i] = worn ? worn[i] : 0;
    entry.m_dwValue = value;
    entry.m_dwValue2 = value2;
}

CString CSailor::GetName() const { return FormatGameMessage(kMessageSailorKind + m_byKind); }

const CSailor* CSailorList::FindByKind(BYTE kind) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CSailor& sailor = GetNext(pos);
        if (sailor.m_byKind == kind) return &sailor;
    }
    return nullptr;
}

SHORT CSailorList::SumCountByKind(BYTE kind) const
{
    SHORT sum = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CSailor& sailor = GetNext(pos);
        if (sailor.m_byKind == kind) sum = SHORT(sum + sailor.m_nCount);
    }
    return sum;
}

void CSailorList::RemoveKind(BYTE kind)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (GetNext(pos).m_byKind == kind) RemoveAt(at);
    }
}

void CSailorList::Sort()
{
    if (GetCount() < 2) return;
    std::vector<CSailor> sailors;
    while (!IsEmpty()) sailors.push_back(RemoveHead());
    std::sort(sailors.begin(), sailors.end(),
              [](const CSailor& a, const CSailor& b) { return a.m_byKind < b.m_byKind; });
    for (CSailor& sailor : sailors) AddTail(sailor);
}

BOOL IsDrinkEnabled(BYTE kind, BYTE flag)
{
    if (kind == 2) return TRUE;
    if (kind == 0 || kind == 3) return (flag & 1) ? FALSE : TRUE;
    return (flag & 2) ? FALSE : TRUE;
}

int CAssistantList::AddAssistant(LONG id, const char* name, const DWORD look[4], const DWORD worn[5], DWORD value,
                                 DWORD value2)
{
    if (m_dwCount >= DWORD(ASSISTANT_ROOM) || m_entry[m_dwCount].m_nId >= 0) return 0;
    FillAssistant(m_entry[m_dwCount], id, name, look, worn, value, value2);
    ++m_dwCount;
    return 1;
}

int CAssistantList::UpdateAssistant(LONG id, const char* name, const DWORD look[4], const DWORD worn[5], DWORD value,
                                    DWORD value2)
{
    for (CAssistantEntry& entry : m_entry)
        if (entry.m_nId == id) {
            FillAssistant(entry, id, name, look, worn, value, value2);
            return 1;
        }
    return 0;
}

const DWORD* CAssistantList::GetAssistantLook(int index) const
{
    if (index < 0 || index >= ASSISTANT_ROOM || m_entry[index].m_nId < 0) return nullptr;
    return m_entry[index].m_dwLook;
}

CAssistantList& CAssistantList::operator=(const CAssistantList& other)
{
    if (this == &other) return *this;
    m_dwValue = other.m_dwValue;
    m_dwCount = std::min<DWORD>(other.m_dwCount, ASSISTANT_ROOM);
    for (DWORD i = 0; i < m_dwCount; ++i) m_entry[i] = other.m_entry[i];
    m_dwTrailing[0] = other.m_dwTrailing[0];
    m_dwTrailing[1] = other.m_dwTrailing[1];
    return *this;
}

CAssistantAutosailData& CAssistantAutosailData::operator=(const CAssistantAutosailData& other)
{
    if (this == &other) return *this;
    m_dwValue1 = other.m_dwValue1;
    m_dwValue2 = other.m_dwValue2;
    m_strName = other.m_strName;
    m_dwNameValue[0] = other.m_dwNameValue[0];
    m_dwNameValue[1] = other.m_dwNameValue[1];
    m_ship = other.m_ship;
    m_dwEntryCount = std::min<DWORD>(other.m_dwEntryCount, ENTRIES);
    for (DWORD i = 0; i < m_dwEntryCount; ++i) m_entries[i] = other.m_entries[i];
    return *this;
}
