// A character's pose and actions on land, kept in step with the server's
// requests and with its movement through the pose, action and motion chain
// tables; the turning of non-player characters toward the player; taking a
// seat.
#include <algorithm>
#include <cmath>

#include "data/datacontext.h"
#include "data/rulehelpers.h"
#include "game/commands/commandtargets.h"
#include "net/protocol/rysocket.h"
#include "world/characters/charaground.h"
#include "world/characters/characore.h"
#include "data/charaparts.h"
#include "world/characters/charactermodelhost.h"
#include "world/characters/charatables.h"
#include "world/characters/charavec.h"
#include "world/characters/rycharacter.h"
#include "world/terrain/ground.h"

using namespace charavec;

namespace {

constexpr float kPi = 3.14159265358979f;
// UpdateAutoFace compares these cosines with the dot product of heading and wanted direction and
// starts a turn only below them, so a larger value tolerates a smaller error. 0.5, used while the
// player is moving, allows 60 degrees.
constexpr float kFaceThreshold = 0.9961947f;     // cos 5 degrees
constexpr float kFaceOwnThreshold = 0.9396926f;  // cos 20 degrees
constexpr float kFaceOwnMovingThreshold = 0.5f;
constexpr float kDefaultTurnSeconds = 0.6f;
// Distance from a seat's centre, or from the line of a bench, to the point where TakeSeat places
// the character.
constexpr float kSeatDistance = 50.0f;
constexpr float kBenchEndMargin = 25.0f;
constexpr int kReactionAction = 32;
// While this motion plays, UpdateApproachBlend runs the blend down instead of up.
constexpr int kStandUpMotion = 45;
constexpr float kWalkSpeed = 400.0f;

// A pose outside the table has class 0, so none of the class tests below accept it.
int PoseClass(int pose)
{
    const SCharaPoseRow* row = GetCharaPoseRow(pose);
    return row ? row->poseClass : 0;
}

BOOL MotionHolds(int motion)
{
    const SCharaMotionRow* row = GetCharaMotionRow(motion);
    return row && row->hold;
}

int NextMotion(int motion)
{
    const SCharaMotionRow* row = GetCharaMotionRow(motion);
    return row ? row->next : -1;
}

// Condition keys that block input, in the order they are looked for.
struct SConditionPose {
    // Unused places hold 0, which the loops over this table must skip.
    WORD keys[5];
    int pose;
};
// The order of the rows carries meaning. ConditionPose takes the first match, so key 12 together
// with key 36 gives pose 10, and UpdatePose treats row 0 as key 12, row 1 as blocking and the
// later rows as carrying.
constexpr SConditionPose kConditionPoses[] = {
    {{12, 0, 0, 0, 0}, 10},  {{10, 11, 16, 17, 20}, 0}, {{36, 600, 0, 0, 0}, 6},
    {{37, 601, 0, 0, 0}, 7}, {{38, 602, 0, 0, 0}, 8},   {{39, 603, 0, 0, 0}, 9},
};

}  // namespace

// ---- Tests -----------------------------------------------------------------------------

BOOL CRyCharacter::IsSeatedPoseNumber(int pose)
{
    // The seated poses carry the numbers of the special character kinds.
    return pose >= 0 && pose <= 0xFF && IsCharacterKindSpecial(static_cast<BYTE>(pose));
}

BOOL CRyCharacter::IsRestingPoseNumber(int pose) { return pose == 5 || IsSeatedPoseNumber(pose); }

BOOL CRyCharacter::IsSeatedClass() const
{
    const int c = PoseClass(m_nPose);
    return c == 1 || c == 2;
}
BOOL CRyCharacter::IsSeatClass() const { return PoseClass(m_nPose) == 2; }
BOOL CRyCharacter::IsClass3() const { return PoseClass(m_nPose) == 3; }
BOOL CRyCharacter::IsClass4() const { return PoseClass(m_nPose) == 4; }

// An action number alone does not count as a running action: it needs a table row and a model with
// motion data.
BOOL CRyCharacter::IsModelActionReady() const
{
    return GetCharaActionRow(m_nAction) && m_pLandModel && m_pLandModel->HasMotionData();
}

// A running action pins the character unless it is 32 or 33. Without one, the pose must be
// standing (0), one of the two moving poses (1, 2) or 58.
BOOL CRyCharacter::IsFreeToMove() const
{
    if (IsModelActionReady() && m_nAction != 32 && m_nAction != 33) return FALSE;
    return m_nPose == 0 || m_nPose == 1 || m_nPose == 2 || m_nPose == 58;
}

// A condition outranks the battle pose; with neither the answer is pose 0.
int CRyCharacter::ConditionPose() const
{
    for (const SConditionPose& entry : kConditionPoses)
        for (WORD key : entry.keys)
            if (key != 0 && HasCondition(key)) return entry.pose;
    return IsInLandBattle() ? LandBattlePose() : 0;
}

