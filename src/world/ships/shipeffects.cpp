// The ship model's effects: positions, continuous effects, broadsides and
// hits, and the effect packages.
#include "world/ships/shipeffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/core/gametables.h"
#include "engine3d/core/math3d.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/models/modeldata.h"
#include "game/model/battlestate.h"
#include "settings/sound/soundsystem.h"
#include "win32/crt_rand.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

IMPLEMENT_TYPEID(CWakeEffectConnector)
IMPLEMENT_TYPEID(CSplashEffectConnector)

namespace {

constexpr float kPi = 3.14159265f;
// Squared distance within which a ship shows its continuous effects.
constexpr float kNearSquared = 1e10f;

// Dividing by 32768 keeps the result below 1 for a 15-bit rand. Hits relies on this: a draw equal
// to the full sum would count as a miss even with no misses left.
float Random01() { return static_cast<float>(crt_rand()) / 32768.0f; }

// Null when no host is set or the host has no such manager, so callers test the result before each
// use. Index 0 runs the shots, hits, splash and most state effects; index 1 runs the wakes, the
// type effect and state kind 8.
CEffectManager* Effects(int index)
{
    IShipModelHost* host = GetShipModelHost();
    return host ? host->GetShipEffectManager(index) : nullptr;
}

IShipModelHost::SEffectScene Scene()
{
    IShipModelHost::SEffectScene scene;
    if (IShipModelHost* host = GetShipModelHost()) host->GetShipEffectScene(&scene);
    return scene;
}

CRyCharacter* OwnCharacter() { return FindWorldCharacter(GetOwnWorldCharacterId()); }

BOOL SeaBattleRuns()
{
    const CSeaBattleState* battle = CSeaBattleState::Find();
    return battle && battle->IsActive();
}

D3DXVECTOR4 Row3(const D3DXMATRIX& m) { return {m._41, m._42, m._43, 1.0f}; }

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// An orthonormal basis whose z row is forward (y dropped when level), y
// near up, at a position.
D3DXMATRIX Basis(D3DXVECTOR4 forward, const D3DXVECTOR4& position, bool level)
{
    if (level) forward.y = 0.0f;
    forward.w = 0.0f;
    // A forward that points straight up becomes zero once its y is dropped, and a target at the
    // same point gives zero too. World z then stands in, because a zero vector has no direction to
    // build a basis from.
    if (Dot3(forward, forward) < 1e-12f) forward = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    D3DXMATRIX m = Identity();
    MatrixFromDirection(&m, forward, D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f));
    m._41 = position.x;
    m._42 = position.y;
    m._43 = position.z;
    m._44 = 1.0f;
    return m;
}

// Gives every part the same local matrix and connector. A null connector leaves the parts
// unattached, which MakeCannonEffect uses until its positions are posted.
void PlaceParts(CEffectObject& object, const D3DXMATRIX& matrix, vsg::IConnector* connector)
{
    for (int i = 0; i < object.GetPartCount(); ++i) {
        CEffectPart* part = object.GetPart(i);
        part->GetMatrix() = matrix;
        part->SetConnector(connector, 0);
    }
}

void Restart(CEffectObject* object)
{
    if (object) object->Reset();
}

// A missing effect is ignored, so callers can post to wakes and splash without checking which of
// them exist at the moment.
void SetVariable(CEffectObject* object, DWORD id, float value)
{
    if (!object) return;
    SEffectParam param = SEffectParam::Float(id, value);
    object->PostMessage(kEffectParameterMessage, &param);
}

// The index must name the manager that created the effect. The caller's pointer is cleared even
// when the manager is gone, so a second call does nothing and the start code sees the effect as
// missing.
void Destroy(int manager, CEffectObject*& object)
{
    if (!object) return;
    if (CEffectManager* effects = Effects(manager)) effects->DestroyEffect(object);
    object = nullptr;
}

// Indexed by state kind, in the same order as the cases of ShipStateConditionHolds: the effect
// row, then the sound, with -1 for none. Kind 5, for example, shows row 227 with sound 269, while
// kind 7 shows row 57 silently. A new kind needs an entry here, a case there and a larger
// kShipStateKinds.
constexpr SShipStateRow kStateRows[kShipStateKinds] = {
    {196, 3588}, {196, 3588}, {197, 3589}, {198, 3590}, {58, 3596},  {227, 269}, {56, 3587}, {57, -1},  {201, -1},
    {202, -1},   {228, -1},   {243, 863},  {236, -1},   {237, -1},   {238, -1},  {239, -1},  {206, -1}, {106, 791},
    {203, 3602}, {203, 3599}, {203, 3601}, {203, 3600}, {114, 3591}, {53, -1},   {54, -1},   {55, -1},
};

}  // namespace

// ---- Connectors --------------------------------------------------------------------

D3DXMATRIX* CWakeEffectConnector::GetMatrix(D3DXMATRIX* out, int)
{
    // Takes only x, z and the level heading from the ship, so heave, pitch and roll do not lift or
    // tilt the wake: it stays flat at height 0.
    const D3DXMATRIX& world = m_pOwner->GetWorldMatrix();
    *out = Basis(MatrixRow(world, 2), D3DXVECTOR4(world._41, 0.0f, world._43, 1.0f), true);
    return out;
}

D3DXMATRIX* CSplashEffectConnector::GetMatrix(D3DXMATRIX* out, int)
{
    const D3DXMATRIX& world = m_pOwner->GetWorldMatrix();
    // The offset goes through the full world matrix, so the point follows the pitching bow; its
    // height is then replaced by the water's there. Without a scene the hull's own height remains.
    D3DXVECTOR4 point = Times(D3DXVECTOR4(m_offset.x, m_offset.y, m_offset.z, 1.0f), world);
    if (IShipScene* scene = m_pOwner->GetScene()) point.y = scene->GetWaterHeight(point.x, point.z);
    *out = Basis(MatrixRow(world, 2), point, true);
    return out;
}

// ---- Helpers ---------------------------------------------------------------------

int CountShipEffectsThisFrame(float elapsed, float random, int left)
{
    // The fraction is settled by chance so that the average rate holds at any frame rate. A scaled
    // value of 1.3 gives 1, plus one more when random is below 0.3. The clamp keeps the result
    // within what is left, so the callers' counters do not go below 0.
    const float scaled = elapsed * kShipEffectsPerSecond;
    int n = static_cast<int>(std::floor(scaled));
    if (random < scaled - static_cast<float>(n)) ++n;
    return std::clamp(n, 0, std::max(left, 0));
}

