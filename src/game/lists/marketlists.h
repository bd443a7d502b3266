// The builders of the market's windows, as functions the dispatch entries
// call: each turns a decoded window record (category 109 subtype 3) or data
// list (category 17 subtype 5) into the window's data.
#pragma once

#include "game/model/marketgoods.h"

class CGameCore;
struct SDataList16;
struct SDataList17;
struct SDataList18;
struct SUIList16;
struct SUIList17;

// Type 16: a ship goods entry per key (held 1 for the first n) and a shop
// goods entry per kind byte (value 1 for the first m). The header's values
// are the caller's.
void BuildTradeGoodsBuyOffer(const SDataList16& record, CTradeGoodsBuyData& data);
// Type 17: a sell entry per key (value 1 for the first n).
void BuildTradeGoodsSellOffer(const SDataList17& record, CTradeGoodsSellData& data);
// Type 18: a market line per entry of the first list.
void BuildMarketPrices(const SDataList18& record, SMarketDataLists& data);
// Kind 16: the ship goods, then the shop goods with their packages from the
// low to the high package index; names from the core's base item table.
void BuildTradeGoodsBuyLists(const SUIList16& list, CTradeGoodsBuyData::CShopGoodsArray& shop,
                             CTradeGoodsBuyData::CShipGoodsArray& ship, const CGameCore* core);
// Kind 17: the held goods to sell.
void BuildTradeGoodsSellList(const SUIList17* entries, int count, CTradeGoodsSellData::CShipGoodsArray& goods);