// Battle states 0 and 1 give pose 4, and other states give 0.
int CRyCharacter::LandBattlePose() const
{
    const int state = GetLandBattleState();
    return state != 0 && state != 1 ? 0 : 4;
}

BOOL CRyCharacter::CanAct() const
{
    for (const SConditionPose& entry : kConditionPoses)
        for (WORD key : entry.keys)
            if (key != 0 && HasCondition(key)) return FALSE;
    return !IsInLandBattle();
}

// The low four bits of byte 9 of the body part decide. The loaded model is asked first and the
// part tables serve only when there is no model; if neither yields the byte, sitting is not
// forbidden.
BOOL CRyCharacter::BodyForbidsSeat() const
{
    BYTE byte9 = 0;
    BOOL found = FALSE;
    if (m_pLandModel) {
        found = m_pLandModel->GetPartByte9(2, &byte9);
    } else if (const CCharaPartTables* tables = FindCharaPartTables()) {
        // The body clothing's appearance record (part map 2).
        const BYTE* record = tables->LookupCharaPartById(2, m_values.worn[0].wNumber);
        if (record) byte9 = record[9], found = TRUE;
    }
    return found && (byte9 & 0x0F) != 0;
}

// ---- Requests ---------------------------------------------------------------------------

void CRyCharacter::SetRequestedPose(int pose)
{
    if (pose < 0 || pose >= CHARA_POSES) return;
    m_nRequestedPose = pose;
    // A new pose request cancels an action request that UpdatePose has not yet taken.
    m_nRequestedAction = -1;
}

void CRyCharacter::SetRequestedAction(int action)
{
    // An action outside the table is ignored, leaving an earlier request in place.
    if (action >= 0 && action < CHARA_ACTIONS) m_nRequestedAction = action;
}

void CRyCharacter::RequestPose(int pose)
{
    // Ignored under a blocking condition or in a land battle. With a land control the request goes
    // through it instead of being set here.
    if (!CanAct()) return;
    if (m_pLandControl)
        m_pLandControl->SetRequestedPoseVia(pose);
    else
        SetRequestedPose(pose);
}

void CRyCharacter::SetActionCode(int action)
{
    if (!m_pLandControl) {
        SetRequestedAction(action);
        return;
    }
    // The own character must give up its resting pose before acting: the pose request returns to 0
    // and the server is told of mode 0 before the action is passed on.
    if (IsOwnCharacter() && IsRestingPoseNumber(m_nRequestedPose)) {
        m_nRequestedPose = 0;
        if (CRySocket* socket = GetCharaSocket()) socket->SendCharaMode(0, TRUE);
    }
    m_pLandControl->SetRequestedActionVia(action);
}

void CRyCharacter::StartTalking(float seconds)
{
    // Poses with flag bit 1 show the reaction as an expression, leaving the body motion alone.
    // Other poses, and a pose without a row, request the reaction action.
    const SCharaPoseRow* row = GetCharaPoseRow(m_nPose);
    if (!row || !(row->flags & 0x2))
        m_nRequestedAction = kReactionAction;
    else if (m_pLandModel)
        m_pLandModel->ShowExpression(2, seconds);
}

// ---- Held items ------------------------------------------------------------------------

int CRyCharacter::CurrentWeapon() const { return m_values.worn[4].wNumber; }

// Fills the three hand slots and decides whether the weapon also shows sheathed. Mode 0 empties
// the hands, mode 1 puts the weapon in slot 0 if it may be drawn and 0 there otherwise, and mode 2
// takes the items as given.
void CRyCharacter::SetHeldItems(int mode, int a, int b, int c)
{
    if (!m_pLandModel) return;
    ICharaWorld* world = GetCharaWorld();
    const int w = CurrentWeapon();
    BOOL sheathed = TRUE;
    if (mode == 0) {
        a = b = c = -1;
    } else if (mode == 1) {
        a = 0;
        if (world && GetCharaRecords() && GetCharaRecords()->WeaponAllowsDrawing(w)) {
            sheathed = FALSE;
            a = w;
        }
    } else if (mode == 2 && (w == a || w == b || w == c)) {
        sheathed = FALSE;
    }
    m_pLandModel->SetHandItem(0, a);
    // Slots 1 and 2 exclude each other: when b is given, c is dropped.
    if (b != -1) {
        m_pLandModel->SetHandItem(1, b);
        m_pLandModel->SetHandItem(2, -1);
    } else {
        m_pLandModel->SetHandItem(1, -1);
        m_pLandModel->SetHandItem(2, c);
    }
    // A weapon that is not among the held items goes to the sheath. One that was drawn is removed
    // from it, so that it does not appear twice; in the remaining case the sheath is left as it
    // was.
    if (mode == 0 || (w != a && w != b && w != c))
        m_pLandModel->SetSheathedWeapon(w);
    else if (!sheathed)
        m_pLandModel->SetSheathedWeapon(-1);
}

