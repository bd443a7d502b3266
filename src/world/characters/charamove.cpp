// A character's movement: walks on land along a route from the ground's
// navigation mesh, other characters' walks toward the server's goals with
// their speed matched, and at sea the path spline through the server's
// keys; and the per-frame update that drives it all.
#include <algorithm>
#include <cmath>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "settings/sound/soundsystem.h"
#include "world/characters/charaground.h"
#include "world/characters/characore.h"
#include "world/characters/charavec.h"
#include "world/characters/rycharacter.h"

using namespace charavec;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kWalkSpeed = 400.0f;
constexpr float kAcceleration = 400.0f;
constexpr float kMaxServerGoalSpeed = 800.0f;
constexpr float kMinMatchedSpeed = 80.0f;
constexpr float kMoveTimerLimit = 8000.0f;
constexpr float kTriggerProbeHeight = 50.0f;
// Height changes of the own figure smaller than this are not logged.
constexpr float kLoggedHeightStep = 100.0f;
constexpr float kVelocityFacingSpeed = 1000.0f;
constexpr int kMaxRoutePoints = 64;

}  // namespace

// ---- Walking ------------------------------------------------------------------------

void CRyCharacter::MoveTo(const float goal[4], const float goalFacing[4], float speed, int keepFacing)
{
    ICharaWorld* world = GetCharaWorld();
    if (!world || !world->HasMainScene()) return;
    float facing[4];
    Copy(facing, goalFacing);
    NormalizeGround(facing);
    Copy(m_vMoveTarget, goal);
    Copy(m_vGoalFacing, facing);
    // Angles are measured from +z toward +x, so a facing of x 1, z 0 gives pi / 2; SetMoveTarget
    // turns the angle back with sine and cosine in the same convention.
    m_fMoveTargetAngle = std::atan2(facing[0], facing[2]);

    // Keyboard walking searches no route: it is one straight leg to the target, and MoveOwn probes
    // for walls on the way. A start point off the mesh is first moved onto it.
    m_bKeyboardMode = m_pLandControl && m_pLandControl->IsKeyboardMode();
    if (m_bKeyboardMode) {
        float x = m_vPosition[0], z = m_vPosition[2];
        if (!IsWalkable(x, z)) {
            NearestWalkable(&x, &z);
            m_vPosition[0] = x, m_vPosition[2] = z;
        }
        m_route = {x, z, m_vMoveTarget[0], m_vMoveTarget[2]};
    } else {
        float points[2 * kMaxRoutePoints];
        int count = 0;
        if (FindWalkPath(m_vPosition[0], m_vPosition[2], m_vMoveTarget[0], m_vMoveTarget[2], points, kMaxRoutePoints,
                         &count) &&
            count >= 1) {
            m_route.assign(points, points + 2 * static_cast<std::ptrdiff_t>(count));
            // The route's own ends replace the position and the target. AdvanceAlongRoute compares
            // the two exactly, so the target must be the very point on which the route ends.
            m_vPosition[0] = points[0], m_vPosition[2] = points[1];
            m_vMoveTarget[0] = points[2 * count - 2], m_vMoveTarget[2] = points[2 * count - 1];
            // With more than two points the route has a corner, and the own character ends up
            // facing along the last leg instead of the requested way. The keepFacing flag turns
            // this off.
            if (!keepFacing && IsOwnCharacter() && count > 2) {
                float leg[4] = {points[2 * count - 2] - points[2 * count - 4], 0.0f,
                                points[2 * count - 1] - points[2 * count - 3], 0.0f};
                if (NormalizeGround(leg)) Copy(m_vGoalFacing, leg);
            }
        } else {
            // Without a route the walk still starts, but AdvanceAlongRoute pulls the target back
            // to the position and reports arrival, so the character just turns to the goal facing.
            m_route.clear();
        }
    }

    if (!IsOwnCharacter()) {
        const float dx = m_vPosition[0] - m_vMoveTarget[0], dz = m_vPosition[2] - m_vMoveTarget[2];
        // Another character already at its goal and facing the right way must not start a walk;
        // callers such as MoveOther therefore test m_bMoving afterwards.
        if (dx * dx + dz * dz <= kEqual && std::fabs(GroundAngle(m_vHeading, m_vGoalFacing)) <= kEqual) {
            StopMove();
            return;
        }
        // A start from rest begins slowly: a speed of 400 gives 80 at once and a target of 360. A
        // character that still has speed keeps both values, so successive goals do not make it
        // stutter.
        if (m_fSpeed == 0.0f) {
            m_fSpeed = 0.2f * speed;
            m_fTargetSpeed = 0.9f * speed;
        }
    } else if (!m_bMoving) {
        // The own character starts at full walking speed. While it is already moving the speeds
        // stay as they are, which matters because MoveOwn calls MoveTo again when it slides along
        // a wall.
        m_fSpeed = m_fTargetSpeed = kWalkSpeed;
    }
    StartMove();
}

