/*
 * Turns the server's land battle notices into changes of the member record, delayed commands and
 * calls on the fighters. OnGameNotify filters by category and hands the object to OnNotify, which
 * picks a branch by subtype and checks the object's real type with dynamic_cast; an object of
 * another type is passed over without effect. Attacks go through OnAttack to ResolveLandAttack,
 * and turn results through OnTurnResult. What must follow a blow, such as the damage number and
 * the life change, is queued in m_delays instead of being shown at once. The constructor ties the
 * clearing of the records to the core's reset steps.
 */
#include "game/battle/landbattlenotify.h"

#include <algorithm>

#include "data/gamecore.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/notify_landbattle.h"

namespace {

constexpr int kSoundEscape = 2314;
constexpr int kSoundRefusal = 1539;
constexpr LONG kImageCounter = 131237;
constexpr LONG kImageMiss = 131239;
constexpr LONG kImageHit = 131236;
constexpr float kPopSeconds = 5.0f;
constexpr WORD kAffairWinItems = 300;
constexpr WORD kAffairLossItems = 301;
constexpr LONG kStateEscaped = 2;
constexpr LONG kStanceActive = 4;
constexpr int kMotionWin = 42;
constexpr int kMotionCounter = 43;
constexpr int kPanelSelect = 0;
constexpr int kPanelGauge = 1;
constexpr int kPanelOwnValue = 2;
constexpr int kPanelStatus = 3;
// The camera's shots: a kill, a challenge, an escape and the end of a
// battle, in seconds.
constexpr float kKillShotSeconds = 1.5f;
constexpr float kChallengeShotSeconds = 3.0f;
constexpr float kEscapeShotSeconds = 3.0f;
constexpr float kEndShotSeconds = 4.0f;
// Ids up to 16777215 count as players here; ResolveLandAttack lowers the down flag again for these
// alone.
constexpr LONG kHighestPlayerId = 0xFFFFFF;

// Holds a number from a notice to the three-entry motion tables below: -1 becomes 0 and 7 becomes
// 2, so the lookup stays inside the array.
int Clamp3(int index) { return std::clamp(index, 0, 2); }

}  // namespace

// Attack kind 1 has its own row and the other kinds share the second. Kind 1 with strength 2 gives
// motion 37; kind 0 with strength 5 is held to 2 and gives 39.
int LandAttackMotion(int attackKind, int strength)
{
    static constexpr int kKind1[3] = {0, 36, 37};
    static constexpr int kOther[3] = {1, 38, 39};
    return attackKind == 1 ? kKind1[Clamp3(strength)] : kOther[Clamp3(strength)];
}

// Reaction 1 gives motion 40; anything above 2 gives 41 and anything below 0 gives 5.
int LandReactionMotion(int reaction)
{
    static constexpr int kReaction[3] = {5, 40, 41};
    return kReaction[Clamp3(reaction)];
}

// Several result codes share one effect, for example 350 and 375 both give 253. A code not listed
// gives kNoMagic, so a new code has to be added here to get an effect.
int LandResultEffect(int code)
{
    switch (code) {
    case 350:
    case 375: return 253;
    case 351:
    case 376: return 254;
    case 352:
    case 353: return 192;
    case 355:
    case 356:
    case 390:
    case 391:
    case 392: return 199;
    case 357: return 255;
    case 358: return 256;
    case 360:
    case 369: return 270;
    case 361:
    case 370: return 269;
    case 362: return 265;
    case 363: return 271;
    case 364: return 257;
    case 365:
    case 372: return 258;
    case 366:
    case 371: return 259;
    case 367:
    case 373: return 272;
    default: return kNoMagic;
    }
}

// The flag is tested before the value, because a caller may pass value 0 with the flag set and
// still expect a plate. Without the flag, -1 and 1 choose plates, 0 shows nothing and another
// value such as 250 pops up as a number. Characters outside the battle are ignored.
void CLandBattleHandler::ShowResultPop(LONG value, LONG id, BOOL flag)
{
    if (!m_members.Contains(id)) return;
    if (flag)
        m_fighters.ShowPlate(id, kImageCounter);
    else if (value == -1)
        m_fighters.ShowPlate(id, kImageMiss);
    else if (value == 1)
        m_fighters.ShowPlate(id, kImageHit);
    else if (value != 0)
        Cue(battlecue::SPopNumber{id, value, 0xFFFFFFFFu, kPopSeconds});
}

