// The records the command windows hand to the command controller's
// submissions and sends: trade goods, priced and counted item keys.
#pragma once

#include "data/itemid.h"
#include "win32/windef.h"

// The trade-goods submissions' elements, their prices already clamped.
struct CSellTradeGoodsSocketUI {
    CItemID key;
    WORD wCount = 0;
    DWORD dwPrice = 0;
};
struct CBuyTradeGoodsSocketUI {
    DWORD dwShipId = 0;
    WORD wSlot = 0;
    WORD wCount = 0;
    DWORD dwPrice = 0;
};
// What a sell window chose: an item, its count and its 64-bit price.
struct STradeGoodsSellChoice {
    CItemID key;
    WORD wCount = 0;
    LONGLONG llPrice = 0;
};
// A trade ship of a buy window: its id and, per slot, the count and price.
struct STradeShipChoice {
    DWORD dwShipId = 0;
    WORD wCount[8] = {};
    LONGLONG llPrice[8] = {};
};
// An entry of a priced key list (bazaar, company shop): key, count, price.
struct SPricedKey {
    CItemID key;
    WORD wCount = 0;
    DWORD dwPrice = 0;
};
// An entry of a counted key list.
struct SCountedKey {
    CItemID key;
    WORD wCount = 0;
};
