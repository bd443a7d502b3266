/*
 * Answers the characters' questions about the running client, looking up the main frame and its
 * scene afresh on each call, so no scene pointer is kept here between calls. A missing frame or
 * scene gives FALSE, a count of zero or no action. The sea creature calls also need the current
 * scene to be a sea scene. Cannon fire, events and the card table are asked of the objects handed
 * in at construction.
 */
#include "app/charaworld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mainframe.h"
#include "community/cardgamehost.h"
#include "world/battle/cannonfire.h"
#include "events/eventmanager.h"
#include "hud/hudmanagers.h"
#include "data/formatmsg.h"
#include "game/affairs/affairrecipes.h"
#include "scenes/mainscene.h"
#include "scenes/seascene.h"
#include "win32/timeapi.h"
#include "world/characters/rycharacter.h"
#include "world/terrain/navmesh.h"

BOOL CAppCharaWorld::HasMainScene()
{
    CMainFrame* frame = GetMainFrame();
    return frame && frame->GetMainScene() ? TRUE : FALSE;
}

// On FALSE the caller's height is left as it was, so the result must be tested first; the pointer
// itself must not be null.
BOOL CAppCharaWorld::GetGroundHeight(float x, float z, float* height)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    if (!scene) return FALSE;
    *height = scene->GetGroundHeight(x, z);
    return TRUE;
}

void CAppCharaWorld::FireAtCommandTarget() { m_fire.FireAtCommandTarget(); }

BOOL CAppCharaWorld::IsEventRunning()
{
    // The member is a reference to the application's pointer, so this reads its value at the time
    // of the call; while that is null the answer is FALSE.
    CEventManager* events = m_events;
    return events && events->IsEventRunning();
}

BOOL CAppCharaWorld::IsCardGameRunning() { return m_cards.IsCardGameRunning(); }

BOOL CAppCharaWorld::IsChatInputActive()
{
    const CMainFrame* frame = GetMainFrame();
    return frame && frame->IsChatInputFocused() ? TRUE : FALSE;
}

BOOL CAppCharaWorld::HasOverlay(int kind, int id) { return GetAccessoryManager().HasOverlay(kind, DWORD(id)); }
namespace {

// The cast gives null for a missing scene and for a scene of another type alike, so the callers
// need only one test.
CSeaScene* CurrentSeaScene()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? dynamic_cast<CSeaScene*>(frame->GetMainScene()) : nullptr;
}

}  // namespace

int CAppCharaWorld::CountSeaCreatures(int id)
{
    CSeaScene* sea = CurrentSeaScene();
    return sea ? sea->GetSeaCreatures().CountFor(id) : 0;
}

void CAppCharaWorld::CreateSeaCreature(int id, int partTable, int partId, int kind)
{
    if (CSeaScene* sea = CurrentSeaScene()) sea->GetSeaCreatures().Add(id, partTable, partId, kind);
}

void CAppCharaWorld::RemoveSeaCreatures(int id)
{
    if (CSeaScene* sea = CurrentSeaScene()) sea->GetSeaCreatures().RemoveFor(id);
}

void CAppCharaWorld::AttackWithSeaCreature(int id)
{
    if (CSeaScene* sea = CurrentSeaScene()) sea->GetSeaCreatures().AttackFor(id);
}