// Puts the member's action back to 0. Both the character and its slot must be found, so callers
// need not test first.
void CLandBattleHandler::ClearMember(LONG id)
{
    if (Find(id) && m_members.FindSlot(id)) m_members.SetMemberAction(id, 0);
}

void CLandBattleHandler::SetOwnStatus(LONG a, BOOL flag)
{
    m_members.SetOwnPermissionA(a);
    // Permission A follows each call, while B changes just when the flag is set; without it the
    // two may differ.
    if (flag) m_members.SetOwnPermissionB(a);
}

void CLandBattleHandler::SetOwnValue(LONG id, LONG value)
{
    // The test for the own character sits here, so the notice branches can pass on whatever id the
    // server names. The cue follows the store so that a panel reading the record finds the new
    // value.
    if (!IsOwn(id)) return;
    m_members.SetOwnValueC(value);
    Cue(battlecue::SLandPanel{kPanelOwnValue});
}

void CLandBattleHandler::TakeFighter(const SLandBattleFighter& f, BOOL ownSide)
{
    // Id 0 marks an unused entry of the notice. When AddMember refuses the character, its values
    // are not written either.
    if (!f.m_nCharaID || !m_members.AddMember(f.m_nCharaID, ownSide, FALSE)) return;
    // The two 12-bit values are the life and its maximum, the flagged
    // numbers the battle values.
    m_members.SetMemberLife(f.m_nCharaID, f.m_nCellY, f.m_nCellX);
    m_members.SetFirstValue(f.m_nCharaID, f.m_nNumber1, f.m_nFlags1);
    m_members.SetSecondValue(f.m_nCharaID, f.m_nNumber2, f.m_nFlags2);
    m_members.SetThirdValue(f.m_nCharaID, f.m_nByteValue);
}

// With keep FALSE a current target that is still valid and drawable wins; with keep TRUE the new
// id replaces it. If 7 is held and usable, (9, FALSE) leaves 7 and (9, TRUE) moves to 9.
void CLandBattleHandler::SelectLandTarget(LONG id, BOOL keep)
{
    const LONG current = m_members.GetStoredTarget();
    if (id == current) return;
    CLandBattleTargets targets(m_members);
    if (!keep && current != 0 && targets.Contains(current) && FindDrawable(current)) return;
    // Cleared before the new id is tested, so an id of 0 or one that cannot be drawn leaves no
    // target at all.
    m_members.StoreTarget(0);
    if (id != 0 && FindDrawable(id)) targets.SelectTarget(id);
}

