/*
 * Keeps animated sea creatures beside a character's ship and lets them strike it. The list owns
 * the creatures and finds them by character id; each creature owns a controller, a sound slot,
 * effects and a linked part model that is what gets drawn. Every frame the creature steps its
 * controller, which reads the ship's matrix and the creature's clock and places the creature, and
 * then the animation advances. NextMove chooses the next state, while Step plays the current one.
 * The model must be set before the target, because starting a controller measures the creature's
 * bounding box.
 */
#include "world/ships/seacreature.h"

#include <algorithm>
#include <cmath>

#include "data/charaparts.h"
#include "engine3d/core/math3d.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/objectrenderer.h"
#include "settings/sound/soundsystem.h"
#include "win32/crt_rand.h"
#include "world/characters/charactermodel.h"
#include "world/characters/charactermodelhost.h"
#include "world/characters/charatables.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr DWORD kTextureType = 0;
constexpr DWORD kModelType = 1;
constexpr DWORD kMotionType = 2;
// The loop sound of each kind.
constexpr int kLoopSounds[3] = {3592, 3594, 3593};

// Passes the load's reference on to the caller when the resource is a model. When it is not, the
// reference is dropped here, so a null result leaves nothing to release.
CModelData* AsModel(C3DResource* resource)
{
    auto* data = resource ? static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID())) : nullptr;
    if (resource && !data) resource->Release();
    return data;
}

D3DXVECTOR4 Position(const D3DXMATRIX& m) { return {m._41, m._42, m._43, 1.0f}; }

// The ship's heading with y dropped, normalised.
D3DXVECTOR4 HorizontalDirection(const D3DXMATRIX& m)
{
    D3DXVECTOR4 d(m._31, 0.0f, m._33, 0.0f);
    // A matrix whose z axis points straight up or down has no level heading; +z stands in, which
    // also avoids normalising a zero vector.
    if (Dot3(d, d) < 1e-12f) return {0.0f, 0.0f, 1.0f, 0.0f};
    Normalize3(&d, d);
    return d;
}