void CRyCharacter::ApplyPoseItems()
{
    if (!m_pLandModel) return;
    const SCharaPoseRow* row = GetCharaPoseRow(m_nPose);
    const int w = CurrentWeapon();
    // Only a mode 1 pose with a motion playing can put the weapon in the hand. Otherwise it is
    // shown sheathed and the hand slots are not touched.
    if (m_pLandModel->GetPlayingMotion() < 0 || !row || row->mode != 1) {
        m_pLandModel->SetSheathedWeapon(w);
        return;
    }
    ICharaWorld* world = GetCharaWorld();
    const BOOL draw = world && GetCharaRecords() && GetCharaRecords()->WeaponAllowsDrawing(w);
    m_pLandModel->SetHandItem(0, draw ? w : 0);
    m_pLandModel->SetHandItem(1, -1);
    m_pLandModel->SetHandItem(2, -1);
    if (draw) m_pLandModel->SetSheathedWeapon(-1);
}

// ---- Poses and actions -------------------------------------------------------------------

void CRyCharacter::SetOverlayMotion(int motion, float blend)
{
    m_nOverlay = motion;
    if (m_pLandModel) m_pLandModel->PlayOverlayMotion(motion, blend);
}

// Switches pose, dropping the current action, and returns the motion now playing. It returns -1
// for an unknown or unchanged pose and also when no motion can be read.
int CRyCharacter::SetPose(int pose)
{
    const SCharaPoseRow* row = GetCharaPoseRow(pose);
    // UpdatePose calls this repeatedly with the same pose. The early return keeps the motion from
    // restarting and the action from being lost.
    if (!row || pose == m_nPose) return -1;
    // A turn overlay may go on over poses 0 and 1; other poses end it.
    if (IsOverlayTurn() && pose != 0 && pose != 1) SetOverlayMotion(-1, 1.0f);
    m_nAction = -1;
    const int old = m_nPose;
    int playing = -1;
    if (m_pLandModel) {
        m_pLandModel->SetPoseMotionEvents(pose);
        m_fMotionTime = 0.0f;
        const BOOL moving = pose == 1 || pose == 2;
        m_pLandModel->PlayMotion(row->firstMotion, moving || old != 0, moving);
        m_nPose = pose;
        SetHeldItems(row->mode, row->items[0], row->items[1], row->items[2]);
        playing = m_pLandModel->HasMotionData() ? m_pLandModel->GetPlayingMotion() : -1;
    }
    m_nPose = pose;
    // The pose counts as settled only once a held motion plays; a pose whose first motion merely
    // leads into one is still on its way.
    m_bSettled = playing >= 0 && MotionHolds(playing);
    return playing;
}

// Plays the current pose's motion again without changing the pose. With jump set it skips the
// lead-in and goes straight to the first held motion of the chain.
void CRyCharacter::StartPoseMotion(BOOL jump)
{
    const SCharaPoseRow* row = GetCharaPoseRow(m_nPose);
    if (!row || !m_pLandModel) return;
    int motion = row->firstMotion;
    if (jump) {
        int m = motion;
        // The chain is finite: at most one step per table row.
        for (int steps = 0; m >= 0 && steps < CHARA_MOTIONS && !MotionHolds(m); ++steps) m = NextMotion(m);
        // If the chain ends without a held motion, the first motion is used after all.
        motion = m >= 0 && MotionHolds(m) ? m : row->firstMotion;
        // Skipping the lead-in also skips the slide to the seat, so the character must be drawn at
        // the approach point at once.
        if (IsSeatClass()) m_fApproachBlend = 1.0f;
        m_pLandModel->PlayMotion(motion, FALSE, FALSE);
    } else {
        m_pLandModel->PlayMotion(motion, m_nPose != 0 && m_pLandModel->GetPlayingMotion() >= 0, FALSE);
    }
    SetHeldItems(row->mode, row->items[0], row->items[1], row->items[2]);
}

// Starts an action over the current pose; a number without a row ends the action and returns to
// the pose motion. Repeating the current action does nothing.
void CRyCharacter::SetAction(int action)
{
    if (action == m_nAction) return;
    const SCharaActionRow* row = GetCharaActionRow(action);
    if (m_pLandModel && row) {
        m_fMotionTime = 0.0f;
        m_pLandModel->SetBodyMotionEvents(action);
        const BOOL blend = m_nPose != 0 || m_nAction < 0;
        // Motions below 114 take over the whole body. Those from 114 up are overlays, so the body
        // goes back to its pose motion and the action plays on top of it.
        if (row->firstMotion < 114) {
            if (m_nAction >= 0) SetOverlayMotion(-1, 1.0f);
            m_pLandModel->PlayMotion(row->firstMotion, blend, TRUE);
        } else {
            if (m_nAction >= 0) m_nAction = -1;
            StartPoseMotion(FALSE);
            SetOverlayMotion(row->firstMotion, blend ? 1.0f : 0.0f);
        }
        // This has to follow StartPoseMotion, which has just set the pose's items; the action's
        // items replace them.
        SetHeldItems(row->mode, row->items[0], row->items[1], row->items[2]);
    } else if (m_pLandModel) {
        m_nAction = -1;
        StartPoseMotion(FALSE);
        m_pLandModel->SetBodyMotionEvents(-1);
    }
    // The action is recorded even without a model.
    m_nAction = row ? action : -1;
}

