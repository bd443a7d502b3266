/*
 * Turns mouse, key and frame events into walking, steering and target commands for one character,
 * and into the matching socket messages. The base controller holds what land and sea share: picks,
 * range classes, the pick menu, target keys and camera keys. A click goes through HandlePicks to
 * ActOnCharacter or ActOnObject, whose range class decides between talking, approaching and
 * selecting. The land controller moves the character at once and uploads the newest target at
 * intervals; the sea controller queues a steer point and a direction and sends them one at a time.
 * The mouse handlers store the scene that camera and ground queries use later, and Start resets
 * the movement state.
 */
#include "world/characters/characontroller.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/affairs/affairrecipes.h"
#include "game/model/battlestate.h"
#include "game/commands/commandcontroller.h"
#include "net/protocol/rysocket.h"
#include "settings/keystate.h"
#include "win32/timeapi.h"
#include "world/characters/charaground.h"
#include "world/characters/characore.h"
#include "world/characters/charavec.h"
#include "world/characters/rycharacter.h"
#include "world/terrain/navmesh.h"

using namespace charavec;

namespace {

constexpr float kWalkSpeed = 400.0f;
constexpr float kRunSpeed = 560.0f;
// Eight seconds of walking at kWalkSpeed. ShouldResend renews the target before it is reached.
constexpr float kKeyWalkReach = 3200.0f;
constexpr DWORD kMoveInterval = 500;
constexpr DWORD kReportInterval = 1000;
constexpr DWORD kStuckTime = 1000;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kCameraDegreesPerSecond = 60.0f;
// Four degrees, applied per frame with a rudder key down and not scaled by the frame time.
constexpr float kRudderStep = 0.06981317f;
constexpr float kIndicatorRadius = 2500.0f;
constexpr int kMaxPicks = 16;

ICharaControlOverlay* Overlay() { return CCharaControlShare::Current().GetOverlay(); }

ICharaWorld* World() { return GetCharaWorld(); }

DWORD Now() { return timeGetTime(); }

// Turns a ground direction left (from +z toward -x) by the angle.
void TurnLeft(float v[4], float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = v[0] * c - v[2] * s;
    const float z = v[0] * s + v[2] * c;
    v[0] = x, v[2] = z;
}

// The first wall the step from -> to leaves the walkable ground through: its
// crossing at the step's height.
BOOL CastWallAt(const float from[4], const float to[4], float crossing[4])
{
    SNavWallHit hit;
    if (!GetNavigationMesh().CastWall({from[0], from[1], from[2], 1.0f}, {to[0], to[1], to[2], 1.0f}, &hit))
        return FALSE;
    // The crossing takes its height from the start of the step, not from the wall hit.
    Set(crossing, hit.point.x, from[1], hit.point.z, 1.0f);
    return TRUE;
}

// The interaction and approach distances of the current place, from the
// game core: of characters (during a sea battle the battle's own) or of
// field objects; none without a game core.
void TargetDistances(BOOL objects, float* interaction, float* approach)
{
    *interaction = *approach = 0.0f;
    // Both distances stay 0 without a game core, so RangeClass then gives 1 to a target whose
    // radius reaches the character and 0 to all others.
    const CGameCore* core = CDataContext::Current().GetGameCore();
    if (!core) return;
    *interaction = objects ? core->GetRangeA() : core->GetRangeC();
    *approach = objects ? core->GetRangeB() : core->GetRangeD();
}

float SquaredGroundDistance(const float a[4], const float b[4])
{
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return dx * dx + dz * dz;
}

// The range class of a target at a ground distance d (its radius taken
// off) with the interaction distance i and the approach distance a.
int RangeClass(float d, float i, float a)
{
    if (d <= i) return 1;
    if (d <= a) return 2;
    if (d <= 3.0f * a) return 3;
    return 0;
}

CCommandController& Commands() { return CCommandController::Current(); }

}  // namespace

// ---- The pick menu --------------------------------------------------------------------

void CCharaControllerMenu::Notify(int, int code, int value)
{
    // Rows are numbered from 1 in ShowPickMenu, so value - 1 is the index into the menu entries.
    if (code == CODE_CHOSEN || code == CODE_TOGGLED)
        m_owner.OnMenuChoice(value - 1);
    else if (code == CODE_HIDDEN)
        m_owner.CloseMenu();
}

// ---- The base controller ----------------------------------------------------------------

CCharaController::~CCharaController() { CloseMenu(); }

float CCharaController::CharacterInteraction()
{
    float i = 0.0f, a = 0.0f;
    TargetDistances(FALSE, &i, &a);
    return i;
}

float CCharaController::CharacterApproach()
{
    float i = 0.0f, a = 0.0f;
    TargetDistances(FALSE, &i, &a);
    return a;
}

void CCharaController::ObjectDistances(float* interaction, float* approach)
{
    TargetDistances(TRUE, interaction, approach);
}

// Measures from the edge of the target; a target that reports no radius counts as a point.
int CCharaController::GetCharacterRange(const CRyCharacter& target)
{
    float radius = 0.0f;
    if (!target.GetRadius(&radius)) radius = 0.0f;
    const float d = GroundDistance(m_character.m_vPosition, target.m_vPosition) - radius;
    return RangeClass(d, CharacterInteraction(), CharacterApproach());
}

int CCharaController::GetObjectRange(int objectId)
{
    SCharaFieldObject object;
    if (!FindWorldFieldObject(objectId, &object)) return 0;
    float i = 0.0f, a = 0.0f;
    ObjectDistances(&i, &a);
    const int range = RangeClass(GroundDistance(m_character.m_vPosition, object.position) - object.radius, i, a);
    // A guarded character gets 2 in place of 1, so ActOnPlace and ActByRange do not reach their
    // talking branch for an object.
    return range == 1 && m_character.IsGuarded() ? 2 : range;
}

void CCharaController::Select(int kind, int id)
{
    if (kind == SCommandTarget::KIND_OBJECT)
        Commands().SelectObject(DWORD(id));
    else
        Commands().SelectCharacter(DWORD(id));
}

void CCharaController::Talk(int kind, int id)
{
    if (kind == SCommandTarget::KIND_OBJECT)
        Commands().TalkToObject(DWORD(id));
    else
        Commands().TalkTo(DWORD(id), TRUE);
}

