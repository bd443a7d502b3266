/*
 * Takes the server's answers of one notice category and stores them in the characters, the skill
 * and slot lists, the character-making manager and the client settings. OnGameNotify picks the
 * handler by sub-code and passes what it does not know to the command routing. Payloads are told
 * apart by dynamic_cast, so an object of another type counts as no data. A detail answer goes
 * through OnDetail to one of the Apply methods, which stores the fields first and then marks the
 * detail loaded and answered. When nothing could be applied, OnDetail marks the detail as needed
 * again or removes the character.
 */
#include "app/charareplies.h"

#include <algorithm>
#include <cstdint>

#include "app/mainframe.h"
#include "game/routing/characternotices.h"
#include "data/gamecore.h"
#include "game/model/skillholders.h"
#include "game/routing/commandrouting.h"
#include "settings/options.h"
#include "startup/charamake.h"
#include "startup/startuplog.h"
#include "data/clientflags.h"
#include "data/formatmsg.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "net/protocol/notify_chara.h"
#include "net/tern/gamebasesocket.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "win32/timeapi.h"

namespace {

// Seconds from the server as milliseconds, the longest time held rather than
// a wrapped short one.
DWORD SecondsToMs(DWORD seconds)
{
    // The product is formed in 64 bits before the cap: 4294967 seconds still give 4294967000,
    // while 4294968 would pass the 32-bit limit and give 4294967295.
    return static_cast<DWORD>(std::min<std::uint64_t>(std::uint64_t{seconds} * 1000, UINT32_MAX));
}

constexpr int kSeaCanvasPart = 3;
// The detail numbers are the sub-codes 41 to 46 less 40. Sub-code 44 gives 4, which has no
// constant here and reaches ApplyOutline as a kind other than the land outline.
constexpr int kDetailBaseInfo = 1;
constexpr int kDetailAction = 2;
constexpr int kDetailLandOutline = 3;
constexpr int kDetailLandStatus = 5;
constexpr int kDetailSeaStatus = 6;
// The outline kinds of the outline answers.
constexpr BYTE kOutlineShip = 1;
constexpr BYTE kOutlinePlace = 2;
// A failed action answer that keeps the character.
constexpr int kActionBusy = -1025;

LONG Smaller(LONG a, LONG b) { return a < b ? a : b; }

SCharaLookEntry ToLook(const SLookEntry& entry)
{
    SCharaLookEntry look;
    look.wNumber = entry.wNumber;
    for (int i = 0; i < 4; ++i) look.byColour[i] = entry.byColour[i];
    return look;
}

// The main scene's request flag 2 after a status answer.
void RequestStatusRefresh()
{
    // Without a main frame or a main scene the request is dropped.
    CMainFrame* frame = GetMainFrame();
    if (CMainScene* scene = frame ? frame->GetMainScene() : nullptr) scene->SetFieldReadyFlag();
}

}  // namespace

