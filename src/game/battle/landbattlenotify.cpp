#include "game/battle/landbattlenotify.h"

#include <algorithm>

#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/notify_landbattle.h"

namespace {

// Delayed command kinds of the land battle client.
enum : int { DELAY_RETURN = 0, DELAY_STANCE = 1, DELAY_HIT = 2, DELAY_TURN = 3, DELAY_WARP = 4 };
constexpr int kStanceActive = 4;
constexpr int kSoundBegin = 1500;
constexpr int kSoundEscape = 2314;
constexpr int kSoundEscaped = 1539;
constexpr int kHudLandMask = 32;
constexpr LONG kImageCounter = 131237;
constexpr LONG kImageMiss = 131239;
constexpr LONG kImageHit = 131236;
constexpr LONG kImageEscaped = 131198;
constexpr float kPopSeconds = 5.0f;
constexpr WORD kAffairWinItems = 300;
constexpr WORD kAffairLossItems = 301;
constexpr int kStateEscaped = 2;
constexpr int kStateDown = 3;
constexpr int kStateDone = 4;
constexpr int kMotionWin = 42;
constexpr int kMotionCounter = 43;
constexpr int kPanelSelect = 0;
constexpr int kPanelStored = 1;
constexpr int kPanelOwnValue = 2;
constexpr int kPanelStatus = 3;

int Clamp3(int index) { return std::clamp(index, 0, 2); }

}  // namespace

int LandAttackMotion(int attackKind, int strength)
{
    static constexpr int kKind1[3] = {0, 36, 37};
    static constexpr int kOther[3] = {1, 38, 39};
    return attackKind == 1 ? kKind1[Clamp3(strength)] : kOther[Clamp3(strength)];
}

int LandReactionMotion(int reaction)
{
    static constexpr int kReaction[3] = {5, 40, 41};
    return kReaction[Clamp3(reaction)];
}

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

void CLandBattleHandler::StartResultEffect(LONG id, int code)
{
    const int effect = LandResultEffect(code);
    if (effect != kNoMagic && FindDrawable(id)) m_out.StartStateEffect(id, effect);
}

void CLandBattleHandler::ShowResultPop(LONG value, LONG id, BOOL flag)
{
    if (!m_members.Contains(id)) return;
    if (flag)
        Cue(EBattleCue::PopImage, id, kImageCounter, 0, kPopSeconds);
    else if (value == -1)
        Cue(EBattleCue::PopImage, id, kImageMiss, 0, kPopSeconds);
    else if (value == 1)
        Cue(EBattleCue::PopImage, id, kImageHit, 0, kPopSeconds);
    else if (value != 0)
        Cue(EBattleCue::PopNumber, id, value, LONG(0xFFFFFFFF), kPopSeconds);
}

void CLandBattleHandler::ClearMember(LONG id)
{
    if (!Find(id)) return;
    if (SLandBattleSlot* slot = m_members.FindMember(id)) slot->nMemberValue = 0;
}

void CLandBattleHandler::SetOwnValue(LONG id, LONG value)
{
    if (!IsOwn(id)) return;
    m_members.SetOwnValue(value);
    Cue(EBattleCue::LandPanel, 0, kPanelOwnValue);
}

void CLandBattleHandler::BeginBattle(LONG battleId)
{
    m_members.Begin(battleId);
    Cue(EBattleCue::Sound, 0, kSoundBegin);
    Cue(EBattleCue::HudPartMask, 0, kHudLandMask, 1);
    Cue(EBattleCue::ButtonsRebuild);
}

void CLandBattleHandler::EndBattle()
{
    m_members.End();
    Cue(EBattleCue::HudPartMask, 0, kHudLandMask, 0);
    Cue(EBattleCue::ButtonsRebuild);
}

void CLandBattleHandler::SelectLandTarget(LONG id, BOOL keep)
{
    const LONG current = m_members.GetSelectedTarget();
    if (id == current) return;
    if (!keep && current != 0 && m_members.IsTargetSlot(current) && FindDrawable(current)) return;
    m_members.SetSelectedTarget(0);
    if (id != 0 && FindDrawable(id)) {
        m_members.SetSelectedTarget(id);
        Cue(EBattleCue::LandSelectRequest, id);
        Cue(EBattleCue::LandPanel, 0, kPanelSelect);
    }
}

