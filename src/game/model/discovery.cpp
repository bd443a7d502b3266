/*
 * Gives a discovery genre its icon key and name, looks up genres, cards and card ids, and puts the
 * cards in display order. The lookups walk from index 0 and return a pointer into the array
 * itself, so a caller can edit the entry in place but must not keep the pointer once the array
 * changes.
 */
#include "game/model/discovery.h"

#include <algorithm>
#include <vector>

#include "data/datacontext.h"
#include "data/gamecore.h"

void CDiscoveryGenreData::GetIcon(SStillImageKey& key) const
{
    key.m_nCache = ICON_CACHE;
    key.m_nSet = ICON_SET;
    // Genre 5 gives image 605; genre 0 or 19 is out of range and gives 0.
    key.m_nImage = (m_byGenre >= 1 && m_byGenre <= ICON_GENRES) ? ICON_BASE + m_byGenre : 0;
}

CString CDiscoveryGenreData::GetName() const
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetDiscoveryKindName(m_byGenre) : CString();
}

void CDiscoveryGenreDataArray::SetTableValue(int index, LONG value)
{
    if (index >= 0 && index < TABLE_SIZE) m_nTable[index] = value;
}

CDiscoveryGenreData* CDiscoveryGenreDataArray::FindByGenre(BYTE genre)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (ElementAt(i).GetGenre() == genre) return &ElementAt(i);
    return nullptr;
}

void CDiscoveryCardDataArray::Sort()
{
    if (GetSize() < 2) return;
    // The cards are copied out before RemoveAll empties the array, then added back in order, so
    // pointers from FindById do not survive a sort.
    std::vector<CDiscoveryCardData> cards(GetData(), GetData() + GetSize());
    RemoveAll();
    std::sort(cards.begin(), cards.end(), [](const CDiscoveryCardData& a, const CDiscoveryCardData& b) {
        if (a.GetRank() != b.GetRank()) return a.GetRank() > b.GetRank();
        return a.GetId() > b.GetId();
    });
    for (CDiscoveryCardData& card : cards) Add(card);
}

CDiscoveryCardData* CDiscoveryCardDataArray::FindById(LONG id)
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (ElementAt(i).GetId() == id) return &ElementAt(i);
    return nullptr;
}

short* CDiscoveryCardIDData::FindId(short id)
{
    for (INT_PTR i = 0; i < m_ids.GetSize(); ++i)
        if (m_ids[i] == id) return &m_ids[i];
    return nullptr;
}
