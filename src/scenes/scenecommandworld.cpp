/*
 * Answers the command controller from its current scene, the game core, the party and the map.
 * Characters and objects are looked up by id on each call instead of being kept, so a target that
 * has gone gives a false, empty or unset answer. The view test works in two stages for objects:
 * some part must be in view, and then the object's position must project near the screen.
 */
#include "scenes/scenecommandworld.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "engine3d/core/camera.h"
#include "game/commands/commandrun.h"
#include "game/model/party.h"
#include "hud/overlays/accessory.h"
#include "scenes/basescene.h"
#include "scenes/fieldobject.h"
#include "scenes/mainscene.h"
#include "scenes/scenecamera.h"
#include "world/characters/characontroller.h"
#include "world/characters/rycharacter.h"
#include "world/field/rymap.h"
#include "world/ships/shipmodel.h"

namespace {

// The state byte's bits the own menus and the war declaration read.
constexpr BYTE kPartyFlag = 0x02;
constexpr BYTE kSideA = 0x10;
constexpr BYTE kSideB = 0x20;

CGameCore* Core() { return CDataContext::Current().GetGameCore(); }

CRyCharacter* FindWorldCharacter(DWORD id)
{
    // Null when there is no game core, when the id is unknown, or when the character found is not
    // a CRyCharacter.
    CGameCore* core = Core();
    return core ? dynamic_cast<CRyCharacter*>(core->FindCharacter(int(id))) : nullptr;
}

BOOL InScreen(const CCamera& camera, const RECT& screen, const float position[4])
{
    const D3DXVECTOR4 point(position[0], position[1], position[2], 1.0f);
    return IsInView(&camera, UINT(screen.right), UINT(screen.bottom), point, nullptr) ? TRUE : FALSE;
}

}  // namespace

CRyCharacter* CSceneCommandWorld::OwnCharacter() const
{
    CGameCore* core = Core();
    return core ? dynamic_cast<CRyCharacter*>(core->GetMyCharacter()) : nullptr;
}

void CSceneCommandWorld::StopLandMovement()
{
    CRyCharacter* own = OwnCharacter();
    // At sea, or before the character is active and loaded, there is no land movement to stop.
    if (!own || !own->IsActiveAndLoaded() || IsAtSea()) return;
    if (ICharaLandControl* control = own->GetLandControl()) control->StopAndReport();
}

void CSceneCommandWorld::ResumeLandMove()
{
    CRyCharacter* own = OwnCharacter();
    if (!own || !own->CanAct()) return;
    // Only a land controller can resend its placement; with another kind the cast gives null and
    // nothing is sent.
    if (auto* land = dynamic_cast<CCharaControllerLand*>(own->GetController())) land->ResendPlacement();
}

BOOL CSceneCommandWorld::HasSceneCamera()
{
    const CMainScene* scene = m_controller.GetScene();
    return scene && scene->GetCamera() ? TRUE : FALSE;
}

