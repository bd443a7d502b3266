/*
 * Turns character notices from the server into changes of the game model and into affairs,
 * messages and scene effects the player sees. OnCharacterNotify is the entry: it picks the
 * handling by sub-code, checks the object's real type, and passes the longer cases to the private
 * handlers. These look the character up in the game core, mostly through FindReady, and drop
 * notices for characters that are missing or not loaded. What the player is to be told goes as a
 * code with an optional data block onto the shared affair stack, while load flags and area values
 * stay in this object.
 */
#include "app/charanotify.h"

#include "ui/blackout.h"

#include <cmath>

#include "app/mainframe.h"
#include "data/gamecore.h"
#include "game/routing/communityhost.h"
#include "data/formatmsg.h"
#include "draw2d/screenfade.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/model/itemname.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "scenes/warpwindow.h"
#include "win32/timeapi.h"
#include "world/battle/battletargetinfo.h"

namespace {

constexpr int kBazaarWindow = 30111;
constexpr WORD kAffairBlackoutOther = 257;
constexpr WORD kAffairBlackoutOwn = 256;
constexpr WORD kAffairBazaar = 258;
// First of eight consecutive codes, 280 to 287: OnFollowText adds the mode, 0 to 7, to it. The
// next code, 288, already has another use.
constexpr WORD kAffairFollow = 280;
// Also a base for eight modes, 272 to 279, which end right below kAffairFollow.
constexpr WORD kAffairTrace = 272;
constexpr WORD kAffairCompanyText = 288;
constexpr WORD kAffairItemFound = 292;

// Holds a vector as a plain float array, the form in which the character's placement and movement
// methods are given positions and directions here.
struct SVec {
    float v[4];
    explicit SVec(const D3DXVECTOR4& d) { CopyVector(v, d); }
};

void PushBlock(DWORD charaId, WORD code, const CAffairBlockWriter& block)
{
    GetAffairStack().PushAffairData(charaId, code, block.GetData(), block.GetSize());
}

}  // namespace

// ---- Load flags ----------------------------------------------------------------

void CLoadFlags::Clear()
{
    for (DWORD& word : m_dwWords) word = 0;
}

// Replaces the whole set, so flags missing from the new words are lost. Bit 37, for example, is
// bit 5 of words[1]. A bit number at or above FLAGS wraps round to the remainder, so two source
// bits can meet in one flag. The words must not be this object's own array, since Clear runs
// before they are read.
void CLoadFlags::Rebuild(const DWORD words[WORDS])
{
    Clear();
    for (int bit = 0; bit < WORDS * 32; ++bit)
        if (words[bit / 32] & (1u << (bit % 32))) Set(bit % FLAGS);
}

// A flag out of range reads as not set, which also keeps the index inside the array.
BOOL CLoadFlags::IsSet(int flag) const
{
    if (flag < 0 || flag >= FLAGS) return FALSE;
    return (m_dwWords[flag / 32] >> (flag % 32)) & 1u ? TRUE : FALSE;
}

// A flag out of range is ignored.
void CLoadFlags::Set(int flag)
{
    if (flag >= 0 && flag < FLAGS) m_dwWords[flag / 32] |= 1u << (flag % 32);
}

// ---- Lookups ---------------------------------------------------------------------

CCoreCharacter* CAppCharacterNotices::Find(LONG id) const { return m_core.FindCharacter(int(id)); }

// Gives null both for an unknown id and for a character that is known but not yet active and
// loaded, so callers need one null test. Handlers that must also reach unloaded characters use
// Find instead.
CCoreCharacter* CAppCharacterNotices::FindReady(LONG id) const
{
    CCoreCharacter* character = Find(id);
    return character && character->IsActiveAndLoaded() ? character : nullptr;
}

// Null until the player's character is loaded and marked as the own one, so notices that go
// through here are dropped before that.
CCoreCharacter* CAppCharacterNotices::OwnReady() const
{
    CCoreCharacter* own = FindReady(m_core.GetMyCharacterId());
    return own && own->IsOwnCharacter() ? own : nullptr;
}

// ---- The sub-codes -----------------------------------------------------------------

