// Item records of the server turned into client data: the equipment values
// of a record, and the item wrapper of the right class for a record.
#pragma once

#include <memory>

#include "game/model/equipment.h"
#include "game/model/item.h"
#include "game/model/tradeentries.h"

struct SItemRecord;
struct SSixSlotBlock;

// Copies the equipment fields of the record (attributes, sub value and
// exactly three skill entries, empty ones included); 1.
int FillEquipValues(CEquipData& equip, const SItemRecord& record);

// The ship part fields of a record: item id, key, sub value, extra value
// (a), fitted ship id (the value), slot and, for cannons, the cannon value.
void FillShipPartValues(CShipPartsData& part, const SItemRecord& record);

// The six equipment records of an offer from the six-equipment block: each
// slot with an item id gets it, attribute byte 1 128, no price (-1),
// available 1, its values and its skill entries with an id; a slot without
// an item id leaves its record as it is.
void FillSixEquip(const SSixSlotBlock& block, CEquipData equip[6]);

// A new wrapper for the record by the item group of its id, with its
// quantity and available byte; null for an id outside the groups.
std::unique_ptr<CItemBaseData> CreateItemFromRecord(const SItemRecord& record);

// A new trade entry for a trade item record, with its available byte and
// quantity: equipment, ship parts, ship claims, goods of kinds 14 and 17 to
// 20 and of groups 2 and 3; any other kind becomes an entry of item id 0.
std::unique_ptr<CTradeBaseData> CreateTradeItem(const SItemRecord& record);

// The standard element of an equipment list: key, id, the price
// sign-extended, sub value, slot, available = the flag byte, the quantity
// for countable pieces, then the equipment values.
void FillStandardEquip(CEquipData& equip, const SItemRecord& record);