// Clears the numbers only; a motion already playing is not stopped here.
void CRyCharacter::ClearActions()
{
    m_nAction = -1;
    m_nPendingAction = -1;
    m_nRequestedAction = -1;
}

void CRyCharacter::ApplyPendingAction()
{
    if (m_nPendingAction < 0) return;
    SetAction(m_nPendingAction);
    m_nPendingAction = -1;
}

// Carries a motion chain on to its next link. At the end of the chain the action is over and the
// pose becomes the one that conditions or battle call for.
void CRyCharacter::OnModelMotionEnded(int motion)
{
    const int next = NextMotion(motion);
    if (next < 0) {
        m_nAction = -1;
        m_nPendingAction = -1;
        SetPose(ConditionPose());
        return;
    }
    // The time runs on across the links of a chain; SetPose and SetAction set it back to zero when
    // they start a new one.
    if (m_pLandModel) m_fMotionTime += m_pLandModel->GetMotionLength(motion);
    // Passing on to a motion that is not held ends the action, while a held one keeps it current.
    if (!MotionHolds(next)) {
        m_nAction = -1;
        m_nPendingAction = -1;
    }
    if (m_pLandModel) m_pLandModel->PlayMotion(next, FALSE, FALSE);
    if (m_nPose <= 60 && m_nAction < 0) m_bSettled = MotionHolds(next);
}

void CRyCharacter::OnOverlayMotionEnded(int /*motion*/)
{
    const SCharaActionRow* row = GetCharaActionRow(m_nAction);
    // Only an action that itself plays as an overlay ends here. When a turn overlay ends over a
    // body action, that action stays current.
    if (row && row->firstMotion > 113) {
        m_nAction = -1;
        m_nPendingAction = -1;
    }
    SetOverlayMotion(-1, 1.0f);
}

// Leaves a pose one step per call instead of cutting to standing. A held motion with a successor,
// such as the way out of sitting, is released into it; when nothing follows, the pose becomes 0.
// UpdatePose calls this repeatedly until then.
void CRyCharacter::AdvancePoseChain()
{
    if (m_nPose == 0) return;
    const int playing = m_pLandModel && m_pLandModel->HasMotionData() ? m_pLandModel->GetPlayingMotion() : -1;
    if (playing >= 0 && !MotionHolds(playing)) return;  // the chain goes on by itself
    const int next = playing >= 0 ? NextMotion(playing) : -1;
    if (next >= 0) {
        m_fMotionTime += m_pLandModel->GetMotionLength(playing);
        m_pLandModel->PlayMotion(next, FALSE, FALSE);
        m_bSettled = FALSE;
        return;
    }
    SetPose(0);
    m_nPose = 0;
    // SetPose would leave this false when no held motion is playing, but standing reached this way
    // counts as settled, even without a model.
    m_bSettled = TRUE;
}

