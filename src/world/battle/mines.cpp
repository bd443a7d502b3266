/*
 * Keeps a sea battle's mines in a map by id and moves and draws them with one shared model.
 * Notices enter through PlaceMine, ArmMine, RemoveMine and ExplodeMine; Update then steps the
 * mines on the water and DrawMines poses the shared model for one mine after another. Both skip a
 * mine that is neither dropping nor has a nonzero state. PlaceMine relies on the order of its
 * setters, because the drop flag decides whether the owner sets height and tilt. Drawing needs
 * model data, which LoadModel supplies.
 */
#include "world/battle/mines.h"

#include <cmath>

#include "engine3d/core/random.h"
#include "engine3d/device/device.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/modelobject.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "net/protocol/notify_seabattle.h"
#include "world/battle/battlescene.h"
#include "world/battle/battleships.h"
#include "world/battle/beffect.h"
#include "world/characters/charactermodelhost.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace {

constexpr DWORD kTextureType = 0;
constexpr DWORD kModelType = 1;
constexpr DWORD kMineModelBase = 0x3000000;
constexpr DWORD kMineTextureBase = 0x3010000;
constexpr float kDropHeightHulls = 1.5f;
constexpr float kFullTurn = 6.2831855f;

// The orientation's rotation angle scaled, its axis kept; a zero
// quaternion (no rotation) stays as it is.
void ScaleAngle(D3DXQUATERNION& q, float scale)
{
    // In a unit quaternion the vector part has length sin(angle / 2) and w is cos(angle / 2), so
    // atan2 recovers the half angle. A 90° tilt scaled by 0.98 becomes 88.2° about the same axis.
    const float axis = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (axis < 1e-7f) return;
    const float angle = 2.0f * std::atan2(axis, q.w) * scale;
    const float s = std::sin(angle * 0.5f) / axis;
    q = D3DXQUATERNION(q.x * s, q.y * s, q.z * s, std::cos(angle * 0.5f));
}

}  // namespace

// ---- One mine ----------------------------------------------------------------------

void CMine::SetDropping(BOOL dropping)
{
    m_bDropping = dropping;
    if (!dropping) {
        m_qOrientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
        m_vPosition.y = 0.0f;
    }
}

// Needs the drop flag set beforehand: for a mine that is not dropping just the id is stored. With
// an unknown owner, height and tilt stay as they were; with a zero heading only the tilt does. A
// hull height of 200 starts the fall at 300.
void CMine::SetOwner(LONG id)
{
    m_nOwner = id;
    if (!m_bDropping) return;
    const CRyCharacter* owner = FindBattleCharacter(id);
    if (!owner) return;
    const D3DXVECTOR3 axis(owner->m_vHeading[0], owner->m_vHeading[1], owner->m_vHeading[2]);
    if (D3DXVec3LengthSq(&axis) > 0.0f) D3DXQuaternionRotationAxis(&m_qOrientation, &axis, D3DX_PI * 0.5f);
    const CRyShipModel* ship = FindBattleShipModel(owner);
    m_vPosition.y = ship ? ship->GetHullHeight() * kDropHeightHulls : 0.0f;
}

// The height in position[1] is ignored, so the drop height SetOwner has just set survives.
void CMine::SetPosition(const float position[4])
{
    m_vPosition.x = position[0];
    m_vPosition.z = position[2];
}

void CMine::SettleOnWater()
{
    // An ownerless mine keeps its height and tilt.
    if (m_nOwner == 0) return;
    m_vPosition.y = 0.0f;
    // All four parts are zero, which D3DXMatrixRotationQuaternion turns into the identity.
    // FloatStep computes c = 1 from it, the same as for an upright mine.
    m_qOrientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
}

D3DXMATRIX CMine::GetTransform() const
{
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &m_qOrientation);
    m._41 = m_vPosition.x;
    m._42 = m_vPosition.y;
    m._43 = m_vPosition.z;
    m._44 = 1.0f;
    return m;
}

// Forgets the effect after starting its fade, so a second call, such as the destructor's after
// RemoveMine, does nothing.
void CMine::StopEffect()
{
    if (!m_pEffect) return;
    m_pEffect->StartFade();
    m_pEffect = nullptr;
}

