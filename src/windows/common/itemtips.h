// The detail tip of an item a facility grid shows: equipment and ship parts
// from the entry's own data, every other item by its id and skill value.
#pragma once

#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "windows/common/shipparttips.h"

// Opens the tip of that kind: the recommendation's tip takes the id alone,
// every other tip the id and the skill value.
void OpenItemTip(E_DETAIL_INFO tip, const RECT& screen, LONG itemId, WORD skillId, const DWORD* owner);

// The tip of equipment (kind group 0) or of a ship part (group 1) from the
// entry's equip or parts data. FALSE, with nothing opened, for the other
// groups.
template <class Entry>
BOOL OpenEquipOrPartTip(int group, const RECT& screen, const Entry& entry, const DWORD* owner)
{
    if (group == 0) {
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(entry.GetEquipData()), owner);
        return TRUE;
    }
    if (group == 1) {
        ShowShipPartsDetailInfo(screen, entry.GetPartsData(), owner);
        return TRUE;
    }
    return FALSE;
}