void CRyCharacter::MoveOther(const float goal[4], const float goalFacing[4])
{
    if (IsOwnCharacter()) return;
    MoveTo(goal, goalFacing, kWalkSpeed, TRUE);
    if (!m_bMoving) return;
    // Zero starts the walk timer that MoveOtherStep counts up; a negative value means it is off.
    m_fMoveTimer = 0.0f;
    // The speed rises with the distance left, so a far goal is caught up with: 300 units away asks
    // for 450, which beats the 360 set from rest, while 200 away asks for 300 and changes nothing.
    // From about 533 units on, the cap of 800 applies.
    const float wanted = std::min(1.5f * GroundDistance(m_vPosition, m_vMoveTarget), kMaxServerGoalSpeed);
    if (wanted > m_fTargetSpeed) m_fTargetSpeed = wanted;
}

void CRyCharacter::MatchServerSpeed(const float position[4], float speed)
{
    if (!m_bMoving) return;
    const float* g = m_vMoveTarget;
    float q[4];
    Copy(q, position);
    float toGoal[4] = {g[0] - position[0], 0.0f, g[2] - position[2], 0.0f};
    // q is where the server's character will be after one more second at this speed. It can lie
    // beyond the goal, so the smaller of the two distances is used below.
    if (NormalizeGround(toGoal)) q[0] += toGoal[0] * speed, q[2] += toGoal[2] * speed;
    const float r = std::min(GroundDistance(q, g), GroundDistance(position, g));
    if (r <= kEqual) return;
    // The speed is scaled by how much farther this character has to go. With the server 1000 from
    // the goal at speed 400, r is 600; 900 left here asks for 600, which is then held to 1.1 times
    // the server's speed, 440. The lower bound of 80 wins over that limit and keeps the walk from
    // stalling.
    const float wanted = GroundDistance(m_vPosition, g) / r * speed;
    m_fTargetSpeed = std::max(std::min(wanted, 1.1f * speed), kMinMatchedSpeed);
}

void CRyCharacter::SetPlacement(const float position[4], const float facing[4])
{
    // Position and heading must be stored before StopMove, which copies them into the move target
    // and goal facing.
    Copy(m_vPosition, position);
    Copy(m_vHeading, facing);
    StopMove();
}

void CRyCharacter::WarpOnLand(const float position[4], const float facing[4])
{
    ICharaWorld* world = GetCharaWorld();
    if (!world || IsAtSea() || !IsActiveAndLoaded()) return;
    float placed[4];
    Copy(placed, position);
    float height = 0.0f;
    // The ground decides the height; where it has no answer, the height passed in stays.
    if (world->GetGroundHeight(placed[0], placed[2], &height)) placed[1] = height;
    SetPlacement(placed, facing);
    if (IsOwnCharacter() && m_pLandControl) m_pLandControl->StopAndReport();
}

void CRyCharacter::StopMove()
{
    m_bMoving = FALSE;
    m_fSpeed = m_fTargetSpeed = 0.0f;
    // The goal becomes the present place and heading, so no old goal is left to walk or turn
    // toward.
    Copy(m_vMoveTarget, m_vPosition);
    Copy(m_vGoalFacing, m_vHeading);
    m_fMoveTargetAngle = std::atan2(m_vHeading[0], m_vHeading[2]);
    m_fMoveTimer = -1.0f;
}

