/*
 * Plays broadsides, arriving shots and ramming as ship effects, sounds and camera reactions at
 * their due time. Init stores what a primitive needs, Add queues it against the scheduler's clock,
 * and Update calls Execute with the scene once it is due. Primitives keep character ids instead of
 * pointers and look them up again in Execute, so a character that has gone meanwhile ends its
 * primitive without an effect. Start must come before Add, which otherwise refuses the primitive.
 */
#include "world/battle/beffect.h"

#include <algorithm>
#include <cmath>

#include "data/clientflags.h"
#include "world/battle/battlescene.h"
#include "world/battle/battleships.h"
#include "world/characters/rycharacter.h"
#include "world/ships/shipmodel.h"

namespace {

constexpr int kMuzzleEffectBase = 83;
constexpr int kMaxShotCount = 16;
// The sine of twice the elevation reaching a distance at the base speed
// under a fall rate of 2000 units/s², per unit of distance.
constexpr float kElevationPerDistance = 8.888889e-6f;
// The limits apply to twice the elevation, so shots leave at 15 degrees at most, or at 10 on the
// low arc.
constexpr float kSin30 = 0.5f;
const float kSin20 = std::sin(20.0f * 3.14159265f / 180.0f);

// ---- 2-vectors (z, x) and 2x2 matrices stored by rows ---------------------------
struct V2 {
    float v[2];
};
struct M2 {
    float m[4];
};

float Det(const M2& a) { return a.m[0] * a.m[3] - a.m[1] * a.m[2]; }
bool Inverse(const M2& a, M2* out)
{
    const float d = Det(a);
    // Written as a negated comparison so that a NaN determinant is rejected along with one near
    // zero.
    if (!(std::fabs(d) > 1e-12f) || !std::isfinite(d)) return false;
    const float r = 1.0f / d;
    *out = {{a.m[3] * r, -a.m[1] * r, -a.m[2] * r, a.m[0] * r}};
    return true;
}
M2 Transpose(const M2& a) { return {{a.m[0], a.m[2], a.m[1], a.m[3]}}; }
M2 Mul(const M2& a, const M2& b)
{
    return {{a.m[0] * b.m[0] + a.m[1] * b.m[2], a.m[0] * b.m[1] + a.m[1] * b.m[3], a.m[2] * b.m[0] + a.m[3] * b.m[2],
             a.m[2] * b.m[1] + a.m[3] * b.m[3]}};
}
M2 Add(const M2& a, const M2& b) { return {{a.m[0] + b.m[0], a.m[1] + b.m[1], a.m[2] + b.m[2], a.m[3] + b.m[3]}}; }
M2 Scale(const M2& a, float s) { return {{a.m[0] * s, a.m[1] * s, a.m[2] * s, a.m[3] * s}}; }
V2 RowTimes(const V2& p, const M2& a)
{
    return {{p.v[0] * a.m[0] + p.v[1] * a.m[2], p.v[0] * a.m[1] + p.v[1] * a.m[3]}};
}
V2 Sub(const V2& a, const V2& b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
V2 Plus(const V2& a, const V2& b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
float Len2(const V2& a) { return a.v[0] * a.v[0] + a.v[1] * a.v[1]; }
bool NearZero(const V2& a) { return std::fabs(a.v[0]) < 1e-6f && std::fabs(a.v[1]) < 1e-6f; }
V2 Normalise(const V2& a)
{
    const float l = std::sqrt(Len2(a));
    return l > 0.0f ? V2{{a.v[0] / l, a.v[1] / l}} : a;
}
// The hull ellipse's semi-axes as rows: along the heading × bow length and
// across it (a quarter turn, not normalised) × half the beam.
M2 EllipseRows(const float heading[2], float bow, float beam)
{
    const V2 h{{heading[1], heading[0]}};  // (z, x)
    const float l = std::sqrt(Len2(h));
    const V2 u = l > 0.0f ? V2{{h.v[0] / l, h.v[1] / l}} : V2{{0.0f, 0.0f}};
    return {{u.v[0] * bow, u.v[1] * bow, -h.v[1] * beam * 0.5f, h.v[0] * beam * 0.5f}};
}

}  // namespace

const int CBEffectShoot::kShellTable[6][2] = {{59, 71}, {62, 74}, {65, 77}, {68, 80}, {159, 153}, {162, 156}};
const int CBEffectImpact::kHitTable[6] = {87, 90, 93, 96, 99, 102};

// ---- Shot --------------------------------------------------------------------------

namespace {
BOOL IsShown(LONG id)
{
    const CRyCharacter* character = FindBattleCharacter(id);
    return character && character->IsVisible();
}
}  // namespace

BOOL CBEffectShoot::Init(LONG attacker, LONG target, BYTE shotValue, int sector, BYTE shellRow, int shellStep,
                         int muzzleValue, BOOL alternateColumn, BOOL lowArc)
{
    if (attacker == 0 || target == 0 || !IsShown(attacker) || !IsShown(target)) return FALSE;
    m_nAttacker = attacker;
    m_nTarget = target;
    m_byShotValue = shotValue;
    m_nSector = sector;
    m_byShellRow = shellRow;
    m_nShellStep = shellStep;
    m_nMuzzleValue = muzzleValue;
    m_bAlternateColumn = alternateColumn;
    m_bLowArc = lowArc;
    // Where the target will be one second from now.
    const CRyCharacter* aimed = FindBattleCharacter(target);
    for (int i = 0; i < 4; ++i) m_vAim[i] = aimed->m_vPosition[i] + aimed->m_vHeading[i] * aimed->m_fSpeed;
    // The loop moved w along the heading too; this puts the target's own w back.
    m_vAim[3] = aimed->m_vPosition[3];
    return TRUE;
}

// Half the value rounded up, with a cap: 5 gives 3 shots, 0 gives none, and 31 or more gives 16.
int CBEffectShoot::ShotCount(BYTE shotValue) { return std::min((int(shotValue) + 1) / 2, kMaxShotCount); }

// Solves sin(2 × elevation) = distance × fall rate / speed². Within the limit the base speed is
// kept and the elevation varies; beyond it the elevation stays at the limit and the speed rises.
// At distance 112500 needed is 1.0, so with the limit 0.5 the speed becomes about 21213, y about
// 5490 and the flight about 5.49 s. The height difference between the two places does not enter.
D3DXVECTOR4 CBEffectShoot::LaunchVelocity(const float from[4], const float to[4], BOOL lowArc)
{
    const float dx = to[0] - from[0];
    const float dz = to[2] - from[2];
    const float dw = to[3] - from[3];
    const float distance = std::sqrt(dx * dx + dz * dz);
    // An aim point straight above or below has no horizontal way to go.
    if (!(distance > 0.0f)) return D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    const float limit = lowArc ? kSin20 : kSin30;
    const float needed = distance * kElevationPerDistance;
    float sine = needed;
    float speed = kBaseSpeed;
    if (limit < needed) {
        sine = limit;
        speed = kBaseSpeed * std::sqrt(needed / limit);
    }
    // c2 is the cosine of twice the elevation; the half-angle formulas below turn it into the
    // horizontal and vertical shares of the speed.
    const float c2 = std::sqrt(std::max(0.0f, 1.0f - sine * sine));
    const float k = std::sqrt((1.0f + c2) * 0.5f) * speed / distance;
    return D3DXVECTOR4(dx * k, std::sqrt((1.0f - c2) * 0.5f) * speed, dz * k, dw * k);
}

// Uses the attacker's position at the moment of the call, so the result can differ from the real
// launch if the ship moves before Execute. It is 0 when the attacker is gone.
float CBEffectShoot::GetFlightTime() const
{
    const CRyCharacter* attacker = FindBattleCharacter(m_nAttacker);
    if (!attacker) return 0.0f;
    return LaunchVelocity(attacker->m_vPosition, m_vAim, m_bLowArc).y * 0.001f;
}

int CBEffectShoot::Execute(IBattleScene& scene)
{
    const CRyCharacter* attacker = FindBattleCharacter(m_nAttacker);
    if (!attacker) return 1;
    // The row check keeps the table access in bounds. Row 1 with the alternate column and step 2
    // gives 74 + 2 = 76.
    if (CRyShipModel* ship = FindBattleShipModel(attacker); ship && m_byShellRow < 6) {
        const int shell = kShellTable[m_byShellRow][m_bAlternateColumn ? 1 : 0] + m_nShellStep;
        ship->AddShotEffect(m_nSector, m_nMuzzleValue + kMuzzleEffectBase, shell, ShotCount(m_byShotValue),
                            LaunchVelocity(attacker->m_vPosition, m_vAim, m_bLowArc), m_bLowArc ? 1 : 0);
    }
    if (attacker->IsOwnCharacter()) scene.SetWatchedTarget(m_nTarget);
    return 1;
}

// ---- Impact ------------------------------------------------------------------------

BOOL CBEffectImpact::Init(LONG target, BYTE missValue, BYTE firstHitValue, BYTE secondHitValue, int directionValue,
                          BOOL variant, BYTE hitRow)
{
    if (target == 0 || !IsShown(target)) return FALSE;
    m_nTarget = target;
    m_byMiss = missValue;
    m_byFirstHit = firstHitValue;
    m_bySecondHit = secondHitValue;
    m_nDirection = directionValue;
    m_bVariant = variant;
    m_byHitRow = hitRow;
    return TRUE;
}

int CBEffectImpact::Execute(IBattleScene& scene)
{
    const CRyCharacter* target = FindBattleCharacter(m_nTarget);
    CRyShipModel* ship = FindBattleShipModel(target);
    if (!ship || m_byHitRow >= 6) return 1;
    // One effect for each started five: 0 gives 0, 1 to 5 give 1, 6 gives 2.
    const int first = (m_byFirstHit + 4) / 5;
    const int second = (m_bySecondHit + 4) / 5;
    const int misses = (m_byMiss + 4) / 5;
    const int base = kHitTable[m_byHitRow];
    // Row 0 gives 88, or 89 when the variant is set and the first hit value is not zero.
    const int firstEffect = base + 1 + (m_byFirstHit != 0 && m_bVariant ? 1 : 0);
    ship->AddHitEffect(m_nDirection + 4, firstEffect, base, kMissEffect, first, second, misses, 0);
    // Only a shot at the watched ship starts a camera reaction, and state 2 is not overwritten.
    // The strength grows with the larger of hits and misses: 5 hits against 4 misses give 4.5.
    if (scene.GetWatchedTarget() == m_nTarget && scene.GetCameraReaction() != 2 &&
        GetClientFlags().IsSet(CLIENTFLAG_BATTLE_EFFECTS))
        scene.SetCameraReaction(1, float(std::max(first + second, misses)) * 0.1f + 4.0f);
    return 1;
}

// ---- Crash -------------------------------------------------------------------------

BOOL CBEffectCrash::Init(LONG first, LONG second)
{
    m_nFirst = first;
    m_nSecond = second;
    return TRUE;
}

// Looks for the point where both hull ellipses, scaled by the same factor, just touch. Each pass
// finds the point minimising lambda × (distance to A)² + (distance to B)², both measured in hull
// units, then adjusts lambda until the two agree. A distance of 1 lies on the hull's edge, so the
// gap, a mean of squares, is 1 at contact and 4 when both ellipses would need twice their size.
BOOL CBEffectCrash::FindContact(const float centreA[2], const float headingA[2], float bowA, float beamA,
                                const float centreB[2], const float headingB[2], float bowB, float beamB,
                                SContact* contact)
{
    const V2 pa{{centreA[1], centreA[0]}};
    const V2 pb{{centreB[1], centreB[0]}};
    const V2 mid{{(pa.v[0] + pb.v[0]) * 0.5f, (pa.v[1] + pb.v[1]) * 0.5f}};
    const V2 ra = Sub(pa, mid);
    const V2 rb = Sub(pb, mid);
    const M2 ea = EllipseRows(headingA, bowA, beamA);
    const M2 eb = EllipseRows(headingB, bowB, beamB);
    M2 ia;
    M2 ib;
    // A hull without a size (no ship-kind record) has no ellipse.
    if (!Inverse(ea, &ia) || !Inverse(eb, &ib)) return FALSE;
    const M2 qa = Mul(ia, Transpose(ia));
    const M2 qb = Mul(ib, Transpose(ib));
    float lambda = 1.0f;
    V2 p{{0.0f, 0.0f}};
    V2 ta{{0.0f, 0.0f}};
    V2 tb{{0.0f, 0.0f}};
    for (int pass = 0; pass < 21; ++pass) {
        M2 inv;
        if (!Inverse(Add(Scale(qa, lambda), qb), &inv)) return FALSE;
        const V2 lhs = Plus(RowTimes(ra, Scale(qa, lambda)), RowTimes(rb, qb));
        p = RowTimes(lhs, inv);
        ta = RowTimes(Sub(p, ra), ia);
        tb = RowTimes(Sub(p, rb), ib);
        const float r = Len2(ta) - Len2(tb);
        // A positive r means the point is farther from A in hull units, so lambda rises and pulls
        // the next point towards A. If 21 passes do not reach the tolerance, the last point is
        // used.
        lambda = (r * 0.5f + 1.0f) * lambda;
        if (std::fabs(r) <= 1e-6f) break;
    }
    contact->gap = (Len2(ta) + Len2(tb)) * 0.5f;
    contact->point[0] = p.v[0] + mid.v[0];
    contact->point[1] = p.v[1] + mid.v[1];
    // The gradient of A's ellipse at the point, directed away from A; B's is used when the point
    // lies on A's centre.
    V2 n = RowTimes(Sub(p, ra), qa);
    if (NearZero(Sub(p, ra))) n = RowTimes(Sub(p, rb), qb);
    contact->normalFound = !NearZero(n);
    n = Normalise(n);
    contact->normal[0] = n.v[0];
    contact->normal[1] = n.v[1];
    return std::isfinite(contact->gap) ? TRUE : FALSE;
}

int CBEffectCrash::Execute(IBattleScene& scene)
{
    const CRyCharacter* a = FindBattleCharacter(m_nFirst);
    const CRyCharacter* b = FindBattleCharacter(m_nSecond);
    CRyShipModel* shipA = FindBattleShipModel(a);
    CRyShipModel* shipB = FindBattleShipModel(b);
    if (!shipA || !shipB) return 1;
    float bowA = 0.0f, sternA = 0.0f, beamA = 0.0f, bowB = 0.0f, sternB = 0.0f, beamB = 0.0f;
    GetShipKindSize(*a, &bowA, &sternA, &beamA);
    GetShipKindSize(*b, &bowB, &sternB, &beamB);
    const float ca[2] = {a->m_vPosition[0], a->m_vPosition[2]};
    const float cb[2] = {b->m_vPosition[0], b->m_vPosition[2]};
    const float ha[2] = {a->m_vHeading[0], a->m_vHeading[2]};
    const float hb[2] = {b->m_vHeading[0], b->m_vHeading[2]};
    SContact contact;
    if (!FindContact(ca, ha, bowA, beamA, cb, hb, bowB, beamB, &contact)) return 1;
    // Returning 0 keeps the crash queued while the hulls are apart and closing. Gaps of 4.0, 2.5
    // and 2.6 in successive frames play it on the third, as the ships have begun to part; a gap of
    // 1.01 or less plays it at once.
    if (contact.gap > 1.01f && contact.gap < m_fBestGap + 1e-6f) {
        m_fBestGap = contact.gap;
        return 0;
    }
    float n0 = contact.normal[0];
    float n1 = contact.normal[1];
    if (!contact.normalFound) {
        // The first ship's own x axis, (z, x).
        n0 = -ha[0];
        n1 = ha[1];
    }
    // The effect's z axis follows the contact normal, and the last row places it at the contact
    // point, at the lower of the two hull heights.
    const D3DXMATRIX transform(n0, 0.0f, -n1, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, n1, 0.0f, n0, 0.0f, contact.point[1],
                               std::min(shipA->GetHullHeight(), shipB->GetHullHeight()), contact.point[0], 1.0f);
    scene.PlayBattleSound3D(kCrashSound, D3DXVECTOR4(transform._41, transform._42, transform._43, 1.0f));
    scene.PostBattleEffect(kCrashEffect, transform);
    return 1;
}

// ---- Scheduler ---------------------------------------------------------------------

CBEffectScheduler& GetBEffectScheduler() { return CBEffectScheduler::Current(); }

CBEffectScheduler::CBEffectScheduler() = default;
CBEffectScheduler::~CBEffectScheduler() = default;

void CBEffectScheduler::Start(IBattleScene* scene)
{
    m_pScene = scene;
    // Queued start times count from the old clock, so the list is emptied together with setting
    // the clock back to 0.
    m_list.clear();
    m_fClock = 0.0f;
}

void CBEffectScheduler::Stop(IBattleScene* scene)
{
    // A scene that stops after its successor has started must not clear the successor's effects.
    if (scene != m_pScene) return;
    m_list.clear();
    m_pScene = nullptr;
}

BOOL CBEffectScheduler::Add(std::unique_ptr<CBEffectPrim>& primitive, float delay)
{
    if (!m_pScene || !primitive) return FALSE;
    primitive->m_fStartTime = m_fClock + delay;
    m_list.push_back(std::move(primitive));
    return TRUE;
}

void CBEffectScheduler::Update(float dt)
{
    if (!m_pScene) return;
    m_fClock += dt;
    for (auto it = m_list.begin(); it != m_list.end();) {
        // The next position is taken before Execute because erase invalidates the current
        // iterator. Execute must not call Start or Stop, since clearing the list would destroy the
        // running primitive.
        const auto next = std::next(it);
        // Due means strictly past the start time. Primitives due in the same frame run in the
        // order they were added, not by start time.
        if ((*it)->m_fStartTime < m_fClock && (*it)->Execute(*m_pScene) != 0) m_list.erase(it);
        it = next;
    }
}
