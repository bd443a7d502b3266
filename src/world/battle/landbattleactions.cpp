/*
 * Applies land battle events, which arrive as character ids, to the characters in the game core
 * and passes plates, sounds and panel refreshes on as cues to the battle outlets. An id is looked
 * up again on each call and no character pointer is kept between calls, so a fighter that has left
 * is simply not found. FindReady guards what needs an active and loaded model, while the plain
 * Find serves calls that set a mark, refresh the panel or start a shot. Camera requests pass
 * through PlayActionCamera, which decides whether the player is concerned before the stage is
 * asked.
 */
#include "world/battle/landbattleactions.h"

#include <algorithm>
#include <cmath>

#include "data/clientflags.h"
#include "data/gamecore.h"
#include "game/battle/battlenotices.h"
#include "game/model/landbattlemembers.h"
#include "net/protocol/rysocket.h"
#include "world/battle/landbattledeath.h"
#include "world/characters/charaworld.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"

namespace {
constexpr int kPanelLife = 0;
constexpr int kPanelValueC = 2;
constexpr LONG kDownState = 4;
constexpr int kNoEffect = 273;
constexpr LONG kGaugeLimit = 1000;
constexpr int kChallengedAction = 29;
constexpr int kChallengedEffect = 268;
constexpr int kChallengerAction = 4;
constexpr float kShotHoldSeconds = 0.5f;

// The actions that start over when they are playing already.
BOOL RestartsAction(LONG action)
{
    return action == 0 || action == 1 || action == 4 || action == 5 || (action >= 36 && action <= 41);
}

// The horizontal direction from one character to another; FALSE when both
// components are below 1e-6.
BOOL DirectionTo(const CRyCharacter& from, const CRyCharacter& to, float direction[4])
{
    const float dx = to.m_vPosition[0] - from.m_vPosition[0];
    const float dz = to.m_vPosition[2] - from.m_vPosition[2];
    // Keeps the division below away from a zero length. On FALSE the output is left untouched, and
    // Challenge relies on that to keep the facing it filled in beforehand.
    if (std::fabs(dx) < 1e-6f && std::fabs(dz) < 1e-6f) return FALSE;
    // Height is ignored, so the result is a unit vector in the x-z plane: an offset of dx 3 and dz
    // 4 has length 5 and gives (0.6, 0, 0.8, 0).
    const float length = std::sqrt(dx * dx + dz * dz);
    direction[0] = dx / length;
    direction[1] = 0.0f;
    direction[2] = dz / length;
    direction[3] = 0.0f;
    return TRUE;
}

}  // namespace

CRyCharacter* CLandBattleActions::Find(LONG id) const
{
    // Id 0 stands for no character. The cast also gives null when the core finds nothing or finds
    // an object of another class, so callers need only one null check.
    return m_pCore && id ? dynamic_cast<CRyCharacter*>(m_pCore->FindCharacterOrOwn(int(id))) : nullptr;
}

CRyCharacter* CLandBattleActions::FindReady(LONG id) const
{
    CRyCharacter* character = Find(id);
    return character && character->IsActiveAndLoaded() ? character : nullptr;
}

BOOL CLandBattleActions::IsOwn(LONG id) const
{
    // Id 0 is never the own character, even without one in the core. PlayActionCamera depends on
    // this when its first id is 0.
    return m_pCore && id != 0 && m_pCore->GetMyCharacter() && m_pCore->GetMyCharacterId() == int(id);
}

BOOL CLandBattleActions::IsRestricted(LONG action) const
{
    // Action -1 is never restricted, and without a core nothing is.
    return action != -1 && m_pCore && m_pCore->IsActionRestricted(int(action));
}

BOOL CLandBattleActions::TurnTo(CRyCharacter& character, const CRyCharacter& other)
{
    float direction[4];
    if (!DirectionTo(character, other, direction)) return FALSE;
    // Heading and goal facing get the same direction, so the two agree after the turn. If both
    // characters stand on one spot, neither is changed.
    std::copy(direction, direction + 4, character.m_vHeading);
    std::copy(direction, direction + 4, character.m_vGoalFacing);
    return TRUE;
}

// ---- Plates and sounds ---------------------------------------------------------

void CLandBattleActions::ShowDamagePop(LONG id, LONG value)
{
    // Damage arrives as a positive amount and is shown negated: 30 pops up as -30. Zero and
    // negative amounts show nothing.
    if (value > 0 && FindReady(id)) m_outlets.Cue(battlecue::SPopNumber{id, -value, kNumberColour, kPlateSeconds});
}