void CRyCharacter::SetMoveTarget(const float position[4], float angle)
{
    CCoreCharacter::SetMoveTarget(position, angle);
    Set(m_vGoalFacing, std::sin(angle), 0.0f, std::cos(angle), 0.0f);
}

void CRyCharacter::StartMove()
{
    m_bMoving = TRUE;
    // A new walk cancels both the pending and the requested action.
    m_nPendingAction = -1;
    m_nRequestedAction = -1;
    // The own character gives up a requested resting pose when it starts walking, and the server
    // is told so that both sides agree on the mode.
    if (IsOwnCharacter() && IsRestingPoseNumber(m_nRequestedPose)) {
        m_nRequestedPose = 0;
        if (CRySocket* socket = GetCharaSocket()) socket->SendCharaMode(0, TRUE);
    }
}

void CRyCharacter::SpeedRamp(float dt)
{
    const float diff = m_fTargetSpeed - m_fSpeed;
    if (std::fabs(diff) <= kEqual) return;
    // The speed changes by at most 400 per second, in either direction: a frame of 0.05 seconds
    // moves it by 20. The min and max stop it exactly at the target instead of swinging around it.
    const float step = kAcceleration * dt;
    m_fSpeed = diff > 0 ? std::min(m_fSpeed + step, m_fTargetSpeed) : std::max(m_fSpeed - step, m_fTargetSpeed);
}

BOOL CRyCharacter::TurnToward(const float direction[4], float dt)
{
    const float angle = GroundAngle(m_vHeading, direction);
    if (std::fabs(angle) <= kEqual) {
        // Close enough counts as done, and the exact direction is stored so that no small
        // remainder builds up.
        m_vHeading[0] = direction[0], m_vHeading[1] = 0.0f, m_vHeading[2] = direction[2], m_vHeading[3] = 0.0f;
        return TRUE;
    }
    // At most one full turn per second: a frame of 0.05 seconds turns up to 18 degrees. TRUE is
    // returned just on a call that begins aligned, so a turn finished here is reported by the next
    // call.
    const float limit = kTwoPi * std::min(dt, 1.0f);
    RotateGround(m_vHeading, std::clamp(angle, -limit, limit));
    return FALSE;
}

BOOL CRyCharacter::AdvanceAlongRoute(float dt)
{
    if (m_vPosition[0] == m_vMoveTarget[0] && m_vPosition[2] == m_vMoveTarget[2]) return TRUE;
    const size_t points = m_route.size() / 2;
    if (points < 2) {
        m_vMoveTarget[0] = m_vPosition[0], m_vMoveTarget[2] = m_vPosition[2];
        return TRUE;
    }
    float step = dt * m_fSpeed;
    const float ax = m_route[0], az = m_route[1];
    const float lx = m_route[2] - ax, lz = m_route[3] - az;
    const float leg = lx * lx + lz * lz;
    if (!(leg > 0.0f)) return TRUE;
    // The position is projected onto the first leg and held between its ends, so the walk runs on
    // the route line even if the position was changed in between.
    const float t = std::clamp(((m_vPosition[0] - ax) * lx + (m_vPosition[2] - az) * lz) / leg, 0.0f, 1.0f);
    float x = ax + t * lx, z = az + t * lz;
    const float startX = x, startZ = z;
    float lastX = x, lastZ = z;
    size_t next = 1;
    BOOL reachedEnd = FALSE;
    while (TRUE) {
        const float nx = m_route[2 * next], nz = m_route[2 * next + 1];
        const float dist = std::sqrt((nx - x) * (nx - x) + (nz - z) * (nz - z));
        // One step may pass several corners: with a step of 20 and 5 left to the corner, the
        // remaining 15 go into the next leg. In the other branch the distance exceeds the step, so
        // the division there is by a positive length.
        if (dist <= step) {
            lastX = x, lastZ = z;
            x = nx, z = nz;
            step -= dist;
            if (++next == points) {
                reachedEnd = TRUE;
                break;
            }
        } else {
            lastX = x, lastZ = z;
            x += (nx - x) / dist * step;
            z += (nz - z) / dist * step;
            break;
        }
    }
    m_vPosition[0] = x, m_vPosition[2] = z;
    float moved[4] = {x - lastX, 0.0f, z - lastZ, 0.0f};
    // The heading follows the last leg walked on. When the step ends exactly on a corner that last
    // piece has no length, and the whole movement from the start of the step is used instead.
    if (!NormalizeGround(moved)) Set(moved, x - startX, 0.0f, z - startZ, 0.0f);
    if (NormalizeGround(moved)) TurnToward(moved, dt);
    if (reachedEnd) {
        m_route.clear();
        return TRUE;
    }
    // Passed points are dropped and the present place becomes the first point, so the next call
    // again finds its leg in the first two points. With next at 2, one point goes and the passed
    // corner's slot is overwritten.
    m_route.erase(m_route.begin(), m_route.begin() + 2 * (next - 1));
    m_route[0] = x, m_route[1] = z;
    return FALSE;
}