void CAppCharacterReplies::OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject)
{
    if (nCategory != kCategory) return;
    // The cast from void is unchecked, so the sender must pass a pointer that started as a CObject
    // pointer. Null stays null, and a dynamic_cast of it yields null again.
    auto* object = static_cast<CObject*>(pObject);
    const BOOL failed = nEvent == CVESKOnlineGameBaseSocket::EVENT_GAME_FAILED;
    switch (nSubtype) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: OnLoginFlow(failed, nSubtype, nValue, object); break;
    case 23:
    case 24:
        if (auto* answer = dynamic_cast<CSailShipResultObj*>(object)) {
            // A refused request still reaches the HUD part, with -1 in place of the value, so the
            // part can match the serial to its request. Sub-code 23 becomes command 0 and 24
            // becomes command 1.
            const LONG value = answer->IsSuccess() ? answer->m_nValue : -1;
            GetAffairStack().GetCues().SendHudPartCommand(kSeaCanvasPart, nSubtype - 23, answer->GetSerial(), value);
        }
        break;
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46: OnDetail(failed, nSubtype, nValue, object); break;
    case 47:
        if (auto* skills = dynamic_cast<CCharaSkillNotifyObj*>(object)) {
            // The same answer carries the own first gauge beside the skill list, so both are taken
            // over together.
            SetOwnFirstGauge(skills->m_nValueA, skills->m_nValueB);
            m_s.skills.skills.Fill(*skills);
        }
        break;
    case 50:
        if (auto* answer = dynamic_cast<CResultNotifyObj*>(object))
            if (CCommandController* controller = GetCommandController())
                controller->OnReply(answer->GetSerial(), FALSE);
        break;
    case 51:
        if (auto* slots = dynamic_cast<CQuickSlotUseNotifyObj*>(object)) {
            SetOwnFirstGauge(slots->m_wValue1, slots->m_wValue2);
            m_s.skills.slots.Fill(*slots);
            // The skill panel opens its quick-slot list on it.
            StartupLog("quick-slot list received (%d slots)", m_s.skills.slots.GetCount());
        }
        break;
    case 52:
        if (auto* answer = dynamic_cast<CCharaAppealCommentNotifyObj*>(object)) {
            CCoreCharacter* c = m_s.core.FindCharacter(int(answer->GetCharaID()));
            if (!c) break;
            c->m_values.strComment = answer->m_strComment;
            // An empty comment also takes the appeal flag back; a comment with text leaves that
            // flag as it is.
            if (answer->m_strComment.IsEmpty()) c->SetAppealFlag(0);
            // Clears the top bit and keeps the other seven, so 0x83 becomes 0x03.
            c->m_values.byAppealFlags = BYTE(c->m_values.byAppealFlags & ~0x80);
        }
        break;
    case 98: OnExitAnswer(failed, nValue); break;
    // 48 and 49 open the use-item and quick-slot windows through the
    // controller; 62 hands it its secondary target.
    default:
        // The answers of the command controller's requests.
        if (object) m_s.routing.OnCharacterReply(nSubtype, pObject);
        break;
    }
}

// Stores both numbers as sent, without holding the current value to the maximum, just as
// ApplyStatus does for this gauge. Before there is an own character the values are dropped.
void CAppCharacterReplies::SetOwnFirstGauge(LONG current, LONG maximum)
{
    CCoreCharacter* own = m_s.core.GetMyCharacter();
    if (!own) return;
    own->m_gauge[0].nCurrent = current;
    own->m_gauge[0].nMaximum = maximum;
}

// ---- Log-in flow ---------------------------------------------------------------

void CAppCharacterReplies::OnLoginFlow(BOOL failed, int nSubtype, int nValue, CObject* object)
{
    CCharaMakeManager& manager = m_s.charaMake;
    switch (nSubtype) {
    case 1: {
        auto* answer = dynamic_cast<CGameCharacterNotifyObj*>(object);
        // The second argument has two meanings: the error code after a refusal, otherwise the
        // value from the answer, or 0 when the object is of another type.
        manager.SetCreateResult(failed, failed ? nValue : answer ? LONG(answer->m_dwValue) : 0);
        if (failed)
            StartupLog("character creation refused (%d)", nValue);
        else
            StartupLog("character created (%ld)", static_cast<long>(manager.GetResultValue()));
        break;
    }
    case 2:
        // The settings are taken over before the result is set, so whoever waits for the result
        // finds them in place. The list answer below keeps the same order.
        if (!failed) OnEnterGame(object);
        manager.SetSelectResult(failed, nValue);
        break;
    case 3:
        if (!failed)
            if (auto* list = dynamic_cast<CGameCharacterNotifyObj*>(object))
                manager.CopyCharacterList(list->m_arrChara);
        manager.SetListResult(failed, nValue);
        break;
    case 4: manager.SetDeleteResult(failed, nValue); break;
    case 5: {
        // A block that breaks the layout is a failed answer.
        auto* making = dynamic_cast<CGameCharacterMakingNotifyObj*>(object);
        // The tests run from left to right, so the manager sees the block only when the answer
        // succeeded and has the right type.
        const BOOL kept = !failed && making && manager.SetMakingData(making->m_dwDataSize, making->GetData());
        // The two failures differ in their code: a refusal by the server passes its own value on,
        // a block that was not kept reports 0.
        manager.SetMakingDataResult(kept ? FALSE : TRUE, failed ? nValue : 0);
        if (kept) StartupLog("making data received");
        break;
    }
    default: break;
    }
}

