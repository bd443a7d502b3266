/*
 * Keeps the state of one character: its values, its pending detail requests and its movement.
 * Detail requests go out through a requester passed in by the caller, and a kind is marked as
 * requested only once its send succeeds. Movement calls record a target, a heading and a speed;
 * nothing here advances the position along the way, which changes only when a placement, a ship
 * turn or a reset writes it.
 */
#include "data/charalist.h"

#include <algorithm>
#include <cmath>
#include <new>
// The activity stamp is wall-clock seconds.
#include <ctime>

// Gives null when memory runs out instead of throwing; the caller owns the object.
CCoreCharacter* CreatePlainCharacter(int id) { return new (std::nothrow) CCoreCharacter(id); }

CCoreCharacter::CCoreCharacter(int id) : m_nId(id) {}

LONGLONG CCoreCharacter::StampActivityTime()
{
    m_llActivityTime = static_cast<LONGLONG>(std::time(nullptr));
    return m_llActivityTime;
}

BOOL CCoreCharacter::RequestDetail(IDetailRequester* requester, int kind)
{
    if (kind < 1 || kind > CHARA_DETAIL_KINDS || !requester) return FALSE;
    // A failed send leaves the kind unmarked, so a later call can try again.
    if (!requester->SendCharaDetailRequest(kind, m_nId)) return FALSE;
    MarkDetailRequested(kind);
    return TRUE;
}

// Sends at most one request per call: kind 3 is considered only when kind 4 is not needed.
BOOL CCoreCharacter::RequestPlaceDetailA(IDetailRequester* requester)
{
    if (IsDetailNeeded(4)) return RequestDetail(requester, 4);
    if (IsDetailNeeded(3)) return RequestDetail(requester, 3);
    return FALSE;
}

BOOL CCoreCharacter::RequestPlaceDetailB(IDetailRequester* requester)
{
    if (IsDetailNeeded(6)) return RequestDetail(requester, 6);
    if (IsDetailNeeded(5)) return RequestDetail(requester, 5);
    return FALSE;
}

// Requests pending kinds in table order and returns their summed cost. The own character goes
// through all four entries, at most 1 + 1 + 4 + 4 = 10; any other stops after its first pending
// kind, so it costs 0, 1 or 4 per step.
DWORD CCoreCharacter::RunPendingDetailStep(IDetailRequester* requester, BOOL atSea)
{
    struct Entry {
        int kind;
        DWORD cost;
    };
    const Entry entries[4] = {{1, 1}, {2, 1}, {atSea ? 4 : 3, 4}, {atSea ? 6 : 5, 4}};
    DWORD cost = 0;
    for (const Entry& e : entries) {
        if (!IsDetailPending(e.kind)) continue;
        RequestDetail(requester, e.kind);
        cost += e.cost;
        if (!m_bOwn) break;
    }
    return cost;
}

void CCoreCharacter::Reset()
{
    m_dwState = 0;
    m_nCompany = 0;
    m_gauge[0] = m_gauge[1] = SGauge();
    m_nActionCode = 0;
    m_values = SCharaValues();
    ResetPresentation();
}

// Positions are points with w = 1, while the heading is a direction with w = 0. It faces +z, which
// matches the target angle 0.
void CCoreCharacter::ResetPresentation()
{
    const float origin[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        m_vPosition[i] = origin[i];
        m_vMoveTarget[i] = origin[i];
    }
    m_vHeading[0] = m_vHeading[1] = m_vHeading[3] = 0.0f;
    m_vHeading[2] = 1.0f;
    m_bMoveTargetSet = FALSE;
    m_fMoveTargetAngle = 0.0f;
    m_fSpeed = 0.0f;
    m_fTargetSpeed = 0.0f;
    m_fScale[0] = m_fScale[1] = m_fScale[2] = 1.0f;
}

// The target position and angle keep their old values; only the flag says they no longer count.
void CCoreCharacter::ClearMovement()
{
    m_bMoveTargetSet = FALSE;
    m_fSpeed = 0.0f;
    m_fTargetSpeed = 0.0f;
}

void CCoreCharacter::SetMoveTarget(const float position[4], float angle)
{
    for (int i = 0; i < 4; ++i) m_vMoveTarget[i] = position[i];
    m_fMoveTargetAngle = angle;
    m_bMoveTargetSet = TRUE;
}