void CRyCharacter::MoveOwn(float dt)
{
    ICharaWorld* world = GetCharaWorld();
    if (!world || !world->HasMainScene() || !m_bMoving) return;
    SpeedRamp(dt);
    BOOL ended = FALSE;
    if (m_bKeyboardMode) {
        const float step = dt * m_fSpeed;
        float dir[4] = {m_vMoveTarget[0] - m_vPosition[0], 0.0f, m_vMoveTarget[2] - m_vPosition[2], 0.0f};
        const float remaining = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
        BOOL arrived = !NormalizeGround(dir);
        float move[4] = {dir[0] * step, 0.0f, dir[2] * step, 0.0f};
        // The probe reaches at least one unit ahead, so a wall is noticed even when the step
        // itself is tiny.
        const float probeLen = step < 1.0f ? 1.0f : step;
        float wx = 0.0f, wz = 0.0f;
        if (!arrived && ProbeWalls(m_vPosition[0], m_vPosition[2], m_vPosition[0] + dir[0] * probeLen,
                                   m_vPosition[2] + dir[2] * probeLen, &wx, &wz)) {
            // Slide along the boundary; blocked twice, stay.
            float along = move[0] * wx + move[2] * wz;
            // The slide keeps the part of the step that runs along the wall, but at least half a
            // step, so walking nearly head-on still moves: with a step of 20, a part of 2 becomes
            // 10 and -2 becomes -10.
            if (std::fabs(along) < 0.5f * step) along = along < 0 ? -0.5f * step : 0.5f * step;
            move[0] = wx * along, move[2] = wz * along;
            float tx = 0.0f, tz = 0.0f;
            if (ProbeWalls(m_vPosition[0], m_vPosition[2], m_vPosition[0] + move[0], m_vPosition[2] + move[2], &tx,
                           &tz))
                move[0] = move[2] = 0.0f;
            float goal[4];
            Copy(goal, m_vMoveTarget);
            // The goal shifts by the same slide, which keeps the direction of walking parallel to
            // the one before the wall instead of bending back toward the old goal.
            goal[0] += move[0], goal[2] += move[2];
            float facing[4];
            Copy(facing, m_vGoalFacing);
            MoveTo(goal, facing, kWalkSpeed, TRUE);
            // The position itself is moved further down, so the place reported is computed ahead
            // as position plus slide.
            float to[4];
            Copy(to, m_vPosition);
            to[0] += move[0], to[2] += move[2];
            m_pLandControl->UploadMove(to, m_vGoalFacing, m_fSpeed);
        } else if (!arrived && remaining < step) {
            arrived = TRUE;
        }
        // Turning goes on while walking. A character that has arrived but not finished turning
        // stays in the moving state, finds no distance left in the next frame and turns on.
        const BOOL turned = TurnToward(m_vGoalFacing, dt);
        if (arrived) {
            // Less than one step was left, so the position is set onto the target rather than past
            // it.
            m_vPosition[0] = m_vMoveTarget[0], m_vPosition[2] = m_vMoveTarget[2];
            ended = turned;
        } else {
            m_vPosition[0] += move[0], m_vPosition[2] += move[2];
        }
    } else if (AdvanceAlongRoute(dt)) {
        ended = TurnToward(m_vGoalFacing, dt);
    }
    if (ended) m_bMoving = FALSE;
    if (!m_pLandControl) return;
    if (!ended)
        m_pLandControl->ReportWalk();
    else
        m_pLandControl->StopAndReport();
}