// Moves the mine by one frame: free fall while its box is clear of the water, damped bobbing once
// it touches. The marker is created on the first step that succeeds and keeps the kind chosen
// then.
void CMine::FloatStep(IBattleScene* scene, float width, float height, float water, float dt)
{
    if (!m_pEffect && scene) {
        m_pEffect = scene->CreateBattleEffect(m_bDropping ? MARKER_DROPPING : MARKER_FLOATING, this);
        if (m_pEffect) m_pEffect->SetPosition(m_vPosition);
    }
    // With w = cos(angle / 2), 2w² - 1 is the cosine of the tilt, so half is half the vertical
    // extent of the tilted box. For width 40 and height 60 it is 30 upright and 20 at 90°.
    const float c = std::fabs(2.0f * m_qOrientation.w * m_qOrientation.w - 1.0f);
    const float half = (std::sqrt(std::max(0.0f, 1.0f - c * c)) * width + c * height) * 0.5f;
    if (!(half > 0.0f)) {
        // A model without a box has no buoyancy to work with: the mine sits
        // at the water height.
        m_vPosition.y = water;
        m_fSpeed = 0.0f;
    } else if (half < m_vPosition.y - water) {
        m_fSpeed -= dt * kFallRate;
        m_vPosition.y += dt * m_fSpeed;
        // This branch starts with the box above the water, so the test holds just in the step that
        // brings it down to the surface, and the splash is not repeated while the mine floats.
        if (m_bDropping && m_vPosition.y <= water + half && scene) {
            D3DXMATRIX splash;
            D3DXMatrixIdentity(&splash);
            splash._41 = m_vPosition.x;
            splash._42 = water;
            splash._43 = m_vPosition.z;
            splash._44 = m_vPosition.w;
            scene->PostBattleEffect(SPLASH_EFFECT, splash);
        }
    } else {
        // The pull is zero at half * 0.5 below the water. With half = 30 a mine centred at water
        // level gets -15 / 30 * 980 = -490, one 30 below gets +490. Dividing by 1 + dt damps the
        // bobbing.
        m_fSpeed = (dt * ((water - (m_vPosition.y + 0.5f * half)) / half * kFallRate) + m_fSpeed) / (dt + 1.0f);
        ScaleAngle(m_qOrientation, 1.0f - dt);
        m_vPosition.y += dt * m_fSpeed;
    }
    m_fWaterHeight = water;
    // The marker stays on the water surface, not at the mine's own height.
    if (m_pEffect) m_pEffect->SetPosition(D3DXVECTOR4(m_vPosition.x, water, m_vPosition.z, m_vPosition.w));
}

// ---- Explosions --------------------------------------------------------------------

int MineExplosionEffect(LONG sizeValue)
{
    // Division truncates toward zero, so -4 to -1 also give 147, while -5 and below fall to the
    // default.
    switch (sizeValue / 5) {
    case 0: return 147;
    case 1: return 112;
    default: return 148;
    }
}

void PlayMineExplosion(IBattleScene* scene, const float position[4], LONG sizeValue)
{
    if (!scene) return;
    D3DXMATRIX transform;
    D3DXMatrixRotationY(&transform, engine::RandomUnitFloat() * kFullTurn);
    transform._41 = position[0];
    transform._42 = position[1];
    transform._43 = position[2];
    transform._44 = position[3];
    scene->PostBattleEffect(MineExplosionEffect(sizeValue), transform);
}

// ---- The battle's mines ------------------------------------------------------------

CSeaBattleMines& GetSeaBattleMines() { return CSeaBattleMines::Current(); }

CSeaBattleMines::CSeaBattleMines() : m_pModel(std::make_unique<CModelObject>()) {}

CSeaBattleMines::~CSeaBattleMines()
{
    DeleteAll();
    RemoveModel();
}

// Sending a known id again updates the same object. SetDropping runs in either case, so a re-sent
// mine with the place flag is put back upright at height 0.
CMine& CSeaBattleMines::AddOrUpdateMine(LONG id, LONG sizeValue, BOOL placeFlag)
{
    std::unique_ptr<CMine>& slot = m_mines[id];
    if (!slot) slot = std::make_unique<CMine>();
    slot->SetObjectId(id);
    slot->SetSizeValue(sizeValue);
    slot->SetDropping(placeFlag ? FALSE : TRUE);
    return *slot;
}

CMine* CSeaBattleMines::FindMine(LONG id)
{
    const auto it = m_mines.find(id);
    return it == m_mines.end() ? nullptr : it->second.get();
}

