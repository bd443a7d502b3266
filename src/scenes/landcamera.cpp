/*
 * Computes the eye and look point of the camera that follows the own character on land. Update
 * tries a scripted move, then a focus view, then the normal view, and the first that is active
 * places the camera and ends the frame. The normal view is kept as pitch, yaw and distance; the
 * other two hold eye points of their own and leave those values alone, so the camera can return to
 * them. Each view ends in Place, where the host takes part in choosing the eye. Distance and pitch
 * also go to the client record, from which InitView takes them up again.
 */
#include "scenes/landcamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/clientflags.h"
#include "data/rulehelpers.h"
#include "engine3d/core/math3d.h"
#include "settings/options.h"
#include "user/winuser.h"
#include "win32/timeapi.h"
#include "world/characters/charaworld.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"

namespace {

constexpr float kNearPlane = 50.0f;
constexpr float kDefaultDistance = 1000.0f;
constexpr float kDefaultEyeHeight = 150.0f;
constexpr float kTurnFactor = 1.1666667f;
constexpr float kTurnBase = 1.0471976f;
// Just under half a turn, about 179 degrees in radians; see the choice of sign in Update.
constexpr float kAlwaysPositive = 3.1241395f;
constexpr float kTurnDone = 0.0017453294f;
constexpr DWORD kAutoFollowFlag = 0x4000;
constexpr BYTE kHoldFlag = 0x80;
// The client record's words that keep the camera: distance and pitch.
constexpr int kDistanceWord = 0;
constexpr int kPitchWord = 1;

// A vector of length zero comes back unchanged instead of being divided by zero, so callers that
// need a real direction must test for it, as InitView does.
D3DXVECTOR4 Normalised(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0.0f ? D3DXVECTOR4(x / length, y / length, z / length, 0.0f) : D3DXVECTOR4(x, y, z, 0.0f);
}

D3DXVECTOR4 Direction(const D3DXVECTOR4& from, const D3DXVECTOR4& to)
{
    return Normalised(to.x - from.x, to.y - from.y, to.z - from.z);
}

float Distance(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Brings an angle into the range above -pi up to and including pi, so a difference of two yaws
// gives the shorter way round: 3.5 becomes about -2.78.
float Wrap(float angle)
{
    while (angle > D3DX_PI) angle -= 2.0f * D3DX_PI;
    while (angle <= -D3DX_PI) angle += 2.0f * D3DX_PI;
    return angle;
}

bool InDistanceRange(float d) { return d >= CLandSceneCamera::kMinDistance && d <= CLandSceneCamera::kMaxDistance; }
bool InPitchRange(float p) { return p >= CLandSceneCamera::kMinPitch && p <= CLandSceneCamera::kMaxPitch; }

float RecordFloat(int word)
{
    // The record keeps plain DWORDs, so the float's bits are copied, not converted. They may form
    // any value, which is why InitView checks the range; NaN fails both comparisons and gives way
    // to the default.
    const DWORD bits = GetClientFlags().GetExtraValue(word);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void StoreRecordFloat(int word, float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    GetClientFlags().SetExtraValue(word, bits);
}

bool ModelEyeHeight(const CRyCharacter& character, float* height)
{
    ICharaLandModel* model = character.GetCharacterModel();
    return model && model->GetEyeHeight(height);
}

}  // namespace

CLandSceneCamera::CLandSceneCamera(CMainScene* scene, ILandCameraScene* host) : CSceneCamera(scene), m_pHost(host)
{
    m_fDistance = kDefaultDistance;
    SetProjection(kFieldOfView, 1.0f, kNearPlane, GetGameOptions().GetFarClipDistance());
    SetAngles(D3DXVECTOR4(kStartPitch, 0.0f, 0.0f, 0.0f), TRUE);
}

int CLandSceneCamera::OnMouseWheel(UINT flags, int delta, int x, int y)
{
    if (flags & MK_CONTROL) return 0;
    // The base is called as if Ctrl were held, while a wheel turn with Ctrl really down stops
    // above.
    return CSceneCamera::OnMouseWheel(flags | MK_CONTROL, delta, x, y);
}

// Setting angles by hand cancels a running turn and a focus view, which would otherwise go on
// moving the camera. With flag FALSE the automatic following is also held off for the next normal
// frame, so that it does not overwrite the new yaw at once.
void CLandSceneCamera::SetAngles(const D3DXVECTOR4& angles, BOOL flag)
{
    m_angles = angles;
    m_angles.x = std::clamp(m_angles.x, kMinPitch, kMaxPitch);
    m_fTurnSpeed = -1.0f;
    m_bKeepFollow = flag == FALSE;
    m_fFocusLeft = 0.0f;
}

CRyCharacter* CLandSceneCamera::OwnCharacter() const { return FindWorldCharacter(GetOwnWorldCharacterId()); }

CRyCharacter* CLandSceneCamera::ControlledCharacter() const
{
    CRyCharacter* own = OwnCharacter();
    return own && own->GetLandControl() ? own : nullptr;
}

void CLandSceneCamera::InitView()
{
    const float distance = RecordFloat(kDistanceWord);
    float pitch = RecordFloat(kPitchWord);
    m_fDistance = InDistanceRange(distance) ? distance : kDefaultDistance;
    if (!InPitchRange(pitch)) pitch = kStartPitch;
    float yaw = 0.0f;
    if (const CRyCharacter* own = OwnCharacter()) {
        const D3DXVECTOR4 f = Normalised(own->m_vHeading[0], 0.0f, own->m_vHeading[2]);
        // The yaw puts the eye behind the character: heading (0, 0, -1) gives 0, and heading (-1,
        // 0, 0) gives a quarter turn. The clamp keeps rounding from taking acos out of its domain.
        if (f.x != 0.0f || f.z != 0.0f) yaw = (f.x < 0.0f ? 1.0f : -1.0f) * std::acos(std::clamp(-f.z, -1.0f, 1.0f));
    }
    SetAngles(D3DXVECTOR4(pitch, yaw, 0.0f, 0.0f), FALSE);
}

// The character's own eye height comes first, then the one of the host's model, then 150.
float CLandSceneCamera::RaiseByEyeHeight(CRyCharacter& own)
{
    float height = 0.0f;
    if (own.GetEyeHeight(&height)) return height;
    if (m_pHost && m_pHost->GetMyModelEyeHeight(&height)) return height;
    return kDefaultEyeHeight;
}

D3DXVECTOR4 CLandSceneCamera::LookAtPoint(CRyCharacter& own)
{
    float position[4], facing[4];
    own.GetRenderPlacement(position, facing);
    const float raise = RaiseByEyeHeight(own);
    // The sideways place is the drawn one, but the height comes from the character's own position,
    // not from the drawn height.
    const D3DXVECTOR4 normal(position[0], own.m_vPosition[1] + raise, position[2], 1.0f);
    if (!m_bHoldOn || !m_bHoldActive || !(own.GetFlagByte(1) & kHoldFlag) || !m_pHost) return normal;
    const float midX = (position[0] + m_fixedPoint.x) * 0.5f;
    const float midZ = (position[2] + m_fixedPoint.z) * 0.5f;
    float x = midX, z = midZ;
    // During a hold the look point slides between the character and the midpoint to the fixed
    // point. With 0.5 of 2 seconds left, f is 0.75: for a character at x 0 and a midpoint at 200,
    // mode 1 gives 150 on its way out, and another mode gives 50 on its way back. Once the time is
    // below zero the midpoint itself is used.
    if (m_fHoldLeft >= 0.0f) {
        const float f =
            m_fHoldLength > 0.0f ? std::clamp((m_fHoldLength - m_fHoldLeft) / m_fHoldLength, 0.0f, 1.0f) : 1.0f;
        if (m_nHoldMode == 1) {
            x = position[0] + (midX - position[0]) * f;
            z = position[2] + (midZ - position[2]) * f;
        } else {
            x = midX + (position[0] - midX) * f;
            z = midZ + (position[2] - midZ) * f;
        }
    }
    const float ground = m_pHost->GroundHeight(x, z);
    const D3DXVECTOR4 drawn(position[0], position[1], position[2], 1.0f);
    // A point 1000 or more from the drawn character is given up for the normal one, so the view
    // does not stray too far from the character.
    if (Distance(D3DXVECTOR4(x, ground, z, 1.0f), drawn) >= 1000.0f) return normal;
    return D3DXVECTOR4(x, ground + raise, z, 1.0f);
}

D3DXVECTOR4 CLandSceneCamera::EyeFor(const D3DXVECTOR4& target, float pitch, float yaw, float roll,
                                     float distance) const
{
    D3DXMATRIX rotation;
    MatrixRotationXYZ(&rotation, pitch, yaw, roll);
    // (0, 0, distance) times the rotation: its third row.
    return D3DXVECTOR4(target.x + rotation._31 * distance, target.y + rotation._32 * distance,
                       target.z + rotation._33 * distance, 1.0f);
}

void CLandSceneCamera::Place(const D3DXVECTOR4& eye, const D3DXVECTOR4& target)
{
    // Without a host the wanted eye is used as it is.
    D3DXVECTOR4 placed = eye;
    if (m_pHost) {
        const SLandCameraView view{m_near, m_projectionScale, m_pHost->GetBackBufferAspect(), m_up};
        placed = PlaceLandCameraEye(eye, target, view, *m_pHost);
    }
    SetEyeAndTarget(placed, target);
}

int CLandSceneCamera::ResetView()
{
    // A focus view ends here even when the call then returns 0 for want of a controlled character
    // or because of a scripted move.
    m_fFocusLeft = 0.0f;
    CRyCharacter* own = ControlledCharacter();
    if (!own || m_nTransition != FREE) return 0;
    const D3DXVECTOR4 target = LookAtPoint(*own);
    const D3DXVECTOR4 eye =
        EyeFor(target, m_angles.x, m_angles.y, m_angles.z, LandEffectiveDistance(m_fDistance, m_angles.x));
    m_facing = D3DXVECTOR4(own->m_vHeading[0], own->m_vHeading[1], own->m_vHeading[2], 0.0f);
    const D3DXVECTOR4 d = Direction(eye, target);
    const float difference = Wrap(std::atan2(-m_facing.x, -m_facing.z) - std::atan2(-d.x, -d.z));
    // A longer way turns faster, so the times stay close together: half a turn runs at about 4.71
    // radians per second and takes 0.67 seconds, a quarter turn at 2.88 and takes 0.55. Update
    // does the turning; a positive speed is its sign to do so.
    m_fTurnSpeed = std::fabs(difference) * kTurnFactor + kTurnBase;
    return 1;
}

void CLandSceneCamera::BeginMove(DWORD duration)
{
    m_dwTransitionStart = timeGetTime();
    m_dwTransitionLength = duration;
    // The move starts from the present eye and direction, so one begun during another goes on from
    // there without a jump.
    m_startEye = m_eye;
    m_startDir = Direction(m_eye, m_target);
}

void CLandSceneCamera::StartTransition(float pitch, float distance, DWORD duration)
{
    BeginMove(duration);
    // Values out of range are replaced by the defaults, not clamped to the nearest limit. m_angles
    // and m_fDistance stay untouched, because EndTransition aims at the view they describe.
    if (!InDistanceRange(distance)) distance = kDefaultDistance;
    if (!InPitchRange(pitch)) pitch = kStartPitch;
    m_endEye = EyeFor(m_target, pitch, m_angles.y, m_angles.z, LandEffectiveDistance(distance, pitch));
    m_endDir = Direction(m_endEye, m_target);
    m_nTransition = MOVING;
}

void CLandSceneCamera::StartTransitionTo(const D3DXVECTOR4& endEye, const D3DXVECTOR4& lookPoint, DWORD duration)
{
    BeginMove(duration);
    m_endEye = endEye;
    m_endDir = Direction(endEye, lookPoint);
    m_nTransition = MOVING;
}

void CLandSceneCamera::EndTransition(DWORD duration)
{
    if (m_nTransition == FREE) return;
    BeginMove(duration);
    CRyCharacter* own = OwnCharacter();
    // The way back leads to the character's place at this moment, or to the present target when
    // there is no own character.
    const D3DXVECTOR4 target = own ? LookAtPoint(*own) : m_target;
    m_endEye = EyeFor(target, m_angles.x, m_angles.y, m_angles.z, LandEffectiveDistance(m_fDistance, m_angles.x));
    m_endDir = Direction(m_endEye, target);
    m_nTransition = RETURNING;
}

void CLandSceneCamera::SetHoldTime(float seconds, int mode)
{
    m_fHoldLeft = seconds;
    m_fHoldLength = seconds;
    m_nHoldMode = mode;
    m_bHoldOn = TRUE;
}

void CLandSceneCamera::ClearHold()
{
    m_bHoldOn = FALSE;
    m_fHoldLeft = 0.0f;
    m_fHoldLength = 0.0f;
}

void CLandSceneCamera::FocusOnPair(int kind, int firstId, int secondId, float seconds)
{
    // A running view of kind 4 is not replaced by any other until its time is up or it is
    // cancelled.
    if (m_fFocusLeft > 0.0f && m_nFocusKind == 4) return;
    CRyCharacter* first = FindWorldCharacter(firstId);
    if (!first) return;
    CRyCharacter* second = FindWorldCharacter(secondId);
    D3DXVECTOR4 a(first->m_vPosition[0], first->m_vPosition[1], first->m_vPosition[2], 1.0f);
    D3DXVECTOR4 b;
    float d;
    if (second) {
        // A pair is shown only when the own character is one of the two.
        if (!first->IsOwnCharacter() && !second->IsOwnCharacter()) return;
        b = D3DXVECTOR4(second->m_vPosition[0], second->m_vPosition[1], second->m_vPosition[2], 1.0f);
        // The eye's distance from the first character is the gap plus 600: for two standing 400
        // apart it is 1000, which puts the eye beyond the second one. Without a second, a point
        // 300 ahead stands in and the eye looks back at the first.
        d = Distance(a, b) + 600.0f;
    } else {
        b = D3DXVECTOR4(a.x + first->m_vHeading[0] * 300.0f, a.y + first->m_vHeading[1] * 300.0f,
                        a.z + first->m_vHeading[2] * 300.0f, 1.0f);
        d = 300.0f;
    }
    float eyeHeight = 0.0f;
    m_fFocusHeight = 0.0f;
    if (ModelEyeHeight(*first, &eyeHeight)) {
        // The look point is half the eye height up; Update uses the same amount again for the rise
        // of kind 4.
        m_fFocusHeight = eyeHeight * 0.5f;
        a.y += m_fFocusHeight;
    }
    // This height sets the slope of the view. By default it is half the distance above the look
    // point; a second character with a known eye height replaces it with 50 above that eye.
    float farHeight = d * 0.5f + a.y;
    float secondEye = 0.0f;
    if (second && ModelEyeHeight(*second, &secondEye)) farHeight = secondEye + b.y + 50.0f;
    const D3DXVECTOR4 k = Direction(D3DXVECTOR4(b.x, farHeight, b.z, 1.0f), a);
    // The eye lies at distance d from the look point, on the line toward the raised far point.
    m_focusEye = D3DXVECTOR4(a.x - k.x * d, a.y - k.y * d, a.z - k.z * d, 1.0f);
    m_focusTarget = a;
    m_focusDir = Direction(m_focusEye, m_focusTarget);
    m_nFocusKind = kind;
    m_fFocusLeft = seconds;
    m_fFocusTime = 0.0f;
}

void CLandSceneCamera::SaveToRecord() const
{
    StoreRecordFloat(kDistanceWord, m_fDistance);
    StoreRecordFloat(kPitchWord, m_angles.x);
}

void CLandSceneCamera::Update(float elapsed)
{
    // 1. The land fields take the projection anew every frame.
    const int kind = GetCurrentFieldKind();
    // This comes before the test for a character, so a changed far clip option takes effect even
    // while none is controlled.
    if (kind == 1 || kind == 3 || kind == 5)
        SetProjection(kFieldOfView, m_aspect, kNearPlane, GetGameOptions().GetFarClipDistance());
    // 2.
    CRyCharacter* own = ControlledCharacter();
    if (!own) return;
    // 3. Scripted moves.
    if (m_nTransition != FREE) {
        D3DXVECTOR4 eye = m_endEye, dir = m_endDir;
        if (m_nTransition != HOLDING) {
            const DWORD span = GetTickSpan(m_dwTransitionStart, timeGetTime());
            // A length of zero counts as finished at once. With a length of 500 and a span of 125,
            // t is 0.25 and the eye is a quarter of the way along.
            const float t =
                m_dwTransitionLength ? static_cast<float>(span) / static_cast<float>(m_dwTransitionLength) : 1.0f;
            if (t < 1.0f) {
                eye =
                    D3DXVECTOR4(m_startEye.x * (1.0f - t) + m_endEye.x * t, m_startEye.y * (1.0f - t) + m_endEye.y * t,
                                m_startEye.z * (1.0f - t) + m_endEye.z * t, 1.0f);
                // Blending two unit vectors shortens them, so the result is brought back to length
                // one before the distance is applied.
                dir = Normalised(m_startDir.x * (1.0f - t) + m_endDir.x * t, m_startDir.y * (1.0f - t) + m_endDir.y * t,
                                 m_startDir.z * (1.0f - t) + m_endDir.z * t);
            } else {
                // A move out stays at its end until EndTransition is called; only the move back
                // frees the camera.
                m_nTransition = m_nTransition == MOVING ? HOLDING : FREE;
            }
        }
        Place(eye,
              D3DXVECTOR4(eye.x + dir.x * m_fDistance, eye.y + dir.y * m_fDistance, eye.z + dir.z * m_fDistance, 1.0f));
        return;
    }
    // 4. The land battle's hold.
    if (m_bHoldOn && m_bHoldActive && (own->GetFlagByte(1) & kHoldFlag)) {
        // The hold's clock stands still during scripted moves, which return earlier, but runs on
        // under a focus view. Mode 1 is not cleared when its time is up and keeps looking at the
        // midpoint until ClearHold.
        if (m_fHoldLeft >= 0.0f) m_fHoldLeft -= elapsed;
        if (m_fHoldLeft <= 0.0f && m_nHoldMode != 1) ClearHold();
    }
    // 5. A focus view.
    if (m_fFocusLeft > 0.0f) {
        D3DXVECTOR4 target = m_focusTarget, eye = m_focusEye;
        // In its first ten seconds kind 4 climbs: with m_fFocusHeight at 80 the look point is 40
        // higher after 5 seconds. The eye is moved along with it, so angle and distance stay the
        // same.
        if (m_nFocusKind == 4 && m_fFocusTime < 10.0f) {
            const float away = Distance(m_focusEye, m_focusTarget);
            target.y += m_fFocusTime * m_fFocusHeight * 0.1f;
            eye = D3DXVECTOR4(target.x - m_focusDir.x * away, target.y - m_focusDir.y * away,
                              target.z - m_focusDir.z * away, 1.0f);
        }
        Place(eye, target);
        m_fFocusLeft -= elapsed;
        m_fFocusTime += elapsed;
        if (m_fFocusLeft <= 0.0f) m_fFocusLeft = 0.0f;
        return;
    }
    // 6. The normal view: turning behind the character, or following it.
    const D3DXVECTOR4 target = LookAtPoint(*own);
    if (m_fTurnSpeed > 0.0f) {
        const float goal = std::atan2(-m_facing.x, -m_facing.z);
        const float difference = Wrap(goal - m_angles.y);
        const float size = std::fabs(difference);
        // Close to half a turn the sign of the difference can flip from frame to frame, so one
        // direction is forced there and the camera does not waver.
        const float sign = size > kAlwaysPositive || difference >= 0.0f ? 1.0f : -1.0f;
        const float step = m_fTurnSpeed * elapsed;
        // A step that would reach or pass the goal lands on it exactly. With 0.2 to go and a step
        // of 0.15, 0.05 remains, and the next equal step ends the turn.
        if (step >= size) {
            m_angles.y = goal;
            m_fTurnSpeed = -1.0f;
        } else {
            m_angles.y = Wrap(m_angles.y + sign * step);
            if (size - step < kTurnDone) m_fTurnSpeed = -1.0f;
        }
    } else if (GetClientFlags().IsSet(kAutoFollowFlag) && own->IsMoving() && !m_bKeepFollow) {
        // The yaw is taken from the last frame's eye to the new look point, so the camera swings
        // in behind a moving character as if towed.
        const D3DXVECTOR4 d = Direction(m_eye, target);
        m_angles.y = std::atan2(-d.x, -d.z);
    }
    // 7.
    m_bKeepFollow = FALSE;
    Place(EyeFor(target, m_angles.x, m_angles.y, m_angles.z, LandEffectiveDistance(m_fDistance, m_angles.x)), target);
    // 8.
    SaveToRecord();
}
