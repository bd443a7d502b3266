// The ship windows' data as their builders hand it on: the shipyard's
// lists and records of ships, parts, cargo and supplies. The builders
// themselves are entries of the data-list dispatch (RegisterShipBuilders);
// what a window is opened with when it takes more than one record is kept
// in one of the records below.
#pragma once

#include "game/model/shipdata.h"
#include "game/model/shipservice.h"
#include "mfc/collections.h"
#include "net/protocol/notify_ui.h"

class CGameCore;

// The tail every ship entry of a list carries: kind, performances,
// durability, sailors and capacities (total capacity = sailor + load + hold
// capacity, in 16 bits), availability and the three required levels.
void FillShipFromEntry(const SUIListShip& entry, CRyShipData& ship);

// A ship list answer (kinds 5, 6, 7 and 15): one ship per entry; the
// shipyard lists (5, 6) name their ships by the ship kind table of the game
// core (none: the empty name); the player's ships (7, 15) mark the first.
void BuildShipList(int kind, const SUIListShip* entries, int count, const CGameCore* core, CRyShipDataArray& ships);