void CAppCharacterNotices::OnCharacterNotify(int nSubtype, void* pObject)
{
    if (!pObject) return;
    // The cast from void* is unchecked, so the caller must pass a pointer that was a CObject*
    // before. The dynamic_cast in the cases then checks the real class, and a notice of the wrong
    // class is ignored.
    auto* object = static_cast<CObject*>(pObject);
    CGameCore& core = m_core;
    switch (nSubtype) {
    case 1:
    case 2:
    case 3:
        if (auto* text = dynamic_cast<CServerMessageNotifyObj*>(object)) {
            if (nSubtype == 1)
                PostSystemMessage(text->m_strText, text->m_nOption);
            else if (nSubtype == 2)
                PostInfoMessage(text->m_strText, text->m_nOption);
            else
                PostServerMessage(DWORD(text->m_nCharaID), text->m_strName, text->m_strText, text->m_nOption);
        }
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 24:
    case 25:
    case 38: OnAction(nSubtype, pObject); break;
    case 9: OnFieldChange(pObject); break;
    case 10:
        if (auto* status = dynamic_cast<CCharaStatusNotifyObj*>(object)) OnStatus(*status);
        break;
    case 11:
        if (auto* n = dynamic_cast<CCharaCommandExecNotifyObj*>(object))
            if (CCoreCharacter* c = FindReady(n->GetCharaID())) c->m_values.byCommandExec = n->m_byValue;
        break;
    case 12:
        if (auto* n = dynamic_cast<CCharaTroubleNotifyObj*>(object))
            if (CCoreCharacter* c = FindReady(n->GetCharaID())) c->m_values.dwTrouble = n->m_dwValue;
        break;
    case 13:
        if (auto* n = dynamic_cast<CCharaShipTroubleNotifyObj*>(object))
            if (CCoreCharacter* c = FindReady(n->GetCharaID())) c->m_values.byShipTrouble = n->m_byValue;
        break;
    case 14:
    case 15:
    case 16:
        if (auto* n = dynamic_cast<CCharaConditionNotifyObj*>(object)) {
            CCoreCharacter* c = FindReady(n->GetCharaID());
            if (!c) break;
            // Sub-code 14 carries the flags alone, 15 the value alone and 16 both, so the field
            // that is not meant keeps its old content.
            if (nSubtype != 15) c->m_values.wConditionFlags = n->m_wCondition;
            if (nSubtype != 14) c->m_values.dwConditionValue = n->m_dwValue;
        }
        break;
    case 17:
        if (auto* n = dynamic_cast<CCharaUserStateNotifyObj*>(object))
            if (CCoreCharacter* c = FindReady(n->GetCharaID())) c->m_values.byUserState = n->m_byState;
        break;
    case 18:
        if (auto* n = dynamic_cast<CCharaAppealNotifyObj*>(object))
            if (CCoreCharacter* c = FindReady(n->GetCharaID())) c->SetAppealFlag(n->m_byAppeal);
        break;
    case 19:
        if (auto* n = dynamic_cast<CCharaAppealCommentNotifyObj*>(object))
            if (CCoreCharacter* c = FindReady(n->GetCharaID())) c->m_values.strAppeal = n->m_strComment;
        break;
    case 21:
        // Find, not FindReady: a character that is still loading already counts as present and
        // must not be added a second time.
        if (auto* n = dynamic_cast<CCharaNotifyBaseObj*>(object))
            if (!Find(n->GetCharaID())) core.AddCharacter(int(n->GetCharaID()));
        break;
    case 22:
        if (auto* n = dynamic_cast<CCharaNotifyBaseObj*>(object)) {
            // The models are detached while the character is still in the core's list; the removal
            // has to come second.
            core.DetachCharacterModels(int(n->GetCharaID()));
            core.RemoveCharacter(int(n->GetCharaID()));
        }
        break;
    case 23:
        if (auto* n = dynamic_cast<CCharaNotifyBaseObj*>(object)) core.RefreshCharacter(int(n->GetCharaID()));
        break;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        if (auto* ship = dynamic_cast<CShipNotifyObj*>(object)) OnShip(nSubtype, *ship);
        break;
    case 31:
        // The mark value of the own character.
        if (auto* status = dynamic_cast<CCharaStatusNotifyObj*>(object)) {
            CCoreCharacter* own = core.GetMyCharacter();
            if (own->IsDrawable()) own->m_values.nMark = LONG(status->m_dwValue6);
        }
        break;
    case 32:
    case 33:
        if (auto* n = dynamic_cast<CShipSailrateNotifyObj*>(object)) {
            CCoreCharacter* own = core.GetMyCharacter();
            // Both sub-codes arrive in the same class, and the one byte m_bySailRate means the
            // sail emblem for 32 and the flag id for 33.
            if (nSubtype == 32)
                own->SetSailEmblem(n->m_bySailRate);
            else
                own->SetShipFlagId(n->m_bySailRate);
        }
        break;
    case 34:
        if (auto* n = dynamic_cast<CShipFollowNotifyObj*>(object))
            OnFollowText(kAffairFollow, n->m_nState, n->m_strName1, n->m_strName2);
        break;
    case 35:
    case 67: OnSkillUse(nSubtype, pObject); break;
    case 36:
        if (auto* n = dynamic_cast<CSkillAttentionNotifyObj*>(object))
            if (CCoreCharacter* own = OwnReady())
                for (INT_PTR i = 0; i < n->m_arrValues.GetSize(); ++i) own->MarkSkillAttention(n->m_arrValues[i]);
        break;
    case 37:
        // GetNext moves pos on as it returns the id, so the loop has no step of its own and ends
        // when pos becomes null.
        if (auto* n = dynamic_cast<CCharaOutsightNotifyObj*>(object))
            for (POSITION pos = n->GetHeadPosition(); pos;) core.HideCharacter(int(n->GetNext(pos)));
        break;
    case 39:
        if (auto* n = dynamic_cast<CCharaBazaarNotifyObj*>(object)) {
            CCommandController* controller = GetCommandController();
            // If the bazaar window is open, its command is ended before the new record is
            // announced.
            if (controller && controller->FindWindow(kBazaarWindow)) controller->EndCommand();
            BYTE record[sizeof(CCharaBazaarNotifyObj::SRecord)];
            n->CopyOut(record);
            GetAffairStack().PushAffairData(DWORD(core.GetMyCharacterId()), kAffairBazaar, record, sizeof record);
        }
        break;
    case 40:
        if (auto* n = dynamic_cast<CCharaBlackoutNotifyObj*>(object)) {
            CCoreCharacter* c = FindReady(n->GetCharaID());
            if (!c) break;
            // Another character's blackout is pushed as a bare code; the screen text and the data
            // block are for the player's own character.
            if (!c->IsOwnCharacter()) {
                GetAffairStack().PushAffair(DWORD(c->GetId()), kAffairBlackoutOther, nullptr);
                break;
            }
            // The blackout control shows message 4351, with 4352 below it
            // when the first value is set or the second above 0; the affair
            // tells the player.
            CString text = FormatGameMessage(4351);
            // The second value is tested as signed: 0xFFFFFFFF counts as -1 and adds no second
            // line, while 1 does.
            if (n->m_dwValue1 != 0 || LONG(n->m_dwValue2) > 0) text += CString(u"\n") + FormatGameMessage(4352);
            GetBlackoutControl().Start(text);
            CAffairBlockWriter block(8);
            block.WriteDWord(n->m_dwValue1);
            block.WriteDWord(n->m_dwValue2);
            PushBlock(DWORD(c->GetId()), kAffairBlackoutOwn, block);
        }
        break;
    case 42:
        if (auto* n = dynamic_cast<CCreatureNotifyObj*>(object))
            if (CCoreCharacter* c = FindReady(LONG(n->m_dwCreature))) c->StartCreatureEffect();
        break;
    case 43:
    case 44: OnFishing(nSubtype, pObject); break;
    case 45:
        if (auto* n = dynamic_cast<CCharaCompanyNotifyObj*>(object))
            core.GetMyCharacter()->SetCompanyValue(LONG(n->m_dwValue));
        break;
    case 46:
        if (auto* n = dynamic_cast<CCharaCompanyNotifyObj*>(object)) {
            // An empty name ends the case here, so no affair is pushed for it.
            if (n->m_strCompanyName.IsEmpty()) break;
            // Four bytes for the value, two for each UTF-16 unit of the name and two for its
            // terminator: a name of 5 units needs 16 bytes.
            CAffairBlockWriter block(2 * DWORD(n->m_strCompanyName.GetLength()) + 6);
            block.WriteDWord(n->m_dwValue);
            block.WriteText(n->m_strCompanyName);
            PushBlock(DWORD(core.GetMyCharacterId()), kAffairCompanyText, block);
        }
        break;
    case 47:
        // The warp notice: the screen goes dark while the own character is
        // moved.
        if (OwnReady()) StartWarp(nullptr);
        break;
    case 48:
        if (auto* n = dynamic_cast<CCharaNotifyTraceObj*>(object))
            if (CCoreCharacter* own = OwnReady()) own->m_values.nTraceTarget = LONG(n->m_dwCharaID);
        break;
    case 49:
        if (auto* n = dynamic_cast<CCharaNotifyTraceObj*>(object))
            OnFollowText(kAffairTrace, n->m_nState, n->m_strName1, n->m_strName2);
        break;
    case 50:
        if (auto* n = dynamic_cast<CNPCEmotionNotifyObj*>(object)) {
            // Find is enough here because visibility is tested instead of the loaded state. The
            // player's own character is left out, so a notice cannot override its action.
            CCoreCharacter* c = Find(LONG(n->m_dwCharaID));
            if (c && c->IsVisible() && !c->IsOwnCharacter()) c->SetActionCode(int(n->m_nEmotion));
        }
        break;
    case 51:
        if (auto* n = dynamic_cast<CCharaAffairNotifyObj*>(object))
            GetAffairStack().PushAffair(DWORD(n->GetCharaID()), n->m_wAffairCode, n->m_byParams);
        break;
    case 52:
        if (auto* n = dynamic_cast<CFieldNotifyObj*>(object)) m_area.SetAreaValue(n->m_dwAreaValue, n->m_byAreaCode);
        break;
    case 53:
        // The notice carries the complete set, so it replaces the flags instead of adding to them.
        if (auto* n = dynamic_cast<CLoadNotifyObj*>(object)) m_loadFlags.Rebuild(n->m_dwExtra);
        break;
    case 54:
        // The raw bytes, then the text: written with bounds, the text cut at
        // a character boundary with its terminator.
        if (auto* n = dynamic_cast<CCharaStrAffairNotifyObj*>(object)) {
            CAffairBlockWriter block(kStrAffairBlockSize);
            // The length comes with the notice and may exceed the array, so it is cut to
            // PARAM_SIZE before the bytes are read.
            const DWORD raw = n->m_dwParamLength < DWORD(CCharaStrAffairNotifyObj::PARAM_SIZE)
                                  ? n->m_dwParamLength
                                  : DWORD(CCharaStrAffairNotifyObj::PARAM_SIZE);
            block.WriteBytes(n->m_byParams, raw);
            block.WriteText(n->m_strText);
            PushBlock(DWORD(n->GetCharaID()), n->m_wAffairCode, block);
        }
        break;
    case 61:
    case 62:
    case 63:
        if (auto* n = dynamic_cast<CCharaNotifyBaseObj*>(object)) OnDetailReset(nSubtype, n->GetCharaID());
        break;
    case 65:
        if (auto* n = dynamic_cast<CFortuneNotifyObj*>(object))
            if (CCoreCharacter* own = OwnReady()) {
                own->m_values.nFortune[0] = n->m_nFortune;
                own->m_values.nFortune[1] = n->m_nValue;
            }
        break;
    case 69: OnItemDatabase(pObject); break;
    case 71:
        // The battle the command target fights in, which the player watches.
        if (auto* n = dynamic_cast<CNotifyOtherBattle*>(object)) GetBattleTargetInfo().Set(*n);
        break;
    // 41 (observation), 55 and 56 (magic) and 81 (the land controller's new
    // plan) need the scene's ground, the magic effects and the character
    // controllers.
    default: break;
    }
}