// v turned about the vertical by angle.
D3DXVECTOR4 TurnY(const D3DXVECTOR4& v, float angle)
{
    // A positive angle turns +z towards +x: (0, 0, 1) turned by a quarter turn becomes (1, 0, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

D3DXVECTOR4 Rotate(const D3DXQUATERNION& q, const D3DXVECTOR4& v)
{
    D3DXVECTOR4 out;
    RotateVectorByQuaternion(&out, q, v);
    return out;
}

// Expects a to be level and of unit length, as HorizontalDirection returns it. Only b is flattened
// and normalised here, and a b with no horizontal part gives the identity.
D3DXQUATERNION RotationBetween(const D3DXVECTOR4& a, D3DXVECTOR4 b)
{
    D3DXQUATERNION q(0.0f, 0.0f, 0.0f, 1.0f);
    b.y = 0.0f;
    b.w = 0.0f;
    if (Dot3(b, b) < 1e-12f) return q;
    Normalize3(&b, b);
    QuaternionFromVectors(&q, a, b);
    return q;
}

void Place(CRyOctopus& creature, const D3DXVECTOR4& position, const D3DXVECTOR4& facing)
{
    creature.SetPositionRotation(position, facing);
}

float Distance3(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The room between the ship and the creature along the creature's facing:
// the distance (with the ship's own y as the vertical term), less the
// ship's box along the facing and the creature's extent along z.
float Gap(CRyShipModel& ship, CRyOctopus& creature, const D3DXVECTOR4& creaturePosition)
{
    // With 1000 between the two, a ship reach of 300 and a creature extent of 200, the gap is 500.
    // A negative result means the boxes overlap.
    const D3DXVECTOR4 s = Position(ship.GetWorldMatrix());
    const float dx = creaturePosition.x - s.x, dz = creaturePosition.z - s.z;
    const float distance = std::sqrt(dx * dx + s.y * s.y + dz * dz);
    D3DXVECTOR4 low, high;
    ship.GetBoundingBox(&low, &high);
    // The facing in the ship's frame picks the box's reach along it.
    D3DXVECTOR4 facing(creature.GetWorldMatrix()._31, 0.0f, creature.GetWorldMatrix()._33, 0.0f);
    D3DXMATRIX inverse;
    InvertOrthonormalMatrix(&inverse, ship.GetWorldMatrix());
    D3DXVECTOR4 local;
    TransformDirection(&local, facing, inverse);
    // Each axis takes the larger side of the box, so bow and stern count alike. A local facing of
    // (0.6, 0, 0.8) with reaches of 100 and 400 gives 60 + 320 = 380.
    const float along = std::fabs(local.x) * std::max(std::fabs(low.x), std::fabs(high.x)) +
                        std::fabs(local.z) * std::max(std::fabs(low.z), std::fabs(high.z));
    D3DXVECTOR4 clow, chigh;
    creature.GetBoundingBox(&clow, &chigh);
    return distance - along - chigh.z;
}

}  // namespace

// Missing tables, a negative argument or an unknown appearance all end in a record around a null
// pointer, which callers must test before they read its model or texture.
SCharaPartRecord FindAnimalPart(int table, int partId)
{
    const CCharaPartTables* tables = FindCharaPartTables();
    if (!tables || table < 0 || partId < 0) return SCharaPartRecord{};
    const SCharaAppearanceRecord appearance{tables->LookupCharaPartById(2, partId)};
    const int variant = appearance ? appearance.Variant(0) : -1;
    return SCharaPartRecord{variant >= 0 ? tables->FindCharaPartRecord(table, 2, variant) : nullptr};
}

// The cast also turns a ship model of another class into null, so callers handle "no ship" and
// "not this kind of ship" in the same way.
CRyShipModel* FindCreatureShip(CRyCharacter* character)
{
    return character ? dynamic_cast<CRyShipModel*>(character->GetShipModel()) : nullptr;
}

// ---- The creature ---------------------------------------------------------------

CRyOctopus::CRyOctopus(int kind, int index) : m_nIndex(index), m_nKind(kind)
{
    if (kind < 2)
        m_pController = std::make_unique<CRyKrakenController>();
    else
        m_pController = std::make_unique<CRySharkController>();
    m_pSound = GetSoundSystem().AcquireSlot();
}

// The effects are connected to this creature, so they are destroyed before it goes. The loop is
// asked to stop before its slot is handed back.
CRyOctopus::~CRyOctopus()
{
    if (m_pSound) {
        m_pSound->RequestStop();
        GetSoundSystem().ReleaseSlot(m_pSound);
    }
    m_pController.reset();
    IShipModelHost* host = GetShipModelHost();
    CEffectManager* effects = host ? host->GetShipEffectManager(0) : nullptr;
    for (CEffectObject* effect : m_effects)
        if (effects) effects->DestroyEffect(effect);
    m_effects.clear();
    m_part.SetTextureData(nullptr, 0);
    m_part.AttachModelData(nullptr);
}

// The target is kept as an id and looked up at each use, so a character that has left the world
// yields null and not a stale pointer. Id 0 means no target.
CRyCharacter* CRyOctopus::FindTarget() const { return m_nTarget ? FindWorldCharacter(m_nTarget) : nullptr; }

// Works in two stages: a new table replaces the base model and its motion, then a new part id
// replaces the linked part. Each stage is skipped when its id has not changed.
void CRyOctopus::SetModel(int partTable, int partId)
{
    if (partTable != m_nTable) {
        const int motion = m_nMotion;
        // Setting -1 first makes the later SetMotion(motion) count as a change. Without it the
        // early return there would skip loading the motion for the new table.
        SetMotion(-1);
        m_nTable = partTable;
        if (partTable < 0) {
            SetModelData(nullptr);
            m_part.AttachModelData(nullptr);
            m_part.SetTextureData(nullptr, 0);
            m_nPartId = -1;
            return;
        }
        const CCharaPartTables* tables = FindCharaPartTables();
        const BYTE* record = tables ? tables->FindCharaPartTable(partTable) : nullptr;
        // The model number is stored low byte first: bytes 34 12 (hex) give 0x1234. Both 0 and
        // 0xFFFF are treated as no model.
        const WORD m = record ? WORD(record[0] | record[1] << 8) : WORD(0);
        if (m > 0 && m != 0xFFFF) {
            if (CModelData* data = AsModel(LoadResourceNow(kModelType, kCharaModelKey + m))) {
                SetModelData(data);
                static_cast<C3DResource*>(data)->Release();
            }
            SetMotion(motion);
        }
        // Forgetting the part id forces the part to be looked up again, since the same id may lead
        // to another record in the new table.
        m_nPartId = -1;
    }
    if (partId == m_nPartId || partId < 0) return;
    m_nPartId = partId;
    const SCharaPartRecord part = FindAnimalPart(m_nTable, partId);
    if (!part || part.Model() == 0xFFFF) {
        m_part.AttachModelData(nullptr);
        m_part.SetTextureData(nullptr, 0);
        return;
    }
    if (CModelData* data = AsModel(LoadResourceNow(kModelType, kCharaModelKey + part.Model()))) {
        m_part.AttachModelData(data);
        static_cast<C3DResource*>(data)->Release();
    }
    if (C3DResource* texture = LoadResourceNow(kTextureType, kCharaTextureKey + part.Texture())) {
        m_part.SetTextureData(texture, 0);
        texture->Release();
    }
    // The part follows this model's frames, which is why Update refreshes its linked matrices
    // after the base model has moved on.
    m_part.LinkToParent(this, 0);
}

// The number is remembered before anything is loaded. A motion asked for before a table is set is
// therefore picked up by SetModel, and one that cannot be found is not searched for again on every
// call.
void CRyOctopus::SetMotion(int motion)
{
    if (motion == m_nMotion) return;
    m_nMotion = motion;
    if (m_nTable < 0 || motion == -1) return;
    const int id = GetDirectionGraphicId(m_nTable, m_nTable, motion, 0);
    if (id < 0) return;
    C3DResource* resource = LoadResourceNow(kMotionType, 0xC90000u + DWORD(id));
    if (!resource) return;
    CMotionModelController::SetMotion(resource, GetGraphicTableValue(motion), 0.0f, 0.2f);
    resource->Release();
}

// Start runs once per change of target. The id must be stored first, because the controller's
// NextMove finds the ship through FindTarget.
void CRyOctopus::SetTarget(int characterId)
{
    if (characterId == m_nTarget) return;
    m_nTarget = characterId;
    if (CRyCharacter* character = FindTarget()) m_pController->Start(*this, character);
    if (m_pSound) {
        // Read after Start, so the loop sound begins where the controller has just put the
        // creature.
        const D3DXVECTOR4 at = Position(GetWorldMatrix());
        m_pSound->RequestPlay3D(kLoopSounds[std::clamp(m_nKind, 0, 2)], 0, at.x, at.y, at.z, 0);
    }
}

// Creates the effect and ties every part of it to this creature with no offset of its own. The
// list keeps the object so that Update can destroy it once it has died.
void CRyOctopus::AttachEffect(int effect)
{
    IShipModelHost* host = GetShipModelHost();
    CEffectManager* effects = host ? host->GetShipEffectManager(0) : nullptr;
    CEffectObject* object = effects ? effects->CreateRowEffect(effect, this) : nullptr;
    if (!object) return;
    for (int i = 0; i < object->GetPartCount(); ++i) {
        CEffectPart* part = object->GetPart(i);
        D3DXMatrixIdentity(&part->GetMatrix());
        part->SetConnector(static_cast<IAttachment*>(this), 0);
        part->Reset();
    }
    m_effects.push_back(object);
}

void CRyOctopus::Update(float dt)
{
    IShipModelHost* host = GetShipModelHost();
    CEffectManager* effects = host ? host->GetShipEffectManager(0) : nullptr;
    // A finished effect is destroyed and leaves the list in the same step, so the destructor
    // cannot destroy it a second time.
    std::erase_if(m_effects, [&](CEffectObject* effect) {
        if (effect->IsAlive()) return false;
        if (effects) effects->DestroyEffect(effect);
        return true;
    });
    // Without a target the creature is neither moved nor heard here, but its clock and animation
    // still run on.
    if (CRyCharacter* character = FindTarget()) {
        m_pController->Step(*this, character);
        const D3DXVECTOR4 at = Position(GetWorldMatrix());
        if (m_pSound) m_pSound->SetPosition(at.x, at.y, at.z);
        m_fSoundTimer -= dt;
        if (m_fSoundTimer < 0.0f) {
            m_fSoundTimer = kSoundPeriod;
            GetSoundSystem().PlayEffectAt(SOUND_BREATH, 0, at.x, at.y, at.z, 0);
        }
        // Zero or less means disarmed, so a strike armed once is heard once.
        if (m_fStrikeSoundTimer > 0.0f) {
            m_fStrikeSoundTimer -= dt;
            if (m_fStrikeSoundTimer <= 0.0f) GetSoundSystem().PlayEffectAt(SOUND_STRIKE, 0, at.x, at.y, at.z, 0);
        }
    }
    // The clock advances after the controller's step. A move that reset it this frame is therefore
    // first seen at dt, not at 0.
    m_fClock += dt;
    CModelObject::Update(dt);
    if (m_part.GetModelData()) m_part.UpdateLinkedFrameMatrices();
}

int CRyOctopus::IsVisible(C3DDevice* device, float* depth)
{
    return GetModelData() ? CMotionModelObject::IsVisible(device, depth) : 0;
}

// Only the linked part is drawn; the base model supplies the frames it moves with.
void CRyOctopus::DrawOpaque(C3DDevice* device)
{
    if (m_part.GetModelData()) m_part.DrawOpaque(device);
}

void CRyOctopus::DrawTranslucent(C3DDevice* device)
{
    if (m_part.GetModelData()) m_part.DrawTranslucent(device);
}

// The part's box is preferred because the part is what is seen, so Reach and Gap measure the
// visible body.
void CRyOctopus::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum)
{
    if (m_part.GetModelData())
        m_part.GetBoundingBox(minimum, maximum);
    else
        CMotionModelObject::GetBoundingBox(minimum, maximum);
}