void ShuffleCannonArray(CCannonPositionArray& array, UINT n)
{
    array.resize(n);
    for (UINT i = 0; i < n; ++i) array[i] = i;
    // Walks down from the end, swapping each entry with one at or before it, which gives a random
    // order without repeats. The divisor j + 1 is at least 1, and for n = 0 the loop does not run.
    for (int j = static_cast<int>(n) - 1; j >= 0; --j) std::swap(array[size_t(j)], array[size_t(crt_rand() % (j + 1))]);
}

const SShipStateRow& GetShipStateRow(int kind) { return kStateRows[std::clamp(kind, 0, kShipStateKinds - 1)]; }

BOOL ShipStateConditionHolds(int kind, const SShipStateOwner& o)
{
    // State kinds and flag bits are numbered differently, so a kind must not be used as a bit:
    // kind 5 tests bit 6, kind 9 bit 11 and kind 10 bit 10. The mask of kind 14 covers bits 18 to
    // 21, any of which is enough.
    const auto bit = [&](int b) { return (o.troubleFlags >> b) & 1u ? TRUE : FALSE; };
    const bool kind14 = o.kind >= 1 && o.kind <= 4;
    const bool harbour = o.fieldKind >= 6 && o.fieldKind <= 8 && o.portScene;
    switch (kind) {
    case 0: return bit(0);
    case 1: return bit(1);
    case 2: return bit(2);
    case 3: return bit(3);
    case 4: return bit(4);
    case 5: return bit(6);
    case 6: return bit(7);
    case 7: return bit(8);
    case 8: return bit(9);
    case 9: return bit(11);
    case 10: return bit(10);
    case 11: return bit(15);
    case 12: return bit(16);
    case 13: return bit(17);
    case 14: return (o.troubleFlags & 0x3C0000u) ? TRUE : FALSE;
    case 15: return bit(22);
    // The test depends on the owner's kind: 1 to 4 must hold key 80, while for others any state id
    // but 0 will do.
    case 16: return kind14 ? o.HoldsKey(80) : (o.stateId != 0 ? TRUE : FALSE);
    case 17: return o.hasTarget && o.inSeaBattle;
    case 18: return o.HoldsKey(602) || o.HoldsKey(38);
    case 19: return o.HoldsKey(603) || o.HoldsKey(39);
    case 20: return o.HoldsKey(601) || o.HoldsKey(37);
    case 21: return o.HoldsKey(600) || o.HoldsKey(36);
    case 22: return o.shipTypeByte == 72 && kind14 && o.inSeaBattle && o.takesPart;
    case 23: return harbour && o.sizeClass == 0;
    case 24: return harbour && o.sizeClass == 1;
    case 25: return harbour && o.sizeClass == 2;
    default: return FALSE;
    }
}

EShipShotClass ClassifyShipShot(int id)
{
    // The id ranges interleave, so both halves of each test matter: 138 is Magic, 139 is OneShot
    // and 165 is Magic again. Ids in the gaps, such as 111 to 115 or 147 to 164, fall through to
    // Attached.
    if ((id >= 107 && id <= 110) || (id >= 139 && id <= 146)) return EShipShotClass::OneShot;
    if ((id >= 116 && id <= 138) || (id >= 165 && id <= 179)) return EShipShotClass::Magic;
    return EShipShotClass::Attached;
}

// ---- Queries of the ship model --------------------------------------------------------

CShipEffectPosition* CRyShipModel::GetPositions() const { return m_pPositions; }

float CRyShipModel::GetHullHeight() const
{
    // The height is the y of the translation row of the first height record. Float scales the
    // sinking depth by it, and the effects use it to place points on the hull, so a ship without
    // the record still needs a usable default.
    D3DXMATRIX record;
    const CShipEffectPosition* positions = GetPositions();
    if (positions && positions->GetKindRecord(CShipEffectPosition::KIND_HEIGHT, 0, &record)) return record._42;
    return kDefaultHullHeight;
}

int CRyShipModel::GetCannonsPerSide() const
{
    const CShipEffectPosition* positions = GetPositions();
    if (!positions) return 5;
    // Rounds up for an odd number of cannons: 7 records give 4 a side. The value 5 is for a ship
    // with no position block; a block without cannon records gives 0.
    return static_cast<int>((positions->GetCount(CShipEffectPosition::KIND_CANNONS) + 1) / 2);
}

D3DXVECTOR4 CRyShipModel::GetTopPoint() const
{
    D3DXVECTOR4 low, high;
    const_cast<CRyShipModel*>(this)->GetBoundingBox(&low, &high);
    return {0.0f, high.y, 0.0f, high.w};
}

BOOL CRyShipModel::IsEffectActive() const
{
    const CRyCharacter* owner = GetCharacter();
    const CSeaBattleState* battle = CSeaBattleState::Find();
    // While a sea battle runs, another character's ship is judged by whether it takes part, not by
    // its active flag. The own ship, and every ship outside a battle, uses the flag.
    if (owner && !owner->IsOwnCharacter() && battle && battle->IsActive()) return battle->IsParticipant(owner->GetId());
    return m_bActive;
}

void CRyShipModel::PlayEffectRowSounds(int effect, const D3DXVECTOR4& position)
{
    SGraphicTableEntry row;
    if (!GetGraphicTableEntry(effect, &row)) return;
    for (int i = 0; i < 3; ++i) {
        // The row holds three sounds at values 5, 7 and 9, with 0xFFFF for none. The delays beside
        // them are not used here: all sounds start at once. UpdateShotPackages is the place that
        // honours the delays.
        const WORD sound = static_cast<WORD>(row.values[5 + 2 * i]);
        if (sound != 0xFFFF) GetSoundSystem().PlayEffectAt(sound, 0, position.x, position.y, position.z, 0);
    }
}

void CRyShipModel::PlaySoundAtShip(int sound)
{
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    const D3DXMATRIX& world = GetWorldMatrix();
    GetSoundSystem().PlayEffectAt(sound, 0, world._41, world._42 + (high.y - low.y) * 0.5f, world._43, 0);
}

