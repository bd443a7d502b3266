#include "app/charaworld.h"

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "events/eventmanager.h"
#include "data/formatmsg.h"
#include "game/affairrecipes.h"
#include "game/model/commandcontroller.h"
#include "scenes/mainscene.h"
#include "scenes/seascene.h"
#include "world/characters/rycharacter.h"

BOOL CAppCharaWorld::HasMainScene()
{
    CMainFrame* frame = GetMainFrame();
    return frame && frame->GetMainScene() ? TRUE : FALSE;
}

int CAppCharaWorld::GetFieldKind() { return m_app.GetGameCore().GetCurrentAreaKind(); }

BOOL CAppCharaWorld::LookupPartByte9(int partId, BYTE* value)
{
    const BYTE* record = m_app.GetCharaPartTables()->LookupCharaPartById(2, partId);
    if (!record) return FALSE;
    *value = record[9];
    return TRUE;
}

BOOL CAppCharaWorld::GetGroundHeight(float x, float z, float* height)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    if (!scene) return FALSE;
    *height = scene->GetGroundHeight(x, z);
    return TRUE;
}

BOOL CAppCharaWorld::IsWalkable(float x, float z)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    return scene && scene->CanMoveTo(x, z);
}

BOOL CAppCharaWorld::FindPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count)
{
    if (maxPoints < 2) return FALSE;
    points[0] = fromX, points[1] = fromZ, points[2] = toX, points[3] = toZ;
    *count = 2;
    return TRUE;
}

CRyCharacter* CAppCharaWorld::FindCharacter(int id)
{
    return dynamic_cast<CRyCharacter*>(m_app.GetGameCore().FindCharacter(id));
}

int CAppCharaWorld::GetOwnCharacterId() { return m_app.GetGameCore().GetMyCharacterId(); }

BOOL CAppCharaWorld::IsSeaBattleActive() { return m_app.GetSeaBattle().IsFirstFieldSet(); }

BOOL CAppCharaWorld::IsSeaBattleParticipant(int id) { return m_app.GetSeaBattle().IsParticipantId(id); }

BOOL CAppCharaWorld::IsOnSecondSide(int id) { return m_app.GetSeaBattle().IsInSecondSide(id); }

BOOL CAppCharaWorld::IsPartyMember(int id) { return m_app.GetParty().Contains(DWORD(id)); }

BOOL CAppCharaWorld::IsPartyLeader(int id)
{
    return m_app.GetParty().GetLeader() && m_app.GetParty().GetLeaderId() == DWORD(id);
}

BOOL CAppCharaWorld::IsClientFlagSet(DWORD flag) { return m_app.GetDataContext().GetClientFlags().IsSet(flag); }

BOOL CAppCharaWorld::IsEventRunning()
{
    CEventManager* events = m_app.GetEventManager();
    return events && events->IsEventRunning();
}

BOOL CAppCharaWorld::CanPlayerAct() { return m_app.GetGameCore().CanPlayerAct(); }

BOOL CAppCharaWorld::IsOwnInLandBattle() { return m_app.GetLandBattle().IsActive(); }

int CAppCharaWorld::GetLandBattleState(int id)
{
    const SLandBattleSlot* slot = m_app.GetLandBattle().FindMember(id);
    return slot ? int(slot->nState) : 0;
}

int CAppCharaWorld::GetCommandTargetCharacter()
{
    CCommandController* controller = GetCommandController();
    if (!controller) return 0;
    const SCommandTarget& target = controller->GetTarget();
    return target.kind == SCommandTarget::KIND_CHARACTER ? int(target.id) : 0;
}

BOOL CAppCharaWorld::IsRequestListOpen()
{
    CCommandController* controller = GetCommandController();
    return controller && GetCommandTargetCharacter() != 0 && controller->IsCommandActive();
}

BOOL CAppCharaWorld::IsScreenDark() { return GetScreenFade().IsDark(); }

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

void CAppCharaWorld::ShowGameMessage(int id) { AddSystemMessage(FormatGameMessage(DWORD(id))); }

BOOL CAppCharaWorld::IsChatInputActive()
{
    const CMainFrame* frame = GetMainFrame();
    return frame && frame->IsChatInputFocused() ? TRUE : FALSE;
}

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

void CAppCharaWorld::CreateSeaCreature(int id, int model, int behaviour, int row)
{
    if (CSeaScene* sea = CurrentSeaScene()) sea->GetSeaCreatures().Add(id, model, behaviour, row);
}

void CAppCharaWorld::RemoveSeaCreatures(int id)
{
    if (CSeaScene* sea = CurrentSeaScene()) sea->GetSeaCreatures().RemoveFor(id);
}