// Targets are kept as kind and id and looked up here again, so one that has left the world since
// the pick is passed over. The last flag is not used.
void CCharaController::ActOnTargetRef(int kind, int id, const POINT* click, BOOL)
{
    if (kind == SCommandTarget::KIND_CHARACTER) {
        if (CRyCharacter* target = FindWorldCharacter(id)) ActOnCharacter(*target, click, FALSE);
    } else if (kind == SCommandTarget::KIND_OBJECT) {
        ActOnObject(id, click, FALSE);
    }
}

void CCharaController::ActOnPick(const ICharaControlScene::SPick& pick, const POINT* click, BOOL ignored)
{
    ActOnTargetRef(pick.kind, pick.id, click, ignored);
}

void CCharaController::OnMenuChoice(int entry)
{
    if (entry < 0 || entry >= kMenuEntries) return;
    // Copied, because CloseMenu resets the table and the action below must not depend on it. The
    // null click and the TRUE tell the handlers that the choice came from the menu.
    const SMenuEntry chosen = GetMenuEntries()[entry];
    if (chosen.characterId != 0) {
        if (CRyCharacter* target = FindWorldCharacter(chosen.characterId)) ActOnCharacter(*target, nullptr, TRUE);
    } else if (chosen.objectId != 0) {
        ActOnObject(chosen.objectId, nullptr, TRUE);
    }
}

// Does nothing, not even reset the entries, when no menu window exists; ShowPickMenu therefore
// clears them itself.
void CCharaController::CloseMenu()
{
    if (!m_menu.HasParentOrChild()) return;
    m_menu.Destroy();
    std::fill(GetMenuEntries(), GetMenuEntries() + kMenuEntries, SMenuEntry());
}

BOOL CCharaController::IsCurrentTarget(int kind, int id) const
{
    const SCommandTarget& target = Commands().GetTarget();
    return target.IsSet() && target.kind == DWORD(kind) && target.id == DWORD(id);
}

// The act key's path: no click position and no menu, so a target at range 3 is not walked to. The
// own character is left out.
void CCharaController::ActOnCurrentTarget()
{
    const SCommandTarget target = Commands().GetTarget();
    if (!target.IsSet()) return;
    if (target.kind == SCommandTarget::KIND_CHARACTER) {
        if (!CDataContext::Current().GetGameCore() || int(target.id) == GetOwnWorldCharacterId()) return;
        if (CRyCharacter* c = FindWorldCharacter(int(target.id))) ActOnCharacter(*c, nullptr, FALSE);
    } else if (target.kind == SCommandTarget::KIND_OBJECT) {
        ActOnObject(int(target.id), nullptr, FALSE);
    }
}

// A single hit is acted on directly. Among several, the current target wins, so clicking a crowd
// again continues with the selected one; otherwise the menu asks.
void CCharaController::HandlePicks(const ICharaControlScene::SPick* picks, int count, int x, int y)
{
    const POINT click{x, y};
    if (count == 1) {
        ActOnPick(picks[0], &click, FALSE);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (IsCurrentTarget(picks[i].kind, picks[i].id)) {
            ActOnTargetRef(picks[i].kind, picks[i].id, &click, FALSE);
            return;
        }
    }
    ShowPickMenu(picks, count, x, y);
}

void CCharaController::ShowPickMenu(const ICharaControlScene::SPick* picks, int count, int, int)
{
    CloseMenu();
    std::fill(GetMenuEntries(), GetMenuEntries() + kMenuEntries, SMenuEntry());
    std::u16string names[kMenuEntries];
    SMenuRow rows[kMenuEntries];
    int n = 0;
    for (int i = 0; i < count && n < kMenuEntries; ++i) {
        const ICharaControlScene::SPick& pick = picks[i];
        // Range 3 is too far to talk to or select, so such picks get no row. Slot n is filled only
        // after the lookup succeeds, which keeps entries and rows in step.
        if (pick.range == 3) continue;
        if (pick.kind == SCommandTarget::KIND_CHARACTER) {
            const CRyCharacter* c = FindWorldCharacter(pick.id);
            if (!c) continue;
            GetMenuEntries()[n].characterId = pick.id;
            const CString& name = c->GetName();
            names[n].assign(reinterpret_cast<const char16_t*>(name.GetString()), std::size_t(name.GetLength()));
        } else if (pick.kind == SCommandTarget::KIND_OBJECT) {
            SCharaFieldObject object;
            if (!FindWorldFieldObject(pick.id, &object)) continue;
            GetMenuEntries()[n].objectId = pick.id;
            names[n].assign(reinterpret_cast<const char16_t*>(object.name.GetString()),
                            std::size_t(object.name.GetLength()));
        } else {
            continue;
        }
        rows[n] = SMenuRow{0xFFFFFFFF, nullptr, n + 1, CMenuItem::TYPE_PLAIN};
        ++n;
    }
    if (n == 0) return;
    // The row texts point into the local names array, which lives until this method returns.
    for (int i = 0; i < n; ++i) rows[i].text = reinterpret_cast<const WCHAR*>(names[i].c_str());
    RECT rect;
    CPopupMenu::CalcMenuSize(&rect, rows, n);
    CPopupMenu::PlaceAtCursor(&rect);
    if (!m_menu.Create(rect, CCharaControllerMenu::kWindowId, nullptr)) return;
    m_menu.AddItems(rows, n);
    m_menu.ShowWindow(CDxWindow::SHOW_ACTIVATE);
}

// Packs the pressed keys into bits: 1 next target, 2 previous, 4 act, 8 clear, 256 and 512 Insert
// and Delete, 1024 and 2048 the same with Ctrl. Tab excludes everything else, and Ctrl leaves just
// its two bits. Active chat input blocks Insert, Delete and Escape, but not Tab or the act key.
int CCharaController::ReadTargetKeys(BOOL ctrl, BOOL shift, BOOL spaceActs, BOOL chatActive)
{
    if (IsKeyKindPressed(KEYIDX_TAB)) return shift ? 2 : 1;
    int bits = 0;
    if (ctrl) {
        if (!chatActive && IsKeyKindPressed(KEYIDX_INSERT)) bits |= 1024;
        if (!chatActive && IsKeyKindPressed(KEYIDX_DELETE)) bits |= 2048;
        return bits;
    }
    const BOOL acts = spaceActs ? IsKeyKindPressed(KEYIDX_SPACE)
                                : (IsKeyKindPressed(KEYIDX_ENTER) || IsKeyKindPressed(KEYIDX_ENTER2));
    if (acts) bits |= 4;
    if (!(bits & 4) && !chatActive && IsKeyKindPressed(KEYIDX_ESCAPE)) bits |= 8;
    if (!chatActive) {
        if (IsKeyKindPressed(KEYIDX_INSERT))
            bits |= 256;
        else if (IsKeyKindPressed(KEYIDX_DELETE))
            bits |= 512;
    }
    return bits;
}