D3DXMATRIX CRyShipModel::GetRowPositionMatrix(int effect) const
{
    D3DXMATRIX m = Identity();
    SGraphicTableEntry row;
    // The high byte of value 2 chooses the point in ship space: 1 is the top of the box above the
    // origin, 2 the origin itself, and others, or a missing row, the box centre. A value of 0x0100
    // therefore gives the top. The result is local, so callers still multiply by the world matrix
    // or attach a connector.
    const int mode = GetGraphicTableEntry(effect, &row) ? (static_cast<WORD>(row.values[2]) >> 8) & 0xFF : 0;
    if (mode == 1) {
        const D3DXVECTOR4 top = GetTopPoint();
        m._42 = top.y;
    } else if (mode != 2) {
        D3DXVECTOR4 low, high;
        const_cast<CRyShipModel*>(this)->GetBoundingBox(&low, &high);
        m._41 = (low.x + high.x) * 0.5f;
        m._42 = (low.y + high.y) * 0.5f;
        m._43 = (low.z + high.z) * 0.5f;
    }
    return m;
}

void CRyShipModel::ShuffleCannonPositions(int side)
{
    const CShipEffectPosition* positions = GetPositions();
    const UINT n = (positions ? positions->GetCount(side + 1) : 0) + 1;
    ShuffleCannonArray(m_cannons[side & 3], n);
}

// ---- The effect step -------------------------------------------------------------------

void CRyShipModel::UpdateEffects(float elapsed)
{
    // While the hull or sails are loading the whole step waits, timers included. Shots and hits
    // queued meanwhile keep their counts and are shown once loading is done.
    if (m_modelRequest.GetPendingCount() > 0 || m_sailRequest.GetPendingCount() > 0) return;
    if (!Effects(0) || !GetCharacter()) return;
    FadeMuzzleLights(elapsed);
    UpdateShotCounts(elapsed);
    UpdateHitCounts(elapsed);
    UpdateStatePackages(elapsed);
    UpdateShotPackages(elapsed);
    UpdateContinuousEffects();
    UpdateBattleBoost();
}

void CRyShipModel::StopEffects()
{
    // Ends what is already showing, without a fade. Broadsides and hits still queued in the count
    // lists are not dropped here.
    StopContinuousEffects();
    StopAllStatePackages();
    StopAllShotPackages();
}

// ---- Continuous effects ----------------------------------------------------------------

void CRyShipModel::UpdateContinuousEffects()
{
    // Runs each frame, so crossing the range starts or stops the effects by itself. The range is
    // 100000 units, compared squared to avoid a root. With no own character to measure from, the
    // effects stay as they are.
    if (CRyCharacter* own = OwnCharacter()) {
        const D3DXMATRIX& world = GetWorldMatrix();
        const float dx = world._41 - own->m_vPosition[0], dy = world._42 - own->m_vPosition[1],
                    dz = world._43 - own->m_vPosition[2];
        const bool near = m_bActive && dx * dx + dy * dy + dz * dz < kNearSquared;
        if (near)
            StartContinuousEffects();
        else
            StopContinuousEffects();
    }
    if (m_bActive && m_pTypeEffect && GetFrameCount() > 1) {
        const SModelFrame* frame = GetFrame(1);
        SetVariable(m_pTypeEffect, 20, frame && frame->world._42 < 0.0f ? 2.0f : 0.0f);
    }
}

// Called again every frame while the ship is near. The start helper accepts an effect that exists
// and creates just the missing ones, so a failed creation returns 0, keeps what was made before
// it, and is tried again next frame. A return of 1 also covers the cases where nothing should be
// shown.
int CRyShipModel::StartContinuousEffects()
{
    CRyCharacter* owner = GetCharacter();
    if (!GetModelData() || !owner) return 1;
    const IShipModelHost::SEffectScene scene = Scene();
    // These settings hold back new effects only; ones that are already running are left alone here
    // and end through StopContinuousEffects.
    if (!scene.seaScene || !scene.foamOn) return 1;
    const bool own = owner->IsOwnCharacter() != FALSE;
    if (scene.wakeSetting == 1 && !own) return 1;
    CEffectManager* first = Effects(0);
    CEffectManager* second = Effects(1);
    if (!first || !second) return 0;
    const SShipModelRecord* record = FindRecord();
    // The size class is read as a signed word and clamped, because it is added to row numbers
    // below and a stray value would pick an unrelated effect. A ship without a record counts as
    // class 0 here, whereas GetStateOwner takes 2.
    const int s = std::clamp(record ? int(SHORT(record->Word(SShipModelRecord::SIZE_CLASS))) : 0, 0, 2);
    // Other ships use rows 34 below the own ship's. For size class 1 the own ship gets wake rows
    // 44 and 50 and splash row 47, another ship 10, 16 and 13.
    const int o = own ? 0 : 34;
    const CShipEffectPosition* positions = GetPositions();
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    // Falls back to the end of the hull box when the ship has no record of the kind: low z for the
    // stern and high z for the bow.
    const auto endMatrix = [&](int kind, float z) {
        D3DXMATRIX m = Identity();
        if (!positions || !positions->GetKindRecord(kind, 0, &m)) {
            m = Identity();
            m._43 = z;
        }
        return m;
    };
    const auto start = [&](CEffectManager* effects, CEffectObject*& object, int row, const D3DXMATRIX& m,
                           vsg::IConnector* connector) {
        if (object) return true;
        object = effects->CreateRowEffect(row, this);
        if (!object) return false;
        PlaceParts(*object, m, connector);
        Restart(object);
        return true;
    };
    if (!start(second, m_pWake1, s + 43 - o, endMatrix(CShipEffectPosition::KIND_STERN, low.z), &m_wakeConnector))
        return 0;
    if (!start(second, m_pWake2, s + 49 - o, endMatrix(CShipEffectPosition::KIND_BOW, high.z), &m_wakeConnector))
        return 0;
    // The bow point goes into the connector and not into the part matrix, because the connector
    // looks up the water height at that point. It has to be set before the effect is placed and
    // reset, and the parts themselves stay at identity.
    if (!m_pSplash) {
        D3DXMATRIX bow;
        if (positions && positions->GetKindRecord(CShipEffectPosition::KIND_BOW, 0, &bow))
            m_splashConnector.SetOffset(Row3(bow));
        else
            m_splashConnector.SetOffset(D3DXVECTOR4(0.0f, 0.0f, high.z, 1.0f));
        if (!start(first, m_pSplash, s + 46 - o, Identity(), &m_splashConnector)) return 0;
    }
    if (HasTypeEffect() && !m_pTypeEffect) {
        const int row = 25 + (record ? int(record->Word(SShipModelRecord::TYPE_EFFECT)) : 0);
        if (!start(second, m_pTypeEffect, row, Identity(), &m_wakeConnector)) return 0;
    }
    return 1;
}

