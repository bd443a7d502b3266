/*
 * Builds key lists and copies the records of the company shop and bazaar windows. The header's
 * copy constructors run these assignments over a default-built record, so a field that is missing
 * here keeps its default in such a copy.
 */
#include "game/model/shopdata.h"

// Entries go behind those already in the list. With count 5 and listed 2 the new states are 1, 1,
// 0, 0, 0.
void AppendKeyList(CIndexPackArray& list, const CItemID* keys, int count, int listed)
{
    for (int i = 0; i < count; ++i) {
        SIndexPack entry;
        entry.m_key = keys[i];
        entry.m_dwState = i < listed ? 1 : 0;
        list.Add(entry);
    }
}

CHongShopExhibitData::CHongShopExhibitData()
{
    m_items.SetStrictFlag(FALSE);
    m_items.SetSortFlag(TRUE);
}

CHongShopExhibitData& CHongShopExhibitData::operator=(const CHongShopExhibitData& other)
{
    if (&other == this) return *this;
    m_nValue1 = other.m_nValue1;
    m_wValue2 = other.m_wValue2;
    m_wValue3 = other.m_wValue3;
    m_wValue4 = other.m_wValue4;
    m_items.AssignCopy(other.m_items);
    m_firstKeys.Copy(other.m_firstKeys);
    m_secondKeys.Copy(other.m_secondKeys);
    m_dwLast = other.m_dwLast;
    return *this;
}

// m_byExtra stays untouched; CHongShopBuyData copies it itself.
void CShopOfferData::CopyOffer(const CShopOfferData& other)
{
    if (&other == this) return;
    m_nValue1 = other.m_nValue1;
    for (int i = 0; i < 3; ++i) m_wValue[i] = other.m_wValue[i];
    m_byPairCount = other.m_byPairCount;
    m_ids.Copy(other.m_ids);
    m_counts.Copy(other.m_counts);
    m_keys.Copy(other.m_keys);
    for (int i = 0; i < SHOP_EQUIP_SLOTS; ++i) m_equip[i] = other.m_equip[i];
}