// Handles the sub-codes that move, turn or animate one character. A character that is not ready is
// skipped. Several cases treat the own character differently from others: 8 is for others alone,
// 24 and 25 are for the own one alone, and 4 first finishes the walk of others.
void CAppCharacterNotices::OnAction(int nSubtype, void* pObject)
{
    auto* action = dynamic_cast<CCharaActionNotifyObj*>(static_cast<CObject*>(pObject));
    if (!action) return;
    CCoreCharacter* c = FindReady(action->GetCharaID());
    if (!c) return;
    const SVec position(action->m_vPosition);
    const SVec direction(action->m_vDirection);
    CGameCore& core = m_core;
    switch (nSubtype) {
    case 4:
        // Without this step a walking character would start the motion somewhere along its path
        // instead of at the place it was heading for. The own character and fighters in a land
        // battle keep their position.
        if (!c->IsOwnCharacter() && c->IsMoving() && !c->IsInLandBattle()) {
            // Placed at its move target, facing the target's way.
            const float angle = c->m_fMoveTargetAngle;
            // The angle is measured from the z axis towards x: 0 gives (0, 0, 1), and a quarter
            // turn gives (1, 0, 0).
            const float facing[4] = {std::sin(angle), 0.0f, std::cos(angle), 0.0f};
            const float target[4] = {c->m_vMoveTarget[0], c->m_vMoveTarget[1], c->m_vMoveTarget[2],
                                     c->m_vMoveTarget[3]};
            c->SetPlacement(target, facing);
            c->ClearMovement();
        }
        c->PlayMotion(int(action->m_nAction));
        break;
    case 5: c->SetActionCode(int(action->m_nAction)); break;
    case 6: c->MoveTo(position.v, direction.v, action->m_fSpeed, 1); break;
    case 7: c->AdjustSpeedToward(position.v, action->m_fSpeed); break;
    case 8:
        if (!c->IsOwnCharacter()) c->WalkTo(position.v, direction.v);
        break;
    case 24:
        // The host is tested for null before it is asked for a scene. At sea, or with no main
        // scene, the notice has no effect.
        if (c->IsOwnCharacter() && !core.IsAtSea() && core.GetHost() && core.GetHost()->HasMainScene())
            c->PlaceOnGround(position.v, direction.v);
        break;
    case 25:
        // The speed is fixed at 400 here; the speed in the notice is not used.
        if (c->IsOwnCharacter()) c->MoveTo(position.v, direction.v, 400.0f, 1);
        break;
    case 38: c->m_values.nDisplayValue = action->m_nSubAction; break;
    default: break;
    }
}