// Plays out one blow for both fighters. With counter TRUE the target is marked dead and gets the
// kill shot; otherwise it plays a reaction. The numbers of the blow are OnAttack's work.
void CLandBattleHandler::ResolveLandAttack(const CLandBattleAttackNotifyObj& a, BOOL counter)
{
    const LONG attacker = a.m_nAttackerID;
    const LONG target = a.m_nTargetID;
    // Kinds 2, 3 and 4 are not offensive: the attacker plays no attack motion, and a result effect
    // is started further down instead.
    const BOOL offensive = a.m_nKind < 2 || a.m_nKind > 4;
    if (offensive) {
        m_fighters.SetDownMark(attacker, kStanceActive);
        m_fighters.PlayLandAction(attacker, target, LandAttackMotion(a.m_nKind, a.m_nFirstDetail));
    }
    if (counter) {
        m_fighters.PlayLandAction(target, attacker, kMotionCounter);
        // The flag goes up one second after the blow. For another player's character a second
        // command takes it down at 7.5 seconds; the own character and ids above the player range
        // keep it up.
        m_delays.AddDownFlag(target, 1.0f, 1);
        if (target <= kHighestPlayerId && !IsOwn(target)) m_delays.AddDownFlag(target, 7.5f, 0);
        AfterShot(m_fighters.PlayKillShot(target, attacker, kKillShotSeconds), kKillShotSeconds);
        // The action camera starts after 1.2 seconds and lasts 8000 milliseconds. If it plays, the
        // delay manager queues the camera's return for 8 seconds later.
        if (IsOwn(target)) m_delays.AddActionCamera(target, 1.2f, attacker, 8000);
        m_members.SetMemberState(target, CLandBattleMembers::STATE_DEAD);
        if (m_pCore) DropOwnTarget(m_pCore->GetMyCharacterId());
    } else {
        m_fighters.SetDownMark(target, kStanceActive);
        // In a mode other than 1 the target answers with motion 4 and the attacker gets a delayed
        // plate. In mode 1 an offensive blow picks the reaction from the second detail, kinds 2
        // and 4 use motion 5, and kind 3 plays none.
        if (a.m_nMode != 1) {
            if (m_members.Contains(attacker)) m_delays.AddPlate(attacker, 1.2f);
            m_fighters.PlayLandAction(target, attacker, 4);
        } else if (a.m_nKind != 3) {
            m_fighters.PlayLandAction(target, attacker, offensive ? LandReactionMotion(a.m_nSecondDetail) : 5);
        }
    }
    // Result 358 shows its effect on the attacker; the other numbers show theirs on the target.
    if (!offensive) StartResultEffect(a.m_nNumber == 358 ? attacker : target, a.m_nNumber);
    // The own character turns to whoever struck it, but FALSE keeps a target that is still usable.
    if (IsOwn(target)) SelectLandTarget(attacker, FALSE);
}

// Subtypes 8, 10 and 12 carry damage and life as well as motions. Subtype 9 goes straight to the
// ordinary blow, and 11 and 13 reach the default and the deadly one.
void CLandBattleHandler::OnAttack(int nSubtype, const CLandBattleAttackNotifyObj& a)
{
    switch (nSubtype) {
    case 8:
    case 10:
    case 12:
        if (a.m_nMode != 4) ShowResultPop(a.m_nValue, a.m_nTargetID, FALSE);
        // The number and the life change share a delay of one second, so they appear together
        // after the blow has started. The delay manager shows no number for a damage of 0.
        m_delays.AddDamagePop(a.m_nTargetID, 1.0f, a.m_nByteValue);
        // Subtype 8 brings the life that is left; for 10 and 12 the life goes to 0.
        m_delays.AddLifeUpdate(a.m_nTargetID, 1.0f, nSubtype == 8 ? a.m_nValue3 : 0, a.m_nValue4);
        ResolveLandAttack(a, nSubtype == 10);
        if (a.m_nMode != 3 && a.m_nMode != 4) UpdateOwnStatus(1, a.m_nAttackerID, TRUE);
        break;
    case 9: ResolveLandAttack(a, FALSE); break;
    default: ResolveLandAttack(a, TRUE); break;
    }
}

void CLandBattleHandler::OnTurnResult(const CLandBattleDataNotifyObj& data)
{
    // A result for another battle must not touch the member record, so slots and values change
    // just when the ids agree. Down marks and the dropping of queued life updates do not depend on
    // it.
    const BOOL running = m_members.IsActive() && data.m_nBattleValue == m_members.GetBattleId();
    BOOL ownAlly = FALSE;
    const auto take = [&](const SLandBattleFighterState& e, BOOL ownSide) {
        const LONG id = e.m_nCharaID;
        if (id == 0) return;
        m_fighters.SetDownMark(id, kStanceActive);
        // AddMember is reached when the character has no slot yet, so a fighter first heard of in
        // a turn result still joins its side.
        if (running && (m_members.FindSlot(id) || m_members.AddMember(id, ownSide, TRUE))) {
            m_members.SetMemberState(id, e.m_nByteValue);
            m_members.SetFirstValue(id, e.m_nNumber1, e.m_nFlags1);
            m_members.SetSecondValue(id, e.m_nNumber2, e.m_nFlags2);
            m_members.SetThirdValue(id, e.m_nSignedValue);
        }
        if (!Find(id)) return;
        // A life update still queued from an earlier blow would run later and put its older
        // numbers over the newer ones.
        m_delays.RemoveKind(id, CLandBattleDelayCmdManager::LIFE_UPDATE);
        if (running) m_members.SetMemberLife(id, e.m_nCellY, std::min(e.m_nCellX, e.m_nCellY));
        if (IsOwn(id) || m_members.GetStoredTarget() == id) Cue(battlecue::SLandPanel{kPanelSelect});
    };
    for (const SLandBattleFighterState& e : data.m_ally) {
        take(e, TRUE);
        if (IsOwn(e.m_nCharaID)) ownAlly = TRUE;
    }
    for (const SLandBattleFighterState& e : data.m_opponent) take(e, FALSE);
    // A shot already running, such as a kill, is not cut off by the turn's camera.
    if (ownAlly && !m_fighters.IsLandCameraShotRunning()) m_fighters.StartLandCameraShotA();
    Cue(battlecue::SFleetRefresh{});
}

