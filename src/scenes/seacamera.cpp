/*
 * Places the sea camera once a frame from what its host tells of the ship and the ground. While a
 * timed move runs, StepTimedMove sets eye and target and Update returns early; otherwise Update
 * turns the yaw, refreshes the projection, clamps the distance, corrects the pitch and saves the
 * view. The pitch is kept twice: m_angles.x is the one in use, m_fPreferredPitch the one the
 * camera sinks back to once an obstacle has passed. InitView must have run before obstacles are
 * corrected, since it sets m_bFollowing.
 */
#include "scenes/seacamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/clientflags.h"
#include "settings/options.h"
#include "engine3d/core/math3d.h"

namespace {

constexpr float kDegree = 0.017453292f;
// Where the client record keeps the sea camera's distance and pitch (as
// float bits): its extra values 2 and 3.
constexpr int kRecordDistance = 2;
constexpr int kRecordPitch = 3;

// Reinterprets the bits without converting the number: 0x3F800000 gives 1.0, not 1065353216.
float FromBits(DWORD bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

DWORD ToBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float ClampPitch(float pitch) { return std::clamp(pitch, CSeaSceneCamera::kMinPitch, CSeaSceneCamera::kMaxPitch); }

D3DXVECTOR4 Scaled(const D3DXVECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
D3DXVECTOR4 Plus(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
D3DXVECTOR4 Minus(const D3DXVECTOR4& a, const D3DXVECTOR4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }

// The difference b - a brought into (-pi, pi].
float AngleDifference(float a, float b)
{
    // fmod keeps the sign of b - a and stays within one full turn, so a single correction is
    // enough. From 3.0 to -3.0 gives -6.0, then +0.283, the short way round.
    float d = std::fmod(b - a, 2.0f * D3DX_PI);
    if (d > D3DX_PI) d -= 2.0f * D3DX_PI;
    if (d <= -D3DX_PI) d += 2.0f * D3DX_PI;
    return d;
}

// Turns v about the up axis (+90 degrees takes +z to +x).
D3DXVECTOR4 TurnAboutUp(const D3DXVECTOR4& v, float degrees)
{
    const float a = degrees * kDegree, c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w};
}

float LargerBoxLength(const SSeaCameraSubject& subject)
{
    // Measured from the model's origin to the farther of the two corners, not across the box. An
    // absent model leaves both corners at zero and gives 0.
    return std::max(Length3(subject.boxMin), Length3(subject.boxMax));
}

}  // namespace

SSeaCameraView& CSeaSceneCamera::SharedView() { return CSeaCameraShare::Current().view; }

float CSeaSceneCamera::FieldOfViewFor(int option)
{
    // In radians: 40, 60 and 72 degrees. Any value other than 0 and 1 takes the widest.
    if (option == 0) return 0.6981317f;
    if (option == 1) return 1.0471976f;
    return 1.2566371f;
}

float CSeaSceneCamera::FarDistanceFor(int option)
{
    if (option == 0) return 800000.0f;
    if (option == 1) return 1200000.0f;
    return 1600000.0f;
}

CSeaSceneCamera::CSeaSceneCamera(CMainScene* scene, ISeaCameraHost* host) : CSceneCamera(scene), m_pHost(host)
{
    // The shared view comes first and the client record overrides it where its value is in range.
    // A record distance of 0 fails the minimum of 6000, and a NaN fails both comparisons, so the
    // shared value then stays.
    const SSeaCameraView& shared = SharedView();
    m_fDistance = shared.distance;
    m_angles = D3DXVECTOR4(shared.pitch, shared.yaw, shared.roll, shared.spare);
    const CClientFlags& record = GetClientFlags();
    const float storedDistance = FromBits(record.GetExtraValue(kRecordDistance));
    if (storedDistance >= kMinDistance && storedDistance <= kMaxDistance) m_fDistance = storedDistance;
    const float storedPitch = FromBits(record.GetExtraValue(kRecordPitch));
    if (storedPitch >= kMinPitch && storedPitch <= kMaxPitch) m_angles.x = storedPitch;
    m_fPreferredPitch = m_angles.x;
    ApplyProjection();
    UpdateView();
}

void CSeaSceneCamera::ApplyProjection()
{
    const CGameOptions& options = GetGameOptions();
    SetProjection(FieldOfViewFor(options.GetSeaOption(CGameOptions::SEA_FOV)), m_aspect, kNear,
                  FarDistanceFor(options.GetSeaOption(CGameOptions::SEA_FAR)));
}

void CSeaSceneCamera::InitView()
{
    SSeaCameraSubject own;
    // Coming from the open sea keeps the yaw of the shared view. Otherwise the camera goes behind
    // the ship: a heading of +z gives half a turn, whose cosine of -1 puts the eye on the -z side
    // in EyeFor.
    if (!m_pHost->CameFromOpenSea() && m_pHost->GetCameraSubject(0, own))
        m_angles.y = std::atan2(-own.heading.x, -own.heading.z);
    m_bFollowing = true;
    m_fPreferredPitch = m_angles.x;
}

BOOL CSeaSceneCamera::HasCharacter() const { return m_bFollowing && CSceneCamera::HasCharacter(); }

float CSeaSceneCamera::GetMinDistance() const
{
    SSeaCameraSubject own;
    if (!m_pHost->GetCameraSubject(0, own) || !own.modelLoaded) return kMinDistance;
    // A ship whose box corner lies 9000 from its origin raises the minimum from 6000 to 9000,
    // which keeps the eye outside the hull.
    return std::max(kMinDistance, LargerBoxLength(own));
}

void CSeaSceneCamera::SetAngles(const D3DXVECTOR4& angles, BOOL)
{
    // A pitch set from outside also becomes the preferred one, or Update would drift away from it.
    // Auto-turn and timed move end, since both would overwrite the angles.
    m_angles = angles;
    m_angles.x = ClampPitch(angles.x);
    m_fPreferredPitch = m_angles.x;
    m_fAutoTurnRate = 0.0f;
    CancelTimedMove();
}

int CSeaSceneCamera::OnMouseWheel(UINT flags, int delta, int, int)
{
    if (flags & MK_CONTROL) return 0;
    // The amount grows with the current distance, so a notch changes the same share of it near and
    // far. With Ctrl held the wheel is left to others.
    Zoom(static_cast<float>(-delta) / 120.0f * kZoomPerNotch * m_fDistance);
    return 1;
}

float CSeaSceneCamera::AimYaw(const SSeaCameraSubject& own) const
{
    D3DXVECTOR4 aim;
    // The vector to the target replaces the heading and needs no normalising, because atan2 uses
    // only the ratio of its arguments.
    float x = own.heading.x, z = own.heading.z;
    if (m_pHost->GetCameraAimPoint(aim)) {
        x = aim.x - own.position.x;
        z = aim.z - own.position.z;
    }
    // The camera stands behind the direction it looks along.
    return std::atan2(-x, -z);
}

int CSeaSceneCamera::ResetView()
{
    // During a timed move the first call merely ends the move; another call is needed to start the
    // turn.
    if (IsTimedMoveRunning()) {
        CancelTimedMove();
        return 1;
    }
    SSeaCameraSubject own;
    if (!m_pHost->GetCameraSubject(0, own)) return 1;
    // The rate is set so that the turn takes 0.3 seconds: 0.9 radians gives 3 radians a second.
    // Wider turns are capped at pi a second, so half a turn takes one second.
    m_fAutoTurnRate = std::min(D3DX_PI, std::fabs(AngleDifference(m_angles.y, AimYaw(own))) * 3.3333333f);
    return 1;
}

void CSeaSceneCamera::CancelTimedMove()
{
    m_dwMoveTarget = 0;
    m_nMoveKind = MOVE_NONE;
    m_fMoveTime = 0.0f;
}

void CSeaSceneCamera::StartLookAt(DWORD characterId, DWORD durationMs)
{
    // Both moves share these fields, so starting one replaces the other. A character id of 0
    // leaves IsTimedMoveRunning false.
    m_dwMoveTarget = characterId;
    m_nMoveKind = MOVE_LOOK_AT;
    m_fMoveTime = static_cast<float>(durationMs) * 0.001f;
}

// Builds the path in the ship's own axes, with +z ahead; StepTimedMove turns it into the world
// each frame, so the orbit follows a moving ship. The key times are fixed, hence the fixed
// kOrbitSeconds.
void CSeaSceneCamera::StartOrbit(DWORD characterId, DWORD, float parameter)
{
    m_dwMoveTarget = characterId;
    SSeaCameraSubject ship;
    m_pHost->GetCameraSubject(characterId, ship);
    // The farthest horizontal reach of the box, plus 6000 below: a box reaching 4000 gives a
    // starting radius of 10000.
    const float s = std::max({ship.boxMax.x, ship.boxMax.z, std::fabs(ship.boxMin.x), std::fabs(ship.boxMin.z)});
    const float r = s + 6000.0f;
    static const float kTimes[6] = {0.0f, 0.5f, 1.0f, 1.5f, 1.75f, 2.25f};
    D3DXVECTOR4 eyes[6], looks[6];
    D3DXVECTOR4 v(0.0f, 0.0f, r, 0.0f);
    // v stays a flat vector that is turned and scaled from key to key; the height is put in only
    // here, so scaling cannot change it.
    auto key = [](const D3DXVECTOR4& h, float height) { return D3DXVECTOR4(h.x, height, h.z, 1.0f); };
    eyes[0] = key(v, 1500.0f);
    v = TurnAboutUp(v, 90.0f);
    eyes[1] = key(v, 1500.0f);
    // The turns add up to 270 degrees and the radius grows to 1.5, 2.25, 2.81 and at last 3.375
    // times r.
    v = Scaled(TurnAboutUp(v, 90.0f), 1.5f);
    eyes[2] = key(v, 1500.0f);
    v = Scaled(TurnAboutUp(v, 45.0f), 1.5f);
    eyes[3] = key(v, 27000.0f);
    v = Scaled(TurnAboutUp(v, 27.0f), 1.25f);
    eyes[4] = key(v, 27000.0f);
    v = Scaled(TurnAboutUp(v, 18.0f), 1.2f);
    eyes[5] = key(v, 27000.0f);
    const float p = parameter * 27000.0f;
    // The look point climbs with the eye and ends at p. A parameter of 0.5 gives 13500 for the
    // last key and 19250 for the one before.
    const float heights[6] = {2000.0f, 3000.0f, 21000.0f, 25000.0f, (p + 25000.0f) / 2.0f, p};
    for (int i = 0; i < 6; ++i) looks[i] = D3DXVECTOR4(0.0f, heights[i], 0.0f, 1.0f);
    const D3DXVECTOR4 still(0.0f, 0.0f, 0.0f, 0.0f);
    m_eyePath.Build(6, kTimes, eyes, still);
    m_lookPath.Build(6, kTimes, looks, still);
    m_nMoveKind = MOVE_ORBIT;
    m_fMoveTime = kOrbitSeconds;
}

// Places the camera by the running move; false when its ship is gone.
bool CSeaSceneCamera::StepTimedMove()
{
    SSeaCameraSubject target;
    if (!m_pHost->GetCameraSubject(m_dwMoveTarget, target) || !target.modelLoaded) return false;
    if (m_nMoveKind == MOVE_LOOK_AT) {
        SSeaCameraSubject own;
        if (!m_pHost->GetCameraSubject(0, own)) return false;
        const float distance = std::max({10000.0f, LargerBoxLength(own), LargerBoxLength(target)});
        // The eye stands beyond the own ship on the line from the target. With the own ship at z 0
        // and the target at z 20000, a distance of 10000 puts the eye at z -10000 and 2500 up.
        D3DXVECTOR4 away(own.position.x - target.position.x, 0.0f, own.position.z - target.position.z, 0.0f);
        const float length = std::sqrt(away.x * away.x + away.z * away.z);
        if (length > 0.0f) away = Scaled(away, 1.0f / length);
        const D3DXVECTOR4 eye(own.position.x + away.x * distance, own.position.y + 0.25f * distance,
                              own.position.z + away.z * distance, 1.0f);
        const D3DXVECTOR4 look(target.position.x, target.position.y + 0.5f * (target.boxMax.y - target.boxMin.y),
                               target.position.z, 1.0f);
        SetEyeAndTarget(eye, look);
        return true;
    }
    // Time runs from 0 to 2.25, the last key; the final quarter second holds that key instead of
    // reading past the path.
    const float t = kOrbitSeconds - std::max(m_fMoveTime, 0.25f);
    const D3DXVECTOR4 localEye = m_eyePath.ValueAt(m_eyePath.FindSegment(t), t);
    const D3DXVECTOR4 localLook = m_lookPath.ValueAt(m_lookPath.FindSegment(t), t);
    D3DXVECTOR4 forward(target.heading.x, 0.0f, target.heading.z, 0.0f);
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // A heading without length falls back to +z, so the axes stay valid.
    forward = length > 0.0f ? Scaled(forward, 1.0f / length) : D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
    // x = up x forward.
    const D3DXVECTOR4 side(forward.z, 0.0f, -forward.x, 0.0f);
    auto toWorld = [&](const D3DXVECTOR4& p) {
        return D3DXVECTOR4(target.position.x + side.x * p.x + forward.x * p.z, target.position.y + p.y,
                           target.position.z + side.z * p.x + forward.z * p.z, 1.0f);
    };
    D3DXVECTOR4 eye = toWorld(localEye);
    eye.y = std::max(eye.y, 1500.0f);
    SetEyeAndTarget(eye, toWorld(localLook));
    return true;
}

D3DXVECTOR4 CSeaSceneCamera::EyeFor(const D3DXVECTOR4& focus, float pitch) const
{
    // A negative pitch lifts the eye: -0.14 at distance 14000 gives about 1950 up and 13860 out.
    const float c = std::cos(pitch);
    return {focus.x + m_fDistance * c * std::sin(m_angles.y), focus.y - m_fDistance * std::sin(pitch),
            focus.z + m_fDistance * c * std::cos(m_angles.y), 1.0f};
}

// Works from the eye, target and up vector now set, so SetEyeAndTarget has to come first.
void CSeaSceneCamera::NearEdge(D3DXVECTOR4& left, D3DXVECTOR4& right, D3DXVECTOR4& middle) const
{
    D3DXVECTOR4 forward = Minus(m_target, m_eye);
    forward.w = 0.0f;
    const float length = Length3(forward);
    if (length > 0.0f) forward = Scaled(forward, 1.0f / length);
    // The view's right and up axes (unit vectors).
    D3DXVECTOR4 right3(forward.z * m_up.y - forward.y * m_up.z, forward.x * m_up.z - forward.z * m_up.x,
                       forward.y * m_up.x - forward.x * m_up.y, 0.0f);
    const float rightLength = Length3(right3);
    // The cross product shortens as the view nears the up axis, so it is brought back to unit
    // length before it measures widths.
    if (rightLength > 0.0f) right3 = Scaled(right3, 1.0f / rightLength);
    const D3DXVECTOR4 up(forward.y * right3.z - forward.z * right3.y, forward.z * right3.x - forward.x * right3.z,
                         forward.x * right3.y - forward.y * right3.x, 0.0f);
    const float halfHeight = m_near * m_projectionScale * 0.5f;
    const float halfWidth = halfHeight * m_aspect;
    middle = Minus(Plus(m_eye, Scaled(forward, m_near)), Scaled(up, halfHeight));
    middle.w = 1.0f;
    left = Minus(middle, Scaled(right3, halfWidth));
    right = Plus(middle, Scaled(right3, halfWidth));
}

bool CSeaSceneCamera::CorrectForObstacles(const D3DXVECTOR4& focus)
{
    bool acted = false;
    // Each round tilts about the focus and measures again, because the new edge lies over other
    // ground. The count bounds the loop where the ground keeps rising.
    for (int round = 0; round < 21; ++round) {
        D3DXVECTOR4 left, right, middle;
        NearEdge(left, right, middle);
        const float leftHeight = m_pHost->GetCameraGroundHeight(left.x, left.z) + kClearance;
        const float rightHeight = m_pHost->GetCameraGroundHeight(right.x, right.z) + kClearance;
        if (leftHeight <= middle.y && rightHeight <= middle.y) break;
        const bool useLeft = leftHeight >= rightHeight;
        const D3DXVECTOR4& point = useLeft ? left : right;
        const float height = useLeft ? leftHeight : rightHeight;
        D3DXVECTOR4 span = Minus(focus, middle);
        span.w = 0.0f;
        const float reach = Length3(span);
        if (reach <= 0.0f) break;
        // Being 500 too low at a reach of 5000 asks for about 0.1 radians. The clamp keeps asin
        // defined when the shortage exceeds the reach.
        const float angle = std::asin(std::clamp((height - middle.y) / reach, -1.0f, 1.0f));
        const float pitch = std::max(m_angles.x - angle, kMinPitch);
        if (pitch == m_angles.x) break;
        m_angles.x = pitch;
        acted = true;
        // When the sea itself is the obstacle, the preferred pitch follows and the camera stays
        // up. Over a coast it is left alone, so the camera comes down again later.
        if (m_pHost->GetSeaSurfaceHeight(point.x, point.z) + kClearance == height) m_fPreferredPitch = pitch;
        SetEyeAndTarget(EyeFor(focus, m_angles.x), focus);
        if (pitch <= kMinPitch) break;
    }
    return acted;
}

bool CSeaSceneCamera::IsEyeFree(const D3DXVECTOR4& eye, const D3DXVECTOR4& focus)
{
    const float halfNearHeight = m_near * m_projectionScale * 0.5f;
    if (m_pHost->GetCameraGroundHeight(eye.x, eye.z) + halfNearHeight >= eye.y) return false;
    if (m_pHost->IntersectCameraSegment(focus, eye)) return false;
    // NearEdge reads the camera's own members, so the trial view is set for the measurement and
    // the old one put back.
    const D3DXVECTOR4 eyeBefore = m_eye, targetBefore = m_target;
    SetEyeAndTarget(eye, focus);
    D3DXVECTOR4 left, right, middle;
    NearEdge(left, right, middle);
    const bool free = m_pHost->GetCameraGroundHeight(left.x, left.z) + kClearance < left.y &&
                      m_pHost->GetCameraGroundHeight(right.x, right.z) + kClearance < right.y;
    SetEyeAndTarget(eyeBefore, targetBefore);
    return free;
}

void CSeaSceneCamera::Update(float elapsed)
{
    if (IsTimedMoveRunning()) {
        m_fMoveTime -= elapsed;
        if (m_fMoveTime <= 0.0f) {
            // Clearing the target is enough to end the move. The camera keeps its last place for
            // this frame, and the next one runs the normal placement.
            m_dwMoveTarget = 0;
            return;
        }
        if (StepTimedMove()) return;
        CancelTimedMove();
        m_fAutoTurnRate = 0.0f;
    }

    SSeaCameraSubject own;
    const bool hasOwn = m_pHost->GetCameraSubject(0, own);
    if (m_fAutoTurnRate > 0.0f && hasOwn) {
        const float step = m_fAutoTurnRate * elapsed;
        const float aim = AimYaw(own);
        const float difference = AngleDifference(m_angles.y, aim);
        // Snapping to the aim within one step stops the yaw from swinging past it. The aim is read
        // anew each frame, so a moving target is followed.
        if (std::fabs(difference) <= step) {
            m_angles.y = aim;
            m_fAutoTurnRate = 0.0f;
        } else {
            m_angles.y = WrapSceneAngle(m_angles.y + (difference > 0.0f ? step : -step));
        }
    }
    if (!hasOwn) return;

    const float before = m_far;
    // Applied every frame so that changed options take effect; the host is told only when the far
    // plane differs.
    ApplyProjection();
    if (m_far != before) m_pHost->ApplyFarDistance();

    D3DXVECTOR4 focus = own.position;
    focus.w = 1.0f;
    if (own.modelLoaded) {
        focus.y += 0.4f * (own.boxMin.y + own.boxMax.y);
        // Until the model loads, corrections worked with the default focus height. The first
        // loaded frame drops what they did to the pitch.
        if (!m_bShipSeen) {
            m_angles.x = m_fPreferredPitch;
            m_bShipSeen = true;
        }
    } else {
        focus.y += kDefaultFocusHeight;
    }
    if (m_fDistance > GetMaxDistance()) m_fDistance = GetMaxDistance();
    // The minimum is applied last, so it wins if a very long ship pushes it beyond the maximum.
    if (m_fDistance < GetMinDistance()) m_fDistance = GetMinDistance();

    D3DXVECTOR4 eye = EyeFor(focus, m_angles.x);
    SetEyeAndTarget(eye, focus);
    if (m_bFollowing) {
        const bool corrected = CorrectForObstacles(focus);
        if (m_pHost->IntersectCameraSegment(focus, EyeFor(focus, m_angles.x))) {
            // The coast hides the ship: rise by 2 degrees a second until the line is clear.
            m_angles.x = ClampPitch(m_angles.x + elapsed * -2.0f * kDegree);
        } else if (m_angles.x < m_fPreferredPitch && !corrected && m_bShipSeen) {
            // Sinks back at 1.2 degrees a second, and not in a frame that was corrected, or the
            // two would work against each other.
            const float raised = m_angles.x + std::min(m_fPreferredPitch - m_angles.x, 1.2f * kDegree * elapsed);
            if (IsEyeFree(EyeFor(focus, raised), focus)) m_angles.x = raised;
        }
        eye = EyeFor(focus, m_angles.x);
    }
    SetEyeAndTarget(eye, focus);

    SSeaCameraView& shared = SharedView();
    shared = {m_fDistance, m_angles.x, m_angles.y, m_angles.z, m_angles.w};
    CClientFlags& record = GetClientFlags();
    record.SetExtraValue(kRecordDistance, ToBits(m_fDistance));
    record.SetExtraValue(kRecordPitch, ToBits(m_angles.x));
}