void CLandBattleHandler::ResolveLandAttack(const CLandBattleAttackNotifyObj& a, BOOL counter)
{
    const LONG attacker = a.m_nAttackerID;
    const LONG target = a.m_nTargetID;
    const BOOL offensive = a.m_nKind < 2 || a.m_nKind > 4;
    if (offensive) {
        Cue(EBattleCue::LandStance, attacker, kStanceActive);
        PlayAction(attacker, target, LandAttackMotion(a.m_nKind, a.m_nFirstDetail));
    }
    if (counter) {
        PlayAction(target, attacker, kMotionCounter);
        Delay(target, DELAY_STANCE, 1.0f, 1);
        if (target <= 0xFFFFFF && !IsOwn(target)) Delay(target, DELAY_RETURN, 7.5f);
        Cue(EBattleCue::LandCamera, target, 0, attacker, 1.5f);
        if (IsOwn(target)) Delay(target, DELAY_HIT, 1.2f, attacker, 8000);
        if (SLandBattleSlot* slot = m_members.FindMember(target)) slot->nState = kStateDown;
        if (m_pCore) DropOwnTarget(m_pCore->GetMyCharacterId());
    } else {
        Cue(EBattleCue::LandStance, target, kStanceActive);
        if (a.m_nMode != 1) {
            if (m_members.Contains(attacker)) Delay(attacker, DELAY_STANCE, 1.2f);
            PlayAction(target, attacker, 4);
        } else if (a.m_nKind != 3) {
            PlayAction(target, attacker, offensive ? LandReactionMotion(a.m_nSecondDetail) : 5);
        }
    }
    if (!offensive) StartResultEffect(a.m_nNumber == 358 ? attacker : target, a.m_nNumber);
    if (IsOwn(target)) SelectLandTarget(attacker, FALSE);
}

void CLandBattleHandler::OnAttack(int nSubtype, const CLandBattleAttackNotifyObj& a)
{
    switch (nSubtype) {
    case 8:
    case 10:
    case 12:
        if (a.m_nMode != 4) ShowResultPop(a.m_nValue, a.m_nTargetID, FALSE);
        Delay(a.m_nTargetID, DELAY_HIT, 1.0f, a.m_nByteValue);
        Delay(a.m_nTargetID, DELAY_TURN, 1.0f, nSubtype == 8 ? a.m_nValue3 : 0, a.m_nValue4);
        ResolveLandAttack(a, nSubtype == 10);
        if (a.m_nMode != 3 && a.m_nMode != 4) UpdateOwnStatus(1, a.m_nAttackerID, TRUE);
        break;
    case 9: ResolveLandAttack(a, FALSE); break;
    default: ResolveLandAttack(a, TRUE); break;
    }
}

void CLandBattleHandler::OnTurnResult(const CLandBattleDataNotifyObj& data)
{
    const BOOL running = m_members.IsActive() && data.m_nBattleValue == m_members.GetBattleId();
    BOOL ownAlly = FALSE;
    const auto take = [&](const SLandBattleFighterState& e, int slotIndex) {
        if (e.m_nCharaID == 0) return;
        Cue(EBattleCue::LandStance, e.m_nCharaID, kStanceActive);
        if (running) {
            SLandBattleSlot& slot = m_members.Slot(slotIndex);
            slot.nId = e.m_nCharaID;
            slot.nState = e.m_nByteValue;
            slot.nStatusA[0] = e.m_nNumber1;
            slot.nStatusA[1] = e.m_nNumber2;
        }
        if (CCoreCharacter* c = Find(e.m_nCharaID)) {
            m_members.RemoveDelayCommands(e.m_nCharaID, DELAY_TURN);
            if (running) {
                SLandBattleSlot& slot = m_members.Slot(slotIndex);
                slot.nHpMaximum = e.m_nFlags2;
                slot.nHpCurrent = std::min(e.m_nFlags1, e.m_nFlags2);
            }
            if (IsOwn(e.m_nCharaID) || m_members.GetSelectedTarget() == e.m_nCharaID)
                Cue(EBattleCue::LandPanel, 0, kPanelSelect);
            (void)c;
        }
    };
    for (int i = 0; i < LB_ALLY_SLOTS; ++i) {
        take(data.m_ally[i], i);
        if (IsOwn(data.m_ally[i].m_nCharaID)) ownAlly = TRUE;
    }
    for (int i = 0; i < LB_OPPONENT_SLOTS; ++i) take(data.m_opponent[i], CLandBattleMembers::ALLY_SLOTS + i);
    if (ownAlly) Cue(EBattleCue::LandCameraView, 0, 0);
    Cue(EBattleCue::FleetRefresh);
}

