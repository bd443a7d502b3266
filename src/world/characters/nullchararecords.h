// The records a character looks up while their tables are not read yet:
// no action has a numbered record, the server has sent no world parameter,
// no weapon allows drawing and no cannon item has a record. The application
// registers it beside the characters' world; the records' own answers
// replace it there, in the one line that registers it.
#pragma once

#include "world/characters/charaworld.h"

class CNullCharaRecords final : public ICharaRecords {
public:
    BOOL HasActionRecord(int) override { return FALSE; }
    BOOL GetWorldParameter(int, DWORD*) override { return FALSE; }
    BOOL WeaponAllowsDrawing(int) override { return FALSE; }
    BOOL GetCannonRecord(int, SCharaCannonRecord*) override { return FALSE; }
    BOOL GetShipKindSize(int, SCharaShipKindSize*) override { return FALSE; }
};
