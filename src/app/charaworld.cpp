#include "app/charaworld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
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

BOOL CAppCharaWorld::GetGroundHeight(float x, float z, float* height)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    if (!scene) return FALSE;
    *height = scene->GetGroundHeight(x, z);
    return TRUE;
}

CRyCharacter* CAppCharaWorld::FindCharacter(int id)
{
    return dynamic_cast<CRyCharacter*>(m_app.GetGameCore().FindCharacter(id));
}

CRyCharacter* CAppCharaWorld::FindOwnCharacter()
{
    return dynamic_cast<CRyCharacter*>(m_app.GetGameCore().GetMyCharacter());
}

int CAppCharaWorld::GetOwnCharacterId() { return m_app.GetGameCore().GetMyCharacterId(); }

BOOL CAppCharaWorld::FindFieldObject(int id, SCharaFieldObject* object)
{
    CGameCore& core = m_app.GetGameCore();
    const CCoreFieldObject* found = core.FindFieldObject(id);
    const BYTE complete = FIELDOBJ_ACTIVE | FIELDOBJ_DETAIL_RECEIVED;
    if (!found || (found->GetFlags() & complete) != complete) return FALSE;
    for (int i = 0; i < 4; ++i) object->position[i] = found->m_vPosition[i];
    object->radius = found->GetRadius();
    object->name = found->GetTypeId() != 0 ? core.GetFieldObjectName(LONG(found->GetTypeId())) : CString();
    return TRUE;
}

void CAppCharaWorld::FireAtCommandTarget() { m_app.GetBattles().fire.FireAtCommandTarget(); }

BOOL CAppCharaWorld::IsEventRunning()
{
    CEventManager* events = m_app.GetEventManager();
    return events && events->IsEventRunning();
}

BOOL CAppCharaWorld::IsCardGameRunning() { return m_app.GetCardGameHost().IsCardGameRunning(); }

void CAppCharaWorld::SendCharaMode(int mode) { m_app.GetGameSocket()->SendCharaMode(mode, TRUE); }

BOOL CAppCharaWorld::SendExtraInfoRequest(int id)
{
    return m_app.GetGameSocket()->SendAppealCommentRequest(DWORD(id)) > 0;
}

namespace {
D3DXVECTOR4 Vec(const float v[4]) { return D3DXVECTOR4(v[0], v[1], v[2], v[3]); }
}  // namespace

void CAppCharaWorld::SendMoveStart(const float position[4], const float direction[4], float speed)
{
    m_app.GetGameSocket()->SendMoveStart(Vec(position), Vec(direction), speed);
}

void CAppCharaWorld::SendMoveStop(const float position[4], const float direction[4])
{
    m_app.GetGameSocket()->SendMoveStop(Vec(position), Vec(direction));
}

void CAppCharaWorld::SendPositionReport(const float position[4], float speed)
{
    m_app.GetGameSocket()->SendPositionReport(Vec(position), speed);
}

void CAppCharaWorld::SendSteer(const float position[4]) { m_app.GetGameSocket()->SendSteer(Vec(position)); }

void CAppCharaWorld::SendDirection(const float direction[4]) { m_app.GetGameSocket()->SendDirection(Vec(direction)); }

BOOL CAppCharaWorld::IsChatInputActive()
{
    const CMainFrame* frame = GetMainFrame();
    return frame && frame->IsChatInputFocused() ? TRUE : FALSE;
}

BOOL CAppCharaWorld::HasOverlay(int kind, int id) { return GetAccessoryManager().HasOverlay(kind, DWORD(id)); }
namespace {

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