void CRyShipModel::StopContinuousEffects()
{
    // Each index has to match the manager used in StartContinuousEffects: the splash is made by
    // the first, the other three by the second.
    Destroy(1, m_pWake1);
    Destroy(1, m_pWake2);
    Destroy(1, m_pTypeEffect);
    Destroy(0, m_pSplash);
}

void CRyShipModel::RestartContinuousEffects()
{
    // The controller calls this after Float has measured the jump as movement. Clearing the
    // velocity keeps one frame of enormous speed from reaching whatever reads it next, and the
    // resets begin the wakes and splash afresh at the new place.
    m_float.velocity = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Restart(m_pWake1);
    Restart(m_pWake2);
    Restart(m_pSplash);
}

void CRyShipModel::UpdateBattleBoost()
{
    const BOOL battle = SeaBattleRuns();
    // The flag remembers the last state, so the values are posted once when a battle begins and
    // once when it ends, not every frame.
    if (battle == m_bBattleBoost) return;
    m_bBattleBoost = battle;
    SetVariable(m_pWake1, 20, battle ? 6.0f : 2.0f);
    SetVariable(m_pWake1, 4, battle ? 1.5f : 1.0f);
    SetVariable(m_pWake2, 20, battle ? 3.0f : 1.0f);
    SetVariable(m_pWake2, 4, battle ? 1.5f : 1.0f);
    SetVariable(m_pSplash, 20, battle ? 96.0f : 32.0f);
}

// ---- Broadsides and hits ---------------------------------------------------------------

void CRyShipModel::AddShotEffect(int side, int muzzleEffect, int smokeEffect, int count, const D3DXVECTOR4& direction,
                                 int extra)
{
    // Nothing is fired here: the broadside is queued and UpdateShotCounts spends it over the
    // following frames. An inactive ship drops the request altogether, so it does not fire late
    // when it becomes active again.
    if (!IsEffectActive()) return;
    CShotEffectCount entry;
    entry.direction = direction;
    entry.side = side;
    entry.muzzleEffect = muzzleEffect;
    entry.smokeEffect = smokeEffect;
    entry.remaining = entry.total = count;
    entry.extra = extra;
    m_shotCounts.push_back(entry);
    // Each new broadside reshuffles its side, so the guns fire in a new order. The order is kept
    // per side, so an earlier broadside still running on the same side continues in the new one.
    // Sides outside 0 to 3 have no order to shuffle.
    if (side >= 0 && side < 4) ShuffleCannonPositions(side);
}

void CRyShipModel::AddHitEffect(int side, int hitA, int hitB, int miss, int countA, int countB, int misses, int extra)
{
    if (!IsEffectActive()) return;
    CHitEffectCount entry;
    entry.side = side;
    entry.hitEffectA = hitA;
    entry.hitEffectB = hitB;
    entry.missEffect = miss;
    entry.countA = countA;
    entry.countB = countB;
    entry.misses = misses;
    entry.total = countA + countB + misses;
    entry.extra = extra;
    m_hitCounts.push_back(entry);
}

void CRyShipModel::UpdateShotCounts(float elapsed)
{
    for (auto it = m_shotCounts.begin(); it != m_shotCounts.end();) {
        // Each queued broadside draws its own number, so several at once fire independently and
        // add up. An entry queued with a count of 0 fires nothing and is erased in this same pass.
        const int n = CountShipEffectsThisFrame(elapsed, Random01(), it->remaining);
        if (n > 0 && Effects(0)) Broadside(*it, n);
        if (it->remaining <= 0)
            it = m_shotCounts.erase(it);
        else
            ++it;
    }
}

void CRyShipModel::UpdateHitCounts(float elapsed)
{
    for (auto it = m_hitCounts.begin(); it != m_hitCounts.end();) {
        // Both hit kinds and the misses share one budget per frame; Hits decides which of them
        // each effect is. The entry goes when all three are used up.
        const int left = it->countA + it->countB + it->misses;
        const int n = left > 0 ? CountShipEffectsThisFrame(elapsed, Random01(), left) : 0;
        if (n > 0 && Effects(0)) Hits(*it, n);
        if (it->countA + it->countB + it->misses <= 0)
            it = m_hitCounts.erase(it);
        else
            ++it;
    }
}

