/*
 * Places marker models in the world: one at the point of a move order, a set around the own ship
 * for its heading, and one on the current command target. Each overlay loads its models in Attach,
 * works out their world matrices in Update and draws them in DrawSolid through the shared
 * DrawMarkers pass. The first two are started by commands and run on a life that Update counts
 * down. The third looks up the target on every Update and is hidden unless that run finds
 * something to mark.
 */
#include "hud/overlays/targetmarkers.h"

#include <algorithm>
#include <cmath>

#include "data/fieldobjectlist.h"
#include "data/gamecore.h"
#include "draw2d/uitables.h"
#include "engine3d/core/math3d.h"
#include "engine3d/device/device.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandtargets.h"
#include "game/commands/commandwindow.h"
#include "game/model/battlestate.h"
#include "hud/overlays/accessorymanager.h"
#include "settings/sound/soundsystem.h"
#include "world/characters/charactermodelhost.h"
#include "world/characters/charaworld.h"
#include "world/characters/rycharacter.h"

namespace {

constexpr DWORD kTextureType = 0;
constexpr DWORD kModelType = 1;
constexpr DWORD kMotionType = 2;
constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
// A life at or below this counts as ended when the heading indicator decides whether to play its
// sound.
constexpr float kFloatEpsilon = 1.1920929e-7f;

const D3DXVECTOR4 kUp(0.0f, 1.0f, 0.0f, 0.0f);

CRyCharacter* Own()
{
    CGameCore* core = GetAccessoryGameCore();
    // Null without a core or when the player's character is of another class; the callers must
    // check.
    return core ? dynamic_cast<CRyCharacter*>(core->GetMyCharacter()) : nullptr;
}

// A ship's size in world units: its kind's length from bow to stern.
float ShipSize(const CRyCharacter& character)
{
    CCharaWorldRegistration* registration = CCharaWorldRegistration::Find();
    ICharaRecords* records = registration ? registration->GetRecords() : nullptr;
    SCharaShipKindSize size;
    // 0 stands for an unknown size. The heading models then shrink to nothing, while the scope
    // falls back to its smallest sea scale.
    if (!records || !records->GetShipKindSize(character.m_values.byShipLook[0], &size)) return 0.0f;
    // A bow of 30 and a stern of 20 give 5000.
    return float(size.bow + size.stern) * 100.0f;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// The rotation facing the direction (up (0, 1, 0)), moved to the point.
D3DXMATRIX Facing(const D3DXVECTOR4& direction, float x, float y, float z)
{
    D3DXMATRIX m = Identity();
    MatrixFromDirection(&m, direction, kUp);
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXMATRIX Scaled(const D3DXMATRIX& m, float s)
{
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, s, s, s);
    // The scale comes first, so it enlarges the model about its own origin and leaves the position
    // in m alone.
    return scale * m;
}

// Normalised in the three components, w 0.
D3DXVECTOR4 Direction(const float v[4])
{
    D3DXVECTOR4 d(v[0], v[1], v[2], 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero vector stays zero instead of being divided by its length.
    if (length > 0.0f) d = D3DXVECTOR4(d.x / length, d.y / length, d.z / length, 0.0f);
    return d;
}

// Turned about the y axis by the angle (the sense of a rotation matrix
// about y: (0, 0, 1) turns towards +x).
D3DXVECTOR4 TurnY(const D3DXVECTOR4& d, float angle)
{
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, angle);
    return Times(d, turn);
}

// The lit pass of a marker model: the states of the marker pass around the
// opaque and the translucent draws.
template <class F>
void DrawMarkers(C3DDevice& device, DWORD cull, BOOL normalize, F draw)
{
    CDXStateStack& stack = device.GetStateStack();
    stack.Push(device);
    device.SetMultiSampleAntiAlias(TRUE);
    device.SetCullMode(cull);
    device.SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    device.SetLighting(TRUE);
    // Needed for scaled world matrices, which would otherwise stretch the normals and change the
    // lighting.
    if (normalize) device.SetNormalizeNormals(TRUE);
    device.SetAlphaBlendEnable(FALSE);
    draw([&](CMotionModelObject& model) { model.DrawOpaque(&device); });
    device.SetAlphaBlendEnable(TRUE);
    draw([&](CMotionModelObject& model) { model.DrawTranslucent(&device); });
    if (normalize) device.SetNormalizeNormals(FALSE);
    device.SetStreamSource(0, nullptr, 0);
    device.SetDeviceTexture(0, nullptr);
    device.SetMultiSampleAntiAlias(FALSE);
    stack.Pop(device);
}

}  // namespace

std::unique_ptr<CMotionModelObject> LoadMarkerModel(DWORD model, DWORD textures, DWORD motion)
{
    if (!FindResourceManager()) return nullptr;
    C3DResource* data = LoadResourceNow(kModelType, model);
    C3DResource* texture = LoadResourceNow(kTextureType, textures);
    // Motion 0 means a model without movement. A motion that was asked for but not found makes the
    // whole load fail.
    C3DResource* moves = motion ? LoadResourceNow(kMotionType, motion) : nullptr;
    auto* modelData = data ? static_cast<CModelData*>(data->QueryType(CModelData::GetClassTypeID())) : nullptr;
    std::unique_ptr<CMotionModelObject> object;
    if (modelData && texture && (moves || !motion)) {
        object = std::make_unique<CMotionModelObject>();
        object->SetModelData(modelData);
        object->SetTextureData(texture, 0);
        if (moves) object->SetMotion(moves, 1, 0.0f, 0.0f);
    }
    // The references taken by the loads are given up on success and on failure alike, which is why
    // each pointer is tested.
    for (C3DResource* r : {data, texture, moves})
        if (r) r->Release();
    return object;
}

// ---------------------------------------------------------------------------
// The move marker

int CMoveTarget::OnCommand(int command, void* parameter)
{
    if (command != 0 || !parameter) return 0;
    const auto* point = static_cast<const float*>(parameter);
    m_vPoint = D3DXVECTOR4(point[0], point[1], point[2], point[3]);
    // A new order restarts the life, even while the marker is still showing.
    m_fTime = 1.0f;
    return 1;
}

bool CMoveTarget::Attach(IAccessoryScene* scene)
{
    m_pModel = LoadMarkerModel(kModel, kTextures, kMotion);
    // A failed load leaves the scene unset and refuses the attachment.
    if (!m_pModel) return false;
    m_pScene = scene;
    m_fTime = 0.0f;
    return true;
}

void CMoveTarget::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    m_pModel.reset();
    m_pScene = nullptr;
}