float CRyOctopus::RadiusOf(CChildModelObject& model)
{
    D3DXVECTOR4 low, high;
    model.GetBoundingBox(&low, &high);
    // A box from (-3, 0, -8) to (4, 2, 6) gives 8; height plays no role.
    return std::max({std::fabs(low.x), std::fabs(high.x), std::fabs(low.z), std::fabs(high.z)});
}

float CRyOctopus::Reach(CRyShipModel* ship) { return RadiusOf(*this) + (ship ? RadiusOf(*ship) : 0.0f); }

// ---- The octopus ----------------------------------------------------------------

void CRyKrakenController::Start(CRyOctopus& creature, CRyCharacter* character)
{
    creature.SetMotion(0);
    CRyShipModel* ship = FindCreatureShip(character);
    // Without a ship the character's own x and z serve, at height 0 and heading +z.
    const D3DXMATRIX world = ship ? ship->GetWorldMatrix()
                                  : D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, character->m_vPosition[0], 0,
                                               character->m_vPosition[2], 1);
    const D3DXVECTOR4 s = Position(world);
    const D3DXVECTOR4 h = HorizontalDirection(world);
    const float reach = creature.Reach(ship);
    // A trial place at water level. Radii of 400 and 600 make a reach of 1000, so it lies 600
    // ahead of the ship.
    D3DXVECTOR4 p(s.x + 0.6f * reach * h.x, 0.0f, s.z + 0.6f * reach * h.z, 1.0f);
    // Gap reads the creature's facing from its world matrix, so the creature has to be placed once
    // before the gap can be measured.
    Place(creature, p, h);
    const float g = ship ? Gap(*ship, creature, p) : 0.0f;
    p = D3DXVECTOR4(p.x + g * h.x, -10000.0f, p.z + g * h.z, 1.0f);
    Place(creature, p, h);
    m_fDistance = std::fabs(g);
    // State 1 brings the creature up on the next NextMove that finds a ship. Until then it stays
    // at the depth set above.
    m_dwState = 1;
    NextMove(creature);
}