// The drop flag has to come before SetOwner, which reads it. Settling comes last because it
// overrides the height and tilt SetOwner may have set.
void CSeaBattleMines::PlaceMine(const CBFMineNotifyObj& notice, BOOL settle)
{
    CMine& mine = AddOrUpdateMine(notice.m_nValue, notice.m_nByteValue, notice.m_bHighFlag);
    mine.SetState(notice.m_bLowFlag ? 1 : 0);
    mine.SetOwner(notice.m_nID);
    const float position[4] = {notice.m_vPosition.x, notice.m_vPosition.y, notice.m_vPosition.z, notice.m_vPosition.w};
    mine.SetPosition(position);
    if (settle) mine.SettleOnWater();
}

// Returns FALSE and changes nothing for an unknown, dropping or already armed mine. Going from
// state 0 to 1 is what makes Update and DrawMines take the mine in.
BOOL CSeaBattleMines::ArmMine(LONG id)
{
    CMine* mine = FindMine(id);
    if (!mine || mine->IsDropping() || mine->GetState() == 1) return FALSE;
    mine->SetState(1);
    return TRUE;
}

void CSeaBattleMines::RemoveMine(LONG id)
{
    const auto it = m_mines.find(id);
    if (it == m_mines.end()) return;
    it->second->StopEffect();
    m_mines.erase(it);
}

void CSeaBattleMines::ExplodeMine(LONG id, BOOL ownBattle, const float position[4])
{
    // Without a known mine of the own battle the size stays 0, which plays effect 147. The size is
    // read before RemoveMine destroys the mine.
    LONG size = 0;
    if (const CMine* mine = ownBattle ? FindMine(id) : nullptr) {
        size = mine->GetSizeValue();
        RemoveMine(id);
    }
    PlayMineExplosion(GetBEffectScheduler().GetScene(), position, size);
}

void CSeaBattleMines::DeleteAll()
{
    for (auto& [id, mine] : m_mines) mine->StopEffect();
    m_mines.clear();
}

// The old model is dropped first, so a failed load leaves none: DrawMines then draws nothing and
// the mines sit at water height. A value of 0x00020005 loads model 0x3000005 and texture
// 0x3010002.
void CSeaBattleMines::LoadModel()
{
    const DWORD value = m_dwModelValue;
    RemoveModel();
    if (C3DResource* model = LoadResourceNow(kModelType, (value & 0xFFFFu) | kMineModelBase)) {
        if (auto* data = static_cast<CModelData*>(model->QueryType(CModelData::GetClassTypeID())))
            m_pModel->SetModelData(data);
        model->Release();
    }
    if (C3DResource* texture = LoadResourceNow(kTextureType, (value >> 16) | kMineTextureBase)) {
        m_pModel->SetTextureData(texture, 0);
        texture->Release();
    }
}

void CSeaBattleMines::RemoveModel()
{
    m_pModel->SetTextureData(nullptr, 0);
    m_pModel->SetModelData(nullptr);
}

void CSeaBattleMines::GetModelExtent(float* width, float* height) const
{
    *width = *height = 0.0f;
    if (!m_pModel->GetModelData()) return;
    D3DXVECTOR4 low;
    D3DXVECTOR4 high;
    m_pModel->GetBoundingBox(&low, &high);
    *width = high.x - low.x;
    *height = high.y - low.y;
}

void CSeaBattleMines::Update(IBattleScene* scene, float dt)
{
    if (!scene) return;
    float width = 0.0f;
    float height = 0.0f;
    GetModelExtent(&width, &height);
    for (auto& [id, mine] : m_mines) {
        if (!mine->IsDropping() && mine->GetState() == 0) continue;
        float water = 0.0f;
        // A failed water query ends the whole step, not just this mine's.
        if (!scene->GetBattleWaterHeight(mine->GetPosition().x, mine->GetPosition().z, &water)) return;
        mine->FloatStep(scene, width, height, water, dt);
    }
}

void CSeaBattleMines::DrawMines(C3DDevice* device, const std::function<void(const CMine&)>& beforeEach)
{
    if (!device || !m_pModel->GetModelData()) return;
    device->SetCullMode(D3DCULL_CW);
    for (auto& [id, mine] : m_mines) {
        if (!mine->IsDropping() && mine->GetState() == 0) continue;
        // The model is shared, so matrix, update, callback and draw must finish for one mine
        // before the next one's matrix is set.
        m_pModel->SetWorldMatrix(mine->GetTransform());
        m_pModel->Update(0.0f);
        if (beforeEach) beforeEach(*mine);
        m_pModel->DrawOpaque(device);
    }
}