void CMoveTarget::Update(float elapsed)
{
    if (!m_pModel || m_fTime <= 0.0f) return;
    // The life runs from 1 to 0 in about three seconds.
    m_fTime = std::max(0.0f, m_fTime - 0.33f * elapsed);
    // Three turns a life unit: one turn a second at the ageing above.
    const float angle = float(int(std::trunc(m_fTime * 1080.0f)) % 360) * kDegree;
    // At life 0.5 the angle is 540 degrees, taken as 180. The rotation fills the whole matrix, so
    // the position must be written after it.
    D3DXMatrixRotationY(&m_world, angle);
    m_world._41 = m_vPoint.x;
    m_world._42 = m_vPoint.y;
    m_world._43 = m_vPoint.z;
    m_pModel->SetWorldMatrix(m_world);
    m_pModel->Update(elapsed);
    const CRyCharacter* own = Own();
    if (!own) return;
    auto distanceSq = [this](const float p[4]) {
        // Squared distances spare the root: the limits of 100 and 2500 below stand for 10 and 50
        // units.
        const float dx = p[0] - m_vPoint.x, dy = p[1] - m_vPoint.y, dz = p[2] - m_vPoint.z;
        return dx * dx + dy * dy + dz * dz;
    };
    // A newer order elsewhere, or arrived near the end of the life.
    const bool newerOrder = distanceSq(own->m_vMoveTarget) > 100.0f;
    // Arrival counts once the life is below 0.84, about half a second in, so an order close to the
    // character still shows briefly. A changed move target ends the marker at once.
    if (newerOrder || (m_fTime < 0.84f && distanceSq(own->m_vPosition) < 2500.0f)) m_fTime = 0.0f;
}

void CMoveTarget::DrawSolid(C3DDevice* device)
{
    if (!device || IsHudHiddenByEvent(m_pScene) || !m_pModel || m_fTime <= 0.0f) return;
    DrawMarkers(*device, D3DCULL_CW, FALSE, [this](auto draw) { draw(*m_pModel); });
}

// ---------------------------------------------------------------------------
// The heading indicator

int CTurnTarget::OnCommand(int command, void* parameter)
{
    switch (command) {
    case 0:
        if (!parameter) return 0;
        Show(static_cast<const STurnTargetShow*>(parameter)->direction,
             static_cast<const STurnTargetShow*>(parameter)->value);
        return 1;
    case 1: {
        if (!parameter) return 0;
        const auto* turn = static_cast<const STurnTargetTurn*>(parameter);
        Turn(turn->from, turn->to, turn->value, turn->sense);
        return 1;
    }
    // The one command here that needs no parameter.
    case 2: Finish(); return 1;
    default: return 0;
    }
}

