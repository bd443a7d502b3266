// The builders of the shop, bazaar, belongings, present, safe-deposit box
// and quest give-item data: each turns a decoded data list (category 17
// subtype 5) or window record (category 109 subtype 3) into the data the
// window is opened with or delivered. The caller hands the data on (with the
// answer's serial and result where it delivers) and owns what was built;
// where a record carries the player's money it is given back in ownMoney for
// the caller to store before the window opens.
//
// Item wrappers come from CreateItemFromRecord; an item of no known group
// makes none and is skipped. Lists are appended to at their tail without
// merging unless a builder says otherwise.
#pragma once

#include "game/model/bankdata.h"
#include "game/model/belongings.h"
#include "game/model/itemlists.h"
#include "game/model/questgive.h"
#include "game/model/shopdata.h"
#include "net/protocol/notify_ui.h"

// One safe-box entry from an item record: key, id, value (a), count (at
// least 1), price, and the equipment or ship part record of its group.
void FillSDBoxItem(const SItemRecord& record, CSDBoxItem& item);

// ---- Data lists ----------------------------------------------------------------

// Kind 3: one wrapper per keyed item.
void BuildPresentList(const SKeyedItem* items, int count, CPresentList& list);
// Kind 27: one candidate per keyed item.
void BuildQuestGiveItems(const SKeyedItem* items, int count, CQuestGiveItemArray& array);
// Kind 39: the box's items and the player's items.
void BuildSDBoxLists(const SUIList39& list, CSDBoxItemArray& box, CSDBoxItemArray& held);
// Kind 53: the company shop's wares.
void BuildHongShopList(const SUIList53& list, CHongShopItemList& items);
// Kind 54: the company shop's two lists.
void BuildHongShopLists(const SUIList54& list, CHongShopItemList& first, CHongShopItemList& second);
// Kind 68: the belongings' items, and the ship claims with their claim flag
// set to their place (0 to 5).
void BuildHaveItemLists(const SUIList68& list, CHaveItemList& items, CHaveItemList& claims);
// Kind 75: the bazaar's three lists.
void BuildBazaarLists(const SUIList75& list, CBazaarItemList lists[3]);
// Kind 76: the bazaar's wares; FALSE (nothing to deliver) when the list is
// empty.
BOOL BuildBazaarList(const SUIList76& list, CBazaarItemList& items);

// ---- Window records ---------------------------------------------------------------

// Type 3: the keys, the first n listed.
void BuildPresentKeyList(const SDataList3& record, CIndexPackArray& keys);
// Type 27: the candidates by key; answers the opener's flag.
BOOL BuildQuestGiveItemData(const SDataList27& record, CQuestGiveItemData& data);
// Type 39: the box and the player's items by key; answers the opener's
// value (the sum of the two last bytes).
int BuildSDBoxData(const SDataList39& record, CSDBoxData& data, LONG& ownMoney);
// Type 53.
void BuildHongShopBuyData(const SDataList53& record, CHongShopBuyData& data, LONG& ownMoney);
// Type 54: equal countable items merge.
void BuildHongShopExhibitData(const SDataList54& record, CHongShopExhibitData& data, LONG& ownMoney);
// Type 68.
void BuildBelongingsData(const SDataList68& record, CBelongingsData& data);
// Type 75.
void BuildBazaarInfoData(const SDataList75& record, CBazaarInfoData& data, LONG& ownMoney);
// Type 76.
void BuildBazaarWatchData(const SDataList76& record, CBazaarWatchData& data, LONG& ownMoney);
