// The builders of the discovery windows, the discovery lists of the game
// state, the library's reading window and the map information window:
// each turns a decoded answer (category 17) or window record (category 109
// subtype 3) into the records of game/model. RegisterDiscoveryBuilders
// (datalistdispatch.h) enters them in the data-list dispatch, which hands
// the results to the holder and the controller's openers and deliveries.
#pragma once

#include "game/model/discovery.h"
#include "game/model/mapinfo.h"
#include "game/model/peruse.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_discovery.h"
#include "net/protocol/notify_ui.h"

class CDiscoveryData;

// Record answers 4, 32 and 62: the genre's ids as the holder takes them.
void BuildDiscoveryIds(const SUIQueryGenre& record, SHORT serial, CDiscoveryIDNotifyObj& reply);
// List kinds 4, 32 and 62: the discoveries' information.
void BuildDiscoveryInfo(const SUIListGenre* entries, int count, SHORT serial, CDiscoveryDataNotifyObj& reply);
// List kind 63: the cards up to the first of id 0.
void BuildDiscoveryCards(const SUIListGenre63* entries, int count, CDiscoveryCardDataArray& cards);
// Record answer 63: the card ids of one genre.
void BuildDiscoveryCardIds(const SUIQueryGenre& record, CDiscoveryCardIDData& ids);
// Window records 4, 32 and 62: the genres (selectable with a positive sub
// count, always for 62); a genre whose list in the holder has another
// count than the entry is fetched again.
void BuildDiscoveryGenres(const SDataList4& record, int type, CDiscoveryData* holder, CDiscoveryGenreDataArray& genres);
// Window record 40: the books and the amount; the player's money is given
// back in ownMoney.
void BuildPeruseData(const SDataList40& record, CPeruseData& data, LONG& ownMoney);
// Window record 69: the marked areas, and the marked towns each with the
// next byte of the record's list (none past its end).
void BuildMapInfo(const SDataList69& record, CMapInfo& info);