// Empties the core's lists of the old field's characters and objects, stores the new field id in
// the area record and the core, and then darkens the screen. The model part comes first and does
// not depend on the window: without a main frame the field still changes, just without the fade.
void CAppCharacterNotices::OnFieldChange(void* pObject)
{
    auto* field = dynamic_cast<CFieldNotifyObj*>(static_cast<CObject*>(pObject));
    if (!field) return;
    CGameCore& core = m_core;
    core.ClearCharacters();
    core.ClearFieldObjects();
    m_area.dwAreaId = field->m_dwFieldID;
    core.SetNextFieldId(int(field->m_dwFieldID));
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    if (CMainScene* scene = frame->GetMainScene()) {
        // The controller is detached before the scene gets its change flag. With a frame but no
        // scene both steps are skipped, and the screen still fades.
        if (CCommandController* controller = GetCommandController()) controller->Detach(scene);
        scene->SetFieldChangeFlag();
    }
    GetScreenFade().FadeOut();
}

// Copies the fields named by the change mask into the character, where bit n stands for field n.
// The lookup is Find with KeepsStatus, not FindReady, so the character's own rule decides whether
// it takes the values. Fields are handled in ascending order, which matters where one field
// affects another.
void CAppCharacterNotices::OnStatus(const CCharaStatusNotifyObj& status)
{
    CCoreCharacter* c = Find(status.GetCharaID());
    if (!c || !c->KeepsStatus()) return;
    const DWORD mask = status.m_dwChangeMask;
    for (int field = 0; field < CHARA_STATUS_FIELDS; ++field) {
        // A mask of 0x12 has bits 1 and 4 set, so the loop handles fields 1 and 4 and leaves the
        // others as they are.
        if (!(mask & (1u << field))) continue;
        switch (field) {
        case 0: c->SetStatusField(0, LONG(status.m_dwStatus1)); break;
        case 1:
        case 2:
        case 3:
        case 4:
            // Gauge fields start at 1 and the array at 0. As field 4 comes later in the loop, its
            // own value replaces the zero set below when its bit is in the mask too: with gauges 0
            // and 30 for fields 1 and 4, field 4 ends at 30.
            c->SetStatusField(field, status.m_nGauge[field - 1]);
            // Field 1 at 0 takes field 4 with it.
            if (field == 1 && status.m_nGauge[0] == 0) c->SetStatusField(4, 0);
            break;
        case CHARA_STATUS_GAUGE2_MAXIMUM: {
            CCoreCharacter::SGauge& gauge = c->m_gauge[1];
            // The new maximum is stored first and the current value then cut to it: a current
            // value of 120 under a new maximum of 100 becomes 100. A value below the maximum is
            // not raised.
            gauge.nMaximum = status.m_wCounter[5];
            if (gauge.nCurrent > gauge.nMaximum) gauge.nCurrent = gauge.nMaximum;
            break;
        }
        case CHARA_STATUS_GAUGE1: {
            CCoreCharacter::SGauge& gauge = c->m_gauge[0];
            gauge.nMaximum = status.m_nGauge6;
            // The current value is the smaller of the two, so it never exceeds the maximum: 130 of
            // 100 is stored as 100.
            gauge.nCurrent = status.m_nGauge5 < status.m_nGauge6 ? status.m_nGauge5 : status.m_nGauge6;
            break;
        }
        case CHARA_STATUS_BLOCK1:
        case CHARA_STATUS_BLOCK2: {
            const D3DXVECTOR4& v = field == CHARA_STATUS_BLOCK1 ? status.m_vDirection1 : status.m_vDirection2;
            float* block = c->m_values.vStatusBlock[field == CHARA_STATUS_BLOCK1 ? 0 : 1];
            block[0] = v.x, block[1] = v.y, block[2] = v.z, block[3] = v.w;
            break;
        }
        case 13: c->SetStatusField(13, status.m_byState1); break;
        case 15: c->SetStatusField(15, status.m_byState2); break;
        case 16: c->SetStatusField(16, status.m_byState3); break;
        case CHARA_STATUS_CONDITION:
            // The affair is queued before the new state is stored, so the character passed in
            // still has its old condition. Swapping the two lines would lose the old value.
            if (m_core.IsFieldKind0()) QueueConditionChangeAffair(*c, int(status.GetPackedStateBits()));
            c->SetStatusField(field, LONG(status.m_dwPackedState));
            break;
        case 18: c->SetStatusField(18, status.m_wCounter7); break;
        // The index is the field number less 5, so field 5 reads m_wCounter[0] and field 9 reads
        // m_wCounter[4]. Any new field number needs a case of its own, or it lands here and is
        // used as an index.
        default:
            // Fields 5 to 9: the 16-bit counters.
            c->SetStatusField(field, status.m_wCounter[field - 5]);
            break;
        }
    }
    // The fleet panel shows these values: it redraws, also after an empty
    // mask.
    m_community.RefreshFleetPanel();
}

