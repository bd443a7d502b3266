// The records of the equipment shop windows: what the buy window offers
// (the items on sale, the player's pieces and the six pieces of the offer)
// and what the sell window lists.
#pragma once

#include "game/model/equipment.h"

struct CSelectEquipItemBuyData {
    LONG m_nFirstValue = 0;
    LONG m_nEntryCount = 0;
    // The items on sale (item ids only) and the player's pieces (keys only).
    CEquipDataArray m_list1;
    CEquipDataArray m_list2;
    CEquipData m_equip[6];

    LONG GetEntryCount() const { return m_nEntryCount; }
    CEquipData* GetEquipData() { return m_equip; }
    const CEquipData* GetEquipData() const { return m_equip; }
};

struct CSelectEquipItemSellData {
    LONG m_nEntryCount = 0;
    // The pieces that may be sold (keys only).
    CEquipDataArray m_list;
    LONG m_nValue = 0;

    const CEquipDataArray& GetList() const { return m_list; }
};
