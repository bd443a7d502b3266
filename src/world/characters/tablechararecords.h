// The records a character looks up that the game core's tables hold: the
// cannon records (mount kind, range step and count are the first three
// values of a cannon row) and the hull sizes of the ship kinds (bow length,
// stern length and beam are the second to fourth values of a ship-kind
// file row), and the world parameters the server sent on entering the game
// (the client settings' 19 range values: distances, then the lengths of the
// day, month and year). No table the client reads holds numbered action
// records or a weapon's drawing flag, so those two answer none: no action
// has a record and no weapon is drawn in the hand (a limit the README
// names). The application registers it beside the characters' world.
#pragma once

#include "world/characters/charaworld.h"

class CGameCore;

class CTableCharaRecords final : public ICharaRecords {
public:
    explicit CTableCharaRecords(const CGameCore& core) : m_core(core) {}

    BOOL HasActionRecord(int) override { return FALSE; }
    BOOL GetWorldParameter(int n, DWORD* value) override;
    BOOL WeaponAllowsDrawing(int) override { return FALSE; }
    BOOL GetCannonRecord(int item, SCharaCannonRecord* record) override;
    BOOL GetShipKindSize(int kind, SCharaShipKindSize* size) override;

private:
    const CGameCore& m_core;
};