void CLandBattleActions::ShowHealPop(LONG id, LONG value)
{
    if (value > 0 && FindReady(id)) m_outlets.Cue(battlecue::SPopNumber{id, value, kNumberColour, kPlateSeconds});
}

void CLandBattleActions::ShowPlate(LONG id, LONG plate)
{
    if (FindReady(id)) m_outlets.Cue(battlecue::SPopImage{.id = id, .image = int(plate), .seconds = kPlateSeconds});
}

void CLandBattleActions::ShowRefusal(LONG id)
{
    // Plate and sound go together: for a character that is not ready the refusal is silent too.
    if (!FindReady(id)) return;
    m_outlets.Cue(battlecue::SPopImage{.id = id, .image = int(kRefusalPlate), .seconds = kPlateSeconds});
    m_outlets.Cue(battlecue::SSound{kRefusalSound});
}

void CLandBattleActions::PlayRefusalSound(DWORD code)
{
    // Only the low word counts, so 0x0001FFFF stays silent while 0x0001FFFE sounds.
    if ((code & 0xFFFFu) != 0xFFFFu) m_outlets.Cue(battlecue::SSound{kRefusalSound});
}

// ---- Characters ------------------------------------------------------------------

void CLandBattleActions::SetLifeAndRefresh(LONG id, LONG current, LONG maximum)
{
    // The life is stored before the character is looked up, so a member without a character in the
    // core still gets its values. The current value is capped at the maximum (120 of 100 becomes
    // 100) but has no lower limit here.
    m_members.SetMemberLife(id, maximum, std::min(current, maximum));
    const CRyCharacter* character = Find(id);
    // The panel is refreshed only for the own character or the selected target; a change to
    // another fighter is stored without a cue.
    if (character && character->IsActive() && (IsOwn(id) || CLandBattleTargets(m_members).GetSelectedTarget() == id))
        m_outlets.Cue(battlecue::SLandPanel{kPanelLife});
}

void CLandBattleActions::SetOwnGaugeValues(LONG id, LONG a, LONG b)
{
    CRyCharacter* character = IsOwn(id) ? Find(id) : nullptr;
    if (!character || !character->IsActive()) return;
    // Only the upper end is limited: 1200 becomes 1000, while a negative value is kept as it is.
    character->m_nLandGauge[0] = std::min(a, kGaugeLimit);
    character->m_nLandGauge[1] = std::min(b, kGaugeLimit);
}

void CLandBattleActions::NotifyOwnValueC(LONG id)
{
    if (IsOwn(id)) m_outlets.Cue(battlecue::SLandPanel{kPanelValueC});
}

void CLandBattleActions::SetDownMark(LONG id, LONG state)
{
    // Uses Find, so the mark is also set on a character still loading. Any state other than
    // kDownState clears it.
    if (CRyCharacter* character = Find(id)) character->m_bLandDownMark = state == kDownState;
}

void CLandBattleActions::SetLandAction(LONG id, LONG action)
{
    if (IsRestricted(action)) return;
    if (CRyCharacter* character = FindReady(id)) character->SetActionCode(int(action));
}

void CLandBattleActions::PlayLandAction(LONG id, LONG target, LONG action)
{
    if (IsRestricted(action)) return;
    CRyCharacter* character = FindReady(id);
    if (!character) return;
    // The turn is optional: with target 0, or a target that is not ready, the action still plays
    // in the present heading.
    if (const CRyCharacter* other = FindReady(target)) TurnTo(*character, *other);
    // Setting a code that is already current would not by itself ask for a new start, so the
    // motion is reset first for the codes RestartsAction names. A repeated 38 is reset, a repeated
    // 42 is not.
    if (RestartsAction(action) && character->IsModelActionReady() && character->GetActionCode() == action)
        character->ResetMotion();
    character->SetActionCode(int(action));
}

void CLandBattleActions::StartLandStateEffect(LONG id, int effect)
{
    // Find needs no null check here because IsCharacterDrawable has just found the same id. The
    // test asks for active and visible, not for loaded.
    if (effect != kNoEffect && IsCharacterDrawable(id)) Find(id)->StartShotEffect(effect);
}

void CLandBattleActions::WalkInto(const float goal[4], LONG id, const float direction[4])
{
    CRyCharacter* character = FindReady(id);
    if (!character) return;
    // Movement bits are cleared before the move begins, and only for the own character.
    if (ICharaLandControl* control = character->GetLandControl(); control && IsOwn(id)) control->ClearMovementBits();
    character->MoveTo(goal, direction, kWalkSpeed, 1);
}