void CRyShipModel::Broadside(CShotEffectCount& entry, int n)
{
    CEffectManager* effects = Effects(0);
    // Uses the direction as it was passed in, before it is normalised, so its length matters: an x
    // of 1000 gives 0.8. It has to be set before the smoke is posted below.
    effects->SetEffectParameter(entry.smokeEffect, 4, entry.direction.x * 0.0008f);
    D3DXVECTOR4 d;
    Normalize3(&d, D3DXVECTOR4(entry.direction.x, entry.direction.y, entry.direction.z, 0.0f));
    // Taken before the counter drops, so shot numbers run on across frames: with 10 in total and 6
    // remaining, this frame starts at shot 4.
    const int shown = entry.total - entry.remaining;
    entry.remaining -= n;
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    // Recoil for one shot is about 157 divided by the hull's length, so a longer ship rolls less:
    // 1000 units give about 0.157 radians per second.
    const float length = high.z - low.z;
    // A hull without length gives no recoil.
    const float r = length > 0.0f ? 1.5707964f * 100.0f / length : 0.0f;
    const D3DXMATRIX& world = GetWorldMatrix();
    const CShipEffectPosition* positions = GetPositions();
    const int side = entry.side;
    const DWORD c = positions && side >= 0 && side < 4 ? positions->GetCount(side + 1) : 0;
    const D3DCOLORVALUE white{1.0f, 1.0f, 1.0f, 1.0f};
    const auto fire = [&](const D3DXVECTOR4& point) {
        const D3DXMATRIX muzzle = Basis(d, point, false);
        effects->PostToEffect(entry.muzzleEffect, &muzzle, 1);
        PlayEffectRowSounds(entry.muzzleEffect, point);
        effects->PostToEffect(entry.smokeEffect, &muzzle, 1);
        PlayEffectRowSounds(entry.smokeEffect, point);
    };
    if (c > 0) {
        // Lights a muzzle on every k-th shot, which limits a broadside to four lights however many
        // guns fire. For 10 shots k is 3, so shots 0, 3, 6 and 9 light up. The minimum of 1 keeps
        // the remainder below from dividing by zero.
        const int k = std::max((entry.total + 3) / 4, 1);
        const CCannonPositionArray& cannons = m_cannons[side];
        for (int i = 0; i < n; ++i) {
            const int shot = shown + i;
            const UINT slot = cannons.empty() ? 0 : cannons[size_t(shot) % std::min<size_t>(c, cannons.size())];
            D3DXMATRIX record;
            // A position that cannot be read is skipped, but the shot has already been taken off
            // the remaining count, so the broadside still ends.
            if (!positions->GetRecord(positions->GetFirst(side + 1) + slot, &record)) continue;
            const D3DXVECTOR4 point = Times(Row3(record), world);
            fire(point);
            if (shot % k == 0) FireMuzzleLight(point, white);
        }
        // All shots of the frame push at once: the left side lowers the roll rate and the right
        // side raises it. Bow and stern shots do not roll the ship. The controller runs Float
        // before the effects, so the push turns the hull from its next floating step on.
        if (side == 2) m_float.rates.z -= r * float(n);
        if (side == 3) m_float.rates.z += r * float(n);
        return;
    }
    // Without gun positions the shots leave from random points on a line along the firing side, at
    // 0.6 of the hull height. Bow and stern spread over 0.4 of the width each way from the middle,
    // the sides over 0.3 of the length.
    const float h = 0.6f * GetHullHeight();
    D3DXVECTOR4 centre(0.0f, 0.0f, 0.0f, 1.0f), spread(0.0f, 0.0f, 0.0f, 0.0f);
    switch (side) {
    case 0:
    case 1:
        centre = D3DXVECTOR4((low.x + high.x) * 0.5f, h, side == 0 ? high.z : low.z, 1.0f);
        spread.x = 0.4f * (high.x - low.x);
        break;
    case 2:
    case 3:
        centre = D3DXVECTOR4(side == 2 ? low.x : high.x, h, (low.z + high.z) * 0.5f, 1.0f);
        spread.z = 0.3f * length;
        m_float.rates.z += (side == 2 ? -r : r) * float(n);
        break;
    // An unknown side keeps the zero centre and spread, so all its shots leave from the ship's
    // origin and give no recoil.
    default: break;
    }
    const D3DXVECTOR4 worldCentre = Times(centre, world);
    D3DXVECTOR4 worldSpread;
    ::TransformDirection(&worldSpread, spread, world);
    for (int i = 0; i < n; ++i) {
        const float s = Random01() * 2.0f - 1.0f;
        fire(D3DXVECTOR4(worldCentre.x + s * worldSpread.x, worldCentre.y + s * worldSpread.y,
                         worldCentre.z + s * worldSpread.z, 1.0f));
    }
    // The fallback lights the middle of the line once per call, however many shots it fired.
    FireMuzzleLight(worldCentre, white);
}

void CRyShipModel::Hits(CHitEffectCount& entry, int n)
{
    CEffectManager* effects = Effects(0);
    D3DXVECTOR4 low, high;
    GetBoundingBox(&low, &high);
    const float X = high.x - low.x, Z = high.z - low.z, H = GetHullHeight();
    const D3DXMATRIX& world = GetWorldMatrix();
    const D3DXVECTOR4 c = Times(D3DXVECTOR4((low.x + high.x) * 0.5f, H, (low.z + high.z) * 0.5f, 1.0f), world);
    D3DXVECTOR4 a, spreadZ, b;
    ::TransformDirection(&a, D3DXVECTOR4(X * 0.5f, 0.0f, 0.0f, 0.0f), world);
    ::TransformDirection(&spreadZ, D3DXVECTOR4(0.0f, 0.0f, 0.3f * Z, 0.0f), world);
    ::TransformDirection(&b, D3DXVECTOR4(0.0f, 0.0f, Z * 0.5f, 0.0f), world);
    const float base = float(4 - entry.side) * kPi / 3.0f;
    // A hull without extent gives no impulse.
    D3DXVECTOR4 impulse(0.0f, 0.0f, 0.0f, 0.0f);
    // The three values divide by the areas of the box's faces, so larger hulls turn less from the
    // same hit. The test also keeps a flat box from dividing by zero.
    if (H >= 0.0f && Z * H != 0.0f && Z * X != 0.0f && H * X != 0.0f)
        impulse = D3DXVECTOR4(0.5f / (Z * H), 1.0f / (Z * X), 1.0f / (H * X), 0.0f);
    const CShipEffectPosition* positions = GetPositions();
    const DWORD cs = positions && entry.side >= 0 && entry.side < 4 ? positions->GetCount(entry.side + 1) : 0;
    for (int i = 0; i < n; ++i) {
        const int sum = entry.countA + entry.countB + entry.misses;
        if (sum <= 0) break;
        // Draws from what is left, so the outcomes come out exactly as queued but in random order.
        // With 3 A hits, 1 B hit and 4 misses, v lies in 0 to 8: below 3 is A, below 4 is B, the
        // rest miss. An outcome whose count is 0 has no width and cannot be drawn.
        const float v = Random01() * float(sum);
        if (v < float(entry.countA + entry.countB)) {
            const bool heavy = v < float(entry.countA);
            const int effect = heavy ? entry.hitEffectA : entry.hitEffectB;
            const float strength = heavy ? 200.0f : 100.0f;
            D3DXMATRIX m;
            D3DXMATRIX record;
            // Picks one of the side's positions at random, repeats allowed. If there is none, the
            // hit lands on the centre line at hull height, within 0.3 of the length each way, and
            // does not roll the ship.
            if (cs > 0 && positions->GetRecord(positions->GetFirst(entry.side + 1) + DWORD(crt_rand()) % cs, &record)) {
                D3DXVECTOR4 p = Row3(record);
                // Moves the point up to 250 units each way along the record's own x and z rows, so
                // repeated hits on one position do not stack on the same spot.
                Vec4AddScaled(&p, MatrixRow(record, 0), (Random01() - 0.5f) * 500.0f);
                Vec4AddScaled(&p, MatrixRow(record, 2), (Random01() - 0.5f) * 500.0f);
                p.w = 1.0f;
                SetMatrixRow(&record, 3, p);
                m = Product(record, world);
                // Worked out in ship space, from the record's y row and the shifted point, so the
                // ship's heading has no influence. Only the z part is used, as roll; an A hit
                // pushes twice as hard as a B hit.
                D3DXVECTOR4 torque = Cross(MatrixRow(record, 1), p);
                Vec4Modulate(&torque, impulse);
                m_float.rates.z += torque.z * strength;
            } else {
                const float s = Random01() * 2.0f - 1.0f;
                m = world;
                m._41 = c.x + s * spreadZ.x;
                m._42 = c.y + s * spreadZ.y;
                m._43 = c.z + s * spreadZ.z;
            }
            effects->PostToEffect(effect, &m, 1);
            PlayEffectRowSounds(effect, Row3(m));
            --(heavy ? entry.countA : entry.countB);
        } else {
            const float t = base + (Random01() - 0.5f) * 2.0f * kPi / 3.0f;
            // The splash lies on an ellipse around the ship, at 0.9 to 1.5 times its half width
            // and half length. Its height comes from the water at that point, or is 0 without a
            // scene.
            const float q = 1.2f + (Random01() - 0.5f) * 0.6f;
            const float s2 = std::sin(2.0f * t), c2 = std::cos(2.0f * t);
            D3DXVECTOR4 p(c.x + q * (s2 * a.x + c2 * b.x), 0.0f, c.z + q * (s2 * a.z + c2 * b.z), 1.0f);
            p.y = GetScene() ? GetScene()->GetWaterHeight(p.x, p.z) : 0.0f;
            D3DXMATRIX m = world;
            SetMatrixRow(&m, 3, p);
            effects->PostToEffect(entry.missEffect, &m, 1);
            PlayEffectRowSounds(entry.missEffect, p);
            --entry.misses;
        }
    }
}

