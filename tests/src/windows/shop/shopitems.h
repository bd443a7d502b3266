// Item wrappers of the shop and stall tests: an entry's key, id, count
// and unit price; equipment ids (below 600000) make equipment wrappers,
// everything else other items.
#pragma once

#include <memory>

#include "game/model/item.h"

namespace shoptest {

struct SEntry {
    DWORD key;
    LONG itemId;
    LONG count;
    LONGLONG price;
};

inline std::unique_ptr<CItemBaseData> MakeItem(const SEntry& e)
{
    std::unique_ptr<CItemBaseData> made;
    if (e.itemId < 600000) {
        auto equip = std::make_unique<CEquipItem>();
        equip->GetEquipData().m_nItemId = e.itemId;
        equip->GetEquipData().m_key = CItemID(e.key, 0, 1);
        equip->GetEquipData().m_llUnitPrice = e.price;
        made = std::move(equip);
    } else {
        auto item = std::make_unique<COtherItem>(e.itemId);
        item->SetItemKey(CItemID(e.key, 0, 1));
        item->SetUnitPrice(e.price);
        made = std::move(item);
    }
    made->SetCount(e.count);
    return made;
}

}  // namespace shoptest
