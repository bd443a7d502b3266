/*
 * Answers a character's questions about its surroundings. The hide flags come from the scene
 * host's event manager and are false without a host or manager. The trigger test turns a step into
 * a segment, tries the game core's field objects in list order and acts on the first hit only, so
 * one step starts at most one talk.
 */
#include "scenes/scenecharasurroundings.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/core/picking.h"
#include "events/eventmanager.h"
#include "game/commands/commandcontroller.h"
#include "net/tern/tern_log.h"
#include "scenes/fieldobject.h"
#include "scenes/scenehost.h"
#include "world/characters/rycharacter.h"

namespace {

CEventManager* Events()
{
    ISceneHost* host = GetSceneHost();
    return host ? host->GetSceneEventManager() : nullptr;
}

}  // namespace

BOOL CSceneCharaSurroundings::EventHidesOwn()
{
    const CEventManager* events = Events();
    return events && events->IsOwnCharacterHidden() ? TRUE : FALSE;
}

BOOL CSceneCharaSurroundings::EventHidesOthers()
{
    const CEventManager* events = Events();
    return events && events->AreOthersHidden() ? TRUE : FALSE;
}

BOOL FieldObjectTriggerHit(const CCoreFieldObject& object, const SPickRay& segment)
{
    const auto* field = dynamic_cast<const CFieldObject*>(&object);
    // Incomplete objects and those meant for clicking are passed over before the shape is tested.
    if (!field || !field->IsComplete() || field->IsPickable()) return FALSE;
    return field->HitTest(segment) != 0 ? TRUE : FALSE;
}

BOOL CSceneCharaSurroundings::TestFieldObjectTriggers(const float from[4], const float to[4])
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    if (!core) return FALSE;
    SPickRay segment;
    segment.origin = D3DXVECTOR4(from[0], from[1], from[2], 1.0f);
    // The direction is the whole step, not a unit vector: from (10, 0, 5) to (14, 0, 8) it is (4,
    // 0, 3).
    segment.direction = D3DXVECTOR4(to[0] - from[0], to[1] - from[1], to[2] - from[2], 0.0f);
    for (const auto& [id, object] : core->GetFieldObjectList()) {
        if (!object || !FieldObjectTriggerHit(*object, segment)) continue;
        tern_log("Note: the own character entered the trigger of field object %d\n", object->GetId());
        // The own character stops where it is, then talks to the object.
        auto* own = dynamic_cast<CRyCharacter*>(core->GetMyCharacter());
        // Without a land control the stop is skipped, but the talk still starts.
        if (ICharaLandControl* control = own ? own->GetLandControl() : nullptr) control->StopAndReport();
        GetCommandController()->ForceTalkToObject(DWORD(object->GetId()));
        return TRUE;
    }
    return FALSE;
}