void CRyCharacter::MoveOtherStep(float dt)
{
    if (!m_bMoving) {
        m_fMoveTimer = -1.0f;
        return;
    }
    if (m_fMoveTimer >= 0.0f) {
        m_fMoveTimer += dt;
        if (m_fMoveTimer >= kMoveTimerLimit) {
            // When the timer runs out the character is put on its goal. The exact copies make the
            // route and turn checks below succeed in this same frame.
            Copy(m_vPosition, m_vMoveTarget);
            Copy(m_vHeading, m_vGoalFacing);
        }
    }
    SpeedRamp(dt);
    if (AdvanceAlongRoute(dt) && TurnToward(m_vGoalFacing, dt)) {
        m_bMoving = FALSE;
        // A timed walk, begun by MoveOther, is stopped fully. Without the timer the speed is kept,
        // so a MoveTo that follows continues at that speed instead of starting from rest.
        if (m_fMoveTimer >= 0.0f) StopMove();
    }
}

// ---- At sea ------------------------------------------------------------------------------------

void CRyCharacter::SetCurveKey(const float position[4], float heading)
{
    // Curve values hold x, the heading angle, z and w: the y slot carries the angle, since the
    // height at sea is zero.
    const D3DXVECTOR4 value(position[0], heading, position[2], position[3]);
    m_curve.SetLinear(m_fCurveClock, value, D3DXVECTOR4(0, 0, 0, 0));
    Copy(m_vPosition, position);
    m_vPosition[1] = 0.0f;
    Set(m_vHeading, std::sin(heading), 0.0f, std::cos(heading), 0.0f);
}

void CRyCharacter::UpdateSeaCurve(float d, const float keys[3][4], const float headings[3])
{
    // A segment of no length would give the keys equal times: the curve
    // stays as it is.
    if (!(d > 0.0f)) return;
    const float c0 = m_fCurveClock;
    float clock = c0;
    // The new keys lie at d, 2d and 3d, so after the first update the clock is moved back by one
    // segment. The factor 0.9 draws the remaining offset toward zero bit by bit: with d at 2, a
    // clock of 2.2 becomes 0.2 and then 0.18.
    if (m_fLastSegment > 0.0f) clock -= d;
    const float c = clock * 0.9f;
    m_fCurveClock = c;
    m_fLastSegment = d;

    const float h0 = std::atan2(m_vHeading[0], m_vHeading[2]);
    float h[3];
    // Each heading is shifted by full turns to within half a turn of the one before. From 3.1 to
    // -3.1 the key becomes about 3.18, so the ship turns by 0.08 and not almost all the way round.
    float previous = h0;
    for (int i = 0; i < 3; ++i) {
        float value = headings[i];
        while (value - previous > kPi) value -= kTwoPi;
        while (value - previous < -kPi) value += kTwoPi;
        h[i] = previous = value;
    }
    D3DXVECTOR4 k[3];
    for (int i = 0; i < 3; ++i) k[i] = D3DXVECTOR4(keys[i][0], h[i], keys[i][2], keys[i][3]);

    // The present rate is read at the old clock, before Build replaces the curve, so that the new
    // curve starts with the motion the ship already has.
    D3DXVECTOR4 v = m_curve.RateAt(m_curve.FindSegment(c0), c0);
    const D3DXVECTOR4 p0(m_vPosition[0], h0, m_vPosition[2], m_vPosition[3]);

    auto limit = [&](const D3DXVECTOR4& key, float t, float heading) {
        const float s = std::max(0.0f, v.x * (key.x - m_vPosition[0]) + v.z * (key.z - m_vPosition[2]));
        // The starting velocity is cut when the key lies nearer, along that velocity, than a third
        // of the way it would cover by time t. At speed 300 with 3 seconds to go that is 300
        // units; a key 150 ahead halves the velocity, one behind removes it, which keeps the curve
        // from overshooting. With no velocity both sides are zero and nothing is divided.
        const float l = (v.x * v.x + v.z * v.z) * (t - c) / 3.0f;
        if (s < l) {
            v.x *= s / l;
            v.z *= s / l;
        }
        // With no turn to make, a leftover turning rate would swing the ship out and back.
        if (std::fabs(heading - h0) < 1e-6f) v.y = 0.0f;
    };

    if (c < d / 2.0f) {
        limit(k[0], d, h[0]);
        const float times[4] = {c, d, 2 * d, 3 * d};
        const D3DXVECTOR4 values[4] = {p0, k[0], k[1], k[2]};
        m_curve.Build(4, times, values, v);
    } else if (c < 1.5f * d) {
        // From half a segment on, the first key is too close or already past, so the curve heads
        // straight for the second.
        limit(k[1], 2 * d, h[1]);
        const float times[3] = {c, 2 * d, 3 * d};
        const D3DXVECTOR4 values[3] = {p0, k[1], k[2]};
        m_curve.Build(3, times, values, v);
    } else {
        // The clock is 1.5 segments or more along. A provisional curve joins the old curve's value
        // at d to the new keys, and the final one takes its values at c + d, c + 2d and c + 3d,
        // while its start stays at the ship's present place.
        CPathSpline provisional;
        const float ptimes[4] = {0.0f, d, 2 * d, 3 * d};
        const D3DXVECTOR4 pvalues[4] = {m_curve.ValueAt(m_curve.FindSegment(d), d), k[0], k[1], k[2]};
        provisional.Build(4, ptimes, pvalues, m_curve.RateAt(m_curve.FindSegment(1.0f), 1.0f));
        const float times[4] = {c, c + d, c + 2 * d, c + 3 * d};
        D3DXVECTOR4 values[4] = {p0};
        for (int i = 1; i < 4; ++i) values[i] = provisional.ValueAt(provisional.FindSegment(times[i]), times[i]);
        m_curve.Build(4, times, values, v);
    }
}