void CLandBattleHandler::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    if (nCategory != kCategory || !pObject || !m_pCore) return;
    OnNotify(nSubtype, static_cast<CObject*>(pObject));
}

void CLandBattleHandler::OnNotify(int nSubtype, CObject* object)
{
    const LONG own = m_pCore->GetMyCharacterId();
    if (auto* attack = dynamic_cast<CLandBattleAttackNotifyObj*>(object); attack && nSubtype >= 8 && nSubtype <= 13) {
        OnAttack(nSubtype, *attack);
        return;
    }
    switch (nSubtype) {
    case 1:
        if (auto* s = dynamic_cast<CLandBattleStart*>(object)) {
            BOOL ownAlly = FALSE;
            for (const SLandBattleFighter& f : s->m_ally) ownAlly = ownAlly || IsOwn(f.m_nCharaID);
            if (ownAlly) {
                BeginBattle(s->m_nBattleValue);
                for (int i = 0; i < LB_OPPONENT_SLOTS; ++i)
                    if (s->m_opponent[i].m_nCharaID)
                        m_members.Slot(CLandBattleMembers::ALLY_SLOTS + i).nId = s->m_opponent[i].m_nCharaID;
                for (int i = 0; i < LB_ALLY_SLOTS; ++i) {
                    const LONG id = s->m_ally[i].m_nCharaID;
                    if (!id) continue;
                    m_members.Slot(i).nId = id;
                    UpdateOwnStatus(1, id, TRUE);
                }
            }
            SelectLandTarget(s->m_nSecondValue, TRUE);
            Cue(EBattleCue::LandCamera, 0, -1);
            Cue(EBattleCue::FleetRefresh);
        }
        break;
    case 2:
        if (auto* e = dynamic_cast<CLandBattleCharaCharaObj*>(object)) {
            if (IsOwn(e->m_nCharaID2)) Cue(EBattleCue::SoundEx, 0, kSoundEscape);
            Cue(EBattleCue::ChaseStep, e->m_nCharaID2, 0, e->m_nCharaID1);
            Cue(EBattleCue::LandCamera, e->m_nCharaID1, 1, e->m_nCharaID2, 3.0f);
        }
        break;
    case 3:
        if (auto* d = dynamic_cast<CLandBattleDataNotifyObj*>(object)) OnTurnResult(*d);
        break;
    case 5:
    case 6:
        if (auto* p = dynamic_cast<CLandBattlePower*>(object)) {
            if (SLandBattleSlot* slot = m_members.FindMember(p->m_nCharaID)) {
                LONG* status = nSubtype == 5 ? slot->nStatusA : slot->nStatusB;
                status[0] = p->m_nNumber;
                status[1] = p->m_nFlags;
            }
            Cue(EBattleCue::LandPanel, 0, kPanelStatus);
        }
        break;
    case 14:
        if (auto* e = dynamic_cast<CLandBattleEscapeNotifyObj*>(object)) {
            if (SLandBattleSlot* slot = m_members.FindMember(e->m_nCharaID)) slot->nState = kStateEscaped;
            DropOwnTarget(e->m_nCharaID);
            SetOwnValue(e->m_nCharaID, 0);
            UpdateOwnStatus(0, e->m_nCharaID, TRUE);
            if (IsOwn(e->m_nCharaID)) Cue(EBattleCue::LandCameraView, 0, 1);
        }
        break;
    case 15:
        if (auto* c = dynamic_cast<CLandBattleCharacter*>(object)) {
            SetOwnValue(c->m_nCharaID, 0);
            UpdateOwnStatus(1, c->m_nCharaID, TRUE);
            if (m_members.Contains(c->m_nCharaID)) {
                Cue(EBattleCue::PopImage, c->m_nCharaID, kImageEscaped, 0, kPopSeconds);
                Cue(EBattleCue::Sound, 0, kSoundEscaped);
                if (IsOwn(c->m_nCharaID)) Cue(EBattleCue::Sound, 0, kSoundEscaped);
            }
        }
        break;
    case 16:
        if (auto* p = dynamic_cast<CLandBattleProvocationObj*>(object)) {
            PlayAction(p->m_nCharaID1, p->m_nCharaID2, -1);
            if (FindDrawable(p->m_nCharaID1)) m_out.StartStateEffect(p->m_nCharaID1, 255);
            if (IsOwn(p->m_nCharaID2)) SelectLandTarget(p->m_nCharaID1, FALSE);
        }
        break;
    case 17:
        if (auto* e = dynamic_cast<CLandBattleEscapeItemObj*>(object)) {
            for (int i = 0; i < 3; ++i) {
                if (!FindDrawable(e->m_nValue[i])) continue;
                Cue(EBattleCue::LandMotion, e->m_nValue[i], 4);
                StartResultEffect(e->m_nValue[i], e->m_wValue);
            }
        }
        break;
    case 18:
        if (auto* f = dynamic_cast<CLandBattleCharaCharaObj*>(object)) {
            const CCoreCharacter* a = FindDrawable(f->m_nCharaID1);
            const CCoreCharacter* b = FindDrawable(f->m_nCharaID2);
            if (a && b && (a->m_vPosition[0] != b->m_vPosition[0] || a->m_vPosition[2] != b->m_vPosition[2]))
                Cue(EBattleCue::FaceTowards, f->m_nCharaID1, 0, f->m_nCharaID2);
        }
        break;
    case 19:
        if (auto* w = dynamic_cast<CLandBattleWinResultNotifyObj*>(object)) {
            if (m_members.IsActive() && w->m_nValue == m_members.GetBattleId()) {
                for (int i = 0; i < CLandBattleMembers::ALLY_SLOTS; ++i)
                    if (m_members.Slot(i).IsUsed()) m_members.Slot(i).nState = kStateDone;
                SetOwnStatus(0, TRUE);
            }
            const int count = CheckedServerCount(w->m_nCount, LB_WIN_RESULTS, "land battle winner");
            for (int i = 0; i < count; ++i) {
                Cue(EBattleCue::LandMotion, w->m_nResult[i], kMotionWin);
                if (IsOwn(w->m_nResult[i])) Cue(EBattleCue::LandCameraView, 0, 2, 0, 4.0f);
            }
        }
        break;
    case 20:
        if (auto* l = dynamic_cast<CLandBattleLostResultNotifyObj*>(object)) {
            if (m_members.IsActive() && l->m_nValue == m_members.GetBattleId()) {
                for (int i = CLandBattleMembers::ALLY_SLOTS; i < CLandBattleMembers::SLOTS; ++i)
                    if (m_members.Slot(i).IsUsed()) m_members.Slot(i).nState = kStateDone;
                SetOwnStatus(0, TRUE);
            }
        }
        break;
    case 21:
        if (auto* c = dynamic_cast<CLandBattleCharacter*>(object))
            if (SLandBattleSlot* slot = m_members.FindMember(c->m_nCharaID)) {
                slot->nState = kStateDown;
                slot->nMemberValue = 0;
            }
        break;
    case 22:
        if (auto* w = dynamic_cast<CLandBattleCharacterWarp*>(object); w && IsOwn(w->m_nCharaID)) {
            const float p[4] = {w->m_vPosition.x, w->m_vPosition.y, w->m_vPosition.z, w->m_vPosition.w};
            const float d[4] = {w->m_vDirection.x, w->m_vDirection.y, w->m_vDirection.z, w->m_vDirection.w};
            m_members.SetWarp(p, d, w->m_bFlag);
            Delay(own, DELAY_WARP, 0.25f);
            Delay(own, DELAY_WARP, 4.25f);
        }
        break;
    case 23:
    case 31:
        if (auto* c = dynamic_cast<CLandBattleCharacter*>(object)) {
            if (SLandBattleSlot* slot = m_members.FindMember(c->m_nCharaID)) {
                ClearMember(c->m_nCharaID);
                UpdateOwnStatus(0, c->m_nCharaID, TRUE);
                *slot = SLandBattleSlot();
                if (IsOwn(c->m_nCharaID)) EndBattle();
            }
            Cue(EBattleCue::FleetRefresh);
        }
        break;
    case 24:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object); p && IsOwn(p->m_nCharaID)) {
            m_members.SetStoredValue(p->m_nValue);
            Cue(EBattleCue::LandPanel, 0, kPanelStored);
        }
        break;
    case 25:
        if (auto* hp = dynamic_cast<CLandBattleCharacterHP*>(object)) {
            Delay(hp->m_nCharaID, DELAY_HIT, 1.0f, hp->m_nHP, hp->m_nCellX);
            if (hp->m_nCellY > 0) Delay(hp->m_nCharaID, DELAY_HIT, 1.0f, hp->m_nCellY);
        }
        break;
    case 26:
        if (auto* s = dynamic_cast<CLandBattleCharacterStatus*>(object); s && Find(s->m_nCharaID)) {
            ClearMember(s->m_nCharaID);
            if (SLandBattleSlot* slot = m_members.FindMember(s->m_nCharaID)) {
                if (s->m_bFlag && slot->nMemberValue == 0 && FindDrawable(s->m_nCharaID))
                    m_out.StartStateEffect(s->m_nCharaID, 199);
                slot->nMemberValue = s->m_nStatus;
                slot->nStatusA[0] = s->m_nNumber1;
                slot->nStatusA[1] = s->m_nNumber2;
                slot->nStatusB[0] = s->m_nFlags1;
                slot->nStatusB[1] = s->m_nFlags2;
            }
            Cue(EBattleCue::LandPanel, 0, kPanelStatus);
        }
        break;
    case 27:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object); p && IsOwn(p->m_nCharaID)) {
            if (m_members.GetOwnValue() == p->m_nValue) SetOwnValue(p->m_nCharaID, 0);
            Cue(EBattleCue::Sound, 0, kSoundEscaped);
            UpdateOwnStatus(1, p->m_nCharaID, FALSE);
        }
        break;
    case 28:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object))
            ShowResultPop(p->m_nValue, p->m_nCharaID, p->m_nValue == 0);
        break;
    case 29:
        if (auto* p = dynamic_cast<CLandBattleParam*>(object); p && IsOwn(p->m_nCharaID)) {
            m_members.SetStoredValue(p->m_nValue);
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
            if (Find(own) && !m_members.IsActive()) BeginBattle(d->m_nBattleValue);
            OnTurnResult(*d);
        }
        break;
    case 70:
        if (auto* m = dynamic_cast<CLandBattleCharacterMovePos*>(object); m && IsOwn(m->m_nCharaID)) {
            CCoreCharacter* me = m_pCore->GetMyCharacter();
            if (!me->IsActiveAndLoaded()) break;
            const float p[4] = {m->m_vPosition.x, m->m_vPosition.y, m->m_vPosition.z, m->m_vPosition.w};
            const float d[4] = {m->m_vDirection.x, m->m_vDirection.y, m->m_vDirection.z, m->m_vDirection.w};
            me->MoveTo(p, d, 400.0f, 1);
            Cue(EBattleCue::MoveTo, own, 0, 0, m->m_fValue);
        }
        break;
    default: break;
    }
}