namespace {

// The speed along the announced course (0 without a duration).
float CourseSpeed(const CShipNotifyObj& ship)
{
    // Written as a negated test so that a duration that is not a number also gives 0, as zero and
    // negative ones do. This guards the division below.
    if (!(ship.m_fDuration > 0.0f)) return 0.0f;
    // The straight distance on the ground plane from the first key to the last; the middle key and
    // the height are left out. A course of 30 by 40 units in 10 seconds gives a speed of 5.
    const float dx = ship.m_vPath[2].x - ship.m_vPath[0].x;
    const float dz = ship.m_vPath[2].z - ship.m_vPath[0].z;
    return std::sqrt(dx * dx + dz * dz) / ship.m_fDuration;
}

}  // namespace

// Applies a ship notice to a ship that is ready. Sub-code 28 places the ship and stops it, 30
// updates its course at sea, and 26, 27 and 29 set the state and the course. Afterwards they share
// the steps at the end, which store emblem, flag, count and extra values.
void CAppCharacterNotices::OnShip(int nSubtype, const CShipNotifyObj& ship)
{
    CCoreCharacter* c = Find(ship.GetCharaID());
    if (!c || !c->IsShipReady()) return;
    const SVec position(ship.m_vPosition);
    const SVec direction(ship.m_vDirection);
    // The course: the segment length and three keys with their headings.
    float keys[3][4];
    float headings[3];
    for (int i = 0; i < 3; ++i) {
        CopyVector(keys[i], ship.m_vPath[i]);
        headings[i] = ship.GetPathAngle(i);
    }
    CGameCore& core = m_core;
    switch (nSubtype) {
    case 28: {
        c->SetShipState(int(ship.m_dwMoveKind));
        c->SetSailEmblem(0);
        c->SetPlacement(position.v, direction.v);
        c->StopShip();
        // Without a host the angle falls back to 0. The host's whole-number angle is scaled by
        // kDirectionUnit to the float that TurnShip takes.
        const LONG angle = core.GetHost() ? core.GetHost()->DirectionToAngle(direction.v) : 0;
        c->TurnShip(position.v, float(angle) * kDirectionUnit);
        break;
    }
    case 30:
        // This leaves the method, not just the switch, so on land the emblem, flag and count below
        // are not touched either.
        if (!core.IsAtSea()) return;
        // A course slower than 1 unit a second is treated as a turn at the given position. A
        // notice without a duration also comes here, as its speed is 0, so UpdateSeaCurve does not
        // get a zero duration from this case.
        if (CourseSpeed(ship) < 1.0f) {
            const LONG angle = core.GetHost() ? core.GetHost()->DirectionToAngle(direction.v) : 0;
            c->TurnShip(position.v, float(angle) * kDirectionUnit);
        } else {
            c->UpdateSeaCurve(ship.m_fDuration, keys, headings);
        }
        break;
    default:
        c->SetShipState(int(ship.m_dwMoveKind));
        c->UpdateSeaCurve(ship.m_fDuration, keys, headings);
        break;
    }
    c->SetSailEmblem(int(ship.m_dwFieldC));
    c->SetShipFlagId(int(ship.m_dwFieldD));
    c->SetShipCount(int(ship.m_dwFieldE));
    // The ship code changes only when the notice says the extra value is present; the bit on the
    // next line is set either way.
    if (ship.m_dwExtraPresent) c->SetShipCode(int(ship.GetExtraLow()));
    c->SetShipBit(int(ship.GetExtraHigh()));
}