void CCharaController::TargetKeys(BOOL atSea)
{
    ICharaWorld* world = World();
    if (!world) return;
    // The client flag chooses Space as the act key in place of the two Enter keys.
    const int bits = ReadTargetKeys(IsControlKeyHeld(), IsShiftKeyHeld(), GetClientFlags().IsSet(0x1000000),
                                    world->IsChatInputActive());
    if (bits & 1) {
        Commands().CycleTarget(1);
    } else if (bits & 2) {
        Commands().CycleTarget(-1);
    } else if (bits & 8) {
        Commands().ClearTarget(TRUE);
    } else if (bits & 4) {
        ActOnCurrentTarget();
    } else if (atSea && Overlay()) {
        // The position in this table plus 2 is the panel command: Insert 2, Delete 3, Ctrl+Insert
        // 4, Ctrl+Delete 5. Only the first bit found is carried out.
        static constexpr int kSailBits[4] = {256, 512, 1024, 2048};
        for (int i = 0; i < 4; ++i) {
            if (bits & kSailBits[i]) {
                Overlay()->SailPanelCommand(2 + i);
                break;
            }
        }
    }
}

// Page keys zoom without Ctrl, the up and down arrows pitch with Ctrl, and the side arrows yaw
// with Ctrl or when the caller allows it. Without a scene or camera nothing happens.
void CCharaController::CameraKeys(float dt, BOOL yawFromArrows)
{
    float eye[4], target[4], nearDistance = 0.0f;
    if (!m_pScene || !m_pScene->GetCamera(eye, target, &nearDistance)) return;
    const BOOL ctrl = IsControlKeyHeld();
    if (!ctrl) {
        const float distance =
            std::sqrt((target[0] - eye[0]) * (target[0] - eye[0]) + (target[1] - eye[1]) * (target[1] - eye[1]) +
                      (target[2] - eye[2]) * (target[2] - eye[2]));
        // The step grows with the distance: at 1000 units a frame of 0.02 s moves 20, at 100 units
        // 2.
        if (IsKeyKindDown(KEYIDX_PAGEUP))
            m_pScene->ZoomCamera(-dt * distance);
        else if (IsKeyKindDown(KEYIDX_PAGEDOWN))
            m_pScene->ZoomCamera(dt * distance);
    }
    ICharaWorld* world = World();
    // A frame of 0.02 s turns by 1.2°, about 0.021 radians.
    const float step = kCameraDegreesPerSecond * dt * kRadiansPerDegree;
    float pitch = 0.0f, yaw = 0.0f;
    if (ctrl) {
        if (IsKeyKindDown(KEYIDX_UP)) pitch += step;
        if (IsKeyKindDown(KEYIDX_DOWN)) pitch -= step;
        if (world && GetClientFlags().IsSet(0x2000)) pitch = -pitch;
    }
    if (ctrl || yawFromArrows) {
        if (IsKeyKindDown(KEYIDX_LEFT)) yaw += step;
        if (IsKeyKindDown(KEYIDX_RIGHT)) yaw -= step;
        if (world && GetClientFlags().IsSet(0x1000)) yaw = -yaw;
    }
    // Opposite keys held together cancel to zero and leave the camera alone.
    if (std::fabs(pitch) >= 1e-6f || std::fabs(yaw) >= 1e-6f) {
        const float angles[4] = {pitch, yaw, 0.0f, 0.0f};
        m_pScene->RotateCamera(angles, TRUE);
    }
}

// ---- The land controller ---------------------------------------------------------------

CCharaControllerLand::CCharaControllerLand(CRyCharacter& character) : CCharaController(character)
{
    m_character.SetLandControl(this);
    ResetStuck();
}

CCharaControllerLand::~CCharaControllerLand()
{
    // Unregisters only itself; if another controller has taken over the character, that one stays.
    if (m_character.GetLandControl() == this) m_character.SetLandControl(nullptr);
}

void CCharaControllerLand::ResetStuck()
{
    m_dwStuckTime = 0;
    // No real position equals FLT_MAX, so the next comparison in OnFrame sees a change and starts
    // the stuck clock. That is why the time of 0 is never measured against.
    m_fStuck[0] = FLT_MAX, m_fStuck[1] = 0.0f, m_fStuck[2] = 0.0f, m_fStuck[3] = 0.0f;
}

void CCharaControllerLand::Start()
{
    m_dwLastReport = 0;
    m_dwLastMoveSend = 0;
    m_bMovePending = FALSE;
    m_bKeyWalking = FALSE;
    m_nAutoRun = 0;
    // A negative walk timer means no walk is under way; from 0 upward it counts the seconds since
    // the walk began.
    m_fWalkTimer = -1.0f;
    ResetStuck();
}

BOOL CCharaControllerLand::IsKeyboardMode() { return m_bKeyWalking || (m_nAutoRun & 1); }

BOOL CCharaControllerLand::CanTakeInput() const
{
    ICharaWorld* world = World();
    return m_character.CanAct() && !(world && world->IsCardGameRunning());
}

// Stops the character and tells the server where it stands and looks. The pending move has to be
// dropped here, or FlushPendingMove would send a move start after the stop.
void CCharaControllerLand::StopAndReport()
{
    m_character.StopMove();
    if (CRySocket* socket = GetCharaSocket())
        socket->SendMoveStop(ToVector4(m_character.m_vPosition), ToVector4(m_character.m_vHeading));
    m_dwLastReport = Now();
    m_bMovePending = FALSE;
    m_fWalkTimer = -1.0f;
    ClearMovementBits();
}

// There is one pending slot, so a newer target replaces an unsent one. After a send at 0 ms,
// targets set at 100 and 300 ms lead to a single message at 500 ms with the later target.
void CCharaControllerLand::UploadMove(const float position[4], const float facing[4], float speed)
{
    Copy(m_vPendingTarget, position);
    Copy(m_vPendingDirection, facing);
    m_fPendingSpeed = speed;
    m_bMovePending = TRUE;
    FlushPendingMove();
}

