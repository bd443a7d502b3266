/*
 * Keeps the tavern's sailors and drinks and the records of the assistants: their list, sailing
 * routes, details and positions. Assistant records live in fixed arrays, where a negative id or
 * slot number marks a free place, so adding, looking up and counting all test for that sign.
 * Counts are clamped to the array size before they drive a copy. Routes stay ordered by the first
 * value of their first point, which InsertRoute maintains.
 */
#include "game/model/tavern.h"

#include <algorithm>
#include <vector>

#include "common/utf8.h"
#include "data/formatmsg.h"

namespace {

constexpr DWORD kMessageSailorKind = 30080;

}  // namespace

// Overwrites the whole entry, so nothing of an earlier assistant remains. The four look values go
// to places 0 to 3 of m_dwLook and the five worn values to places 4 to 8; a null array gives zeros
// and a null name an empty one.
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

// The kind is the offset into a block of messages: kind 3 reads message 30083.
CString CSailor::GetName() const { return FormatGameMessage(kMessageSailorKind + m_byKind); }

const CSailor* CSailorList::FindByKind(BYTE kind) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CSailor& sailor = GetNext(pos);
        if (sailor.m_byKind == kind) return &sailor;
    }
    return nullptr;
}

// Adds up every entry of the kind, as a kind may occur more than once. The sum is kept in 16 bits,
// so the total has to stay within 32767.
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
        // GetNext moves pos on before the removal, so the loop never continues from a removed
        // position.
        const POSITION at = pos;
        if (GetNext(pos).m_byKind == kind) RemoveAt(at);
    }
}

// The sailors pass through a vector because std::sort needs random access. It is not a stable
// sort, so sailors of the same kind may change their order.
void CSailorList::Sort()
{
    if (GetCount() < 2) return;
    std::vector<CSailor> sailors;
    while (!IsEmpty()) sailors.push_back(RemoveHead());
    std::sort(sailors.begin(), sailors.end(),
              [](const CSailor& a, const CSailor& b) { return a.m_byKind < b.m_byKind; });
    for (CSailor& sailor : sailors) AddTail(sailor);
}

// Bit 1 of the flag blocks kinds 0 and 3, bit 2 every other kind except 2, which is always
// enabled. With flag 3 only kind 2 remains.
BOOL IsDrinkEnabled(BYTE kind, BYTE flag)
{
    if (kind == 2) return TRUE;
    if (kind == 0 || kind == 3) return (flag & 1) ? FALSE : TRUE;
    return (flag & 2) ? FALSE : TRUE;
}

int CAssistantList::AddAssistant(LONG id, const char* name, const DWORD look[4], const DWORD worn[5], DWORD value,
                                 DWORD value2)
{
    // The count is tested first, so the index is within the array when the id is read. Ids must be
    // 0 or more, since a negative one reads as a free place.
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

// The pointer leads into the live entry, so a later update of the assistant shows through it.
const DWORD* CAssistantList::GetAssistantLook(int index) const
{
    if (index < 0 || index >= ASSISTANT_ROOM || m_entry[index].m_nId < 0) return nullptr;
    return m_entry[index].m_dwLook;
}

CAssistantList& CAssistantList::operator=(const CAssistantList& other)
{
    if (this == &other) return *this;
    m_dwValue = other.m_dwValue;
    // Clamped before the loop, which uses the count as its bound for both arrays.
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
    m_nRouteCount = std::clamp(other.m_nRouteCount, 0, int(ROUTES));
    for (int i = 0; i < m_nRouteCount; ++i) m_routes[i].Copy(other.m_routes[i]);
    return *this;
}

void CAssistantRoute::Fill(LONG value, int count, const SAssistantRouteSource* points)
{
    m_nValue = value;
    m_nCount = 0;
    // The record holds three points.
    const int n = std::clamp(count, 0, int(POINTS));
    for (int i = 0; i < n; ++i) {
        CAssistantRoutePoint& point = m_points[m_nCount++];
        // Clears what an earlier Fill left in this place. With null points the route still gets
        // its count, made of default points.
        point = CAssistantRoutePoint();
        if (!points) continue;
        point.m_nId = points[i].byId;
        // Any value but 0 becomes 1.
        point.m_nFlag = points[i].byFlag != 0 ? 1 : 0;
        point.m_nValueA = points[i].wValueA;
        point.m_nValueB = static_cast<LONG>(points[i].dwValueB);
    }
}

void CAssistantRoute::Copy(const CAssistantRoute& other)
{
    m_nValue = other.m_nValue;
    m_nCount = std::clamp(other.m_nCount, 0, int(POINTS));
    for (int i = 0; i < m_nCount; ++i) m_points[i] = other.m_points[i];
}

const CAssistantRoute* CAssistantAutosailData::FindRoute(LONG value) const
{
    for (int i = 0; i < m_nRouteCount; ++i)
        if (m_routes[i].m_nValue == value) return &m_routes[i];
    return nullptr;
}

BOOL CAssistantAutosailData::InsertRoute(LONG value, int count, const SAssistantRouteSource* points)
{
    // A route is placed by its first point: one without points has no place.
    if (m_nRouteCount >= ROUTES || count <= 0 || !points) return FALSE;
    const LONG key = points[0].wValueA;
    int place = 0;
    // Equal values are passed over, so a new route goes behind those with the same value: with 10
    // and 20 stored, 15 gets place 1 and another 20 place 2. A route without points ends the
    // search, as it has no value to compare.
    while (place < m_nRouteCount && m_routes[place].m_nCount > 0 && m_routes[place].m_points[0].m_nValueA <= key)
        ++place;
    // Moves from the end down, because going up would overwrite each route before it was copied.
    for (int i = m_nRouteCount; i > place; --i) m_routes[i].Copy(m_routes[i - 1]);
    m_routes[place].Fill(value, count, points);
    ++m_nRouteCount;
    return TRUE;
}

CAssistantDetail* CAssistantInfoData::PlaceDetail(int slot)
{
    CAssistantDetail* detail = GetDetail(slot);
    // Setting the slot number is what makes CountOccupied count this detail.
    if (detail) detail->m_nSlot = slot;
    return detail;
}

int CAssistantInfoData::CountOccupied() const
{
    int n = 0;
    for (const CAssistantDetail& detail : m_assistants)
        if (detail.m_nSlot >= 0) ++n;
    return n;
}

CAssistantSkills* CAssistantPositionData::PlaceEntry(int slot)
{
    CAssistantSkills* entry = GetEntry(slot);
    if (entry) entry->m_nSlot = slot;
    return entry;
}

int CAssistantPositionData::CountAssistants() const
{
    int n = 0;
    // Counted by id, not by slot number, so an entry that PlaceEntry has only given its slot does
    // not count until its id is 0 or more.
    for (const CAssistantSkills& entry : m_assistants)
        if (entry.m_nId >= 0) ++n;
    return n;
}