// Called on every Step, not just at the end of a move. States that are waiting return early and
// leave the clock running; a change of state falls through to the reset at the end.
void CRyKrakenController::NextMove(CRyOctopus& creature)
{
    CRyShipModel* ship = FindCreatureShip(creature.FindTarget());
    if (!ship) return;
    switch (m_dwState) {
    case 1:
    case 3:
    case 5:
    case 6: {
        const D3DXMATRIX& world = creature.GetWorldMatrix();
        // Keeps x, z and the facing and only lifts the creature to height 0.
        Place(creature, D3DXVECTOR4(world._41, 0.0f, world._43, 1.0f),
              D3DXVECTOR4(world._31, world._32, world._33, 0.0f));
        creature.SetMotion(8);
        creature.SetSurfaced(TRUE);
        creature.AttachEffect(CRyOctopus::EFFECT_SURFACE);
        m_dwState = 0;
        break;
    }
    case 0:
        // The strike depends on the clock alone: it comes once three seconds have passed since
        // surfacing, whether or not an attack was requested.
        if (creature.GetClock() < 3.0f) return;
        --m_nAttacks;
        ship->ApplyImpulse(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f));
        creature.ArmStrikeSound(3.0f);
        m_dwState = 4;
        break;
    case 4:
        // While the surfaced flag stands, nothing further happens in this state; Step just keeps
        // the creature with the ship.
        if (creature.IsSurfaced()) return;
        break;
    default: break;
    }
    creature.ResetClock();
}