void CLandBattleActions::FaceEachOther(LONG a, LONG b)
{
    CRyCharacter* first = FindReady(a);
    const CRyCharacter* second = FindReady(b);
    // Only the first character turns; the second keeps its heading. Both must be ready.
    if (first && second) TurnTo(*first, *second);
}

void CLandBattleActions::Challenge(LONG a, LONG b)
{
    CRyCharacter* challenger = FindReady(a);
    CRyCharacter* challenged = FindReady(b);
    if (!challenger || !challenged) return;
    float direction[4] = {0, 0, 1, 0};
    // A move to the spot where the challenged character already stands changes only its facing. On
    // one spot DirectionTo fails and the move is left out, but the action and effect below still
    // follow.
    if (DirectionTo(*challenged, *challenger, direction))
        challenged->MoveTo(challenged->m_vPosition, direction, kWalkSpeed, 1);
    challenged->SetActionCode(kChallengedAction);
    challenged->StartShotEffect(kChallengedEffect);
    if (IsOwn(a)) {
        // Starts from the present heading, which remains the facing if DirectionTo finds no
        // direction.
        float facing[4] = {challenger->m_vHeading[0], challenger->m_vHeading[1], challenger->m_vHeading[2], 0.0f};
        DirectionTo(*challenger, *challenged, facing);
        const float position[4] = {challenger->m_vPosition[0], challenger->m_vPosition[1], challenger->m_vPosition[2],
                                   challenger->m_vPosition[3]};
        // Only the own client reports the stop, with the same position and facing that WalkInto
        // then applies locally. For another challenger this whole block is skipped and just the
        // member state and the plate follow.
        if (CRySocket* socket = GetCharaSocket()) socket->SendMoveStop(ToVector4(position), ToVector4(facing));
        WalkInto(position, a, facing);
        challenger->SetActionCode(kChallengerAction);
    }
    m_members.SetMemberState(a, CLandBattleMembers::STATE_ANNOUNCED);
    ShowPlate(a, kChallengePlate);
}

BOOL CLandBattleActions::IsCharacterActive(LONG id) const { return FindReady(id) != nullptr; }

BOOL CLandBattleActions::IsCharacterDrawable(LONG id) const
{
    const CRyCharacter* character = Find(id);
    return character && character->IsActive() && character->IsVisible();
}

// ---- The action camera -------------------------------------------------------------

BOOL CLandBattleActions::PlayActionCamera(LONG first, int kind, LONG second, float seconds)
{
    // The second character must exist but need not be ready. The first is not looked up, so 0 may
    // be passed for none; then the second has to be the own character.
    if (!GetClientFlags().IsSet(kActionShotFlag) || !Find(second)) return FALSE;
    if (!IsOwn(second) && !IsOwn(first)) return FALSE;
    // The stage takes the ids in the other order. A kill shot of victim 7 by attacker 9 arrives
    // here as first 9, second 7 and goes on as kind 0, 7, 9.
    return m_stage.PlayCameraShot(kind, second, first, seconds);
}

BOOL CLandBattleActions::PlayKillShot(LONG victim, LONG attacker, float seconds)
{
    // When another character falls, the shot needs at least two living opponents in the count; the
    // own character's fall is not bound by it.
    if (!IsOwn(victim) && m_members.CountLivingOpponents() <= 1) return FALSE;
    return PlayActionCamera(attacker, 0, victim, seconds);
}

BOOL CLandBattleActions::PlayActionCameraKind4(LONG id, LONG other, float seconds)
{
    return PlayActionCamera(other, 4, id, seconds);
}

BOOL CLandBattleActions::PlayChallengeShot(LONG a, LONG b, float seconds) { return PlayActionCamera(b, 1, a, seconds); }

BOOL CLandBattleActions::PlayOwnShotKind0(LONG id, float seconds)
{
    return IsOwn(id) ? PlayActionCamera(0, 0, id, seconds) : FALSE;
}

BOOL CLandBattleActions::PlayOwnShotKind2(LONG id, float seconds)
{
    if (!IsOwn(id)) return FALSE;
    // The hold starts before the shot is asked for, so it runs even if PlayActionCamera then
    // refuses. The result tells only about the shot.
    StartLandCameraShotB();
    return PlayActionCamera(0, 2, id, seconds);
}

void CLandBattleActions::StartShot(int mode)
{
    // The shot value is switched on before the timed start. Mode 0 is shot A and mode 1 shot B,
    // both held for half a second.
    m_stage.SetCameraShotValue(TRUE);
    m_stage.StartCameraShot(mode, kShotHoldSeconds);
}

// Null means no line of text, so this fall shows only the fade.
void CLandBattleActions::ShowDeathWindow() { GetLandBattleWindowHolder().Show(nullptr); }