// Serves both the follow and the trace notices, which differ in the base code alone. The affair
// code is base plus mode: trace mode 6 gives 278. Modes outside 0 to 7 are refused, as they would
// run into the codes of other affairs.
void CAppCharacterNotices::OnFollowText(WORD base, LONG mode, const CString& first, const CString& second)
{
    if (mode < 0 || mode > 7) return;
    const DWORD own = DWORD(m_core.GetMyCharacterId());
    const WORD code = WORD(base + mode);
    switch (mode) {
    // These modes name nobody and go without data. Mode 6 carries both names, and the remaining
    // ones carry the first.
    case 2:
    case 4:
    case 7: GetAffairStack().PushAffair(own, code, nullptr); break;
    default: {
        CAffairBlockWriter block(kFollowBlockSize);
        block.WriteText(first);
        if (mode == 6) block.WriteText(second);
        PushBlock(own, code, block);
        break;
    }
    }
}

// The affair is pushed before the character is looked up, so a skill is announced even when its
// user is not loaded; the skill slots do need a ready character. Sub-code 67 updates the slots
// without any affair.
void CAppCharacterNotices::OnSkillUse(int nSubtype, void* pObject)
{
    auto* use = dynamic_cast<CSkillUseNotifyObj*>(static_cast<CObject*>(pObject));
    if (!use) return;
    if (nSubtype == 35 && use->m_wSkill != 0) {
        if (use->m_dwTarget != 0)
            GetAffairStack().PushItemAffair(DWORD(use->GetCharaID()), use->m_wSkill, use->m_dwTarget);
        else
            GetAffairStack().PushSkillAffair(DWORD(use->GetCharaID()), use->m_wSkill);
    }
    CCoreCharacter* c = FindReady(use->GetCharaID());
    if (!c) return;
    for (int i = 0; i < 3; ++i) c->SetSkillSlot(i, use->m_entries[i].wLow, use->m_entries[i].wHigh);
    if (c->IsOwnCharacter()) c->StampActivityTime();
}