// ---- State packages -----------------------------------------------------------------

SShipStateOwner CRyShipModel::GetStateOwner() const
{
    // Gathers everything the state conditions read into one plain copy, so ShipStateConditionHolds
    // needs neither the character nor the battle. Without an owner the defaults are returned.
    SShipStateOwner o;
    const CRyCharacter* owner = GetCharacter();
    if (!owner) return o;
    o.troubleFlags = owner->GetPackedWord();
    for (int i = 0; i < 3; ++i) o.stateKeys[i] = owner->m_values.skillSlot[i].wId;
    o.kind = owner->GetKind();
    o.stateId = owner->GetStateId();
    o.hasTarget = owner->m_nFaceTarget != 0;
    o.shipTypeByte = owner->m_values.byShipLook[0];
    const CSeaBattleState* battle = CSeaBattleState::Find();
    o.inSeaBattle = battle && battle->IsActive();
    o.takesPart = o.inSeaBattle && battle->IsParticipant(owner->GetId());
    const IShipModelHost::SEffectScene scene = Scene();
    o.fieldKind = scene.fieldKind;
    o.portScene = scene.portScene;
    const SShipModelRecord* record = FindRecord();
    // A missing record or a size outside 0 to 2 counts as class 2, so exactly one of the harbour
    // kinds 23 to 25 can match a ship.
    const int size = record ? int(SHORT(record->Word(SShipModelRecord::SIZE_CLASS))) : 2;
    o.sizeClass = size >= 0 && size <= 2 ? size : 2;
    return o;
}

void CRyShipModel::DestroyPackageEffect(CShipEffectPackageParam& package) { Destroy(0, package.effect); }

void CRyShipModel::ReleaseStatePackage(CShipStateEffectPackage& package)
{
    if (package.effect) {
        // Kind 8 runs in the second manager.
        Destroy(package.kind == 8 ? 1 : 0, package.effect);
    }
    if (package.sound) {
        package.sound->RequestStop();
        GetSoundSystem().ReleaseSlot(package.sound);
        package.sound = nullptr;
    }
}

void CRyShipModel::UpdateStatePackages(float elapsed)
{
    if (!GetCharacter()) return;
    // One snapshot serves all three passes, so they agree on what holds. The first pass marks
    // packages whose condition ended, the second adds or revives those whose condition holds, and
    // the third runs them and removes the finished ones.
    const SShipStateOwner owner = GetStateOwner();
    for (auto& [kind, package] : m_statePackages) {
        // The test for stopping makes this happen once: otherwise the stop time would return to 0
        // every frame and the fade would be started again and again.
        if ((!m_bActive || !ShipStateConditionHolds(kind, owner)) && !package->stopping) {
            package->stopping = 1;
            package->stopTime = 0.0f;
            if (package->effect) package->effect->StartFade();
        }
    }
    for (int kind = 0; kind < kShipStateKinds; ++kind) {
        if (!m_bActive || !ShipStateConditionHolds(kind, owner)) continue;
        auto it = m_statePackages.find(kind);
        if (it != m_statePackages.end() && !it->second->stopping) continue;
        // The condition came back during the fade. The old effect and sound end at once and the
        // package is reused with its instance number; being without an effect, it gets a new one
        // in the pass below.
        if (it != m_statePackages.end()) {
            ReleaseStatePackage(*it->second);
            it->second->stopping = 0;
            it->second->stopTime = 0.0f;
            it->second->level = 0;
            continue;
        }
        auto package = std::make_unique<CShipStateEffectPackage>();
        package->owner = this;
        package->kind = kind;
        IShipModelHost* host = GetShipModelHost();
        package->instance = host ? host->NextShipStateSoundInstance() : SHORT(0);
        m_statePackages[kind] = std::move(package);
    }
    for (auto it = m_statePackages.begin(); it != m_statePackages.end();) {
        if (UpdateStatePackage(*it->second, elapsed)) {
            ++it;
            continue;
        }
        ReleaseStatePackage(*it->second);
        it = m_statePackages.erase(it);
    }
}