// ---- Values ----------------------------------------------------------------

void CCoreCharacter::SetBaseInfo(DWORD value, const CString& name, BYTE formFlag, BYTE code, WORD number, BYTE kind)
{
    constexpr int kPlayerIdLimit = 0xFFFFFF;
    // Ids up to 0xFFFFFF store the value in slot 0, larger ones in slot 1; the other slot is left
    // alone.
    m_values.dwBaseValue[m_nId <= kPlayerIdLimit ? 0 : 1] = value;
    m_strName = name;
    m_byFormFlag = formFlag;
    m_values.byBaseCode = code;
    m_values.wBaseNumber = number;
    m_byKind = kind;
}

void CCoreCharacter::SetAppealFlag(BYTE flag)
{
    BYTE flags = m_values.byAppealFlags;
    flags = BYTE(flag ? flags | 0x01 : flags & ~0x01);
    // Bit 0x80 is dropped whichever way the flag goes, together with the comment text: 0x82 with
    // the flag set becomes 0x83, then 0x03.
    m_values.byAppealFlags = BYTE(flags & ~0x80);
    m_values.strComment.Empty();
}

void CCoreCharacter::SetSkillSlot(int index, WORD id, WORD value)
{
    if (index < 0 || index >= 3) return;
    m_values.skillSlot[index].wId = id;
    m_values.skillSlot[index].wValue = value;
}

void CCoreCharacter::SetStatusField(int field, LONG value)
{
    if (field < 0 || field >= CHARA_STATUS_FIELDS) return;
    switch (field) {
    // The second gauge's two fields live in m_gauge, so nStatus does not receive them.
    case CHARA_STATUS_GAUGE2_CURRENT: m_gauge[1].nCurrent = value; break;
    case CHARA_STATUS_GAUGE2_MAXIMUM: m_gauge[1].nMaximum = value; break;
    case CHARA_STATUS_CONDITION:
        // The whole value is kept because GetCloudType reads its 3-bit groups later. Bits 12 to 14
        // also set the weather: 0x3000 gives condition 3.
        m_values.nStatus[field] = value;
        SetWeatherCondition(int((DWORD(value) >> 12) & 7));
        break;
    default: m_values.nStatus[field] = value; break;
    }
}

// Scales x and z of the first status block to length 1. A vector too short to divide by gives (0,
// 1), along +z.
void CCoreCharacter::GetWindDirection(float* x, float* z) const
{
    const float* block = m_values.vStatusBlock[0];
    const float length = std::sqrt(block[0] * block[0] + block[2] * block[2]);
    *x = length > 1e-6f ? block[0] / length : 0.0f;
    *z = length > 1e-6f ? block[2] / length : 1.0f;
}

int CCoreCharacter::GetCloudType(int position) const
{
    if (position < 0 || position > 8) return 0;
    // Nine groups of three bits, lowest first; position 4 is the same group that SetStatusField
    // takes as the weather condition.
    return static_cast<int>((DWORD(m_values.nStatus[CHARA_STATUS_CONDITION]) >> (3 * position)) & 7);
}

void CCoreCharacter::SetAppearance(const SCharaLookEntry body[CHARA_LOOK_BODY],
                                   const SCharaLookEntry worn[CHARA_LOOK_WORN])
{
    std::copy(body, body + CHARA_LOOK_BODY, m_values.body);
    std::copy(worn, worn + CHARA_LOOK_WORN, m_values.worn);
}

void CCoreCharacter::MarkSkillAttention(WORD skillId)
{
    std::vector<WORD>& marked = m_values.attention;
    // Each skill is listed once, in the order of first marking.
    if (std::find(marked.begin(), marked.end(), skillId) == marked.end()) marked.push_back(skillId);
}

// ---- Motion and movement ------------------------------------------------------