// Sub-code 43 shows the fishing itself through action, pop plate and sound; the other, 44, reports
// the result as an affair. The result needs no lookup, so it is pushed even for a character the
// core does not know.
void CAppCharacterNotices::OnFishing(int nSubtype, void* pObject)
{
    auto* fishing = dynamic_cast<CFishingDataNotifyObj*>(static_cast<CObject*>(pObject));
    if (!fishing) return;
    constexpr int kFishingPop = 131211;
    constexpr float kFishingPopSeconds = 5.0f;
    IAffairCues& cues = GetAffairStack().GetCues();
    if (nSubtype == 43) {
        CCoreCharacter* c = FindReady(LONG(fishing->m_dwCharaID));
        if (!c) return;
        // At sea the plate appears for any ready character and no action is set. On land the
        // character takes an action, and the plate is kept for the own character.
        if (m_core.IsAtSea()) {
            cues.ShowPopPlate(fishing->m_dwCharaID, kFishingPop, kFishingPopSeconds);
        } else {
            c->SetActionCode(fishing->HasFlag() ? 22 : 44);
            if (c->IsOwnCharacter()) cues.ShowPopPlate(fishing->m_dwCharaID, kFishingPop, kFishingPopSeconds);
        }
        if (c->IsOwnCharacter()) cues.PlaySoundEffect(1540, 0);
        return;
    }
    const DWORD id = fishing->m_dwCharaID;
    // The first count decides: if it is not 0, code 264 carries the value and both counts in 12
    // bytes. With no count, a value of 0 gives the bare code 262, and any other value gives 263
    // with the value in 4 bytes.
    if (fishing->m_byCount1 != 0) {
        CAffairBlockWriter block(12);
        block.WriteDWord(fishing->m_dwValue);
        block.WriteDWord(fishing->m_byCount1);
        block.WriteDWord(fishing->m_byCount2);
        PushBlock(id, 264, block);
    } else if (fishing->m_dwValue == 0) {
        GetAffairStack().PushAffair(id, 262, nullptr);
    } else {
        CAffairBlockWriter block(4);
        block.WriteDWord(fishing->m_dwValue);
        PushBlock(id, 263, block);
    }
}