void CAppCharacterReplies::OnEnterGame(CObject* object)
{
    auto* load = dynamic_cast<CLoadNotifyObj*>(object);
    if (!load) return;
    // The client settings: the values by index, then the flags, the supply
    // amounts, the colours that are set and the four option values.
    CClientFlags& settings = m_s.clientFlags;
    for (INT_PTR i = 0; i < load->m_arrValues.GetSize(); ++i) settings.SetRangeValue(int(i), load->m_arrValues[i]);
    // Collected in one record, so that flags, amounts, colours and options are handed over in a
    // single call after the values by index.
    SOptionRecordValues values;
    values.dwFlags = load->m_dwOptionFlags;
    for (int i = 0; i < CLIENTFLAGS_SUPPLY_COUNT; ++i) values.lSupply[i] = LONG(load->m_dwSupply[i]);
    for (int i = 0; i < CLIENTFLAGS_COLOUR_COUNT; ++i) values.dwColour[i] = load->m_dwChatColour[i];
    for (int i = 0; i < CLIENTFLAGS_EXTRA_COUNT; ++i) values.dwExtra[i] = load->m_dwOptionValue[i];
    settings.ApplyServerValues(values);
    CFunctionKeySlots& keys = m_s.functionKeys;
    keys.Clear();
    for (int i = 0; i < CFunctionKeySlots::SLOTS; ++i) keys.Set(i, load->GetBlockByte(i));
    // Ten words hold 320 bits for 300 flags, so bits 300 to 319 fall on flags 0 to 19: bit 305
    // sets flag 5.
    m_s.loadFlags.Rebuild(load->m_dwExtra);
}

// ---- Details ---------------------------------------------------------------------

void CAppCharacterReplies::OnDetail(BOOL failed, int nSubtype, int nValue, CObject* object)
{
    auto* base = dynamic_cast<CCharaNotifyBaseObj*>(object);
    if (!base) return;
    CGameCore& core = m_s.core;
    const int id = int(base->GetCharaID());
    const BOOL own = id == core.GetMyCharacterId();
    // Sub-code 41 gives detail 1 and 46 gives detail 6, the numbers the characters use for their
    // requests.
    const int kind = nSubtype - 40;
    BOOL applied = FALSE;
    if (!failed) {
        switch (nSubtype) {
        case 41: applied = ApplyBaseInfo(object); break;
        case 42: applied = ApplyAction(object); break;
        case 43:
        case 44: applied = ApplyOutline(kind, object); break;
        default: applied = ApplyStatus(kind, object); break;
        }
    }
    if (applied) {
        // This also runs for a status answer that was not requested, since that counts as applied
        // too.
        if (kind == kDetailLandStatus || kind == kDetailSeaStatus) RequestStatusRefresh();
        return;
    }
    CCoreCharacter* character = core.FindCharacter(id);
    switch (nSubtype) {
    case 41:
    case 42:
        // The own character is kept whatever the error; its detail is marked as needed again.
        // Another character is removed, except when an action request fails with the busy code:
        // -1025 on sub-code 42 keeps it, the same code on 41 does not.
        if (own) {
            core.GetMyCharacter()->NeedDetail(kind);
        } else if (nSubtype == 42 && failed && nValue == kActionBusy) {
            if (character) character->NeedDetail(kind);
        } else {
            core.RemoveCharacter(id);
        }
        break;
    case 43:
    case 44:
        // A refused outline keeps the character and marks the detail again. An answer that arrived
        // but could not be applied removes the character unless it is the own one.
        if (failed) {
            if (character) character->NeedDetail(kind);
        } else if (own) {
            core.GetMyCharacter()->NeedDetail(kind);
        } else {
            core.RemoveCharacter(id);
        }
        break;
    default:
        // A missing status does not cost a character its place in the list; the detail is just
        // marked again.
        if (character) character->NeedDetail(kind);
        break;
    }
}

