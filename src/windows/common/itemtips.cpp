/*
 * Picks the data structure that fits the tip kind before calling the shared tip manager, because
 * the recommendation's tip is given no skill value.
 */
#include "windows/common/itemtips.h"

#include "hud/tips/itemtips.h"

void OpenItemTip(E_DETAIL_INFO tip, const RECT& screen, LONG itemId, WORD skillId, const DWORD* owner)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    if (tip == DETAIL_INFO_RECOMMEND_EXP) {
        SItemTipData data;
        data.itemId = itemId;
        tips.OpenDetailInfo(tip, screen, data, owner);
        return;
    }
    SItemSkillTipData data;
    data.itemId = itemId;
    data.skillId = skillId;
    tips.OpenDetailInfo(tip, screen, data, owner);
}
