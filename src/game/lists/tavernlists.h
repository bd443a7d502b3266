// The builders of the tavern, bank, investment and advice windows that the
// tests reach as functions.
#pragma once

#include "game/model/bankdata.h"
#include "game/model/tavern.h"

class CGameCore;
struct SDataList1;
struct SDataList28;
struct SDataList33;
struct SDataList34;

// Type 1: a drink per entry with its name from the core's drink table,
// enabled by the menu's flag byte.
void BuildDrinkMenu(const SDataList1& record, CDrinkMenuData& menu, const CGameCore* core);
// Type 28: the window's eight values (the sixth and seventh swapped) and
// the sailors of kinds 0 to 2, each from its entry of four values (amount,
// count, second and third value).
void BuildEmploySailors(const SDataList28& record, CSelectEmploySailorData& data);
// Type 33: a town per entry, its table from the entry's triples, then the
// closing element of town 0.
void BuildAdviceTowns(const SDataList33& record, CAdviceTownArray& towns);
// Type 34: a nation per pair, then {0, the record's value}.
void BuildAdviceUnion(const SDataList34& record, CAdviceUnionNationArray& nations);