// Chooses the pose in a fixed order of priority: movement, land battle, conditions, a pending
// action, then the requested pose. The first that applies returns, so the later ones wait.
void CRyCharacter::UpdatePose(float /*dt*/)
{
    ICharaWorld* world = GetCharaWorld();
    const BOOL battle = IsInLandBattle();
    BOOL blocking = FALSE, carrying = FALSE, condition12 = HasCondition(12);
    // Row 0, key 12, is left out because it does not stop movement below, unlike the other rows.
    for (size_t i = 1; i < std::size(kConditionPoses); ++i)
        for (WORD key : kConditionPoses[i].keys)
            if (key != 0 && HasCondition(key)) (i == 1 ? blocking : carrying) = TRUE;
    const BOOL conditions = condition12 || blocking || carrying;

    // Requested action to pending. A request is taken once: kept, it would
    // start the action again each time its motion ends.
    if (!m_bMoving && GetCharaActionRow(m_nRequestedAction) && m_nRequestedAction != m_nPendingAction) {
        BOOL take = FALSE;
        // In battle or under a condition, only actions without an action record are taken.
        // Otherwise the one exception is the reaction, which waits until a running turn is over.
        if (battle || conditions)
            take = world && !(GetCharaRecords() && GetCharaRecords()->HasActionRecord(m_nRequestedAction));
        else
            take = !(m_nRequestedAction == kReactionAction && m_fTurnTimer >= 0.0f);
        if (take) {
            m_nPendingAction = m_nRequestedAction;
            m_nRequestedAction = -1;
        }
    }
    // Requests not taken above are dropped, so they do not start later when the condition ends.
    if (conditions) m_nRequestedAction = -1;
    if ((blocking || carrying) && IsOwnCharacter() && m_bMoving && m_pLandControl) {
        StopMove();
        m_pLandControl->StopAndReport();
    }

    if (m_bMoving) {
        // Pose 1 serves speeds up to 400 and pose 2 higher ones. A character still held by its
        // pose or action is led out of the pose first, except an NPC outside battle and
        // conditions.
        if (IsFreeToMove())
            SetPose(m_fSpeed <= kWalkSpeed ? 1 : 2);
        else if (m_nPose != 0 && !(!battle && !conditions && IsNpc()))
            AdvancePoseChain();
        return;
    }
    if (battle) {
        // A pending action comes before the battle pose, which is set only when no action is
        // running.
        if (m_nPendingAction >= 0)
            ApplyPendingAction();
        else if (!IsModelActionReady())
            SetPose(LandBattlePose());
        return;
    }
    if (conditions) {
        // The pose must come first: SetPose clears the current action and would wipe out one
        // applied before it.
        SetPose(ConditionPose());
        ApplyPendingAction();
        return;
    }
    if (m_nPendingAction >= 0) {
        // Most actions of the player need a standing start, so the pose is wound down while the
        // action stays pending. NPCs, action 22 and pose 10 skip the wait.
        if (IsNpc() || m_nPose == 0 || m_nPendingAction == 22 || m_nPose == 10)
            ApplyPendingAction();
        else
            AdvancePoseChain();
        return;
    }
    // Bit 0 of the flag word chooses between two sets of seating rules.
    const BOOL rulesB = (GetFlagWord() & 1) != 0;
    if (!rulesB) {
        if (m_nRequestedPose == 3) {
            SCharaSeat seat;
            // A body that may not sit down anywhere may still use pose 3 where there is a seat.
            if (BodyForbidsSeat() && !(world && FindSeatAt(m_vPosition, &seat))) m_nRequestedPose = 0;
        } else if (m_nRequestedPose == 59 || m_nRequestedPose == 60) {
            // Poses 59 and 60 do not exist under these rules. Both become 3, or 5 if the body
            // forbids sitting and the character is not already in a seat pose.
            m_nRequestedPose = BodyForbidsSeat() ? (IsSeatClass() ? 3 : 5) : 3;
        }
        // A seated pose must be left through its chain before another pose can begin.
        if ((!IsSeatedRequest() && IsSeatedClass()) || (m_nRequestedPose != 5 && IsClass4()) || m_nPose == 59 ||
            m_nPose == 60) {
            AdvancePoseChain();
            return;
        }
    } else {
        // On ground with a nonzero attribute the sitting poses are exchanged for others: 3 or 5
        // becomes 60 for a body that forbids sitting, and 3 becomes 59 for the rest.
        if (m_pLandModel && m_pLandModel->GetGroundAttribute() != 0) {
            if (BodyForbidsSeat()) {
                if (m_nRequestedPose == 3 || m_nRequestedPose == 5) m_nRequestedPose = 60;
            } else if (m_nRequestedPose == 3) {
                m_nRequestedPose = 59;
            }
        }
        // Here a change between poses 3 and 5, or from them to 59 or 60, also goes through the way
        // out.
        if ((!IsSeatedRequest() && IsSeatedClass()) || (m_nRequestedPose != 5 && IsClass4()) ||
            (m_nPose == 3 && m_nRequestedPose != 3) || (m_nPose == 5 && m_nRequestedPose != 5)) {
            AdvancePoseChain();
            return;
        }
    }
    if (!IsSeatedRequest()) {
        SetPose(m_nRequestedPose);
        return;
    }
    if (IsSeatedClass()) return;
    if (!TakeSeat()) {
        // Dropping the request keeps the search for a seat from being repeated at the next update.
        m_nRequestedPose = 0;
        return;
    }
    // Replaces the approach TakeSeat chose with the character's own place and heading, so that the
    // blend moves nothing.
    if (!rulesB && PoseClass(m_nRequestedPose) == 2) {
        Copy(m_vApproach, m_vPosition);
        Copy(m_vApproachFacing, m_vHeading);
        m_fApproachBlend = 0.0f;
    }
}

// ---- Seats ----------------------------------------------------------------------------------