void CRyKrakenController::Step(CRyOctopus& creature, CRyCharacter* character)
{
    NextMove(creature);
    CRyShipModel* ship = FindCreatureShip(character);
    const D3DXMATRIX world = ship ? ship->GetWorldMatrix()
                                  : D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, character->m_vPosition[0], 0,
                                               character->m_vPosition[2], 1);
    const D3DXVECTOR4 h = HorizontalDirection(world);
    // The height is carried over, so NextMove alone decides whether the creature is up or down.
    const float y = creature.GetWorldMatrix()._42;
    // With the ship at x 100, z 200 heading +z and a distance of 500, the creature sits at x 100,
    // z 700 and faces back along -z.
    Place(creature, D3DXVECTOR4(world._41 + m_fDistance * h.x, y, world._43 + m_fDistance * h.z, 1.0f),
          D3DXVECTOR4(-h.x, 0.0f, -h.z, 0.0f));
}

// ---- The sharks ------------------------------------------------------------------

void CRySharkController::Start(CRyOctopus& creature, CRyCharacter* character)
{
    const int i = creature.GetIndex();
    CRyShipModel* ship = FindCreatureShip(character);
    const D3DXVECTOR4 s = ship ? Position(ship->GetWorldMatrix())
                               : D3DXVECTOR4(character->m_vPosition[0], 0.0f, character->m_vPosition[2], 1.0f);
    // The index spreads the pack: sharks 0, 1 and 2 start a quarter turn apart, at 2, 2.5 and 3
    // times the reach. Each faces along its circle, not at the ship.
    const float angle = float(i) * kPi * 0.5f;
    const D3DXVECTOR4 d(std::sin(angle), 0.0f, std::cos(angle), 0.0f);
    const float D = (float(i) * 0.5f + 2.0f) * creature.Reach(ship);
    Place(creature, D3DXVECTOR4(s.x - D * d.x, -490.0f, s.z - D * d.z, 1.0f), TurnY(d, (float(i) + 1.5f) * kPi));
    // Even indices circle one way and odd ones the other.
    m_bDirection = (i + 1) % 2;
    creature.SetMotion(0);
    m_fCircleRadius = D;
    m_dwState = 1;
    // Without a ship this sets no move and the duration stays 0, so Step tries again each frame
    // until a ship is found.
    NextMove(creature);
}

