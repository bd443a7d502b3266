/*
 * Answers the characters' questions from the game core of the current data context, asked for
 * afresh on each call, so that a missing core gives null, 0 or FALSE.
 */
#include "world/characters/characore.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "game/affairs/affairstack.h"
#include "world/characters/charaworld.h"
#include "world/characters/rycharacter.h"

namespace {
CGameCore* Core() { return CDataContext::Current().GetGameCore(); }
}  // namespace

CRyCharacter* FindWorldCharacter(int id)
{
    const CGameCore* core = Core();
    return core ? dynamic_cast<CRyCharacter*>(core->FindCharacter(id)) : nullptr;
}

CRyCharacter* FindOwnWorldCharacter()
{
    CGameCore* core = Core();
    return core ? dynamic_cast<CRyCharacter*>(core->GetMyCharacter()) : nullptr;
}

int GetOwnWorldCharacterId()
{
    const CGameCore* core = Core();
    return core ? core->GetMyCharacterId() : 0;
}

BOOL FindWorldFieldObject(int id, SCharaFieldObject* object)
{
    const CGameCore* core = Core();
    const CCoreFieldObject* found = core ? core->FindFieldObject(id) : nullptr;
    const BYTE complete = FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED;
    // Both bits must be set; a test for nonzero would let through an object whose details are
    // still on the way. On FALSE the caller's object is left as it was.
    if (!found || (found->GetFlags() & complete) != complete) return FALSE;
    for (int i = 0; i < 4; ++i) object->position[i] = found->m_vPosition[i];
    object->radius = found->GetRadius();
    // Type id 0 skips the name lookup and gives an empty name.
    object->name = found->GetTypeId() != 0 ? core->GetFieldObjectName(LONG(found->GetTypeId())) : CString();
    return TRUE;
}

CRySocket* GetCharaSocket() { return GetAffairStack().GetSocket(); }