BOOL CRyCharacter::TakeSeat()
{
    ICharaWorld* world = GetCharaWorld();
    if (!world || !world->HasMainScene()) return FALSE;
    SCharaSeat seat;
    float candidates[2][4];
    float facings[2][4];
    int count = 0;
    // Builds one or two places to sit, best first, each with its facing. The facing points away
    // from the seat, and the place lies 50 units out along it.
    if (FindSeatAt(m_vPosition, &seat)) {
        if (seat.kind == 0) {
            // A round seat is used from the side the character stands on. Standing 3 and 4 units
            // from the centre gives facing (0.6, 0.8) and a place 30 and 40 units out; exactly at
            // the centre the present heading decides.
            float facing[4] = {m_vPosition[0] - seat.centre[0], 0.0f, m_vPosition[2] - seat.centre[2], 0.0f};
            if (!NormalizeGround(facing)) Copy(facing, m_vHeading);
            Copy(facings[0], facing);
            Set(candidates[0], seat.centre[0] + kSeatDistance * facing[0], m_vPosition[1],
                seat.centre[2] + kSeatDistance * facing[2], 1.0f);
            count = 1;
        } else if (seat.kind == 1 || seat.kind == 2) {
            const float ox = m_vPosition[0] - seat.centre[0], oz = m_vPosition[2] - seat.centre[2];
            // Projects the character onto the bench's axis to find the nearest point along it.
            float along = ox * seat.axis[0] + oz * seat.axis[2];
            // Keeps 25 units clear of both ends. A bench of 200 allows 25 to 175; one of 40 gives
            // 20 for both limits, so its middle is used and clamp never gets a lower limit above
            // the upper one.
            const float lo = std::min(kBenchEndMargin, seat.length * 0.5f);
            along = std::clamp(along, lo, std::max(lo, seat.length - kBenchEndMargin));
            const float px = seat.centre[0] + seat.axis[0] * along, pz = seat.centre[2] + seat.axis[2] * along;
            // The axis turned by a quarter on the ground. Kind 2 is used on this side only, while
            // kind 1 flips it toward the character and keeps the far side as second choice.
            float side[4] = {-seat.axis[2], 0.0f, seat.axis[0], 0.0f};
            if (seat.kind == 1) {
                const float which = ox * side[0] + oz * side[2];
                if (which < 0.0f) side[0] = -side[0], side[2] = -side[2];
            }
            Copy(facings[0], side);
            Set(candidates[0], px + kSeatDistance * side[0], m_vPosition[1], pz + kSeatDistance * side[2], 1.0f);
            count = 1;
            if (seat.kind == 1) {
                Set(facings[1], -side[0], 0.0f, -side[2], 0.0f);
                Set(candidates[1], px - kSeatDistance * side[0], m_vPosition[1], pz - kSeatDistance * side[2], 1.0f);
                count = 2;
            }
        } else {
            // Other kinds of seat are taken where the character stands, with its present heading.
            Copy(candidates[0], m_vPosition);
            Copy(facings[0], m_vHeading);
            count = 1;
        }
    }
    // The probe starts from the position as the server has it (tenths).
    const float fromX = std::round(m_vPosition[0] * 0.1f) * 10.0f;
    // For example, 1234 becomes 123.4, rounds to 123 and gives 1230.
    const float fromZ = std::round(m_vPosition[2] * 0.1f) * 10.0f;
    for (int i = 0; i < count; ++i) {
        float wx = 0.0f, wz = 0.0f;
        // A place with a wall in the way is passed over for the next one.
        if (ProbeWalls(fromX, fromZ, candidates[i][0], candidates[i][2], &wx, &wz)) continue;
        Copy(m_vApproach, candidates[i]);
        Copy(m_vApproachFacing, facings[i]);
        m_fApproachBlend = 0.0f;
        const int r = m_nRequestedPose;
        // These poses keep their own number at a seat; other requests, including 3, become pose
        // 11.
        const BOOL own = r == 11 || r == 17 || r == 38 || r == 43 || r == 44 || r == 45 || r == 51;
        SetPose(own ? r : 11);
        return TRUE;
    }
    // Reached with no seat here or no free place at it. The character then sits where it is,
    // unless its body forbids that; pose 60 is exempt.
    if (BodyForbidsSeat() && m_nRequestedPose != 60) return FALSE;
    SetPose(m_nRequestedPose);
    return TRUE;
}

// Moves the blend between the character's own place (0) and the approach point (1) at 2 per
// second, so the full way takes half a second. It falls during the stand-up motion and rises
// otherwise.
void CRyCharacter::UpdateApproachBlend(float dt)
{
    const int playing = m_pLandModel ? m_pLandModel->GetPlayingMotion() : -1;
    if (playing != kStandUpMotion) {
        m_fApproachBlend = std::min(1.0f, m_fApproachBlend + 2.0f * dt);
        return;
    }
    // With the blend still at 1 the character is drawn at the approach point, so its real position
    // can move there without a visible jump. The falling blend then turns it from the seat's
    // facing to the new heading.
    if (m_fApproachBlend >= 1.0f) {
        m_vPosition[0] = m_vApproach[0], m_vPosition[2] = m_vApproach[2];
        if (m_bMoving) {
            float dir[4] = {m_vMoveTarget[0] - m_vApproach[0], 0.0f, m_vMoveTarget[2] - m_vApproach[2], 0.0f};
            if (!NormalizeGround(dir)) Copy(dir, m_vApproachFacing);
            Copy(m_vHeading, dir);
        } else {
            float height = 0.0f;
            if (m_pLandModel && m_pLandModel->GetGroundAttachmentHeight(&height)) m_vPosition[1] = height;
            Copy(m_vHeading, m_vApproachFacing);
            // The pending and requested actions are put back after MoveTo, so that standing up
            // does not cost the character an action it was about to start.
            const int pending = m_nPendingAction, requested = m_nRequestedAction;
            float here[4], facing[4];
            Copy(here, m_vPosition);
            Copy(facing, m_vHeading);
            MoveTo(here, facing, kWalkSpeed, TRUE);
            m_nPendingAction = pending;
            m_nRequestedAction = requested;
        }
    }
    m_fApproachBlend -= 2.0f * dt;
    if (m_fApproachBlend < 0.0f) m_fApproachBlend = 0.0f;
}

