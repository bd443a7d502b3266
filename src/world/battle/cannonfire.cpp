/*
 * Decides which of a ship's cannons can reach a target and sends the fire order.
 * FindCannonsInReach picks the sector facing the target and gathers the ready cannons that bear
 * and are in range; FireCannons checks them once more, sends their slots and then locks firing in
 * the battle state. The player's fire commands and CanFireAt share that first test, and
 * UpdateRangeOverlay uses the same ranges and muzzle points.
 */
#include "world/battle/cannonfire.h"

#include <cmath>

#include "game/commands/commandtargets.h"
#include "game/model/battlestate.h"
#include "world/battle/battleships.h"
#include "world/characters/charaworld.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"

namespace {

constexpr float kRangeUnit = 100.0f;
constexpr float kMinRangeShare = 0.2f;
constexpr float kLongRangeBonus = 15000.0f;
constexpr float kDegree = 3.14159265f / 180.0f;

struct SSector {
    float turn;   // the heading turned about the vertical (radians)
    float limit;  // cos(half-angle) less one float step
};

// Indexed by sector: ahead and astern take 40 degrees to each side, the two flanks 50. Taking one
// float step off each cosine keeps a target exactly on the edge inside.
const SSector* Sectors()
{
    static const SSector sectors[4] = {
        {0.0f, std::cos(40.0f * kDegree) - 1.1920929e-7f},
        {180.0f * kDegree, std::cos(40.0f * kDegree) - 1.1920929e-7f},
        {-90.0f * kDegree, std::cos(50.0f * kDegree) - 1.1920929e-7f},
        {90.0f * kDegree, std::cos(50.0f * kDegree) - 1.1920929e-7f},
    };
    return sectors;
}

CRyCharacter* Own() { return FindOwnWorldCharacter(); }

BOOL GetRecord(const CCannonInfo& cannon, SCharaCannonRecord* record)
{
    ICharaRecords* records = GetCharaRecords();
    return records && records->GetCannonRecord(int(cannon.dataId), record);
}

float Distance(const D3DXVECTOR4& a, const float b[4])
{
    const float dx = b[0] - a.x;
    const float dy = b[1] - a.y;
    const float dz = b[2] - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The command controller's target when it is a character, else 0.
LONG CommandTargetCharacter()
{
    const SCommandTarget& target = CommandTargets().GetTarget();
    return target.kind == SCommandTarget::KIND_CHARACTER ? LONG(target.id) : 0;
}

}  // namespace

int CCannonFire::GetMountKind(const CCannonInfo& cannon)
{
    SCharaCannonRecord record;
    return GetRecord(cannon, &record) ? record.type : -1;
}

// A fifth of the record's range: 300 gives 300 × 100 × 0.2 = 6000, halved to 3000 with the
// close-range flag. The long-range bonus does not raise it.
float CCannonFire::GetMinRange(const CCannonInfo& cannon) const
{
    SCharaCannonRecord record;
    float range = GetRecord(cannon, &record) ? float(record.range) * kRangeUnit * kMinRangeShare : 0.0f;
    const CRyCharacter* own = Own();
    if (own && own->FindFlagSlot(kCloseRangeKey)) range *= 0.5f;
    return range;
}

// A record range of 300 gives 30000, or 45000 with the long-range flag.
float CCannonFire::GetMaxRange(const CCannonInfo& cannon) const
{
    SCharaCannonRecord record;
    float range = GetRecord(cannon, &record) ? float(record.range) * kRangeUnit : 0.0f;
    const CRyCharacter* own = Own();
    if (own && own->FindFlagSlot(kLongRangeKey)) range += kLongRangeBonus;
    return range;
}

D3DXVECTOR4 CCannonFire::GetSectorDirection(const CRyCharacter& ship, int sector)
{
    const float turn = sector >= 0 && sector < 4 ? Sectors()[sector].turn : 0.0f;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float x = ship.m_vHeading[0];
    const float z = ship.m_vHeading[2];
    // With the heading (0, 1) in (x, z), a turn of 90 degrees gives (1, 0), the starboard side.
    D3DXVECTOR4 direction(x * c + z * s, 0.0f, -x * s + z * c, 0.0f);
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (length > 0.0f) {
        direction.x /= length;
        direction.z /= length;
    }
    return direction;
}

// Puts the point on the hull's edge: the bow or stern length along the heading, or half the beam
// to the side. Without a ship-kind record it is the ship's own position.
D3DXVECTOR4 CCannonFire::GetMuzzlePoint(const CRyCharacter& ship, int sector)
{
    D3DXVECTOR4 point(ship.m_vPosition[0], ship.m_vPosition[1], ship.m_vPosition[2], 1.0f);
    float bow = 0.0f;
    float stern = 0.0f;
    float beam = 0.0f;
    if (!GetShipKindSize(ship, &bow, &stern, &beam)) return point;
    // The ship's frame: forward along the heading, right a quarter turn
    // clockwise seen from above.
    const float fx = ship.m_vHeading[0];
    const float fz = ship.m_vHeading[2];
    float forward = 0.0f;
    float right = 0.0f;
    switch (sector) {
    case SECTOR_BOW: forward = bow; break;
    case SECTOR_STERN: forward = -stern; break;
    case SECTOR_PORT: right = -beam * 0.5f; break;
    case SECTOR_STARBOARD: right = beam * 0.5f; break;
    default: break;
    }
    point.x += fx * forward + fz * right;
    point.z += fz * forward - fx * right;
    return point;
}

// Tests the sectors from 0 up and answers the first that bears, which settles overlaps. The angle
// is measured in space from that sector's own muzzle, so a height difference counts as well.
int CCannonFire::FindFiringSector(const CRyCharacter& shooter, const CRyCharacter& target)
{
    for (int sector = 0; sector < 4; ++sector) {
        const D3DXVECTOR4 muzzle = GetMuzzlePoint(shooter, sector);
        D3DXVECTOR3 to(target.m_vPosition[0] - muzzle.x, target.m_vPosition[1] - muzzle.y,
                       target.m_vPosition[2] - muzzle.z);
        const float length = D3DXVec3Length(&to);
        if (!(length > 0.0f)) continue;
        to = to * (1.0f / length);
        const D3DXVECTOR4 direction = GetSectorDirection(shooter, sector);
        const float d = to.x * direction.x + to.y * direction.y + to.z * direction.z;
        // The small excess over 1 allows for rounding when the target lies exactly along the
        // sector's direction.
        if (d >= Sectors()[sector].limit && d <= 1.0000001f) return sector;
    }
    return SECTOR_NONE;
}

BOOL CCannonFire::CanCannonFireInSector(int sector, int mountKind)
{
    switch (mountKind) {
    case MOUNT_BROADSIDE: return sector == SECTOR_PORT || sector == SECTOR_STARBOARD;
    case MOUNT_BOW: return sector == SECTOR_BOW;
    case MOUNT_STERN: return sector == SECTOR_STERN;
    // A cannon without a record has kind -1 and ends here, so it bears in no sector.
    default: return FALSE;
    }
}

CCannonInfoList CCannonFire::GetCannons(LONG id) const
{
    CCannonInfoList list;
    if (const SSeaBattleShip* ship = m_state.FindShip(id))
        for (const SSeaBattleCannon& cannon : ship->cannons)
            list.push_back({cannon.nId, cannon.nValue, cannon.byCount});
    return list;
}

BOOL CCannonFire::InReach(const CCannonInfo& cannon, int sector, const D3DXVECTOR4& muzzle,
                          const CRyCharacter& target) const
{
    // A cannon counts only from a ready value of 100; both ends of its range are inclusive.
    if (cannon.ready < 100 || !CanCannonFireInSector(sector, GetMountKind(cannon))) return FALSE;
    const float distance = Distance(muzzle, target.m_vPosition);
    return GetMinRange(cannon) <= distance && distance <= GetMaxRange(cannon);
}

// Both outputs are cleared first, so no early return leaves old values. When a sector bears but no
// cannon reaches, the sector stays set although the answer is FALSE.
BOOL CCannonFire::FindCannonsInReach(const CRyCharacter& shooter, const CRyCharacter& target, int* sector,
                                     CCannonInfoList* out) const
{
    *sector = SECTOR_NONE;
    out->clear();
    // A ship out of the running battle is no target.
    if (target.IsOutOfBattle() || !m_state.IsActive() || m_state.IsFireLocked()) return FALSE;
    *sector = FindFiringSector(shooter, target);
    if (*sector == SECTOR_NONE) return FALSE;
    const D3DXVECTOR4 muzzle = GetMuzzlePoint(shooter, *sector);
    for (const CCannonInfo& cannon : GetCannons(shooter.GetId()))
        if (InReach(cannon, *sector, muzzle, target)) out->push_back(cannon);
    return out->empty() ? FALSE : TRUE;
}

void CCannonFire::FireCannons(const CRyCharacter& shooter, const CRyCharacter& target, int sector,
                              const CCannonInfoList& cannons)
{
    // Nothing is sent while the battle state still names a locked target.
    if (m_state.GetFireLockTarget() != 0) return;
    const D3DXVECTOR4 muzzle = GetMuzzlePoint(shooter, sector);
    BYTE slots[kMaxFireSlots];
    int count = 0;
    for (const CCannonInfo& cannon : cannons) {
        if (count >= kMaxFireSlots) break;
        // The order carries each slot as one byte, and cannons beyond kMaxFireSlots are left out.
        if (InReach(cannon, sector, muzzle, target)) slots[count++] = BYTE(cannon.slot & 0xFF);
    }
    if (count == 0) return;
    // Not sent (-1) or not packed (0): nothing went out, nothing changes.
    if (m_out.SendCannonFire(target.GetId(), slots, count) <= 0) return;
    m_out.MarkFireTarget(target.GetId());
    // Locking only after a successful send keeps a failed one from blocking the next attempt.
    m_state.LockFire(target.GetId());
    if (target.IsActive()) m_out.AddFireNotice(sector, target.GetId());
}

void CCannonFire::FireCannonByIndex(int index)
{
    const CRyCharacter* own = Own();
    const LONG targetId = CommandTargetCharacter();
    const CRyCharacter* target = FindBattleCharacter(targetId);
    // These cases end silently; the later ones, where there is a target but the chosen cannon
    // cannot fire, give the refusal sound.
    if (!m_state.IsActive() || !own || own->m_nOpponent != 0 || !target) return;
    // Bow chasers, broadside cannons, stern chasers, each in list order.
    std::vector<LONG> sequence;
    const CCannonInfoList cannons = GetCannons(own->GetId());
    for (int kind : {MOUNT_BOW, MOUNT_BROADSIDE, MOUNT_STERN})
        for (const CCannonInfo& cannon : cannons) {
            const int mount = GetMountKind(cannon);
            // The index counts every cannon with a record, ready or not, so it keeps naming the
            // same cannon while some are not ready. Slots 5 (broadside), 7 (bow), 9 (stern) and 2
            // (broadside) give the sequence 7, 5, 2, 9, and index 1 picks slot 5.
            if (mount >= 0 && mount % 3 == kind) sequence.push_back(cannon.slot);
        }
    if (index < 0 || size_t(index) >= sequence.size() || sequence[size_t(index)] == -1) {
        m_out.PlayRefusalSound();
        return;
    }
    const LONG slot = sequence[size_t(index)];
    int sector = SECTOR_NONE;
    CCannonInfoList reach;
    if (!FindCannonsInReach(*own, *target, &sector, &reach)) {
        m_out.PlayRefusalSound();
        return;
    }
    for (const CCannonInfo& cannon : reach)
        if (cannon.slot == slot) {
            FireCannons(*own, *target, sector, {cannon});
            return;
        }
    m_out.PlayRefusalSound();
}

void CCannonFire::FireAtCommandTarget()
{
    const CRyCharacter* own = Own();
    const LONG targetId = CommandTargetCharacter();
    const CRyCharacter* target = FindBattleCharacter(targetId);
    // Only a target on the battle's second side is fired at, and a refusal makes no sound here.
    if (!own || own->m_nOpponent != 0 || !target || !m_state.IsInSecondSide(targetId)) return;
    int sector = SECTOR_NONE;
    CCannonInfoList reach;
    if (FindCannonsInReach(*own, *target, &sector, &reach)) FireCannons(*own, *target, sector, reach);
}

// Makes the same reach test as the firing methods without sending, so TRUE means that at least one
// cannon is ready, bears and is in range at this moment.
BOOL CCannonFire::CanFireAt(LONG id) const
{
    const CRyCharacter* own = Own();
    if (!m_state.IsActive() || m_state.IsFireLocked() || !own || id == own->GetId() || own->m_nOpponent != 0 ||
        !m_state.IsInSecondSide(id))
        return FALSE;
    const CRyCharacter* target = FindBattleCharacter(id);
    if (!target) return FALSE;
    int sector = SECTOR_NONE;
    CCannonInfoList reach;
    return FindCannonsInReach(*own, *target, &sector, &reach);
}

void CCannonFire::UpdateRangeOverlay()
{
    // Cleared first so that the early return below leaves no old overlay standing.
    m_out.ClearRangeOverlay();
    const CRyCharacter* own = Own();
    if (!own || !own->IsActiveAndLoaded() || own->m_nOpponent != 0) return;
    CRangeParamList list;
    const D3DXVECTOR4 heading(own->m_vHeading[0], own->m_vHeading[1], own->m_vHeading[2], own->m_vHeading[3]);
    for (const CCannonInfo& cannon : GetCannons(own->GetId())) {
        std::vector<int> sectors;
        switch (GetMountKind(cannon)) {
        case MOUNT_BROADSIDE: sectors = {SECTOR_PORT, SECTOR_STARBOARD}; break;
        case MOUNT_BOW: sectors = {SECTOR_BOW}; break;
        case MOUNT_STERN: sectors = {SECTOR_STERN}; break;
        default: break;
        }
        // A broadside cannon gives two entries, one for each flank, and an unknown mount gives
        // none. Cannons that are not ready are listed too, with their ready value.
        for (int sector : sectors)
            list.push_back({sector, GetMinRange(cannon), GetMaxRange(cannon), int(cannon.ready), heading,
                            GetMuzzlePoint(*own, sector)});
    }
    m_out.SetRangeOverlay(list);
}