BOOL CSceneCommandWorld::IsInCameraView(DWORD kind, DWORD id)
{
    const CMainScene* scene = m_controller.GetScene();
    const CCamera* camera = scene ? scene->GetCamera() : nullptr;
    CGameCore* core = Core();
    if (!camera || !core) return FALSE;
    RECT screen{0, 0, 0, 0};
    GetScreenRect(&screen);
    // The rectangle starts at zero, so if no size is filled in the target counts as out of view.
    if (screen.right <= 0 || screen.bottom <= 0) return FALSE;
    if (kind == SCommandTarget::KIND_CHARACTER) {
        const CCoreCharacter* c = core->FindCharacter(int(id));
        return c && InScreen(*camera, screen, c->m_vPosition);
    }
    if (kind != SCommandTarget::KIND_OBJECT) return FALSE;
    const auto* object = dynamic_cast<const CFieldObject*>(core->FindFieldObject(int(id)));
    if (!object) return FALSE;
    const SPickShape& shape = object->GetPickShape();
    BOOL seen = FALSE;
    // For a shape with points one visible corner is enough, and the loop ends there. Kinds 0 and
    // 2, and shapes without points, are judged by the object's position alone.
    if (shape.kind != 0 && shape.kind != 2 && shape.points) {
        for (int i = 0; i < shape.pointCount && !seen; ++i) {
            const D3DXVECTOR4& p = shape.points[i];
            const float corner[4] = {p.x, p.y, p.z, 1.0f};
            seen = InScreen(*camera, screen, corner);
        }
    } else {
        seen = InScreen(*camera, screen, object->m_vPosition);
    }
    if (!seen) return FALSE;
    D3DXVECTOR4 projected;
    const D3DXVECTOR4 position(object->m_vPosition[0], object->m_vPosition[1], object->m_vPosition[2], 1.0f);
    if (!ProjectToViewport(*camera, UINT(screen.right), UINT(screen.bottom), position, &projected)) return FALSE;
    // A seen corner does not suffice: the object's own position may lie at most a sixteenth of the
    // width outside the left or right edge. On a screen 1600 wide the margin is 100, so x from
    // -100 to 1700 passes. Height is not checked here.
    const float margin = float(screen.right) / 16.0f;
    return projected.x >= -margin && projected.x <= float(screen.right) + margin ? TRUE : FALSE;
}

void CSceneCommandWorld::CollectShipCrew(std::vector<DWORD>& ids)
{
    CMainScene* scene = m_controller.GetScene();
    if (!scene) return;
    scene->GetShipModels().ForEach([&](const CRyShipModel* model) {
        // Ids are appended, so whatever the caller's list already holds stays in it; hidden ships
        // add nothing.
        if (!model->IsHidden()) ids.push_back(DWORD(model->GetCharacterId()));
    });
}

CString CSceneCommandWorld::GetCharacterStatusText(DWORD id)
{
    CRyCharacter* c = FindWorldCharacter(id);
    if (!c) return CString();
    // The request goes out first, and the text returned is whatever the character holds at that
    // moment.
    if (c->NeedsExtraInfo()) c->RequestExtraInfo();
    return c->m_values.strComment;
}

SOwnMenuFacts CSceneCommandWorld::GetOwnMenuFacts()
{
    SOwnMenuFacts facts;
    CGameCore* core = Core();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    if (!own) return facts;
    // This flag comes from the own character's state byte, while the leader and member facts come
    // from the party model, so they are separate sources and can differ.
    facts.bPartyFlag = (own->m_values.byUserState & kPartyFlag) != 0;
    facts.bPartyLeader = m_party.IsLeader(DWORD(own->GetId()));
    facts.bPartyHasMembers = !m_party.IsEmpty();
    facts.bFlagByte = own->m_byMenuFlag != 0;
    facts.bCompany = own->GetCompanyValue() != 0;
    return facts;
}

BOOL CSceneCommandWorld::CanDeclareWarOn(DWORD characterId)
{
    CGameCore* core = Core();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    const CCoreCharacter* target = core ? core->FindCharacter(int(characterId)) : nullptr;
    // A non-null own character implies a game core, so core can be used in the later tests. The
    // own character, the target, a current area and both kind checks are all required.
    if (!own || !target || !m_map.GetCurrentArea() || !core->IsFieldKind0() || !m_map.IsTargetCurrentKind0())
        return FALSE;
    const BYTE mine = own->m_values.byUserState, theirs = target->m_values.byUserState;
    // The two must stand on opposite sides: 0x10 against 0x20 passes either way round, while 0x10
    // against 0x10, or a byte with neither bit, fails. Other bits, as in 0x12, do not matter.
    return ((mine & kSideB) && (theirs & kSideA)) || ((mine & kSideA) && (theirs & kSideB)) ? TRUE : FALSE;
}