// Seat poses are drawn between the real position and the approach point, and turned by the same
// share of the angle. The stored position and heading do not change.
void CRyCharacter::GetRenderPlacement(float position[4], float facing[4]) const
{
    Copy(position, m_vPosition);
    Copy(facing, m_vHeading);
    if (!IsSeatClass()) return;
    const float b = m_fApproachBlend;
    for (int i = 0; i < 3; ++i) position[i] = m_vPosition[i] + (m_vApproach[i] - m_vPosition[i]) * b;
    RotateGround(facing, GroundAngle(m_vHeading, m_vApproachFacing) * b);
}

// ---- Facing ---------------------------------------------------------------------------------

void CRyCharacter::FaceDirection(int mode, const float direction[4])
{
    m_nFaceMode = mode;
    // The length is kept as given. GetFaceDirection normalises its copy, but GetLookTarget adds
    // this vector to the head position as it is.
    Copy(m_vFaceVector, direction);
}

void CRyCharacter::FaceCharacter(int id, int mode)
{
    m_nFaceMode = mode;
    m_nFaceTarget = id;
}

void CRyCharacter::SetEventMotion(int motion)
{
    // Despite the name, the number is used as a pose request, and one outside the pose table is
    // ignored.
    if (motion >= 0 && motion <= 60) SetRequestedPose(motion);
}

void CRyCharacter::FaceOwnCharacter()
{
    // Mode 7 follows the player like mode 3, but TurnStep resets it once the turn is done.
    if (CDataContext::Current().GetGameCore()) FaceCharacter(GetOwnWorldCharacterId(), 7);
}

void CRyCharacter::HurryWalk()
{
    if (m_bMoving) m_fTargetSpeed = kHurriedWalkSpeed;
}

// Gives the unit direction wanted by the face mode: the goal facing for 0 and 5, the stored vector
// for 1, 2 and 6, the target character for 3 and 7. It fails in a card game or land battle, and
// when there is no direction, as with a target on the same spot.
BOOL CRyCharacter::GetFaceDirection(float direction[4]) const
{
    if (IsInCardGame() || IsInLandBattle()) return FALSE;
    switch (m_nFaceMode) {
    case 0:
    case 5:
        if (IsOwnCharacter()) return FALSE;
        Copy(direction, m_vGoalFacing);
        break;
    case 1:
    case 2:
    case 6: Copy(direction, m_vFaceVector); break;
    case 3:
    case 7: {
        CRyCharacter* target = FindWorldCharacter(m_nFaceTarget);
        if (!target) return FALSE;
        Set(direction, target->m_vPosition[0] - m_vPosition[0], 0.0f, target->m_vPosition[2] - m_vPosition[2], 0.0f);
        break;
    }
    default: return FALSE;
    }
    if (IsNearZero(direction)) return FALSE;
    return NormalizeGround(direction);
}

void CRyCharacter::UpdateAutoFace()
{
    ICharaWorld* world = GetCharaWorld();
    if (!world) return;
    const BOOL atSea = IsAtSea();
    int decision = 0;
    const BYTE kind = GetKind();
    const CRyCharacter* own = FindWorldCharacter(GetOwnWorldCharacterId());
    const BOOL onGrid = IsSpecialKind() && m_values.place.nValue != 0;
    // Only a drawable NPC on land with the player present takes part, and not during an event. As
    // the player's command target it turns to the player (2) if it has a request list; otherwise
    // it returns to its goal facing (1).
    if (!IsOwnCharacter() && IsNpc() && !atSea && kind != 9 && kind != 10 && !onGrid && IsDrawable() && own &&
        own->IsDrawable() && !world->IsEventRunning()) {
        const ICommandTargets& commands = CommandTargets();
        if (!commands.IsTargetCharacter(DWORD(GetId())))
            decision = m_nFaceMode != 0 ? 1 : 0;
        else
            decision = commands.HasCharacterRequestList(DWORD(GetId())) ? 2 : 1;
    }
    m_nAutoFace = decision;
    // A nonnegative timer means a turn is already running; a new one must not restart it.
    if ((decision == 0 && m_nFaceMode == 0) || m_fTurnTimer >= 0.0f || atSea || m_nAction >= 0) return;
    if (decision == 2)
        FaceCharacter(GetOwnWorldCharacterId(), 3);
    else if (decision == 1 || m_nFaceMode == 1)
        m_nFaceMode = 0;
    const SCharaPoseRow* row = GetCharaPoseRow(m_nPose);
    // Tested after the mode is updated, so a pose that forbids turning still remembers whom to
    // face.
    if (row && (row->flags & 0x1)) return;
    float direction[4];
    if (!GetFaceDirection(direction)) return;
    BOOL facingOwn = FALSE;
    BOOL ownMoving = FALSE;
    if (m_nFaceMode == 3 || m_nFaceMode == 7) {
        const CRyCharacter* target = FindWorldCharacter(m_nFaceTarget);
        facingOwn = target && target->IsOwnCharacter();
        ownMoving = facingOwn && target->IsMoving();
    }
    const float threshold = facingOwn ? (ownMoving ? kFaceOwnMovingThreshold : kFaceOwnThreshold) : kFaceThreshold;
    if (GroundDot(m_vHeading, direction) >= threshold) return;
    m_fTurnTimer = 0.0f;
    // The sign of the cross product tells which side the direction lies on and picks the matching
    // turn motion.
    SetOverlayMotion(GroundCross(m_vHeading, direction) > 0.0f ? 118 : 117, 1.0f);
}