BOOL CRyShipModel::UpdateStatePackage(CShipStateEffectPackage& package, float elapsed)
{
    if (package.stopping) {
        // With no effect there is nothing to fade, so the package waits idle in the map until its
        // condition returns and revives it.
        if (!package.effect) return TRUE;
        if (!package.effect->IsAlive()) return FALSE;
        FollowStateSound(package, elapsed);
        package.stopTime += elapsed;
        // A fading package ends when its effect dies or when the time is up, whichever is first,
        // so an effect that never dies cannot hold its sound slot for good.
        return package.stopTime > kStateStopSeconds ? FALSE : TRUE;
    }
    const CRyCharacter* owner = GetCharacter();
    if (owner && owner->IsVisible()) {
        bool made = false;
        if (!package.effect) {
            MakeStateEffect(package);
            made = package.effect != nullptr;
        }
        const SShipStateRow& row = GetShipStateRow(package.kind);
        // Also covers an effect that has no sound yet, for example because no slot was free: the
        // start is then tried again each frame.
        if ((made || (package.effect && !package.sound)) && row.sound >= 0) StartStateSound(package);
        FollowStateSound(package, elapsed);
    } else {
        // A hidden owner loses effect and sound but keeps the package, so both are made anew when
        // it can be seen again.
        ReleaseStatePackage(package);
    }
    return TRUE;
}

CEffectObject* CRyShipModel::MakeCannonEffect(int row, int n)
{
    CEffectManager* effects = Effects(0);
    if (!effects) return nullptr;
    CEffectObject* object = effects->CreateRowEffect(row, this);
    if (!object) return nullptr;
    SetVariable(object, 2, 0.0f);
    SetVariable(object, 20, 0.0f);
    PlaceParts(*object, Identity(), nullptr);
    const CShipEffectPosition* positions = GetPositions();
    const DWORD c = positions ? positions->GetCount(CShipEffectPosition::KIND_CANNONS) : 0;
    if (c > 0) {
        std::vector<DWORD> numbers(c);
        for (DWORD i = 0; i < c; ++i) numbers[i] = i;
        // A partial shuffle picks different cannons: each chosen number moves to the end and the
        // next draw leaves it out. With 9 cannons and n = 5 the draws cover 9, 8, 7, 6 and 5
        // numbers. The minimum stops when the cannons run out.
        const int steps = std::min<int>(n, int(c));
        for (int step = 0; step < steps; ++step) {
            const DWORD last = c - 1 - DWORD(step);
            std::swap(numbers[last], numbers[DWORD(crt_rand()) % (last + 1)]);
            D3DXMATRIX record;
            if (positions->GetRecord(positions->GetFirst(CShipEffectPosition::KIND_CANNONS) + numbers[last], &record)) {
                SEffectParam emit = SEffectParam::Emit(1, EMIT_WITH_MATRIX, &record, nullptr);
                object->PostMessage(kEffectEmitMessage, &emit);
            }
        }
    } else {
        D3DXVECTOR4 low, high;
        GetBoundingBox(&low, &high);
        const float h = GetHullHeight();
        // Without cannon records the n points are random, at hull height and within 0.3 of the
        // width and length each way from the box centre. They are in ship space like the records,
        // since the ship's connector is attached after the loop.
        for (int i = 0; i < n; ++i) {
            D3DXMATRIX m = Identity();
            m._41 = (low.x + high.x) * 0.5f + (2.0f * Random01() - 1.0f) * 0.3f * (high.x - low.x);
            m._42 = h;
            m._43 = (low.z + high.z) * 0.5f + (2.0f * Random01() - 1.0f) * 0.3f * (high.z - low.z);
            SEffectParam emit = SEffectParam::Emit(1, EMIT_WITH_MATRIX, &m, nullptr);
            object->PostMessage(kEffectEmitMessage, &emit);
        }
    }
    for (int i = 0; i < object->GetPartCount(); ++i)
        object->GetPart(i)->SetConnector(static_cast<IAttachment*>(this), 0);
    return object;
}

void CRyShipModel::MakeStateEffect(CShipStateEffectPackage& package)
{
    const SShipStateRow& row = GetShipStateRow(package.kind);
    // These kinds appear at several cannons at once, so they are built by posting one emission per
    // position and not from a single matrix.
    if (package.kind == 4 || package.kind == 7 || package.kind == 17) {
        package.effect = MakeCannonEffect(row.effect, GetCannonsPerSide());
        return;
    }
    if (package.kind == 8) {
        // ReleaseStatePackage names this same kind to find the manager again; the two must change
        // together. The wake connector keeps the effect flat at height 0.
        CEffectManager* second = Effects(1);
        package.effect = second ? second->CreateRowEffect(row.effect, this) : nullptr;
        if (package.effect) PlaceParts(*package.effect, Identity(), &m_wakeConnector);
        return;
    }
    CEffectManager* first = Effects(0);
    package.effect = first ? first->CreateRowEffect(row.effect, this) : nullptr;
    if (!package.effect) return;
    D3DXMATRIX m = GetRowPositionMatrix(row.effect);
    if (package.kind == 16) {
        const SShipModelRecord* record = FindRecord();
        if (record) {
            // The scale is a float split over two 16-bit words, low half first: 0x0000 and 0x3F80
            // join to 0x3F800000, which is 1.0. The bits are copied, not converted, and a result
            // that is not finite leaves the effect unscaled.
            const DWORD bits = DWORD(record->Word(SShipModelRecord::STATE_EFFECT_SCALE)) |
                               DWORD(record->Word(SShipModelRecord::STATE_EFFECT_SCALE + 1)) << 16;
            float scale = 1.0f;
            std::memcpy(&scale, &bits, 4);
            if (std::isfinite(scale)) {
                D3DXMATRIX scaled;
                D3DXMatrixScaling(&scaled, scale, scale, scale);
                // Scaling comes first in the product, so the effect grows around its own position
                // and that position does not move.
                m = Product(scaled, m);
            }
        }
    }
    PlaceParts(*package.effect, m, static_cast<IAttachment*>(this));
}

D3DXVECTOR4 CRyShipModel::StateSoundPosition(const CShipStateEffectPackage& package) const
{
    return Row3(Product(GetRowPositionMatrix(GetShipStateRow(package.kind).effect), GetWorldMatrix()));
}

void CRyShipModel::StartStateSound(CShipStateEffectPackage& package)
{
    // Gives back any slot still held, so a package never owns two and none is lost when the
    // pointer is overwritten.
    if (package.sound) {
        package.sound->RequestStop();
        GetSoundSystem().ReleaseSlot(package.sound);
        package.sound = nullptr;
    }
    package.sound = GetSoundSystem().AcquireSlot();
    if (!package.sound) return;
    const D3DXVECTOR4 at = StateSoundPosition(package);
    package.level = 0;
    package.sound->RequestPlay3D(GetShipStateRow(package.kind).sound, static_cast<WORD>(package.instance), at.x, at.y,
                                 at.z, 0);
}

