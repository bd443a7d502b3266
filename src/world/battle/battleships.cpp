/*
 * Looks up the characters, ship models and hull sizes that the battle effects and the cannon code
 * work with.
 */
#include "world/battle/battleships.h"

#include "world/characters/characore.h"
#include "world/characters/charaworld.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

CRyCharacter* FindBattleCharacter(LONG id) { return id != 0 ? FindWorldCharacter(int(id)) : nullptr; }

CRyShipModel* FindBattleShipModel(const CRyCharacter* character)
{
    // The cast gives null when the character's model is of another type, so callers test one
    // pointer for a missing character and a missing ship alike.
    return character ? dynamic_cast<CRyShipModel*>(character->GetShipModel()) : nullptr;
}

BOOL GetShipKindSize(const CRyCharacter& character, float* bow, float* stern, float* beam)
{
    *bow = *stern = *beam = 0.0f;
    SCharaShipKindSize size;
    ICharaRecords* records = GetCharaRecords();
    if (!records || !records->GetShipKindSize(character.m_values.byShipLook[0], &size)) return FALSE;
    *bow = float(size.bow) * 100.0f;
    *stern = float(size.stern) * 100.0f;
    *beam = float(size.beam) * 100.0f;
    return TRUE;
}