namespace {

float HorizontalDistance(const float a[4], const float b[4])
{
    const float dx = a[0] - b[0];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

float Distance(const float a[4], const float b[4])
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void CCoreCharacter::PlayMotion(int motion)
{
    // A number outside 0 to 60 leaves the last motion as it was.
    if (motion >= 0 && motion < 61) m_nLastMotion = motion;
}

void CCoreCharacter::MoveTo(const float position[4], const float direction[4], float speed, int /*flag*/)
{
    // The angle is measured from +z toward +x: direction (1, 0, 0) gives a quarter turn. A
    // direction with NaN parts falls back to 0.
    const float angle = std::atan2(direction[0], direction[2]);
    SetMoveTarget(position, std::isfinite(angle) ? angle : 0.0f);
    for (int i = 0; i < 4; ++i) m_vHeading[i] = direction[i];
    m_fSpeed = speed;
    m_fTargetSpeed = speed;
}

void CCoreCharacter::WalkTo(const float position[4], const float direction[4])
{
    constexpr float kWalkSpeed = 400.0f;
    constexpr float kMaxSpeed = 800.0f;
    MoveTo(position, direction, kWalkSpeed, 1);
    // Long walks start faster, at 1.5 times the distance but between 400 and 800: 200 away keeps
    // 400, 400 away gives 600, 600 away gives 800. The target speed stays 400.
    const float wanted = 1.5f * Distance(m_vPosition, m_vMoveTarget);
    if (wanted > m_fSpeed) m_fSpeed = std::min(wanted, kMaxSpeed);
}

// Scales the speed by the way left to the move target against the way to q or the given position,
// whichever is nearer. With the character at x = 0, position x = 1000 and speed 400, q lies at
// 600; a target at 300 gives 400 * 300 / 600 = 200, and one at 1000 gives 667, cut to 440.
void CCoreCharacter::AdjustSpeedToward(const float position[4], float speed)
{
    if (!IsMoving()) return;
    // q: the point at horizontal distance s from p toward the character, at
    // the height of p.
    float q[4] = {position[0], position[1], position[2], 1.0f};
    const float across = HorizontalDistance(m_vPosition, position);
    // Directly above or below the position there is no horizontal direction to divide by, so q
    // stays on it.
    if (across > 0.0f) {
        q[0] += (m_vPosition[0] - position[0]) / across * speed;
        q[2] += (m_vPosition[2] - position[2]) / across * speed;
    }
    const float l = std::min(Distance(m_vPosition, q), Distance(m_vPosition, position));
    // Written as a negated test so that a NaN distance also leaves the speed unchanged.
    if (!(l > 1.1920929e-7f)) return;
    const float wanted = speed * Distance(m_vPosition, m_vMoveTarget) / l;
    // The floor of 80 is applied last and wins even when 1.1 times the speed is lower.
    m_fSpeed = std::max(80.0f, std::min(wanted, 1.1f * speed));
}

void CCoreCharacter::SetPlacement(const float position[4], const float direction[4])
{
    for (int i = 0; i < 4; ++i) {
        m_vPosition[i] = position[i];
        m_vHeading[i] = direction[i];
    }
}

void CCoreCharacter::ResetForField()
{
    ClearMovement();
    ResetPresentation();
    // -1 lies outside the range PlayMotion accepts, so it can only mean that no motion has played
    // since the reset.
    m_nLastMotion = -1;
}

void CCoreCharacter::SteerShip(float speed, const float position[4], const float direction[4])
{
    MoveTo(position, direction, speed, 1);
}

// Sets the position at once but only the target angle; heading, speed and the moving flag stay.
void CCoreCharacter::TurnShip(const float position[4], float angle)
{
    for (int i = 0; i < 4; ++i) m_vPosition[i] = position[i];
    m_fMoveTargetAngle = angle;
}

// Uses only the ends of the curve: the speed is the straight horizontal way from the first key to
// the last over d, so 300 in d = 2 gives 150. A d of 0 or less gives speed 0.
void CCoreCharacter::UpdateSeaCurve(float d, const float keys[3][4], const float headings[3])
{
    float speed = 0.0f;
    if (d > 0.0f) speed = HorizontalDistance(keys[2], keys[0]) / d;
    const float direction[4] = {std::sin(headings[2]), 0.0f, std::cos(headings[2]), 0.0f};
    SteerShip(speed, keys[2], direction);
}

void CCoreCharacter::StopShip() { ClearMovement(); }

// FALSE means a request is on its way, either from before or sent just now. TRUE also comes back
// when the request could not be sent, so it does not prove that the detail is loaded.
BOOL CCoreCharacter::HasDetail(IDetailRequester* requester, int kind)
{
    if (IsDetailRequested(kind)) return FALSE;
    if (HasStateFlag(CharaDetailLoadedBit(kind)) && !IsDetailNeeded(kind)) return TRUE;
    return RequestDetail(requester, kind) ? FALSE : TRUE;
}