void CCharaControllerLand::FlushPendingMove()
{
    if (!m_bMovePending) return;
    const DWORD now = Now();
    // The unsigned difference stays right when the millisecond timer wraps.
    if (now - m_dwLastMoveSend < kMoveInterval) return;
    m_dwLastMoveSend = now;
    m_bMovePending = FALSE;
    if (CRySocket* socket = GetCharaSocket())
        socket->SendMoveStart(ToVector4(m_vPendingTarget), ToVector4(m_vPendingDirection), m_fPendingSpeed);
}

// Sends a pending move without waiting for the interval. ActOnPlace needs this before talking, so
// that the turn toward the target goes out ahead of the talk request.
void CCharaControllerLand::ReportNow()
{
    if (m_bMovePending) {
        m_dwLastMoveSend = Now();
        m_bMovePending = FALSE;
        if (CRySocket* socket = GetCharaSocket())
            socket->SendMoveStart(ToVector4(m_vPendingTarget), ToVector4(m_vPendingDirection), m_fPendingSpeed);
    }
    m_dwLastReport = Now();
}

// Sends the position when more than a second has passed since the last report. A stop or ReportNow
// also restarts that second.
void CCharaControllerLand::OnWalkTick()
{
    const DWORD now = Now();
    if (now - m_dwLastReport <= kReportInterval) return;
    m_dwLastReport = now;
    if (CRySocket* socket = GetCharaSocket())
        socket->SendPositionReport(ToVector4(m_character.m_vPosition), m_character.m_fSpeed);
}

void CCharaControllerLand::WalkTo(const float target[4], const float direction[4], BOOL keepFacing, BOOL quiet)
{
    ClearMovementBits();
    float facing[4];
    Copy(facing, direction);
    NormalizeGround(facing);
    m_character.MoveTo(target, facing, kWalkSpeed, keepFacing);
    if (!quiet && Overlay()) Overlay()->ShowMoveTarget(target);
    // Uploads the goal facing held by the character, so MoveTo has to run first.
    UploadMove(target, m_character.m_vGoalFacing, kWalkSpeed);
    // Starts the timer just above 0 for a new walk. A new target during a walk leaves it running,
    // so a character past its first second goes on at running speed.
    if (m_fWalkTimer < 0.0f) m_fWalkTimer = 1e-6f;
}

// Walks to the place it already stands on, which uploads position and heading without showing a
// target marker.
void CCharaControllerLand::ResendPlacement() { WalkTo(m_character.m_vPosition, m_character.m_vHeading, FALSE, TRUE); }

void CCharaControllerLand::SetRequestedActionVia(int action)
{
    if (m_character.IsMoving()) StopAndReport();
    m_character.SetRequestedAction(action);
}

// Pose 3 may need a place to sit: either a seat at the character's position, or flag bit 1
// together with a nonzero ground attribute. Without either, a message is shown and the pose stays,
// though a moving character has been stopped by then.
void CCharaControllerLand::SetRequestedPoseVia(int pose)
{
    if (m_character.IsMoving()) StopAndReport();
    ICharaWorld* world = World();
    if (pose == 3 && m_character.BodyForbidsSeat()) {
        SCharaSeat seat;
        const BOOL seatHere = world && FindSeatAt(m_character.m_vPosition, &seat);
        ICharaLandModel* model = m_character.GetCharacterModel();
        const BOOL groundSeat = (m_character.GetFlagWord() & 1) && model && model->GetGroundAttribute() != 0;
        if (!seatHere && !groundSeat) {
            AddSystemMessage(FormatGameMessage(2301));
            return;
        }
    }
    if ((pose == 3 && m_character.IsSeatedClass()) || (pose == 5 && m_character.IsClass4())) return;
    m_character.SetRequestedPose(pose);
}

int CCharaControllerLand::DirectionIndex(int bits)
{
    // Indexed by the key bits 1 up, 2 left, 4 right and 8 down; 8 means no direction. Up with left
    // is 3, giving index 2 and 45°. Left with right goes left, and up with down goes ahead.
    static constexpr int kTable[16] = {8, 0, 1, 2, 3, 4, 1, 2, 5, 0, 6, 1, 7, 0, 0, 0};
    return kTable[bits & 15];
}

float CCharaControllerLand::DirectionAngle(int index)
{
    // Positive angles turn left of the camera's view, as TurnLeft expects.
    static constexpr float kAngles[8] = {0.0f, 90.0f, 45.0f, -90.0f, -45.0f, 180.0f, 135.0f, -135.0f};
    return index >= 0 && index < 8 ? kAngles[index] : 0.0f;
}

void CCharaControllerLand::OnFrame(float dt, BOOL inputActive, BOOL playerMayAct)
{
    if (m_fWalkTimer >= 0.0f) {
        m_fWalkTimer += dt;
        // A walk begins at 400 and changes to 560 after its first second.
        if (m_character.IsMoving() && m_fWalkTimer > 1.0f) m_character.m_fTargetSpeed = kRunSpeed;
    }
    if (inputActive) {
        if (m_pScene) {
            ICharaWorld* world = World();
            // With this flag the side arrows walk sideways, so CameraKeys must not turn the camera
            // with them. During auto run they turn the camera again.
            const BOOL sideWalk = world && GetClientFlags().IsSet(0x4000) && !(m_nAutoRun & 1);
            CameraKeys(dt, !sideWalk);
            if (CanTakeInput()) KeyboardWalkInput();
            TargetKeys(FALSE);
        }
    } else if (m_nAutoRun & 1) {
        // Auto run goes on without input, while a walk by held keys ends in the branch below.
        KeyWalkForward();
        m_bKeyWalking = FALSE;
    } else if (m_bKeyWalking) {
        StopAndReport();
        m_bKeyWalking = FALSE;
    }

    if ((m_nAutoRun & 1) && m_fWalkTimer >= 0.0f) {
        if (!playerMayAct) {
            StopAndReport();
        } else {
            const float now[4] = {m_character.m_vPosition[0], m_character.m_vPosition[2], m_character.m_vHeading[0],
                                  m_character.m_vHeading[2]};
            // Exact equality is meant: position and heading must not change at all for more than a
            // second, with the character free to move, before auto run is given up. The smallest
            // change restarts the clock.
            if (now[0] == m_fStuck[0] && now[1] == m_fStuck[1] && now[2] == m_fStuck[2] && now[3] == m_fStuck[3]) {
                if (m_character.IsFreeToMove() && Now() - m_dwStuckTime > kStuckTime) StopAndReport();
            } else {
                m_dwStuckTime = Now();
                Copy(m_fStuck, now);
            }
        }
    }
    // Runs every frame, so a move held back by the interval goes out once its time has come.
    FlushPendingMove();
}

