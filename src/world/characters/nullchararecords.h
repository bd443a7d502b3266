// The records a character looks up while their tables are not read yet:
// no action has a numbered record, the server has sent no world parameter,
// no weapon allows drawing and no cannon item or ship kind has a record.
// The records read so far (CTableCharaRecords) replace it in the one line
// of the application that registers them.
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