// The first value is the result kind. Kind 1 becomes an affair with item and count, two kinds have
// a message of their own and return, and four choose a message that may be followed by a line
// about the item. Unknown kinds are ignored.
void CAppCharacterNotices::OnItemDatabase(void* pObject)
{
    auto* answer = dynamic_cast<CNotifyItemDB*>(static_cast<CObject*>(pObject));
    if (!answer) return;
    constexpr LONG kLineKind = 2;
    // The values arrive unsigned and are read as signed, so that the negative result kinds match
    // the cases below.
    const LONG kind = LONG(answer->m_dwValue1);
    const LONG item = LONG(answer->m_dwValue2);
    const LONG count = LONG(answer->m_dwValue3);
    DWORD message = 0;
    switch (kind) {
    case 1: {
        CAffairBlockWriter block(8);
        block.WriteLong(item);
        block.WriteLong(count);
        PushBlock(DWORD(m_core.GetMyCharacterId()), kAffairItemFound, block);
        return;
    }
    case -2206: PostSystemMessage(FormatGameMessage(29110), kLineKind); return;
    case -2106: {
        // The order is reversed against the notice: the count fills the first parameter of the
        // message and the item value the second.
        CParamDigit first(count);
        CParamDigit second(item);
        PostSystemMessage(FormatGameMessage(29100, &first, &second), kLineKind);
        return;
    }
    case -2203: message = 29101; break;
    case -2225: message = 29102; break;
    case -2211: message = 29103; break;
    case -2223: message = 29104; break;
    default: return;
    }
    PostSystemMessage(FormatGameMessage(message), kLineKind);
    // Item 0 means there is nothing to name, so the line about the item is left out.
    if (item == 0) return;
    CParamString name(LookupBaseItemName(item));
    // A count below 1 is not printed: the message then takes the name alone.
    if (count < 1) {
        PostSystemMessage(FormatGameMessage(29105, &name), -1);
    } else {
        CParamDigit n(count);
        PostSystemMessage(FormatGameMessage(29106, &name, &n), -1);
    }
}

// Marks one kind of detail as needed again and clears its loaded bit, so the character no longer
// counts as having it. Find is used because a character may still be loading. The kind is the
// sub-code less 59: 61 gives 2, 62 gives 3 and 63 gives 4.
void CAppCharacterNotices::OnDetailReset(int nSubtype, LONG id)
{
    CCoreCharacter* c = Find(id);
    if (!c) return;
    // 61 the action, 62 the land outline, 63 the sea outline.
    const int kind = nSubtype - 59;
    c->NeedDetail(kind);
    c->ClearStateFlags(CharaDetailLoadedBit(kind));
}