// Auto run uses two bits: 1 means running, 2 means the up key has been let go since. Without bit 2
// the press that started the run would end it. With Ctrl held no arrows are read, since they turn
// the camera then.
void CCharaControllerLand::KeyboardWalkInput()
{
    ICharaWorld* world = World();
    int bits = 0;
    if (!IsControlKeyHeld()) {
        if (IsKeyKindDown(KEYIDX_UP)) bits |= 1;
        if (IsKeyKindDown(KEYIDX_DOWN)) bits |= 8;
        if (!(m_nAutoRun & 1) && world && GetClientFlags().IsSet(0x4000)) {
            if (IsKeyKindDown(KEYIDX_LEFT)) bits |= 2;
            if (IsKeyKindDown(KEYIDX_RIGHT)) bits |= 4;
        }
    }
    BOOL stopAsked = FALSE;
    // Shift with up starts the run. Once bit 2 is set, a new press of up or down clears it, and
    // the same press carries on as an ordinary key walk.
    if (IsShiftKeyHeld() && (bits & 1) && !(bits & 8)) {
        m_nAutoRun |= 1;
        ResetStuck();
    } else if ((m_nAutoRun & 2) && (bits & (1 | 8))) {
        m_nAutoRun = 0;
        stopAsked = TRUE;
    } else if ((m_nAutoRun & 1) && !(bits & 1)) {
        m_nAutoRun |= 2;
    }
    const BOOL wasWalking = m_bKeyWalking;
    // Follows the real keys only; the forward direction that auto run adds below does not count as
    // key walking.
    m_bKeyWalking = DirectionIndex(bits) < 8;
    const int index = DirectionIndex((m_nAutoRun & 1) ? bits | 1 : bits);
    if (index < 8)
        KeyWalk(index);
    else if ((stopAsked || (wasWalking && !m_bKeyWalking)) && m_fWalkTimer >= 0.0f)
        StopAndReport();
}

// Compares with the last uploaded move, so that steady walking does not send a message per frame.
// A change of heading by more than about 13° asks for a new one.
BOOL CCharaControllerLand::ShouldResend(const float direction[4], const float target[4]) const
{
    if (GroundDot(direction, m_vPendingDirection) < 0.975f) return TRUE;
    const float* p = m_character.m_vPosition;
    // 1120 units are two seconds at running speed. An open target 3200 away is thus renewed after
    // 2080 units; one cut short by a near wall is renewed continually, with UploadMove holding the
    // messages to the interval.
    if (GroundDistance(p, m_vPendingTarget) <= 1120.0f) return TRUE;
    float oldWay[4] = {m_vPendingTarget[0] - p[0], 0.0f, m_vPendingTarget[2] - p[2], 0.0f};
    float newWay[4] = {target[0] - p[0], 0.0f, target[2] - p[2], 0.0f};
    NormalizeGround(oldWay);
    NormalizeGround(newWay);
    // The cosine matches about half a degree between the old and the new way.
    return GroundDot(oldWay, newWay) < 0.99996f;
}

// Walks relative to the camera: its view is flattened to the ground, turned by the key's angle and
// extended by 3200 units. A camera looking straight down gives no direction, and nothing happens.
void CCharaControllerLand::KeyWalk(int index)
{
    float eye[4], look[4], nearDistance = 0.0f;
    if (!m_pScene || !m_pScene->GetCamera(eye, look, &nearDistance)) return;
    float direction[4] = {look[0] - eye[0], 0.0f, look[2] - eye[2], 0.0f};
    if (!NormalizeGround(direction)) return;
    TurnLeft(direction, DirectionAngle(index) * kRadiansPerDegree);
    NormalizeGround(direction);
    const float* p = m_character.m_vPosition;
    float target[4] = {p[0] + kKeyWalkReach * direction[0], p[1], p[2] + kKeyWalkReach * direction[2], 1.0f};
    if (m_fWalkTimer >= 0.0f && !ShouldResend(direction, target)) return;
    // The character is given the full target, while the server gets one shortened to a unit before
    // the first wall.
    m_character.MoveTo(target, direction, kWalkSpeed, TRUE);
    float upload[4];
    Copy(upload, target);
    float crossing[4];
    if (CastWallAt(p, target, crossing)) {
        upload[0] = crossing[0] - direction[0];
        upload[2] = crossing[2] - direction[2];
    }
    UploadMove(upload, direction, kWalkSpeed);
    // 0 marks the walk as begun, which makes ShouldResend decide from the next frame on.
    if (m_fWalkTimer < 0.0f) m_fWalkTimer = 0.0f;
}

// Auto run needs a camera and a character that can take input; losing either stops the walk.
void CCharaControllerLand::KeyWalkForward()
{
    float eye[4], look[4], nearDistance = 0.0f;
    if (m_pScene && m_pScene->GetCamera(eye, look, &nearDistance) && CanTakeInput())
        KeyWalk(0);
    else
        StopAndReport();
}

void CCharaControllerLand::ToggleAutoRun()
{
    if (!CanTakeInput()) return;
    if (m_nAutoRun & 1) {
        StopAndReport();
        return;
    }
    // Sets both bits, because no up key is held: the next press of up or down ends the run.
    m_nAutoRun = 3;
    ResetStuck();
    KeyWalkForward();
}

void CCharaControllerLand::OnMButtonDown(UINT, int, int, ICharaControlScene& scene)
{
    m_pScene = &scene;
    ToggleAutoRun();
}

// Ends just a walk by held keys when the application loses the focus. A walk to a clicked point or
// an auto run without a key goes on.
void CCharaControllerLand::OnActivateApp(BOOL active)
{
    if (active || !m_bKeyWalking) return;
    m_bKeyWalking = FALSE;
    StopAndReport();
}