void CLandBattleHandler::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    // The core is tested here because OnNotify uses it without a test of its own. The cast back
    // from void* needs the sender to have passed a CObject pointer.
    if (nCategory != kCategory || !pObject || !m_pCore) return;
    OnNotify(nSubtype, static_cast<CObject*>(pObject));
}

void CLandBattleHandler::OnNotify(int nSubtype, CObject* object)
{
    const LONG own = m_pCore->GetMyCharacterId();
    // Attack notices are taken out before the switch, which has no cases for 8 to 13; another
    // object under these numbers ends in the default and does nothing.
    if (auto* attack = dynamic_cast<CLandBattleAttackNotifyObj*>(object); attack && nSubtype >= 8 && nSubtype <= 13) {
        OnAttack(nSubtype, *attack);
        return;
    }
    switch (nSubtype) {
    case 1:
        if (auto* s = dynamic_cast<CLandBattleStart*>(object)) {
            BOOL ownAlly = FALSE;
            for (const SLandBattleFighter& f : s->m_ally) ownAlly = ownAlly || IsOwn(f.m_nCharaID);
            // The member record is started just when the own character is among the allies, so a
            // battle between others does not replace it. The target, the camera point and the
            // refresh below follow for a start of either sort.
            if (ownAlly) {
                m_members.Start(s->m_nBattleValue);
                for (const SLandBattleFighter& f : s->m_opponent) TakeFighter(f, FALSE);
                for (const SLandBattleFighter& f : s->m_ally) {
                    TakeFighter(f, TRUE);
                    UpdateOwnStatus(1, f.m_nCharaID, TRUE);
                }
            }
            // TRUE lets the target named by the start replace one still held from before.
            SelectLandTarget(s->m_nSecondValue, TRUE);
            const float point[4] = {s->m_vPosition.x, s->m_vPosition.y, s->m_vPosition.z, s->m_vPosition.w};
            m_fighters.SetLandCameraPoint(point);
            Cue(battlecue::SFleetRefresh{});
        }
        break;
    case 2:
        // The second character takes up the first: a challenge.
        if (auto* e = dynamic_cast<CLandBattleCharaCharaObj*>(object)) {
            if (IsOwn(e->m_nCharaID2)) Cue(battlecue::SSoundEx{kSoundEscape});
            m_fighters.Challenge(e->m_nCharaID2, e->m_nCharaID1);
            AfterShot(m_fighters.PlayChallengeShot(e->m_nCharaID1, e->m_nCharaID2, kChallengeShotSeconds),
                      kChallengeShotSeconds);
        }
        break;
    case 3:
        if (auto* d = dynamic_cast<CLandBattleDataNotifyObj*>(object)) OnTurnResult(*d);
        break;
    case 5:
    case 6:
        if (auto* p = dynamic_cast<CLandBattlePower*>(object)) {
            // Both subtypes carry the same object: 5 writes the first battle value and 6 the
            // second.
            if (nSubtype == 5)
                m_members.SetFirstValue(p->m_nCharaID, p->m_nNumber, p->m_nFlags);
            else
                m_members.SetSecondValue(p->m_nCharaID, p->m_nNumber, p->m_nFlags);
            Cue(battlecue::SLandPanel{kPanelStatus});
        }
        break;
    case 14:
        if (auto* e = dynamic_cast<CLandBattleEscapeNotifyObj*>(object)) {
            m_members.SetMemberState(e->m_nCharaID, kStateEscaped);
            DropOwnTarget(e->m_nCharaID);
            // Called for whoever escaped; SetOwnValue ignores ids other than the own one.
            SetOwnValue(e->m_nCharaID, 0);
            UpdateOwnStatus(0, e->m_nCharaID, TRUE);
            if (IsOwn(e->m_nCharaID))
                AfterShot(m_fighters.PlayOwnShotKind0(e->m_nCharaID, kEscapeShotSeconds), kEscapeShotSeconds);
        }
        break;
    case 15:
        if (auto* c = dynamic_cast<CLandBattleCharacter*>(object)) {
            SetOwnValue(c->m_nCharaID, 0);
            UpdateOwnStatus(1, c->m_nCharaID, TRUE);
            if (m_members.Contains(c->m_nCharaID)) {
                m_fighters.ShowRefusal(c->m_nCharaID);
                if (IsOwn(c->m_nCharaID)) Cue(battlecue::SSound{kSoundRefusal});
            }
        }
        break;
    case 16:
        if (auto* p = dynamic_cast<CLandBattleProvocationObj*>(object)) {
            m_fighters.PlayLandAction(p->m_nCharaID1, p->m_nCharaID2, -1);
            m_fighters.StartLandStateEffect(p->m_nCharaID1, 255);
            // A provoked own character takes the provoker as its target, unless it still holds a
            // usable one.
            if (IsOwn(p->m_nCharaID2)) SelectLandTarget(p->m_nCharaID1, FALSE);
        }
        break;
    case 17:
        if (auto* e = dynamic_cast<CLandBattleEscapeItemObj*>(object)) {
            // One item notice names three characters, and they share the motion and the result
            // code.
            for (int i = 0; i < 3; ++i) {
                m_fighters.SetLandAction(e->m_nValue[i], 4);
                StartResultEffect(e->m_nValue[i], e->m_wValue);
            }
        }
        break;
    case 18:
        if (auto* f = dynamic_cast<CLandBattleCharaCharaObj*>(object))
            m_fighters.FaceEachOther(f->m_nCharaID1, f->m_nCharaID2);
        break;
    case 19:
        if (auto* w = dynamic_cast<CLandBattleWinResultNotifyObj*>(object)) {
            // The side state and the own status belong to the battle the client is in, so the id
            // must match. The winners' motions below play for a notice from another battle too.
            if (m_members.IsActive() && w->m_nValue == m_members.GetBattleId()) {
                m_members.SetSideState4(TRUE);
                SetOwnStatus(0, TRUE);
            }
            // The count comes from the server and bounds the loop over m_nResult: -1 gives no
            // pass, and a count above LB_WIN_RESULTS gives that many.
            const int count = CheckedServerCount(w->m_nCount, LB_WIN_RESULTS, "land battle winner");
            for (int i = 0; i < count; ++i) {
                m_fighters.SetLandAction(w->m_nResult[i], kMotionWin);
                if (IsOwn(w->m_nResult[i]))
                    AfterShot(m_fighters.PlayOwnShotKind2(w->m_nResult[i], kEndShotSeconds), kEndShotSeconds);
            }
        }
        break;
    case 20:
        if (auto* l = dynamic_cast<CLandBattleLostResultNotifyObj*>(object)) {
            if (m_members.IsActive() && l->m_nValue == m_members.GetBattleId()) {
                m_members.SetSideState4(FALSE);
                SetOwnStatus(0, TRUE);
            }
        }
        break;
    case 21:
        if (auto* c = dynamic_cast<CLandBattleCharacter*>(object)) {
            m_members.SetMemberState(c->m_nCharaID, CLandBattleMembers::STATE_DEAD);
            m_members.SetMemberAction(c->m_nCharaID, 0);
        }
        break;
    case 22:
        // The own character has fallen: its respawn point, the death window
        // a moment later and a look-up after it.
        if (auto* w = dynamic_cast<CLandBattleCharacterWarp*>(object); w && IsOwn(w->m_nCharaID)) {
            const float p[4] = {w->m_vPosition.x, w->m_vPosition.y, w->m_vPosition.z, w->m_vPosition.w};
            const float d[4] = {w->m_vDirection.x, w->m_vDirection.y, w->m_vDirection.z, w->m_vDirection.w};
            m_members.SetRespawn(p, d, w->m_bFlag);
            // The window is due after 0.25 seconds and the look-up 4 seconds behind it. IsOwn has
            // matched the notice's id, so own names the same character.
            m_delays.AddDeathWindow(own, 0.25f);
            m_delays.AddLookUp(own, 4.25f);
        }
        break;
    case 23:
    case 31:
        if (auto* c = dynamic_cast<CLandBattleCharacter*>(object)) {
            if (m_members.FindSlot(c->m_nCharaID)) {
                // ClearMember looks for the slot, so it has to run before ResetMember. When the
                // own character is the one leaving, the battle ends for the client as well.
                ClearMember(c->m_nCharaID);
                UpdateOwnStatus(0, c->m_nCharaID, TRUE);
                m_members.ResetMember(c->m_nCharaID);
                if (IsOwn(c->m_nCharaID)) m_members.End();
            }
            Cue(battlecue::SFleetRefresh{});
        }
        break;
    case 24:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object); p && IsOwn(p->m_nCharaID)) {
            m_members.SetOwnGauge(p->m_nValue);
            Cue(battlecue::SLandPanel{kPanelGauge});
        }
        break;
    case 25:
        if (auto* hp = dynamic_cast<CLandBattleCharacterHP*>(object)) {
            // With m_nHP 700, m_nCellX 1000 and m_nCellY 50, one second later the life shows 700
            // of 1000 and a heal of 50 pops up. A heal of 0 queues no pop.
            m_delays.AddLifeUpdate(hp->m_nCharaID, 1.0f, hp->m_nHP, hp->m_nCellX);
            if (hp->m_nCellY > 0) m_delays.AddHealPop(hp->m_nCharaID, 1.0f, hp->m_nCellY);
        }
        break;
    case 26:
        if (auto* s = dynamic_cast<CLandBattleCharacterStatus*>(object); s && Find(s->m_nCharaID)) {
            const LONG id = s->m_nCharaID;
            ClearMember(id);
            if (m_members.FindSlot(id)) {
                if (s->m_bFlag && m_members.GetMemberAction(id) == 0) m_fighters.StartLandStateEffect(id, 199);
                m_members.SetMemberAction(id, s->m_nStatus);
                m_members.SetFirstValue(id, s->m_nNumber1, s->m_nFlags1);
                m_members.SetSecondValue(id, s->m_nNumber2, s->m_nFlags2);
            }
            // The cue goes out even when the character holds no slot in the battle.
            Cue(battlecue::SLandPanel{kPanelStatus});
        }
        break;
    case 27:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object); p && IsOwn(p->m_nCharaID)) {
            // The own value is cleared just when it is the one the notice names: if 12 is stored
            // and 9 is named, 12 stays.
            if (m_members.GetOwnValueC() == p->m_nValue) SetOwnValue(p->m_nCharaID, 0);
            Cue(battlecue::SSound{kSoundRefusal});
            UpdateOwnStatus(1, p->m_nCharaID, FALSE);
        }
        break;
    case 28:
        // This notice has no flag of its own: value 0 stands for it and selects the kImageCounter
        // plate, where ShowResultPop would otherwise show nothing.
        if (auto* p = dynamic_cast<CLandBattleParam*>(object))
            ShowResultPop(p->m_nValue, p->m_nCharaID, p->m_nValue == 0);
        break;
    case 29:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object); p && IsOwn(p->m_nCharaID)) {
            m_members.SetOwnGauge(p->m_nValue);
            SetOwnValue(p->m_nCharaID, 0);
            UpdateOwnStatus(1, p->m_nCharaID, TRUE);
        }
        break;
    case 30:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object)) StartResultEffect(p->m_nCharaID, p->m_nValue);
        break;
    case 50:
        if (auto* w = dynamic_cast<CLandBattleWinResultItems*>(object);
            w && m_pCore->GetMyCharacter()->IsActiveAndLoaded()) {
            CAffairBlockWriter block(16);
            for (LONG v : w->m_nValue) block.WriteLong(v);
            // Two byte values share one LONG, the first in the low byte and the second above it: 3
            // and 2 give 3 + 512 = 515. A reader of the block must split them the same way.
            block.WriteLong((w->m_nByteValue1 & 0xFF) | ((w->m_nByteValue2 & 0xFF) << 8));
            GetAffairStack().PushAffairData(DWORD(own), kAffairWinItems, block.GetData(), block.GetSize());
        }
        break;
    case 51:
        if (auto* l = dynamic_cast<CLandBattleLostResultItems*>(object);
            l && m_pCore->GetMyCharacter()->IsActiveAndLoaded()) {
            CAffairBlockWriter block(8);
            block.WriteLong(l->m_nValue[0]);
            block.WriteLong(l->m_nValue[1]);
            GetAffairStack().PushAffairData(DWORD(own), kAffairLossItems, block.GetData(), block.GetSize());
        }
        break;
    case 60:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object)) SetOwnValue(p->m_nCharaID, p->m_nValue);
        break;
    case 61:
        if (auto* d = dynamic_cast<CLandBattleDataNotifyObj*>(object)) {
            // Started before OnTurnResult so that the battle id there can match; with no battle
            // running, the fighters would get no slots or values. A battle already running is left
            // as it is.
            if (Find(own) && !m_members.IsActive()) m_members.Start(d->m_nBattleValue);
            OnTurnResult(*d);
        }
        break;
    case 70:
        if (auto* m = dynamic_cast<CLandBattleCharacterMovePos*>(object); m && IsOwn(m->m_nCharaID)) {
            CCoreCharacter* me = m_pCore->GetMyCharacter();
            // The position is applied to a character that is active and loaded; before that the
            // notice is dropped, not kept for later.
            if (!me->IsActiveAndLoaded()) break;
            const float p[4] = {m->m_vPosition.x, m->m_vPosition.y, m->m_vPosition.z, m->m_vPosition.w};
            const float d[4] = {m->m_vDirection.x, m->m_vDirection.y, m->m_vDirection.z, m->m_vDirection.w};
            me->MoveTo(p, d, 400.0f, 1);
        }
        break;
    default: break;
    }
}