BOOL CAppCharacterReplies::ApplyBaseInfo(CObject* object)
{
    auto* info = dynamic_cast<CCharaBaseInfoNotifyObj*>(object);
    CCoreCharacter* c = info ? m_s.core.FindCharacter(int(info->GetCharaID())) : nullptr;
    if (!c) return FALSE;
    // An answer without an open request changes nothing but returns TRUE, because FALSE would make
    // OnDetail remove the character. The other Apply methods do the same.
    if (!c->IsDetailRequested(kDetailBaseInfo)) return TRUE;
    c->SetBaseInfo(info->m_dwValue, info->m_strName, info->m_byCodeHigh, info->m_byCodeLow, info->m_wNumber,
                   info->m_byKind);
    c->SetDetailLoaded(kDetailBaseInfo);
    c->DetailAnswered(kDetailBaseInfo);
    return TRUE;
}

BOOL CAppCharacterReplies::ApplyAction(CObject* object)
{
    auto* action = dynamic_cast<CCharaActionNotifyObj*>(object);
    CGameCore& core = m_s.core;
    CCoreCharacter* c = action ? core.FindCharacter(int(action->GetCharaID())) : nullptr;
    if (!c) return FALSE;
    if (!c->IsDetailRequested(kDetailAction)) return TRUE;
    float position[4];
    float direction[4];
    CopyVector(position, action->m_vPosition);
    CopyVector(direction, action->m_vDirection);
    c->SetPlacement(position, direction);
    if (core.IsAtSea()) {
        // At sea the ship is stopped at its new placement before it is turned, so the earlier
        // course does not carry on.
        c->StopShip();
        const LONG angle = core.GetHost() ? core.GetHost()->DirectionToAngle(direction) : 0;
        // The host's angle counts in units of 2 degrees with the sign reversed: 45 units give
        // about -1.571 radians, a quarter turn. Without a host the angle is 0.
        c->TurnShip(position, float(angle) * kDirectionUnit);
    }
    c->PlayMotion(int(action->m_nAction));
    // The answer's fields in their order: the sail byte, the command
    // execution byte, the trouble value, the display value, the ship trouble
    // and user state bytes, the condition value and flags, the skill slots,
    // the appeal flag, one more value and the appeal text.
    SCharaValues& v = c->m_values;
    c->SetSailEmblem(action->m_byAttr1);
    // The same byte decides the ship state: 0 gives state 3, any other value gives state 0.
    c->SetShipState(action->m_byAttr1 == 0 ? 3 : 0);
    v.byCommandExec = action->m_byAttr2;
    v.dwTrouble = action->m_dwValue1;
    v.nDisplayValue = action->m_nSubAction;
    v.byShipTrouble = action->m_byAttr3;
    v.byUserState = action->m_byAttr4;
    v.dwConditionValue = action->m_dwAttr5;
    v.wConditionFlags = action->m_wValue2;
    for (int i = 0; i < 3; ++i) {
        const DWORD part = action->GetPart(i);
        // Each part packs two 16-bit numbers, the low half first: 0x00050012 is passed as 0x0012
        // and 0x0005.
        c->SetSkillSlot(i, WORD(part & 0xFFFF), WORD(part >> 16));
    }
    c->SetAppealFlag(action->m_byFlagA);
    // This answer brings an appeal text but no comment, so one left from earlier is emptied.
    v.strComment.Empty();
    v.dwActionValue = action->m_dwFlagB;
    v.strAppeal = action->m_strName;
    c->SetDetailLoaded(kDetailAction);
    c->DetailAnswered(kDetailAction);
    core.MarkPlaceDetailNeeded(c->GetId());
    return TRUE;
}