bool CTurnTarget::Attach(IAccessoryScene* scene)
{
    for (int i = 0; i < kModels; ++i) {
        m_world[size_t(i)] = Identity();
        // Model and texture numbers run on from their bases in step, and motion 0 loads them
        // without movement.
        m_models[size_t(i)] = LoadMarkerModel(kModelBase + DWORD(i), kTextureBase + DWORD(i), 0);
        if (!m_models[size_t(i)]) return false;
    }
    m_pScene = scene;
    return true;
}

void CTurnTarget::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    for (auto& model : m_models) model.reset();
    m_pScene = nullptr;
}

void CTurnTarget::Show(const float direction[4], DWORD value)
{
    // The sound plays when the indicator appears, not when one already showing is renewed.
    if (m_fTime <= kFloatEpsilon) PlaySoundEffectEx(kShowSound, 0, 0);
    m_vShown = Direction(direction);
    m_fTime = 1.0f;
    m_dwValue = value;
    // A negative timer means that no turn is running, so the life starts to run down with the next
    // Update.
    m_fTurnTimer = -1.0f;
    m_fSpin = 0.0f;
}

void CTurnTarget::Turn(const float from[4], const float to[4], DWORD value, int sense)
{
    if (m_fTime <= kFloatEpsilon) PlaySoundEffectEx(kShowSound, 0, 0);
    m_vShown = Direction(from);
    m_vGoal = Direction(to);
    m_fTime = 1.0f;
    // Update looks only at the sign of this timer and does not count it down. While it is positive
    // the life stands still, so the indicator stays for as long as the turn takes.
    m_fTurnTimer = 3.0f;
    m_dwValue = value;
    m_nSense = sense;
    m_fSpin = 0.0f;
}

void CTurnTarget::Finish()
{
    m_fTurnTimer = -1.0f;
    // Half a second remains. The next Update that takes time off brings the life below 0.5, where
    // GetDrawnModels leaves out the arrow.
    if (m_fTime > 0.0f) m_fTime = 0.5f;
}

bool CTurnTarget::TurnStep()
{
    const float dot = m_vShown.x * m_vGoal.x + m_vShown.y * m_vGoal.y + m_vShown.z * m_vGoal.z;
    // Within 4.5 degrees the heading snaps to the goal. The window is wider than the 3 degree
    // step, so a level turn cannot jump across it: from 10 degrees off it goes to 7, then 4, and
    // the third call snaps.
    if (std::fabs(dot) >= std::cos(4.5f * kDegree)) {
        m_vShown = m_vGoal;
        return true;
    }
    // The step is per call, so the speed of the turn follows the update rate. Sense 1 turns
    // towards negative angles, any other value towards positive ones.
    m_vShown = TurnY(m_vShown, m_nSense == 1 ? -3.0f * kDegree : 3.0f * kDegree);
    return false;
}

void CTurnTarget::Update(float elapsed)
{
    // This comes before the ageing, so the update that reaches the goal also starts the countdown.
    if (m_fTurnTimer > 0.0f && TurnStep()) m_fTurnTimer = -1.0f;
    if (m_fTime > 0.0f && m_fTurnTimer <= 0.0f) m_fTime -= elapsed;
    if (m_fTime <= 0.0f || !m_models[0]) return;
    const CRyCharacter* own = Own();
    if (!own) return;
    // A ship of size 8000 gives scale 1 and height 1360; at 4000 it is 0.5 and 1030.
    const float c = ShipSize(*own), k = c * 0.000125f, h = 700.0f + 660.0f * k;
    const float* p = own->m_vPosition;
    auto place = [&](int i, const D3DXMATRIX& world) {
        // Only the model is scaled. The distance of 0.6 ship sizes is already part of the world
        // matrix and must not shrink with it.
        m_world[size_t(i)] = Scaled(world, k);
        m_models[size_t(i)]->SetWorldMatrix(m_world[size_t(i)]);
        m_models[size_t(i)]->Update(elapsed);
    };
    // The arrow along the shown heading, above the ship.
    place(0, Translation(0.0f, 0.0f, 0.6f * c) * Facing(m_vShown, p[0], p[1] + h, p[2]));
    // The spinning marker, tilted, behind the arrow's tip.
    m_fSpin += m_nSense == 1 ? -elapsed * kPi * 0.5f : elapsed * kPi * 0.5f;
    while (m_fSpin > kPi) m_fSpin -= 2.0f * kPi;
    while (m_fSpin <= -kPi) m_fSpin += 2.0f * kPi;
    D3DXMATRIX spin, tilt;
    D3DXMatrixRotationZ(&spin, m_fSpin);
    D3DXMatrixRotationX(&tilt, -45.0f * kDegree);
    // Written into the tilt, the offset acts after spin and tilt, so the marker turns about its
    // own centre and not about the ship.
    tilt._41 = 0.0f;
    tilt._42 = h;
    tilt._43 = 0.6f * c;
    // With x and z reversed, the same forward offset lands on the side of the ship opposite the
    // arrow.
    const D3DXVECTOR4 back(-m_vShown.x, m_vShown.y, -m_vShown.z, 0.0f);
    place(1, spin * tilt * Facing(back, p[0], p[1], p[2]));
    // The compass markers, a quarter turn apart.
    D3DXVECTOR4 d(0.0f, 0.0f, -1.0f, 0.0f);
    // The directions run -z, +x, +z, -x. They are fixed in the world and do not follow the ship's
    // heading.
    for (int i = 2; i < kModels; ++i) {
        place(i, Translation(0.0f, 0.0f, 0.6f * c) * Facing(d, p[0], p[1] + 700.0f, p[2]));
        d = TurnY(d, -90.0f * kDegree);
    }
}

