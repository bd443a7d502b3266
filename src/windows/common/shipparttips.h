// The detail tip of a ship part wherever parts are shown: the tip kind by
// the part's item kind (sail, cannon, armour, special equipment,
// figurehead, emblem), filled from the kind's static record (none when the
// table lacks the item) and the part's own values.
#pragma once

#include "game/model/shipparts.h"
#include "win32/windef.h"

// The tip without a price; 0 and nothing opened (the current tip stays)
// for an item kind outside 6 to 11.
int ShowShipPartsDetailInfo(const RECT& screen, const CShipPartsData& part, const DWORD* ownerKey);
// The tip with the part's unit price.
int ShowShipPartsPriceDetailInfo(const RECT& screen, const CShipPartsData& part, const DWORD* ownerKey);
// The tip kind of an item kind, without or with a price; -1 for none.
int ShipPartTipKind(int itemKind, BOOL withPrice);