// Stores a move relative to the ship's heading, so that Step can replay it while the ship sails
// and turns. It only records; the caller resets the clock and takes the starting facing.
void CRySharkController::SetMove(CRyOctopus& creature, const D3DXVECTOR4& move, float arc, float tilt, float radius,
                                 float forward, float rise, float speed)
{
    m_fArc = arc;
    m_fTilt = tilt;
    m_fRadius = radius;
    m_fForward = forward;
    m_fRise = rise;
    // Step adds a fresh wave height each frame, so the old one is taken out here or it would count
    // twice. A height of -470 on a wave of 20 is kept as -490.
    m_fStartHeight = creature.GetWorldMatrix()._42 - m_fWaveOffset;
    m_fMoveLength = Length3(move);
    CRyShipModel* ship = FindCreatureShip(creature.FindTarget());
    const D3DXVECTOR4 h = ship ? HorizontalDirection(ship->GetWorldMatrix()) : D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    m_moveRotation = RotationBetween(h, move);
    const float s = speed != 0.0f ? speed : 1000.0f;
    // The turning rate is speed over radius, capped at 1.25. At speed 1000, a radius of 2000 gives
    // 0.5, so an arc of 0.75 takes 1.5 s; a radius of 500 would give 2 and is capped, so it takes
    // 0.6 s.
    const float g = radius != 0.0f && s / radius < 1.25f ? s / radius : 1.25f;
    // The first non-zero value in this order sets the duration, and the others are spread over the
    // same time. The strike's 30 forward at speed 50 takes 0.15 s, and its whole drop of 3900
    // happens within that.
    if (forward != 0.0f)
        m_fDuration = std::fabs(forward) / (4.0f * s);
    else if (arc != 0.0f)
        m_fDuration = std::fabs(arc / g);
    else if (tilt != 0.0f)
        m_fDuration = std::fabs(tilt / g);
    else if (rise != 0.0f)
        m_fDuration = std::fabs(rise) / s;
    else
        m_fDuration = 0.5f;
}

void CRySharkController::Step(CRyOctopus& creature, CRyCharacter* character)
{
    // No move has been set yet; this also guards the division below.
    if (!(m_fDuration > 0.0f)) {
        NextMove(creature);
        return;
    }
    CRyShipModel* ship = FindCreatureShip(character);
    if (!ship) return;
    // Clamped to 1, so a late frame ends exactly where the move ends and does not overshoot.
    const float tau = std::min(creature.GetClock(), m_fDuration) / m_fDuration;
    // One direction sweeps up from 0, the other down from a full turn. An arc of 0.75 ends at 135
    // or at 225 degrees.
    const float alpha = m_bDirection ? tau * m_fArc * kPi : (2.0f - tau * m_fArc) * kPi;
    const float beta = tau * m_fTilt * kPi;
    const float phi = tau * m_fForward;
    const float rho = tau * m_fRise;
    const D3DXVECTOR4 a = Position(ship->GetWorldMatrix());
    const D3DXVECTOR4 h = HorizontalDirection(ship->GetWorldMatrix());
    // Both stored rotations are applied to the ship's heading of this frame, so the centre and the
    // path swing round with the ship.
    const D3DXVECTOR4 turned = Rotate(m_moveRotation, h);
    const D3DXVECTOR4 n(a.x + turned.x * m_fMoveLength, a.y + turned.y * m_fMoveLength, a.z + turned.z * m_fMoveLength,
                        1.0f);
    D3DXVECTOR4 H = TurnY(Rotate(m_startRotation, h), alpha);
    // The level direction from the centre of the arc out to the shark, at right angles to its
    // heading.
    D3DXVECTOR4 side = TurnY(H, 1.5f * kPi);
    side.y = 0.0f;
    if (Dot3(side, side) > 1e-12f) Normalize3(&side, side);
    D3DXVECTOR4 tilted;
    RotateVectorAxisAngle(&tilted, side, H, std::cos(beta), std::sin(beta));
    H = tilted;
    // Circling the other way puts the centre on the other flank. The flip follows the tilt, so
    // both directions tilt about the same axis.
    if (!m_bDirection) side = TurnY(side, kPi);
    D3DXVECTOR4 p(n.x + side.x * m_fRadius, 0.0f, n.z + side.z * m_fRadius, 1.0f);
    p.y = n.y + side.y * m_fRadius + m_fStartHeight + rho;
    H.w = 0.0f;
    if (Dot3(H, H) > 1e-12f) Normalize3(&H, H);
    p.x += H.x * phi;
    p.y += H.y * phi;
    p.z += H.z * phi;
    // Sampled at the final x and z, and kept so that SetMove can take it out of the next starting
    // height.
    m_fWaveOffset = ship->GetScene() ? ship->GetScene()->GetWaterHeight(p.x, p.z) : 0.0f;
    p.y += m_fWaveOffset;
    Place(creature, p, H);
    // Comes after Place, because the next move starts from the position and facing just set.
    if (creature.GetClock() >= m_fDuration) NextMove(creature);
}