BOOL CAppCharacterReplies::ApplyOutline(int kind, CObject* object)
{
    auto* outline = dynamic_cast<CCharaOutlineNotifyObj*>(object);
    CGameCore& core = m_s.core;
    CCoreCharacter* c = outline ? core.FindCharacter(int(outline->GetCharaID())) : nullptr;
    if (!c) return FALSE;
    if (!c->IsDetailRequested(kind)) return TRUE;
    // The outline kind in the answer is tested before the requested kind, so a place outline is
    // stored as a place for sub-code 43 as well as 44.
    if (outline->m_byOutlineKind == kOutlinePlace) {
        SCharaPlaceShape& place = c->m_values.place;
        place.byKind = outline->m_byPlaceKind;
        place.fX2 = outline->m_fX2;
        place.fZ2 = outline->m_fZ2;
        CopyVector(place.vPosition, outline->m_vPlacePosition);
        CopyVector(place.vDirection, outline->m_vPlaceDirection);
        place.nValue = outline->m_nPlaceValue;
        // The call takes no arguments, so the place fields must be filled in before it.
        c->RebuildPickShape();
        // A failed rebuild leaves before the detail is marked loaded or answered, yet returns TRUE
        // so that OnDetail does not remove the character. A place value of 0 needs no scene object
        // and skips the rebuild.
        if (place.nValue && !core.RebuildSceneObject(c)) return TRUE;
    } else if (kind == kDetailLandOutline) {
        SCharaLookEntry body[CHARA_LOOK_BODY];
        SCharaLookEntry worn[CHARA_LOOK_WORN];
        for (int i = 0; i < CHARA_LOOK_BODY; ++i) body[i] = ToLook(outline->m_appearance.m_entry[i]);
        for (int i = 0; i < CHARA_LOOK_WORN; ++i) worn[i] = ToLook(outline->m_parts[i]);
        c->SetAppearance(body, worn);
        // At sea the look is only stored, as no land model is built there. On land a failed build
        // leaves the detail unmarked, as for a place.
        if (!core.IsAtSea() && !core.RebuildLandModel(c)) return TRUE;
    } else if (outline->m_byOutlineKind == kOutlineShip) {
        SCharaValues& v = c->m_values;
        for (int i = 0; i < 8; ++i) v.byShipLook[i] = outline->m_byShip[i];
        v.nShipItem[0] = outline->m_nItemID1;
        v.nShipItem[1] = outline->m_nItemID2;
        v.wShipValue = outline->m_wShipValue;
        // The sea scene builds ships only for drawable characters, and the
        // ship look is part of what makes one drawable: it counts as
        // arrived before the character enters the scene again.
        c->SetDetailLoaded(kind);
        // Away from the sea the ship look is stored without a build. When a build fails, the
        // detail stays loaded from the line above but is not marked answered.
        if (core.IsAtSea() && !core.RebuildShipModel(c)) return TRUE;
    }
    c->SetDetailLoaded(kind);
    c->DetailAnswered(kind);
    return TRUE;
}