void CTurnTarget::GetDrawnModels(int* first, int* count) const
{
    *first = m_fTime >= 0.5f ? 0 : 1;
    *count = 0;
    if (m_fTime <= 0.0f) return;
    const CRyCharacter* own = Own();
    *count = own && own->HasStateFlag(kTwoModelsFlag) ? 2 - *first : kModels - *first;
}

void CTurnTarget::DrawSolid(C3DDevice* device)
{
    int first = 0, count = 0;
    GetDrawnModels(&first, &count);
    if (!device || IsHudHiddenByEvent(m_pScene) || !m_models[0] || count <= 0) return;
    DrawMarkers(*device, D3DCULL_NONE, TRUE, [&](auto draw) {
        for (int i = first; i < first + count; ++i) draw(*m_models[size_t(i)]);
    });
}

// ---------------------------------------------------------------------------
// The scope

D3DXVECTOR4 GetScopePoint(const CCoreCharacter& character) { return GetCharacterHeadAnchor(character); }

D3DXVECTOR4 GetObjectAnchorPoint(const CCoreFieldObject& object)
{
    const short kind = short(object.m_nKindValue);
    // Kinds 0 and 2 are marked at their full height, others at 0.6 of it: 200 gives 120.
    const float height = kind == 0 || kind == 2 ? object.m_fZ2 : 0.6f * object.m_fZ2;
    return D3DXVECTOR4(object.m_vPosition[0], object.m_vPosition[1] + height, object.m_vPosition[2], 1.0f);
}

bool CScopeTarget::Attach(IAccessoryScene* scene)
{
    const BOOL sea = scene && scene->IsAccessorySeaScene();
    // The model is chosen once here, so a change between sea and land needs a new Attach.
    m_pModel = sea ? LoadMarkerModel(kSeaModel, kSeaTextures, kSeaMotion) : LoadMarkerModel(kModel, kTextures, kMotion);
    if (!m_pModel) return false;
    m_pScene = scene;
    m_nShown = 0;
    return true;
}

void CScopeTarget::Detach(IAccessoryScene* scene)
{
    if (scene != m_pScene) return;
    m_pModel.reset();
    m_pScene = nullptr;
}

namespace {

// A battle or a card game takes the scope off the characters.
bool IsCharacterScopeBlocked()
{
    const CSeaBattleState* sea = CSeaBattleState::Find();
    const CLandBattleMembers* land = CLandBattleMembers::Find();
    ICharaWorld* world = GetCharaWorld();
    // Any of the three is enough, and a system that is absent does not block.
    return (sea && sea->IsActive()) || (land && land->IsActive()) || (world && world->IsCardGameRunning());
}

}  // namespace