void CRyCharacter::TurnStep(float dt)
{
    float direction[4];
    if (GetFaceDirection(direction)) {
        const float length = m_pLandModel && m_pLandModel->GetOverlayLength() > 0.0f ? m_pLandModel->GetOverlayLength()
                                                                                     : kDefaultTurnSeconds;
        // Each step turns by this share of the angle still left, measured afresh so that a moving
        // target is followed. With length 0.6, steps of 0.1 and 90 degrees to go, the first step
        // turns nothing, the second 15 and the third 25.
        const float f = m_fTurnTimer / length;
        if (f < 1.0f) {
            float angle = GroundAngle(m_vHeading, direction);
            // Close to a half turn the sign of the angle can flip between steps; fixing it keeps
            // the character turning one way.
            if (std::fabs(std::fabs(angle) - kPi) < 1e-6f) angle = kPi;
            RotateGround(m_vHeading, angle * f);
            m_fTurnTimer += dt;
            return;
        }
        Copy(m_vHeading, direction);
    }
    // Also reached when the direction is lost during the turn; the heading then stays where it had
    // got to.
    m_fTurnTimer = -1.0f;
    SetOverlayMotion(-1, 1.0f);
    // Modes 5 to 7 last for one turn, while the lower ones stay in force.
    if (m_nFaceMode > 4) m_nFaceMode = 0;
}

BOOL CRyCharacter::GetLookTarget(float point[4]) const
{
    const SCharaActionRow* row = GetCharaActionRow(m_nAction);
    if ((row && row->lookBlock != 0) || GetKind() == 9) return FALSE;
    if (!m_pLandModel || !m_pLandModel->HasMotionData()) return FALSE;
    // Frame 9 of the other character's model is the point to look at; without a model there is
    // none.
    auto headOf = [&](const CRyCharacter* c) {
        float y[4];
        if (c->m_pLandModel && c->m_pLandModel->GetFramePosition(9, point, y)) return TRUE;
        return FALSE;
    };
    // The player looks at the character chosen as command target; others follow their face mode,
    // and modes besides 2, 3, 6 and 7 give no target.
    if (IsOwnCharacter()) {
        const SCommandTarget& target = CommandTargets().GetTarget();
        CRyCharacter* talk =
            target.kind == SCommandTarget::KIND_CHARACTER ? FindWorldCharacter(int(target.id)) : nullptr;
        return talk && headOf(talk);
    }
    if (m_nFaceMode == 3 || m_nFaceMode == 7) {
        CRyCharacter* target = FindWorldCharacter(m_nFaceTarget);
        return target && headOf(target);
    }
    if (m_nFaceMode == 2 || m_nFaceMode == 6) {
        float y[4];
        if (!m_pLandModel->GetFramePosition(9, point, y)) return FALSE;
        // Offsetting its own head position by the stored vector gives a point that lies in that
        // direction.
        for (int i = 0; i < 3; ++i) point[i] += m_vFaceVector[i];
        return TRUE;
    }
    return FALSE;
}

BOOL FindSeatAt(const float position[4], SCharaSeat* seat)
{
    const CGroundRegistration* registration = CGroundRegistration::Find();
    const CRyGround* ground = registration ? registration->GetGround() : nullptr;
    SGroundActionArea area;
    // On failure the seat is left unwritten, so callers must check the result before reading it.
    if (!ground || !ground->FindActionArea(position[0], position[2], &area)) return FALSE;
    seat->kind = static_cast<int>(area.kind);
    Set(seat->centre, area.p1[0], area.p1[1], area.p1[2], 1.0f);
    // A band runs from P1 along its axis to P2.
    const float dx = area.p2[0] - area.p1[0], dz = area.p2[2] - area.p1[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    seat->length = length;
    // A band without length gets an arbitrary unit axis, which avoids a division by zero and
    // leaves TakeSeat a usable side direction.
    if (length > 0.0f)
        Set(seat->axis, dx / length, 0.0f, dz / length, 0.0f);
    else
        Set(seat->axis, 1.0f, 0.0f, 0.0f, 0.0f);
    return TRUE;
}