void CRyCharacter::GetShipPlacement(float offset, float position[4], float facing[4]) const
{
    if (m_nSailingState != 1 && m_nSailingState != 2 && m_nSailingState != 4) {
        Copy(position, m_vPosition);
        Copy(facing, m_vHeading);
        return;
    }
    // The offset looks ahead or back in curve time without moving the clock or the ship. In the
    // other sailing states the stored placement is returned and the offset has no effect.
    const float t = m_fCurveClock + offset;
    const D3DXVECTOR4 value = m_curve.ValueAt(m_curve.FindSegment(t), t);
    Set(position, value.x, 0.0f, value.z, value.w);
    Set(facing, std::sin(value.y), 0.0f, std::cos(value.y), 0.0f);
}

void CRyCharacter::FollowCurve(float dt)
{
    if (m_nSailingState != 1 && m_nSailingState != 2 && m_nSailingState != 4) return;
    const float t = m_fCurveClock;
    const int segment = m_curve.FindSegment(t);
    const D3DXVECTOR4 value = m_curve.ValueAt(segment, t);
    const D3DXVECTOR4 rate = m_curve.RateAt(segment, t);
    Set(m_vPosition, value.x, 0.0f, value.z, value.w);
    float heading[4] = {std::sin(value.y), 0.0f, std::cos(value.y), 0.0f};
    float velocity[4] = {rate.x, 0.0f, rate.z, 0.0f};
    const float forward = GroundDot(velocity, heading);
    // A fast ship points where it moves. Below a forward speed of 1000 the curve's heading is
    // mixed in: 250 turns it a quarter of the way toward the velocity. Standing still or moving
    // backward it keeps the curve's heading, so drifting back does not flip it round.
    if (forward >= kVelocityFacingSpeed && NormalizeGround(velocity)) {
        Copy(m_vHeading, velocity);
    } else if (forward > 1e-6f && NormalizeGround(velocity)) {
        const float blend = forward * 0.001f;
        float mixed[4] = {heading[0] + (velocity[0] - heading[0]) * blend, 0.0f,
                          heading[2] + (velocity[2] - heading[2]) * blend, 0.0f};
        if (NormalizeGround(mixed))
            Copy(m_vHeading, mixed);
        else
            Copy(m_vHeading, heading);
    } else {
        Copy(m_vHeading, heading);
    }
    // The clock advances after sampling, so this frame shows the curve at the time before dt.
    m_fCurveClock += dt;
}

