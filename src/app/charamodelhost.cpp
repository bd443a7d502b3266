// The application as the character models' host.
#include "app/mainframe.h"
#include "app/ryonlineapp.h"
#include "scenes/portscene.h"
#include "scenes/seascene.h"
#include "settings/options.h"
#include "settings/sound/soundsystem.h"

BOOL CRyOnlineApp::FindEquipWeapon(int itemId, int* sheathKind, int* displayId)
{
    const CDataEquipWeapon* weapon = m_gameCore.m_tables.m_equipWeapons.Find(static_cast<DWORD>(itemId));
    if (!weapon) return FALSE;
    // Field a is the sheath kind, field c the display id.
    if (sheathKind) *sheathKind = static_cast<SHORT>(weapon->m_a);
    if (displayId) *displayId = weapon->m_c;
    return TRUE;
}

// The current main scene's ground: the figures stand on its floor; a
// scene without one leaves them on the record they have.
BOOL CRyOnlineApp::QueryGroundAt(float x, float z, SCharaGroundInfo* info)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    return scene && scene->QueryGroundAt(x, z, info);
}

BOOL CRyOnlineApp::HasGround()
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    return scene && scene->GetGround() != nullptr;
}

// The main scene's character light: the land and building scenes light the
// figures with their sun at the weight given; the others keep the device's
// lights.
void CRyOnlineApp::SetCharacterLight(C3DDevice* device, const D3DXVECTOR4& position, float weight)
{
    CMainFrame* frame = GetMainFrame();
    if (CMainScene* scene = frame ? frame->GetMainScene() : nullptr) scene->SetCharacterLight(device, position, weight);
}

void CRyOnlineApp::PlaySoundEffect3D(int sound, const D3DXVECTOR4& position, int level)
{
    GetSoundSystem().PlayEffectAt(sound, 0, position.x, position.y, position.z, level);
}

// One of the three sounds of the step's kind, where the player is.
void CRyOnlineApp::PlayFootstepSound(int index) { PlayVariantSound(index); }

// ---- The ships' wind ------------------------------------------------------------

void CRyOnlineApp::GetShipWind(D3DXVECTOR4* wind, int* level)
{
    if (wind) *wind = SeaWindVector();
    const CCoreCharacter* own = m_gameCore.GetMyCharacter();
    if (level) *level = own ? int(own->GetWindForce()) : 0;
}

BOOL CRyOnlineApp::GetMainSceneWind(D3DXVECTOR4* wind)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    if (!scene) return FALSE;
    if (wind) scene->GetWind(*wind);
    return TRUE;
}

CEffectManager* CRyOnlineApp::GetShipEffectManager(int index)
{
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    return scene ? &scene->GetEffectManager(index) : nullptr;
}

void CRyOnlineApp::GetShipEffectScene(SEffectScene* out)
{
    *out = SEffectScene{};
    CMainFrame* frame = GetMainFrame();
    CMainScene* scene = frame ? frame->GetMainScene() : nullptr;
    out->seaScene = dynamic_cast<CSeaScene*>(scene) != nullptr;
    out->foamOn = scene && scene->IsFoamOn();
    out->portScene = dynamic_cast<CPortScene*>(scene) != nullptr;
    out->fieldKind = m_map.GetFieldKind();
    out->wakeSetting = GetGameOptions().GetWakeSetting();
}