void CRyShipModel::FollowStateSound(CShipStateEffectPackage& package, float elapsed)
{
    if (!package.sound) return;
    const D3DXVECTOR4 at = StateSoundPosition(package);
    package.sound->SetPosition(at.x, at.y, at.z);
    // The position is followed throughout, but the level drops only while stopping: by 10000 in
    // about 3 seconds. A frame of 0.03 s lowers it by 99, as the fraction is cut off, and it stops
    // at the silence level.
    if (!package.stopping) return;
    package.level = std::max(kStateSoundSilence, package.level + static_cast<int>(elapsed * 0.333f * -10000.0f));
    package.sound->SetLevel(package.level);
}

void CRyShipModel::StopAllStatePackages()
{
    for (auto& [kind, package] : m_statePackages) ReleaseStatePackage(*package);
    m_statePackages.clear();
}

void CRyShipModel::StopStateSounds()
{
    // Silences the packages but keeps their effects. A package that is still running, with a
    // visible owner, therefore starts its sound again at the next update; StopAllStatePackages
    // ends both.
    for (auto& [kind, package] : m_statePackages) {
        if (!package->sound) continue;
        package->sound->RequestStop();
        GetSoundSystem().ReleaseSlot(package->sound);
        package->sound = nullptr;
    }
}

// ---- Shot packages -------------------------------------------------------------------

int CRyShipModel::PlayShotEffect(int id)
{
    // Returns 1 when the effect was posted or its package set up, 0 when the ship shows no effects
    // or creation failed. A OneShot is posted and forgotten, while the other classes keep a
    // package so that they can follow a connector and play timed sounds.
    if (!IsEffectActive()) return 0;
    switch (ClassifyShipShot(id)) {
    case EShipShotClass::OneShot: {
        CEffectManager* first = Effects(0);
        if (!first) return 0;
        const D3DXMATRIX& world = GetWorldMatrix();
        D3DXVECTOR4 at(world._41, world._42 + GetTopPoint().y, world._43, 1.0f);
        D3DXMATRIX m = Identity();
        SetMatrixRow(&m, 3, at);
        const CRyCharacter* owner = GetCharacter();
        const CRyCharacter* target = owner && owner->m_nFaceTarget ? FindWorldCharacter(owner->m_nFaceTarget) : nullptr;
        // With a known target the effect is turned toward it, height included; otherwise it keeps
        // the identity orientation at the top of the hull.
        if (target) {
            const D3DXVECTOR4 toward(target->m_vPosition[0] - at.x, target->m_vPosition[1] - at.y,
                                     target->m_vPosition[2] - at.z, 0.0f);
            m = Basis(toward, at, false);
        }
        first->PostToEffect(id, &m, 1);
        PlayEffectRowSounds(id, at);
        return 1;
    }
    case EShipShotClass::Magic:
    case EShipShotClass::Attached: {
        auto it = m_shotPackages.find(id);
        // There is one package per id, so playing the same id again restarts it. The old effect is
        // destroyed before its pointer is overwritten, and if the new one cannot be made the entry
        // goes too, leaving no package without an effect.
        if (it != m_shotPackages.end()) {
            DestroyPackageEffect(*it->second);
            if (SetUpShotPackage(*it->second, id)) return 1;
            m_shotPackages.erase(it);
            return 0;
        }
        auto package = std::make_unique<CShipShotEffectPackage>();
        package->owner = this;
        if (!SetUpShotPackage(*package, id)) return 0;
        m_shotPackages[id] = std::move(package);
        return 1;
    }
    }
    return 0;
}

BOOL CRyShipModel::SetUpShotPackage(CShipShotEffectPackage& package, int id)
{
    package.effectId = id;
    package.time = 0.0f;
    package.targetConnector = ClassifyShipShot(id) == EShipShotClass::Magic ? &m_magicConnector : nullptr;
    // Time and connector are set before creation, but they matter only on success, since both
    // callers drop the package on FALSE. Magic effects hang on the magic connector, others on the
    // ship.
    CEffectManager* first = Effects(0);
    package.effect = first ? first->CreateRowEffect(id, this) : nullptr;
    if (!package.effect) return FALSE;
    PlaceParts(*package.effect, GetRowPositionMatrix(id),
               package.targetConnector ? package.targetConnector : static_cast<IAttachment*>(this));
    return TRUE;
}

void CRyShipModel::UpdateShotPackages(float elapsed)
{
    if (!GetCharacter()) return;
    for (auto it = m_shotPackages.begin(); it != m_shotPackages.end();) {
        CShipShotEffectPackage& package = *it->second;
        SGraphicTableEntry row;
        if (GetGraphicTableEntry(package.effectId, &row)) {
            for (int i = 0; i < 3; ++i) {
                const WORD sound = static_cast<WORD>(row.values[5 + 2 * i]);
                const float at = float(static_cast<WORD>(row.values[6 + 2 * i])) * 0.001f;
                // Delays are in milliseconds, and a sound plays in the one frame whose span
                // contains its delay. At 0.5 s it plays when time is 0.49 and elapsed 0.02; in the
                // next frame time is 0.51 and it is passed over. Counting the start but not the
                // end keeps it from playing twice.
                if (sound == 0xFFFF || at < package.time || at >= package.time + elapsed) continue;
                D3DXVECTOR4 p;
                if (package.targetConnector) {
                    D3DXMATRIX m;
                    package.targetConnector->GetConnectorMatrix(&m, 0);
                    p = Row3(m);
                    p.y += 20000.0f;
                } else {
                    p = Row3(Product(GetRowPositionMatrix(package.effectId), GetWorldMatrix()));
                }
                GetSoundSystem().PlayEffectAt(sound, 0, p.x, p.y, p.z, 0);
            }
        }
        package.time += elapsed;
        // Checked after the sounds, so those due in the frame the effect dies are still heard.
        // Sounds with a delay beyond the effect's life are not.
        if (!package.effect || !package.effect->IsAlive()) {
            DestroyPackageEffect(package);
            it = m_shotPackages.erase(it);
        } else {
            ++it;
        }
    }
}

void CRyShipModel::StopAllShotPackages()
{
    // The effects go back to their manager while the packages still hold the pointers; clearing
    // the map first would lose them.
    for (auto& [id, package] : m_shotPackages) DestroyPackageEffect(*package);
    m_shotPackages.clear();
}