// Starts the move of the current state and names the state to follow. Circling repeats in state 1;
// an attack runs 5, 6, 3, 0, 4, 2, 7 and back to 1. Without a ship nothing changes.
void CRySharkController::NextMove(CRyOctopus& creature)
{
    CRyShipModel* ship = FindCreatureShip(creature.FindTarget());
    if (!ship) return;
    const D3DXVECTOR4 a = Position(ship->GetWorldMatrix());
    const D3DXMATRIX& own = creature.GetWorldMatrix();
    D3DXVECTOR4 c(own._41, 0.0f, own._43, 1.0f);
    const D3DXVECTOR4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    // Reads c when called, so states that shift c to the centre of an arc must do so before
    // calling it.
    const auto offset = [&] { return D3DXVECTOR4(c.x - a.x, c.y - a.y, c.z - a.z, 0.0f); };
    const auto unit = [](D3DXVECTOR4 v) {
        v.w = 0.0f;
        if (Dot3(v, v) > 1e-12f) Normalize3(&v, v);
        return v;
    };
    switch (m_dwState) {
    case 1:
        SetMove(creature, zero, 0.75f, 0.0f, m_fCircleRadius, 0.0f, 0.0f, 0.0f);
        // The count is read as an arc starts, so after a request is seen the shark still swims
        // that 135-degree arc before it closes in.
        m_dwState = m_nAttacks < 1 ? 1 : 5;
        break;
    case 5: {
        // A distance of 2414 gives a radius of about 1000, with the centre about 1414 short of the
        // ship.
        const float f = Distance3(a, c) / 2.4142135f;
        const D3DXVECTOR4 u = unit(D3DXVECTOR4(a.x - c.x, a.y - c.y, a.z - c.z, 0.0f));
        c = D3DXVECTOR4(c.x + u.x * f, c.y + u.y * f, c.z + u.z * f, 1.0f);
        SetMove(creature, offset(), 0.625f, 0.0f, f, 0.0f, 50.0f, 4000.0f);
        m_dwState = 6;
        break;
    }
    case 6: {
        const D3DXVECTOR4 forward = unit(D3DXVECTOR4(own._31, 0.0f, own._33, 0.0f));
        // The centre lies one radius to the flank opposite to Step's side vector, so the new arc
        // begins where the shark already is and it does not jump.
        const D3DXVECTOR4 k = unit(TurnY(forward, m_bDirection ? 0.5f * kPi : 1.5f * kPi));
        c = D3DXVECTOR4(c.x + k.x * m_fRadius, c.y, c.z + k.z * m_fRadius, 1.0f);
        SetMove(creature, offset(), 0.125f, 0.0f, m_fRadius, 0.0f, -150.0f, 4000.0f);
        m_dwState = 3;
        break;
    }
    case 3: {
        // Overlapping boxes would give a negative run, so it stops at 0. The drop of 100 at speed
        // 5000 then sets the duration, 0.02 s.
        const float f = std::max(Gap(*ship, creature, c), 0.0f);
        SetMove(creature, offset(), 0.0f, 0.0f, 0.0f, f, -100.0f, 5000.0f);
        m_dwState = 0;
        break;
    }
    case 0: {
        // One request is used up per strike; any left over send the shark in again after it is
        // back on its circle.
        --m_nAttacks;
        creature.SetMotion(8);
        creature.AttachEffect(CRyOctopus::EFFECT_STRIKE);
        D3DXMATRIX inverse;
        InvertOrthonormalMatrix(&inverse, ship->GetWorldMatrix());
        D3DXVECTOR4 local;
        // The impulse is given in the ship's own axes, so it does not depend on the compass
        // heading. The signs of x and z are dropped: (-300, y, 400) becomes (300, y, 400).
        TransformDirection(&local, offset(), inverse);
        ship->ApplyImpulse(D3DXVECTOR4(std::fabs(local.x), local.y, std::fabs(local.z), 0.0f));
        SetMove(creature, offset(), 0.0f, 0.0f, 0.0f, 30.0f, -3900.0f, 50.0f);
        m_dwState = 4;
        break;
    }
    case 4:
        // With no radius this is a turn on the spot, 90 degrees in 0.4 s, which lays the shark's
        // flank towards the ship for the half circle that follows.
        SetMove(creature, offset(), 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        m_dwState = 2;
        break;
    case 2: {
        creature.SetMotion(0);
        // Half the missing distance is both the radius and the outward shift of the centre. With a
        // circle of 2000 and the shark at 800, e is 600 and the half circle ends at 2000.
        const float e = (m_fCircleRadius - Distance3(a, c)) * 0.5f;
        const D3DXVECTOR4 u = unit(offset());
        c = D3DXVECTOR4(c.x + u.x * e, c.y + u.y * e, c.z + u.z * e, 1.0f);
        // The rise of 4100 cancels the earlier ones of the attack: 50 - 150 - 100 - 3900 + 4100 =
        // 0.
        SetMove(creature, offset(), 1.0f, 0.0f, e, 0.0f, 4100.0f, 0.0f);
        m_dwState = 7;
        break;
    }
    case 7: {
        // The height is set outright below, so no wave may be subtracted from it; SetMove then
        // records exactly -490, as in Start.
        m_fWaveOffset = 0.0f;
        const D3DXVECTOR4 forward = unit(D3DXVECTOR4(own._31, 0.0f, own._33, 0.0f));
        Place(creature, D3DXVECTOR4(own._41, -490.0f, own._43, 1.0f), forward);
        SetMove(creature, zero, 0.25f, 0.0f, m_fCircleRadius, 0.0f, 0.0f, 0.0f);
        m_dwState = 1;
        break;
    }
    default: break;
    }
    creature.ResetClock();
    const D3DXMATRIX& now = creature.GetWorldMatrix();
    // Taken last, since state 7 places the creature again and the facing must be the one the new
    // move starts from.
    m_startRotation =
        RotationBetween(HorizontalDirection(ship->GetWorldMatrix()), D3DXVECTOR4(now._31, 0.0f, now._33, 0.0f));
}

// ---- The list ------------------------------------------------------------------------

void CRyOctopusList::Add(int characterId, int partTable, int partId, int kind)
{
    // Kind 2 makes a pack whose indices 0 to 2 give each shark its own angle, radius and
    // direction.
    const int count = kind == 2 ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        auto creature = std::make_unique<CRyOctopus>(kind, i);
        creature->SetModel(partTable, partId);
        creature->SetTarget(characterId);
        m_creatures.push_back(std::move(creature));
    }
}