void CCharaControllerLand::OnLButtonDown(UINT keyFlags, int x, int y, ICharaControlScene& scene)
{
    m_pScene = &scene;
    if (m_bKeyWalking) return;
    ICharaControlScene::SPick picks[kMaxPicks];
    const int count = std::clamp(scene.HitTest(x, y, picks, kMaxPicks), 0, kMaxPicks);
    // Ctrl walks to the ground even when a target lies under the cursor. The count is clamped
    // because it bounds the reads from picks.
    if ((keyFlags & MK_CONTROL) || count == 0) {
        if (!CanTakeInput()) return;
        float target[4], direction[4];
        if (ClickToGround(x, y, target, direction)) WalkTo(target, direction, FALSE, FALSE);
        return;
    }
    HandlePicks(picks, count, x, y);
}

void CCharaControllerLand::OnLButtonDblClk(UINT keyFlags, int x, int y, ICharaControlScene& scene)
{
    OnLButtonDown(keyFlags, x, y, scene);
}

BOOL CCharaControllerLand::ClickToGround(int x, int y, float target[4], float direction[4])
{
    float a[4], b[4];
    if (!m_pScene || !m_pScene->GetPickRay(x, y, a, b)) return FALSE;
    return FindGroundTarget(a, b, target, direction);
}

// Finds where a walk along the segment a to b should end. A direct hit on walkable ground is taken
// as it is, but refused within one unit of the character. Otherwise the line from the character
// toward the hit, or along the ray, is searched for the farthest place it can stand on. The
// direction may come back unnormalized; WalkTo normalizes it.
BOOL CCharaControllerLand::FindGroundTarget(const float a[4], const float b[4], float target[4], float direction[4])
{
    if (!m_pScene) return FALSE;
    const float* p = m_character.m_vPosition;
    float hit[4];
    int kind = -1;
    const BOOL hits = m_pScene->IntersectGround(a, b, hit, &kind);
    if (hits && kind == 0 && IsWalkable(hit[0], hit[2])) {
        Copy(target, hit);
        Set(direction, hit[0] - p[0], 0.0f, hit[2] - p[2], 0.0f);
        return SquaredGroundDistance(p, hit) > 1.0f;
    }

    float d[4];
    if (hits)
        Set(d, hit[0] - p[0], 0.0f, hit[2] - p[2], 0.0f);
    else
        Set(d, b[0] - a[0], 0.0f, b[2] - a[2], 0.0f);
    // The end uses the full offset, so it has to be computed before d is normalized.
    const float end[4] = {p[0] + d[0], p[1], p[2] + d[2], 1.0f};
    const float length = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    if (!NormalizeGround(d)) return FALSE;

    float eye[4], look[4], nearDistance = 0.0f;
    const BOOL hasCamera = m_pScene->GetCamera(eye, look, &nearDistance);
    float start[4];
    Copy(start, p);
    BOOL found = FALSE;
    // Every pass moves at least one unit along the line.
    const int maxPasses = int(std::min(length, 1.0e6f)) + 2;
    // Goes from wall to wall: with a wall at 300 the candidate is 299 and the next search starts
    // at 301. Later accepted candidates overwrite earlier ones, so the farthest wins.
    for (int pass = 0; pass < maxPasses; ++pass) {
        float crossing[4];
        const BOOL crosses = CastWallAt(start, end, crossing);
        float candidate[4];
        if (crosses)
            Set(candidate, crossing[0] - d[0], crossing[1], crossing[2] - d[2], 1.0f);
        else
            Copy(candidate, end);
        BOOL accepted = IsWalkable(candidate[0], candidate[2]);
        if (accepted) {
            float height = candidate[1];
            if (m_pScene->GetGroundHeight(candidate[0], candidate[2], &height)) candidate[1] = height;
            // The first accepted place needs no line of sight. Later ones must be visible from the
            // camera: a ray from the near distance has to meet the ground less than one unit from
            // the candidate. This keeps the walk from ending behind something the player cannot
            // see past.
            if (found && hasCamera) {
                float toward[4] = {candidate[0] - eye[0], candidate[1] - eye[1], candidate[2] - eye[2], 0.0f};
                const float len = std::sqrt(toward[0] * toward[0] + toward[1] * toward[1] + toward[2] * toward[2]);
                if (len > kNearZero) {
                    const float from[4] = {eye[0] + toward[0] / len * nearDistance,
                                           eye[1] + toward[1] / len * nearDistance,
                                           eye[2] + toward[2] / len * nearDistance, 1.0f};
                    float seen[4];
                    int seenKind = -1;
                    if (m_pScene->IntersectGround(from, candidate, seen, &seenKind)) {
                        const float dx = seen[0] - candidate[0], dy = seen[1] - candidate[1],
                                    dz = seen[2] - candidate[2];
                        if (dx * dx + dy * dy + dz * dz >= 1.0f) accepted = FALSE;
                    }
                }
            }
        }
        if (accepted) {
            found = TRUE;
            if (SquaredGroundDistance(p, candidate) > 1.0f) {
                Copy(target, candidate);
                Set(direction, candidate[0] - p[0], 0.0f, candidate[2] - p[2], 0.0f);
            } else {
                // Too close to walk to: the character keeps its place and takes the direction of
                // the line.
                Copy(target, p);
                Copy(direction, d);
            }
            direction[1] = 0.0f;
        }
        if (!crosses) break;
        const float dx = crossing[0] - end[0], dz = crossing[2] - end[2];
        // Within about 1.4 units of the end there is nothing left to search.
        if (dx * dx + dz * dz <= 2.0f) break;
        Set(start, crossing[0] + d[0], crossing[1], crossing[2] + d[2], 1.0f);
    }
    return found;
}

void CCharaControllerLand::TurnToward(const float position[4])
{
    float facing[4] = {position[0] - m_character.m_vPosition[0], 0.0f, position[2] - m_character.m_vPosition[2], 0.0f};
    if (!NormalizeGround(facing)) return;
    // Turning is sent as a move to the own position with a new facing, without a target marker.
    WalkTo(m_character.m_vPosition, facing, TRUE, TRUE);
}

void CCharaControllerLand::ActOnCharacter(CRyCharacter& target, const POINT* click, BOOL fromMenu)
{
    ICharaWorld* world = World();
    if (!world) return;
    const int id = target.GetId();
    if (GetLandBattleMembers().IsActive()) {
        // During a land battle a click does no more than select, and just characters with a battle
        // state.
        if (target.GetLandBattleState() != 0) Commands().SelectCharacter(DWORD(id));
        return;
    }
    if (world->IsCardGameRunning()) return;
    float radius = 0.0f;
    if (!target.GetRadius(&radius)) radius = 0.0f;
    const float interaction = CharacterInteraction();
    // With radius 50 and interaction distance 200 the walk aims for 125 from the target and
    // accepts ground within 250.
    ActOnPlace({SCommandTarget::KIND_CHARACTER, id, target.m_vPosition, GetCharacterRange(target),
                radius * 0.9f + interaction * 0.4f, radius + interaction},
               click, fromMenu);
}