CLandBattleHandler::CLandBattleHandler(CGameCore* core, CLandBattleMembers& members, CLandBattleDelayCmdManager& delays,
                                       IBattleOutlets& outlets, ILandBattleFighters& fighters)
    : m_pCore(core), m_members(members), m_delays(delays), m_out(outlets), m_fighters(fighters)
{
    // Without a core there are no reset steps to join, and OnGameNotify ignores its notices.
    if (!m_pCore) return;
    // The steps capture this, so they must not stay registered longer than the handler lives.
    // Slots, delayed commands and the stored target each have a step of their own, which lets the
    // core place them separately in its reset.
    m_resetHold.Add(m_pCore->GetResetSteps(), EGameCoreStep::LandBattleReset, [this] {
        m_members.Reset();
        return TRUE;
    });
    m_resetHold.Add(m_pCore->GetResetSteps(), EGameCoreStep::LandBattleClearFormation, [this] {
        m_members.ClearSlots();
        return TRUE;
    });
    m_resetHold.Add(m_pCore->GetResetSteps(), EGameCoreStep::LandBattleDelayCommandsClear, [this] {
        m_delays.Clear();
        return TRUE;
    });
    m_resetHold.Add(m_pCore->GetResetSteps(), EGameCoreStep::LandBattleTargetReset, [this] {
        m_members.StoreTarget(0);
        return TRUE;
    });
}
