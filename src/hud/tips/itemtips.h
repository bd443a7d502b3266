// Tips of items named by the base item table (plain items, consumables,
// lottery tickets and an item in use) and of items named by the item and
// treasure map tables (recommendations, recipe notes, treasure maps and
// boxes), the harbour supplies and books.
#pragma once

#include "hud/tips/detailinfo.h"

struct SItemTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
};
struct SItemSkillTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    WORD skillId = 0;
};
struct SItemTwoPriceTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    LONGLONG priceA = 0, priceB = 0;
    WORD skillId = 0;
    BYTE flag = 0;
};
struct SItemUseTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0, skillId = 0, current = 0;
    // 0: the item can be used.
    LONG refusal = 0;
};
struct SItemPriceTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    LONGLONG price = 0;
};
struct SSupplyTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0;
    LONGLONG unitPrice = 0;
    LONG count = 0, extra = 0;
};
struct SSupplyItemTipData : CDetailInfoBase::CDetailData {
    LONG itemId = 0, extra = 0;
};
struct SBookTipData : CDetailInfoBase::CDetailData {
    LONG skillId = 0;
};

RYO_TIP_CLASS(CDetailInfoItem, SItemTipData);
RYO_TIP_CLASS(CDetailInfoConsu, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoConsuExp, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoConsuGold, SItemTwoPriceTipData);
RYO_TIP_CLASS(CDetailInfoConsuExpOnly, SItemTipData);
RYO_TIP_CLASS(CDetailInfoItemUse, SItemUseTipData);
RYO_TIP_CLASS(CDetailInfoLottery, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoLotteryExp, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoLotteryGold, SItemTwoPriceTipData);
RYO_TIP_CLASS(CDetailInfoRecommend, SItemTipData);
RYO_TIP_CLASS(CDetailInfoRecommendExp, SItemTipData);
RYO_TIP_CLASS(CDetailInfoRecipeNote, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoRecipeNoteExp, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoRecipeNoteGold, SItemPriceTipData);
RYO_TIP_CLASS(CDetailInfoTreasureMap, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoTreasureMapExp, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoTreasureMapGold, SItemPriceTipData);
RYO_TIP_CLASS(CDetailInfoTreasureBox, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoTreasureBoxExp, SItemSkillTipData);
RYO_TIP_CLASS(CDetailInfoTreasureBoxGold, SItemPriceTipData);
RYO_TIP_CLASS(CDetailInfoSupply, SSupplyTipData);
RYO_TIP_CLASS(CDetailInfoSupplyItem, SSupplyItemTipData);
RYO_TIP_CLASS(CDetailInfoBook, SBookTipData);

// Refusal codes 3 to 18 give messages 2455 to 2470, 20 gives 2471; other
// codes none (-1): the item use message of the interface tables.
int GetUseRefusalMessageId(int code);
// Supplies 1400100, 1400200, 1400300 and 1400400 give graphics 140, 141,
// 149 and 150 (their item kind graphics); other ids -1.
int GetSupplyGraphicId(LONG itemId);
// Skills 6, 25, 26, 27, 28 and 29 give messages 30001, 30002, 30003, 30004,
// 30006 and 30005 (the book type texts); other skills an empty text.
CString GetBookSkillText(LONG skillId);