void CCharaControllerLand::ActOnObject(int objectId, const POINT* click, BOOL fromMenu)
{
    SCharaFieldObject object;
    if (!FindWorldFieldObject(objectId, &object)) return;
    float interaction = 0.0f, approach = 0.0f;
    ObjectDistances(&interaction, &approach);
    // For an object of radius 50 at the same interaction distance the inner value is max(80, 100)
    // + 45 = 145 and the outer 200.
    ActOnPlace({SCommandTarget::KIND_OBJECT, objectId, object.position, GetObjectRange(objectId),
                std::max(interaction * 0.4f, 100.0f) + object.radius * 0.9f, interaction},
               click, fromMenu);
}

// Acts by range class: 1 turns and perhaps talks, 2 walks up, 3 walks in its direction without
// selecting, 0 does nothing. Classes 1 and 2 select the target even if the character cannot take
// input.
void CCharaControllerLand::ActOnPlace(const STargetPlace& target, const POINT* click, BOOL fromMenu)
{
    const float* own = m_character.m_vPosition;
    if (target.range == 1) {
        if (CanTakeInput()) {
            // A seated character talks without turning.
            if (target.kind != SCommandTarget::KIND_CHARACTER || !m_character.IsSeatedClass())
                TurnToward(target.position);
            // The first click on a near target turns and selects; a second click or a menu choice
            // talks.
            if (fromMenu || IsCurrentTarget(target.kind, target.id)) {
                ReportNow();
                Talk(target.kind, target.id);
            }
        }
    } else if (target.range == 2) {
        // Up to the target until within the inner distance, searching the
        // ground within the outer one.
        CPosition2D destination;
        if (CanTakeInput() &&
            GetNavigationMesh().FindApproachPoint({own[2], own[0]}, {target.position[2], target.position[0]},
                                                  target.inner, target.outer, &destination)) {
            const float point[4] = {destination.second, own[1], destination.first, 1.0f};
            float facing[4] = {target.position[0] - point[0], 0.0f, target.position[2] - point[2], 0.0f};
            // A destination right on the target gives no facing, so the direction from the old
            // place is used.
            if (!NormalizeGround(facing))
                Set(facing, target.position[0] - own[0], 0.0f, target.position[2] - own[2], 0.0f);
            WalkTo(point, facing, TRUE, FALSE);
        }
    } else if (target.range == 3) {
        // Toward it as far as the ground allows, without selecting it.
        if (click && CanTakeInput()) {
            float from[4], to[4];
            Copy(from, own);
            Copy(to, target.position);
            // Both ends are lifted by 100, so the ray runs above the two ground positions. The far
            // end is then pulled back by the inner distance, so the walk aims short of the target.
            from[1] += 100.0f, to[1] += 100.0f;
            const float back[4] = {from[0] - to[0], from[1] - to[1], from[2] - to[2], 0.0f};
            const float len = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
            if (len > kNearZero)
                for (int i = 0; i < 3; ++i) to[i] += back[i] / len * target.inner;
            float goal[4], direction[4];
            if (FindGroundTarget(from, to, goal, direction)) WalkTo(goal, direction, FALSE, FALSE);
        }
        return;
    } else {
        return;
    }
    Select(target.kind, target.id);
}

// ---- The sea controller ------------------------------------------------------------------

void CUploadSteer::Upload()
{
    if (CRySocket* socket = GetCharaSocket()) socket->SendSteer(ToVector4(m_v));
}

void CUploadDir::Upload()
{
    if (CRySocket* socket = GetCharaSocket()) socket->SendDirection(ToVector4(m_v));
}

void CCharaControllerSea::Start()
{
    m_steer.m_bPending = FALSE;
    m_dir.m_bPending = FALSE;
    Set(m_vRudder, 0.0f, 0.0f, 0.0f, 0.0f);
    m_bRudder = FALSE;
    m_dwLastUpload = 0;
    m_bUploaded = FALSE;
}

// Decides whether the heading indicators are shown; QueueSteer and QueueDirection do not ask it. A
// guarded character passes only during a sea battle.
BOOL CCharaControllerSea::CanSteer() const
{
    return m_character.IsIdleAtSea() && (GetSeaBattleState().IsActive() || !m_character.IsGuarded());
}

void CCharaControllerSea::OnFrame(float dt, BOOL inputActive, BOOL)
{
    if (inputActive) {
        CameraKeys(dt, FALSE);
        RudderKeys();
        TargetKeys(TRUE);
    } else if (m_bRudder) {
        EndRudder();
    }
    FlushUploads();
}

// Holding a side arrow turns a wanted heading, not the ship; EndRudder queues it on release. Ten
// frames of left give 40°. Ctrl ends the rudder because the arrows turn the camera then.
void CCharaControllerSea::RudderKeys()
{
    if (IsControlKeyHeld()) {
        if (m_bRudder) EndRudder();
        return;
    }
    const BOOL left = IsKeyKindDown(KEYIDX_LEFT), right = IsKeyKindDown(KEYIDX_RIGHT);
    if (!left && !right) {
        if (m_bRudder) EndRudder();
        return;
    }
    // A new turn starts from the character's present heading.
    if (!m_bRudder || IsNearZero(m_vRudder)) {
        Copy(m_vRudder, m_character.m_vHeading);
        NormalizeGround(m_vRudder);
    }
    m_bRudder = TRUE;
    if (left) TurnLeft(m_vRudder, kRudderStep);
    if (right) TurnLeft(m_vRudder, -kRudderStep);
    if (Overlay() && CanSteer()) Overlay()->ShowHeadingIndicator(m_vRudder, kIndicatorRadius);
}

// May be called without a rudder in use, as OnActivateApp does: nothing is queued then and the
// indicator is just hidden.
void CCharaControllerSea::EndRudder()
{
    if (m_bRudder && !IsNearZero(m_vRudder)) QueueDirection(m_vRudder);
    Set(m_vRudder, 0.0f, 0.0f, 0.0f, 0.0f);
    m_bRudder = FALSE;
    if (Overlay()) Overlay()->HideTurnIndicator();
}