// ---- The frame ----------------------------------------------------------------------------------

void CRyCharacter::UpdateMovement(float dt)
{
    ICharaWorld* world = GetCharaWorld();
    if (!world || !world->HasMainScene()) return;
    const int kind = GetCurrentFieldKind();
    if (kind >= 6 && kind <= 8) return;
    // Field kind 0 follows the sea curve and skips everything below, including ground height and
    // triggers.
    if (kind == 0) {
        FollowCurve(dt);
        return;
    }
    float before[4];
    Copy(before, m_vPosition);
    if (m_bMoving) {
        if (IsOwnCharacter())
            MoveOwn(dt);
        else
            MoveOtherStep(dt);
    } else if (m_fTurnTimer >= 0.0f) {
        TurnStep(dt);
    }
    float height = 0.0f;
    if (m_pLandModel) {
        // A model that gives no attachment height leaves the height unchanged; the terrain is
        // asked just when there is no model.
        if (m_pLandModel->GetGroundAttachmentHeight(&height)) m_vPosition[1] = height;
    } else if (world->GetGroundHeight(m_vPosition[0], m_vPosition[2], &height)) {
        m_vPosition[1] = height;
    }
    // The own figure's climbs and descents of a step or more, for the log.
    if (IsOwnCharacter() && std::fabs(m_vPosition[1] - m_fLoggedHeight) >= kLoggedHeightStep) {
        // The reference moves with each logged change, so slow climbs add up: steps of 40 are
        // logged at 120.
        m_fLoggedHeight = m_vPosition[1];
        tern_log("Note: own figure at height %.0f\n", static_cast<double>(m_fLoggedHeight));
    }
    const CGameCore* core = CDataContext::Current().GetGameCore();
    if (IsOwnCharacter() && core && core->CanPlayerAct()) {
        float from[4], to[4];
        Copy(from, before);
        Copy(to, m_vPosition);
        // Both ends are raised equally, so the probe runs above the ground along this frame's
        // path. It includes the height change, and a frame without movement tests nothing.
        from[1] += kTriggerProbeHeight;
        to[1] += kTriggerProbeHeight;
        const float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
        if (dx * dx + dy * dy + dz * dz > 0.0f && GetCharaSurroundings())
            GetCharaSurroundings()->TestFieldObjectTriggers(from, to);
    }
}

void CRyCharacter::Update(float dt)
{
    ICharaWorld* world = GetCharaWorld();
    if (IsOwnCharacter()) {
        // This comes before the loading check, so the clock also runs while the own character is
        // not yet ready.
        AdvanceClock(dt);
        // The sounds played at the player are heard from where it stands.
        if (world) SetSoundOrigin(m_vPosition[0], m_vPosition[1], m_vPosition[2]);
    }
    if (!IsActiveAndLoaded()) return;
    UpdateAutoFace();
    const BOOL atSea = IsAtSea();
    if (atSea) {
        SyncSeaCreatures();
        UpdateMovement(dt);
    } else if (m_fTurnTimer >= 0.0f || IsFreeToMove()) {
        UpdateMovement(dt);
    }
    // Movement has already run, so a character that is not drawn still keeps its place up to date;
    // pose, models and effect are skipped.
    if (!IsDrawable()) {
        if (m_pShipModel) m_pShipModel->Hide();
        return;
    }
    if (!atSea) UpdatePose(dt);
    if (atSea) {
        if (m_pShipModel) {
            m_pShipModel->SetSailMode(GetSailMode());
            m_pShipModel->Update(dt);
        }
    } else {
        if (IsSeatClass()) UpdateApproachBlend(dt);
        if (m_pLandModel) m_pLandModel->Update(dt);
    }
    if (m_pEffect) m_pEffect->Update(dt);
}