void CScopeTarget::Update(float)
{
    // Cleared first, so that every early return below leaves the scope hidden.
    m_nShown = 0;
    m_world = Identity();
    const ICommandRun* controller = FindCommandRun();
    const ICommandTargets* targets = FindCommandTargets();
    CGameCore* core = GetAccessoryGameCore();
    if (!m_pModel || !controller || !targets || !controller->IsAttached() || !core) return;
    const SCommandTarget& target = targets->GetTarget();
    CRyCharacter* character =
        target.kind == SCommandTarget::KIND_CHARACTER ? FindAccessoryCharacter(target.id) : nullptr;
    const CCoreFieldObject* object =
        target.kind == SCommandTarget::KIND_OBJECT ? core->FindFieldObject(int(target.id)) : nullptr;
    const CAccessoryManager* manager = CAccessoryManager::Find();
    // A plate balloon over the same character takes the place of the scope.
    if (character && manager && manager->HasOverlay(ACCESSORY_PLATE_BALLOON, target.id)) return;
    // Kinds with this bit set, such as 2 and 3, get no scope.
    if (object && (short(object->m_nKindValue) & 2)) return;
    float scale = 1.0f;
    const bool atSea = core->IsAtSea();
    if (character) {
        if (!character->CanBeTargeted() || IsCharacterScopeBlocked()) return;
        const D3DXVECTOR4 point = GetScopePoint(*character);
        D3DXMatrixTranslation(&m_world, point.x, point.y, point.z);
        m_nShown = 1;
        // Ships up to size 8000 get the smallest scale of 2; one of 12000 gets 3.
        if (atSea && character->IsDrawable()) scale = std::max(2.0f, ShipSize(*character) / 4000.0f);
    } else if (object) {
        const short kind = short(object->m_nKindValue);
        const D3DXVECTOR4 anchor = GetObjectAnchorPoint(*object);
        if (kind != 0 && kind != 2) {
            D3DXMATRIX tilt;
            D3DXMatrixRotationX(&tilt, 40.0f * kDegree);
            tilt._41 = 0.0f;
            tilt._42 = 0.0f;
            // The scope is tilted by 40 degrees and set 30 units off the anchor along the object's
            // facing.
            tilt._43 = 30.0f;
            const D3DXVECTOR4 facing(object->m_vDirection[0], object->m_vDirection[1], object->m_vDirection[2], 0.0f);
            m_world = tilt * Facing(facing, anchor.x, anchor.y, anchor.z);
        } else {
            D3DXMatrixTranslation(&m_world, anchor.x, anchor.y, anchor.z);
            // At sea a height of 18000 gives 3, and anything up to 12000 gives 2.
            if (atSea) scale = std::max(2.0f, object->m_fZ2 / 6000.0f);
        }
        m_nShown = 1;
    }
    if (!m_nShown) return;
    // A fixed step of a thirtieth of a second, whatever time has passed, so the animation follows
    // the update rate.
    m_pModel->Update(1.0f / 30.0f);
    // Done last, as Scaled leaves the tilt and the anchor point as they were set.
    if (scale > 1.0f) m_world = Scaled(m_world, scale);
    m_pModel->SetWorldMatrix(m_world);
}

void CScopeTarget::DrawSolid(C3DDevice* device)
{
    if (!device || IsHudHiddenByEvent(m_pScene) || !m_pModel || !m_nShown) return;
    DrawMarkers(*device, D3DCULL_CW, TRUE, [this](auto draw) { draw(*m_pModel); });
}

// ---------------------------------------------------------------------------
// Entry points

void ShowMoveTarget(const float point[4])
{
    // The command parameter is not const, so a copy is passed instead of the caller's point.
    float copy[4] = {point[0], point[1], point[2], point[3]};
    if (CAccessoryManager* m = CAccessoryManager::Find()) m->SendCommand(ACCESSORY_MOVE_TARGET, 0, copy);
}

void ShowTurnTarget(const float direction[4], DWORD value)
{
    STurnTargetShow show;
    for (int i = 0; i < 4; ++i) show.direction[i] = direction[i];
    show.value = value;
    if (CAccessoryManager* m = CAccessoryManager::Find()) m->SendCommand(ACCESSORY_TURN_TARGET, 0, &show);
}

void TurnTurnTarget(const float from[4], const float to[4], DWORD value, int sense)
{
    STurnTargetTurn turn;
    for (int i = 0; i < 4; ++i) {
        turn.from[i] = from[i];
        turn.to[i] = to[i];
    }
    turn.value = value;
    turn.sense = sense;
    // Command 1 reads this as STurnTargetTurn, so the struct and the command number have to change
    // together.
    if (CAccessoryManager* m = CAccessoryManager::Find()) m->SendCommand(ACCESSORY_TURN_TARGET, 1, &turn);
}

void EndTurnTarget()
{
    if (CAccessoryManager* m = CAccessoryManager::Find()) m->SendCommand(ACCESSORY_TURN_TARGET, 2, nullptr);
}