// A newer point replaces an unsent one and takes a new stamp, which moves it behind a waiting
// direction.
void CCharaControllerSea::QueueSteer(const float point[4])
{
    Copy(m_steer.m_v, point);
    m_steer.m_dwStamp = Now();
    m_steer.m_bPending = TRUE;
    FlushUploads();
}

void CCharaControllerSea::QueueDirection(const float direction[4])
{
    Copy(m_dir.m_v, direction);
    m_dir.m_dwStamp = Now();
    m_dir.m_bPending = TRUE;
    FlushUploads();
}

// Sends at most one upload per call and keeps the other pending. With steer stamped 1000 and
// direction 1200, steer goes first and the direction follows when more than 500 ms have passed.
// Equal stamps favour steer.
void CCharaControllerSea::FlushUploads()
{
    CSeaUpload* chosen = nullptr;
    if (m_steer.m_bPending && m_dir.m_bPending)
        chosen = LONG(m_dir.m_dwStamp - m_steer.m_dwStamp) < 0 ? static_cast<CSeaUpload*>(&m_dir) : &m_steer;
    else if (m_steer.m_bPending)
        chosen = &m_steer;
    else if (m_dir.m_bPending)
        chosen = &m_dir;
    if (!chosen) return;
    const DWORD now = Now();
    // m_bUploaded lets the first upload after Start go out at once, whatever the timer reads.
    if (m_bUploaded && now - m_dwLastUpload <= kMoveInterval) return;
    chosen->m_bPending = FALSE;
    m_dwLastUpload = now;
    m_bUploaded = TRUE;
    chosen->Upload();
}

void CCharaControllerSea::ShowTurnArcToward(const float direction[4])
{
    if (!Overlay() || !CanSteer()) return;
    // The sign of the cross product tells the overlay on which side the arc runs.
    Overlay()->ShowTurnArc(direction, kIndicatorRadius, GroundCross(m_character.m_vHeading, direction) < 0.0f);
}

void CCharaControllerSea::OnActivateApp(BOOL active)
{
    if (!active) EndRudder();
}

// A single click acts on targets alone; a new heading over open water takes a double click.
void CCharaControllerSea::OnLButtonDown(UINT keyFlags, int x, int y, ICharaControlScene& scene)
{
    m_pScene = &scene;
    if (m_bRudder || (keyFlags & MK_CONTROL)) return;
    ICharaControlScene::SPick picks[kMaxPicks];
    const int count = std::clamp(scene.HitTest(x, y, picks, kMaxPicks), 0, kMaxPicks);
    if (count > 0) HandlePicks(picks, count, x, y);
}

void CCharaControllerSea::OnLButtonDblClk(UINT keyFlags, int x, int y, ICharaControlScene& scene)
{
    m_pScene = &scene;
    if (m_bRudder) return;
    int count = 0;
    // Ctrl skips the targets, so the double click sets a heading even over a ship.
    if (!(keyFlags & MK_CONTROL)) {
        ICharaControlScene::SPick picks[kMaxPicks];
        count = std::clamp(scene.HitTest(x, y, picks, kMaxPicks), 0, kMaxPicks);
        if (count > 0) HandlePicks(picks, count, x, y);
    }
    if (count > 0) return;
    float a[4], b[4];
    if (!scene.GetPickRay(x, y, a, b)) return;
    // The sea's surface is the plane y = 0.
    const float dy = b[1] - a[1];
    if (std::fabs(dy) <= kNearZero) return;
    // With the ray going from height 300 to -100, t is -300 / -400 = 0.75. A value outside 0 to 1
    // means the segment does not reach the surface.
    const float t = -a[1] / dy;
    if (t < 0.0f || t > 1.0f) return;
    const float* p = m_character.m_vPosition;
    float direction[4] = {a[0] + (b[0] - a[0]) * t - p[0], 0.0f, a[2] + (b[2] - a[2]) * t - p[2], 0.0f};
    if (!NormalizeGround(direction)) return;
    QueueDirection(direction);
    ShowTurnArcToward(direction);
}

void CCharaControllerSea::ActOnCharacter(CRyCharacter& target, const POINT* click, BOOL)
{
    ICharaWorld* world = World();
    if (!world) return;
    const int id = target.GetId();
    if (GetSeaBattleState().IsActive()) {
        // In a sea battle the first click selects a member of the second side and the next one
        // fires at it. Other characters are ignored.
        if (IsCurrentTarget(SCommandTarget::KIND_CHARACTER, id))
            world->FireAtCommandTarget();
        else if (GetSeaBattleState().IsInSecondSide(id))
            Commands().SelectCharacter(DWORD(id));
        return;
    }
    ActByRange(SCommandTarget::KIND_CHARACTER, id, target.m_vPosition, GetCharacterRange(target), click);
}

void CCharaControllerSea::ActOnObject(int objectId, const POINT* click, BOOL)
{
    SCharaFieldObject object;
    // Field objects cannot be acted on during a sea battle.
    if (GetSeaBattleState().IsActive() || !FindWorldFieldObject(objectId, &object)) return;
    ActByRange(SCommandTarget::KIND_OBJECT, objectId, object.position, GetObjectRange(objectId), click);
}

// Class 1 talks and class 2 steers toward the target; 0 and 3 do nothing. A menu choice passes no
// click, so a target not yet current is only selected.
void CCharaControllerSea::ActByRange(int kind, int id, const float position[4], int range, const POINT* click)
{
    const BOOL current = IsCurrentTarget(kind, id);
    if (range == 1) {
        if (click || current)
            Talk(kind, id);
        else
            Select(kind, id);
    } else if (range == 2) {
        const float* p = m_character.m_vPosition;
        // A stopped or guarded ship selects without steering, and so does one that already lies at
        // the target's position, where there is no direction to show.
        if (!m_character.IsStopped() && !m_character.IsGuarded() && (click || current) &&
            (std::fabs(position[0] - p[0]) >= kNearZero || std::fabs(position[2] - p[2]) >= kNearZero)) {
            QueueSteer(position);
            float direction[4] = {position[0] - p[0], 0.0f, position[2] - p[2], 0.0f};
            if (NormalizeGround(direction)) ShowTurnArcToward(direction);
        }
        Select(kind, id);
    }
}