// Serves both status answers, which share one object type. Kind 6, the sea status, also fills the
// fields guarded by full; kind 5, the land status, leaves those untouched and sets the trace
// target instead.
BOOL CAppCharacterReplies::ApplyStatus(int kind, CObject* object)
{
    auto* status = dynamic_cast<CCharaStatusNotifyObj*>(object);
    CCoreCharacter* c = status ? m_s.core.FindCharacter(int(status->GetCharaID())) : nullptr;
    if (!c) return FALSE;
    if (!c->IsDetailRequested(kind)) return TRUE;
    const BOOL full = kind == kDetailSeaStatus;
    SCharaValues& v = c->m_values;
    c->SetStatusField(0, LONG(status->m_dwStatus1));
    // Status fields 1 to 4 come from gauge entries 0 to 3, hence the index one lower.
    for (int field = 1; field <= 4; ++field) c->SetStatusField(field, status->m_nGauge[field - 1]);
    c->SetStatusField(5, status->m_wCounter[0]);
    c->SetStatusField(6, status->m_wCounter[1]);
    if (full) {
        c->SetStatusField(7, status->m_wCounter[2]);
        c->SetStatusField(8, status->m_wCounter[3]);
    }
    // The second gauge never shows more than its maximum; the first is
    // stored as sent.
    c->m_gauge[1].nMaximum = status->m_wCounter[5];
    // Sent as 120 of 100, the gauge is stored as 100 of 100.
    c->m_gauge[1].nCurrent = Smaller(status->m_wCounter[4], status->m_wCounter[5]);
    c->m_gauge[0].nCurrent = status->m_nGauge5;
    c->m_gauge[0].nMaximum = status->m_nGauge6;
    v.nExtra[0] = status->m_nValue5;
    v.nExtra[1] = status->m_byFlagsLow;
    v.nExtra[2] = LONG(status->m_dwFlag6);
    v.nExtra[3] = LONG(status->m_dwFlag7);
    v.nFortune[0] = LONG(status->m_dwValue8);
    v.nFortune[1] = LONG(status->m_dwValue9);
    if (full) {
        CopyVector(v.vStatusBlock[0], status->m_vDirection1);
        CopyVector(v.vStatusBlock[1], status->m_vDirection2);
        c->SetStatusField(13, status->m_byState1);
        c->SetStatusField(15, status->m_byState2);
        c->SetStatusField(16, status->m_byState3);
        c->SetStatusField(CHARA_STATUS_CONDITION, LONG(status->m_dwPackedState));
        c->SetStatusField(18, status->m_wCounter7);
        v.nMark = LONG(status->m_dwValue6);
        // Has to follow the status fields above, since the call gets just the character and no
        // values from the answer.
        QueueConditionAffair(*c);
    } else {
        v.nTraceTarget = LONG(status->m_dwValue7);
    }
    // The server counts these times in seconds, the character gets milliseconds; a very long time
    // is held at the limit instead of wrapping to a short one.
    c->SetStatusTimeA(SecondsToMs(status->m_dwStatus2));
    c->SetStatusTimeB(SecondsToMs(status->m_dwStatus3));
    if (full) {
        c->SetSailEmblem(int(status->m_dwFieldC));
        c->SetShipFlagId(int(status->m_dwFieldD));
        c->SetShipCode(int(status->GetExtraLow()));
        c->SetShipCount(int(status->m_dwFieldE));
        c->SetShipBit(int(status->GetExtraHigh()));
    }
    c->SetDetailLoaded(kind);
    c->DetailAnswered(kind);
    if (!full && c->IsOwnCharacter()) c->StampActivityTime();
    // The own ship is drawable only with its sea status, which comes after
    // its look: the ship the look could not build yet is built now.
    CGameCore& core = m_s.core;
    // Must come after the sea status is marked loaded, because the ship counts as drawable only
    // from then on. The model test keeps a later status answer from building an existing ship
    // again.
    if (full && c->IsOwnCharacter() && core.IsAtSea() && !c->HasShipModel()) core.RebuildShipModel(c);
    return TRUE;
}

void CAppCharacterReplies::OnExitAnswer(BOOL failed, int result)
{
    if (!failed) {
        CCoreCharacter* own = m_s.core.GetMyCharacter();
        // After a granted exit the own character goes into the land idle, unless its kind is of
        // class one or two.
        if (!own->IsKindClassOneOrTwo()) own->StartLandIdle();
        return;
    }
    // The general text, used for every code without a case of its own: -1031 shows 3322, while an
    // unlisted code keeps 3320.
    DWORD message = 3320;
    switch (result) {
    case -2502:
    // These two results end without any message to the player.
    case -2117: return;
    case -1031: message = 3322; break;
    case -1014: message = 3321; break;
    default: break;
    }
    PostSystemMessage(FormatGameMessage(message), -1);
}