int CRyOctopusList::CountFor(int characterId) const
{
    return static_cast<int>(std::count_if(m_creatures.begin(), m_creatures.end(),
                                          [&](const auto& c) { return c->GetTargetId() == characterId; }));
}

void CRyOctopusList::RemoveFor(int characterId)
{
    // Erasing a creature runs its destructor, which stops its loop and destroys its effects.
    std::erase_if(m_creatures, [&](const auto& c) { return c->GetTargetId() == characterId; });
}

BOOL CRyOctopusList::AttackFor(int characterId)
{
    std::vector<CRyOctopus*> own;
    for (auto& creature : m_creatures)
        if (creature->GetTargetId() == characterId) own.push_back(creature.get());
    if (own.empty()) return FALSE;
    // Only raises the count of the chosen creature; a shark acts on it when it next starts a
    // circling arc. The empty test above also keeps the remainder from dividing by zero.
    own[static_cast<size_t>(crt_rand()) % own.size()]->GetController().AddAttack();
    return TRUE;
}

void CRyOctopusList::Update(float dt)
{
    for (auto& creature : m_creatures) creature->Update(dt);
}

void CRyOctopusList::AddToRenderer(I3DObjectRenderer& renderer)
{
    // The renderer is handed plain pointers; the creatures remain owned by this list.
    for (auto& creature : m_creatures) renderer.Add(creature.get());
}
