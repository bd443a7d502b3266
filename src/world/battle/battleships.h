// The characters and ships a sea battle works on: looked up in the
// characters' world, their ship models and the sizes of their ship kinds.
#pragma once

#include "win32/windef.h"

class CRyCharacter;
class CRyShipModel;

CRyCharacter* FindBattleCharacter(LONG id);
CRyShipModel* FindBattleShipModel(const CRyCharacter* character);
// The bow length, stern length and beam of the character's ship kind, in
// world units (the record's values × 100); FALSE and zeros without a
// record.
BOOL GetShipKindSize(const CRyCharacter& character, float* bow, float* stern, float* beam);
