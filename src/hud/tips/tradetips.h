// Tips of trade goods: name and goods type, description, one or three
// prices, a quantity, a conversion into another item and a rate.
#pragma once

#include "hud/tips/detailinfo.h"

struct STradeTipData : CDetailInfoBase::CDetailData {
    LONG goodsId = 0;
};
struct STradeGoldTipData : CDetailInfoBase::CDetailData {
    LONG goodsId = 0;
    LONGLONG price = 0;
    // 1 and 2 have titles of their own; any other value gets the common one.
    LONG priceKind = 0;
};
struct STradeBuyTipData : CDetailInfoBase::CDetailData {
    LONG goodsId = 0;
    LONGLONG price = 0;
    LONG quantity = 0;
};
struct STradeGoldThreeTipData : CDetailInfoBase::CDetailData {
    LONG goodsId = 0;
    // These are 32 bits wide, unlike the LONGLONG price of the tips with a single price, so larger
    // amounts do not fit.
    LONG priceA = 0, priceB = 0, priceC = 0;
    // Nonzero changes the titles of priceB and priceC; priceA keeps its title.
    LONG flag = 0;
};
struct STradeExhibitTipData : CDetailInfoBase::CDetailData {
    LONG goodsId = 0;
    LONGLONG price = 0;
};
struct STradeDivertTipData : CDetailInfoBase::CDetailData {
    // The conversion row appears only for a quantity above 0, and targetItemId serves only to
    // choose its icon.
    LONG goodsId = 0, targetItemId = 0, quantity = 0;
};
struct STradeRateTipData : CDetailInfoBase::CDetailData {
    LONG goodsId = 0;
    WORD rate = 0;
};

RYO_TIP_CLASS(CDetailInfoTradeName, STradeTipData);
RYO_TIP_CLASS(CDetailInfoTradeExp, STradeTipData);
RYO_TIP_CLASS(CDetailInfoTradeGold, STradeGoldTipData);
RYO_TIP_CLASS(CDetailInfoTradeBuy, STradeBuyTipData);
RYO_TIP_CLASS(CDetailInfoTradeGoldThree, STradeGoldThreeTipData);
RYO_TIP_CLASS(CDetailInfoTradeExhibit, STradeExhibitTipData);
RYO_TIP_CLASS(CDetailInfoTradeDivert, STradeDivertTipData);
RYO_TIP_CLASS(CDetailInfoTradeRate, STradeRateTipData);
