/*
 * Applies the category 101 notices to the characters of the game core, to the area record and to
 * the load flags. OnGameNotice hands a notice to the kRoutes table, where the sub-code picks the
 * handler; a handler that serves several sub-codes also receives the notice and branches on its
 * subtype. Handlers that change a character look it up by id first and usually drop the notice
 * when the lookup gives null, so nothing is kept for later. What the player should see or hear
 * mostly goes to the shared affair stack, with its values packed into a block by
 * CAffairBlockWriter and queued through PushBlock. Changes of scene or screen leave through
 * m_outlets.
 */
#include "game/routing/characternotices.h"

#include <cmath>

#include "data/gamecore.h"
#include "game/routing/communityhost.h"
#include "data/formatmsg.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "game/model/itemname.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"
#include "net/protocol/notify_login.h"

namespace {

constexpr int kBazaarWindow = 30111;
constexpr WORD kAffairBlackoutOther = 257;
constexpr WORD kAffairBlackoutOwn = 256;
constexpr WORD kAffairBazaar = 258;
// This and kAffairTrace are bases: OnFollowText adds a mode of 0 to 7, so the follow texts use 280
// to 287 and the trace texts 272 to 279. The company text at 288 comes right after, which leaves
// no room for an eighth mode number.
constexpr WORD kAffairFollow = 280;
constexpr WORD kAffairTrace = 272;
constexpr WORD kAffairCompanyText = 288;
constexpr WORD kAffairItemFound = 292;

// Turns a notice's vector into a plain float array, the form in which the character operations
// below take positions and directions.
struct SVec {
    float v[4];
    explicit SVec(const D3DXVECTOR4& d) { CopyVector(v, d); }
};

// Pointer and size are read here, so the caller must have written all its fields before the call.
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

void CLoadFlags::Rebuild(const DWORD words[WORDS])
{
    // Set can only switch bits on, so without this the flags of an earlier notice would survive
    // the rebuild.
    Clear();
    // The words carry 320 bits for 300 flags, so the last 20 fold back onto flags 0 to 19: bit
    // 305, which is bit 17 of word 9, sets flag 5.
    for (int bit = 0; bit < WORDS * 32; ++bit)
        if (words[bit / 32] & (1u << (bit % 32))) Set(bit % FLAGS);
}

BOOL CLoadFlags::IsSet(int flag) const
{
    // The range test comes before the index is formed, so a flag outside 0 to 299 reads as not
    // set. Flag 40 is bit 8 of word 1.
    if (flag < 0 || flag >= FLAGS) return FALSE;
    return (m_dwWords[flag / 32] >> (flag % 32)) & 1u ? TRUE : FALSE;
}

void CLoadFlags::Set(int flag)
{
    // A flag outside the range is ignored without a sign to the caller.
    if (flag >= 0 && flag < FLAGS) m_dwWords[flag / 32] |= 1u << (flag % 32);
}

// ---- Lookups ---------------------------------------------------------------------

CCoreCharacter* CCharacterNotices::Find(LONG id) const { return m_core.FindCharacter(int(id)); }

// Folds a missing character and one that is not ready into a single null, so handlers need one
// test. A notice that comes too early for its character is therefore dropped, not delayed.
CCoreCharacter* CCharacterNotices::FindReady(LONG id) const
{
    CCoreCharacter* character = Find(id);
    return character && character->IsActiveAndLoaded() ? character : nullptr;
}

CCoreCharacter* CCharacterNotices::OwnReady() const
{
    CCoreCharacter* own = FindReady(m_core.GetMyCharacterId());
    // The id match alone is not enough: the character found must also regard itself as the own
    // one.
    return own && own->IsOwnCharacter() ? own : nullptr;
}

// ---- The receive table ----------------------------------------------------------

// 20 and 81 carry nothing the handler takes; 41 (observation), 55 and 56
// (magic) are read by the scenes' own parts.
const SNoticeRoute<CCharacterNotices> CCharacterNotices::kRoutes[] = {
    NoticeRoute<&CCharacterNotices::OnText>(kCategory, 1),
    NoticeRoute<&CCharacterNotices::OnText>(kCategory, 2),
    NoticeRoute<&CCharacterNotices::OnText>(kCategory, 3),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 4),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 5),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 6),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 7),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 8),
    NoticeRoute<&CCharacterNotices::OnFieldChange>(kCategory, 9),
    NoticeRoute<&CCharacterNotices::OnStatus>(kCategory, 10),
    NoticeRoute<&CCharacterNotices::OnCommandExec>(kCategory, 11),
    NoticeRoute<&CCharacterNotices::OnTrouble>(kCategory, 12),
    NoticeRoute<&CCharacterNotices::OnShipTrouble>(kCategory, 13),
    NoticeRoute<&CCharacterNotices::OnCondition>(kCategory, 14),
    NoticeRoute<&CCharacterNotices::OnCondition>(kCategory, 15),
    NoticeRoute<&CCharacterNotices::OnCondition>(kCategory, 16),
    NoticeRoute<&CCharacterNotices::OnUserState>(kCategory, 17),
    NoticeRoute<&CCharacterNotices::OnAppeal>(kCategory, 18),
    NoticeRoute<&CCharacterNotices::OnAppealComment>(kCategory, 19),
    NoticeRoute<&CCharacterNotices::OnAppear>(kCategory, 21),
    NoticeRoute<&CCharacterNotices::OnDisappear>(kCategory, 22),
    NoticeRoute<&CCharacterNotices::OnRefresh>(kCategory, 23),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 24),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 25),
    NoticeRoute<&CCharacterNotices::OnShip>(kCategory, 26),
    NoticeRoute<&CCharacterNotices::OnShip>(kCategory, 27),
    NoticeRoute<&CCharacterNotices::OnShip>(kCategory, 28),
    NoticeRoute<&CCharacterNotices::OnShip>(kCategory, 29),
    NoticeRoute<&CCharacterNotices::OnShip>(kCategory, 30),
    NoticeRoute<&CCharacterNotices::OnMark>(kCategory, 31),
    NoticeRoute<&CCharacterNotices::OnSailrate>(kCategory, 32),
    NoticeRoute<&CCharacterNotices::OnSailrate>(kCategory, 33),
    NoticeRoute<&CCharacterNotices::OnShipFollow>(kCategory, 34),
    NoticeRoute<&CCharacterNotices::OnSkillUse>(kCategory, 35),
    NoticeRoute<&CCharacterNotices::OnSkillAttention>(kCategory, 36),
    NoticeRoute<&CCharacterNotices::OnOutsight>(kCategory, 37),
    NoticeRoute<&CCharacterNotices::OnAction>(kCategory, 38),
    NoticeRoute<&CCharacterNotices::OnBazaar>(kCategory, 39),
    NoticeRoute<&CCharacterNotices::OnBlackout>(kCategory, 40),
    NoticeRoute<&CCharacterNotices::OnCreature>(kCategory, 42),
    NoticeRoute<&CCharacterNotices::OnFishing>(kCategory, 43),
    NoticeRoute<&CCharacterNotices::OnFishing>(kCategory, 44),
    NoticeRoute<&CCharacterNotices::OnCompanyValue>(kCategory, 45),
    NoticeRoute<&CCharacterNotices::OnCompanyText>(kCategory, 46),
    NoticeRoute<&CCharacterNotices::OnWarp>(kCategory, 47),
    NoticeRoute<&CCharacterNotices::OnTraceTarget>(kCategory, 48),
    NoticeRoute<&CCharacterNotices::OnTraceText>(kCategory, 49),
    NoticeRoute<&CCharacterNotices::OnEmotion>(kCategory, 50),
    NoticeRoute<&CCharacterNotices::OnAffair>(kCategory, 51),
    NoticeRoute<&CCharacterNotices::OnAreaValue>(kCategory, 52),
    NoticeRoute<&CCharacterNotices::OnLoadFlags>(kCategory, 53),
    NoticeRoute<&CCharacterNotices::OnStrAffair>(kCategory, 54),
    NoticeRoute<&CCharacterNotices::OnDetailReset>(kCategory, 61),
    NoticeRoute<&CCharacterNotices::OnDetailReset>(kCategory, 62),
    NoticeRoute<&CCharacterNotices::OnDetailReset>(kCategory, 63),
    NoticeRoute<&CCharacterNotices::OnFortune>(kCategory, 65),
    NoticeRoute<&CCharacterNotices::OnSkillUse>(kCategory, 67),
    NoticeRoute<&CCharacterNotices::OnItemDatabase>(kCategory, 69),
    NoticeRoute<&CCharacterNotices::OnOtherBattle>(kCategory, 71),
    NoticeRoute<&CCharacterNotices::OnLogout>(kCategory, 99),
};

void CCharacterNotices::OnGameNotice(const SGameNotice& notice) { RunNoticeRoute(kRoutes, *this, notice); }

// ---- The sub-codes -----------------------------------------------------------------

void CCharacterNotices::OnText(const SGameNotice& notice, const CServerMessageNotifyObj& text)
{
    // The final branch serves sub-code 3, the one that also passes on an id and a name. It relies
    // on the table sending nothing but 1, 2 and 3 here.
    if (notice.subtype == 1)
        PostSystemMessage(text.m_strText, text.m_nOption);
    else if (notice.subtype == 2)
        PostInfoMessage(text.m_strText, text.m_nOption);
    else
        PostServerMessage(DWORD(text.m_nCharaID), text.m_strName, text.m_strText, text.m_nOption);
}

void CCharacterNotices::OnCommandExec(const CCharaCommandExecNotifyObj& n)
{
    if (CCoreCharacter* c = FindReady(n.GetCharaID())) c->m_values.byCommandExec = n.m_byValue;
}

void CCharacterNotices::OnTrouble(const CCharaTroubleNotifyObj& n)
{
    if (CCoreCharacter* c = FindReady(n.GetCharaID())) c->m_values.dwTrouble = n.m_dwValue;
}

void CCharacterNotices::OnShipTrouble(const CCharaShipTroubleNotifyObj& n)
{
    if (CCoreCharacter* c = FindReady(n.GetCharaID())) c->m_values.byShipTrouble = n.m_byValue;
}

// 14 the condition flags, 15 the condition value, 16 both.
void CCharacterNotices::OnCondition(const SGameNotice& notice, const CCharaConditionNotifyObj& n)
{
    CCoreCharacter* c = FindReady(n.GetCharaID());
    if (!c) return;
    // The tests are negated so that 16 passes both. Another sub-code routed here would write both
    // values too.
    if (notice.subtype != 15) c->m_values.wConditionFlags = n.m_wCondition;
    if (notice.subtype != 14) c->m_values.dwConditionValue = n.m_dwValue;
}

void CCharacterNotices::OnUserState(const CCharaUserStateNotifyObj& n)
{
    if (CCoreCharacter* c = FindReady(n.GetCharaID())) c->m_values.byUserState = n.m_byState;
}

void CCharacterNotices::OnAppeal(const CCharaAppealNotifyObj& n)
{
    if (CCoreCharacter* c = FindReady(n.GetCharaID())) c->SetAppealFlag(n.m_byAppeal);
}

void CCharacterNotices::OnAppealComment(const CCharaAppealCommentNotifyObj& n)
{
    if (CCoreCharacter* c = FindReady(n.GetCharaID())) c->m_values.strAppeal = n.m_strComment;
}

void CCharacterNotices::OnAppear(const CCharaNotifyBaseObj& n)
{
    // Find is used instead of FindReady because a character that is listed but still loading must
    // not be added a second time. A repeated notice leaves the existing character as it is.
    if (!Find(n.GetCharaID())) m_core.AddCharacter(int(n.GetCharaID()));
}

void CCharacterNotices::OnDisappear(const CCharaNotifyBaseObj& n)
{
    // The models are detached first, while the character with this id is still in the core's list.
    m_core.DetachCharacterModels(int(n.GetCharaID()));
    m_core.RemoveCharacter(int(n.GetCharaID()));
}

void CCharacterNotices::OnRefresh(const CCharaNotifyBaseObj& n) { m_core.RefreshCharacter(int(n.GetCharaID())); }

// The mark value of the own character.
void CCharacterNotices::OnMark(const CCharaStatusNotifyObj& status)
{
    CCoreCharacter* own = m_core.GetMyCharacter();
    // Sub-code 31 arrives in a full status record, but just this one value is taken from it; the
    // change mask is not consulted, unlike in OnStatus.
    if (own->IsDrawable()) own->m_values.nMark = LONG(status.m_dwValue6);
}

// 32 the sail emblem, 33 the ship's flag.
void CCharacterNotices::OnSailrate(const SGameNotice& notice, const CShipSailrateNotifyObj& n)
{
    CCoreCharacter* own = m_core.GetMyCharacter();
    // Both sub-codes carry their value in the same byte, so the subtype alone decides whether it
    // is an emblem or a flag id.
    if (notice.subtype == 32)
        own->SetSailEmblem(n.m_bySailRate);
    else
        own->SetShipFlagId(n.m_bySailRate);
}

void CCharacterNotices::OnShipFollow(const CShipFollowNotifyObj& n)
{
    OnFollowText(kAffairFollow, n.m_nState, n.m_strName1, n.m_strName2);
}

void CCharacterNotices::OnSkillAttention(const CSkillAttentionNotifyObj& n)
{
    if (CCoreCharacter* own = OwnReady())
        for (INT_PTR i = 0; i < n.m_arrValues.GetSize(); ++i) own->MarkSkillAttention(n.m_arrValues[i]);
}

void CCharacterNotices::OnOutsight(const CCharaOutsightNotifyObj& n)
{
    // GetNext returns the id and moves pos on, which is why the loop has no step of its own. An
    // empty list starts with a null position and hides no one.
    for (POSITION pos = n.GetHeadPosition(); pos;) m_core.HideCharacter(int(n.GetNext(pos)));
}

void CCharacterNotices::OnBazaar(const CCharaBazaarNotifyObj& n)
{
    CCommandController* controller = GetCommandController();
    // An open bazaar window has its command ended before the new affair is queued, and a missing
    // controller merely skips this step.
    if (controller && controller->FindWindow(kBazaarWindow)) controller->EndCommand();
    // The buffer takes its size from the record type, and the same size goes to the affair stack,
    // so a change to SRecord carries through both.
    BYTE record[sizeof(CCharaBazaarNotifyObj::SRecord)];
    n.CopyOut(record);
    GetAffairStack().PushAffairData(DWORD(m_core.GetMyCharacterId()), kAffairBazaar, record, sizeof record);
}

void CCharacterNotices::OnBlackout(const CCharaBlackoutNotifyObj& n)
{
    CCoreCharacter* c = FindReady(n.GetCharaID());
    if (!c) return;
    // For another character a bare affair without values is enough; the return keeps the player's
    // own screen out of it.
    if (!c->IsOwnCharacter()) {
        GetAffairStack().PushAffair(DWORD(c->GetId()), kAffairBlackoutOther, nullptr);
        return;
    }
    // The blackout control shows message 4351, with 4352 below it when the
    // first value is set or the second above 0; the affair tells the player.
    CString text = FormatGameMessage(4351);
    // The second value is compared as signed: 0xFFFFFFFF reads as -1 and adds no line, while an
    // unsigned test would take it for a large positive number. The first value counts whenever it
    // is not zero.
    if (n.m_dwValue1 != 0 || LONG(n.m_dwValue2) > 0) text += CString(u"\n") + FormatGameMessage(4352);
    m_outlets.StartBlackout(text);
    // Eight bytes for the two 32-bit values, which go out unchanged and in the notice's order.
    CAffairBlockWriter block(8);
    block.WriteDWord(n.m_dwValue1);
    block.WriteDWord(n.m_dwValue2);
    PushBlock(DWORD(c->GetId()), kAffairBlackoutOwn, block);
}

void CCharacterNotices::OnCreature(const CCreatureNotifyObj& n)
{
    if (CCoreCharacter* c = FindReady(LONG(n.m_dwCreature))) c->StartCreatureEffect();
}

void CCharacterNotices::OnCompanyValue(const CCharaCompanyNotifyObj& n)
{
    m_core.GetMyCharacter()->SetCompanyValue(LONG(n.m_dwValue));
}

void CCharacterNotices::OnCompanyText(const CCharaCompanyNotifyObj& n)
{
    // Without a name nothing is queued, so the value that came with it is dropped as well.
    if (n.m_strCompanyName.IsEmpty()) return;
    // Two bytes for each UTF-16 unit of the name, four for the value and two for the terminator: a
    // name of 5 units needs 2 * 5 + 6 = 16 bytes.
    CAffairBlockWriter block(2 * DWORD(n.m_strCompanyName.GetLength()) + 6);
    block.WriteDWord(n.m_dwValue);
    block.WriteText(n.m_strCompanyName);
    PushBlock(DWORD(m_core.GetMyCharacterId()), kAffairCompanyText, block);
}

// The warp notice: the screen goes dark while the own character is moved.
void CCharacterNotices::OnWarp(const CCharaNotifyBaseObj&)
{
    if (OwnReady()) m_outlets.StartWarp();
}

void CCharacterNotices::OnTraceTarget(const CCharaNotifyTraceObj& n)
{
    if (CCoreCharacter* own = OwnReady()) own->m_values.nTraceTarget = LONG(n.m_dwCharaID);
}

void CCharacterNotices::OnTraceText(const CCharaNotifyTraceObj& n)
{
    OnFollowText(kAffairTrace, n.m_nState, n.m_strName1, n.m_strName2);
}

void CCharacterNotices::OnEmotion(const CNPCEmotionNotifyObj& n)
{
    CCoreCharacter* c = Find(LONG(n.m_dwCharaID));
    // Visibility is tested here instead of readiness. The own character is left out, so its action
    // code is not changed by this notice.
    if (c && c->IsVisible() && !c->IsOwnCharacter()) c->SetActionCode(int(n.m_nEmotion));
}

void CCharacterNotices::OnAffair(const CCharaAffairNotifyObj& n)
{
    GetAffairStack().PushAffair(DWORD(n.GetCharaID()), n.m_wAffairCode, n.m_byParams);
}

// Writes the value and its mode but leaves dwAreaId alone, just as OnFieldChange sets the id and
// leaves these two alone.
void CCharacterNotices::OnAreaValue(const CFieldNotifyObj& n) { m_area.SetAreaValue(n.m_dwAreaValue, n.m_byAreaCode); }

void CCharacterNotices::OnLoadFlags(const CLoadNotifyObj& n) { m_loadFlags.Rebuild(n.m_dwExtra); }

// The raw bytes, then the text: written with bounds, the text cut at a
// character boundary with its terminator.
void CCharacterNotices::OnStrAffair(const CCharaStrAffairNotifyObj& n)
{
    CAffairBlockWriter block(kStrAffairBlockSize);
    // The length comes from the notice and is cut to the size of the array it describes, so the
    // copy below cannot read beyond m_byParams. The text follows directly after these bytes, so
    // where it starts depends on this length.
    const DWORD raw = n.m_dwParamLength < DWORD(CCharaStrAffairNotifyObj::PARAM_SIZE)
                          ? n.m_dwParamLength
                          : DWORD(CCharaStrAffairNotifyObj::PARAM_SIZE);
    block.WriteBytes(n.m_byParams, raw);
    block.WriteText(n.m_strText);
    PushBlock(DWORD(n.GetCharaID()), n.m_wAffairCode, block);
}

void CCharacterNotices::OnFortune(const CFortuneNotifyObj& n)
{
    if (CCoreCharacter* own = OwnReady()) {
        own->m_values.nFortune[0] = n.m_nFortune;
        own->m_values.nFortune[1] = n.m_nValue;
    }
}

// The battle the command target fights in, which the player watches.
void CCharacterNotices::OnOtherBattle(const CNotifyOtherBattle& n) { m_outlets.WatchBattle(n); }

void CCharacterNotices::OnLogout(const CLogoutNotifyObj& n) { m_outlets.OnLogout(n.m_dwCharaID); }

// One record serves all these sub-codes, and each uses just a part of it. The own character is
// treated apart: it is not snapped to its target by 4 and ignores 8, while 24 and 25 apply to it
// alone.
void CCharacterNotices::OnAction(const SGameNotice& notice, const CCharaActionNotifyObj& action)
{
    CCoreCharacter* c = FindReady(action.GetCharaID());
    if (!c) return;
    const SVec position(action.m_vPosition);
    const SVec direction(action.m_vDirection);
    CGameCore& core = m_core;
    switch (notice.subtype) {
    case 4:
        // Another character that is still walking when a motion arrives is first moved to the end
        // of its walk, so the motion plays at the destination and not halfway. In a land battle it
        // stays where it is.
        if (!c->IsOwnCharacter() && c->IsMoving() && !c->IsInLandBattle()) {
            // Placed at its move target, facing the target's way.
            const float angle = c->m_fMoveTargetAngle;
            // The angle is measured from the z axis towards x: 0 gives the direction (0, 0, 1) and
            // a quarter turn gives (1, 0, 0).
            const float facing[4] = {std::sin(angle), 0.0f, std::cos(angle), 0.0f};
            // A copy is handed to SetPlacement, so the call does not read the character's move
            // target while it changes that same character.
            const float target[4] = {c->m_vMoveTarget[0], c->m_vMoveTarget[1], c->m_vMoveTarget[2],
                                     c->m_vMoveTarget[3]};
            c->SetPlacement(target, facing);
            // The movement is cleared after the placement, because the target and angle used above
            // belong to it.
            c->ClearMovement();
        }
        c->PlayMotion(int(action.m_nAction));
        break;
    case 5: c->SetActionCode(int(action.m_nAction)); break;
    case 6: c->MoveTo(position.v, direction.v, action.m_fSpeed, 1); break;
    case 7: c->AdjustSpeedToward(position.v, action.m_fSpeed); break;
    case 8:
        if (!c->IsOwnCharacter()) c->WalkTo(position.v, direction.v);
        break;
    case 24:
        // The host can be null, so it is tested before it is asked for its main scene. At sea the
        // notice has no effect.
        if (c->IsOwnCharacter() && !core.IsAtSea() && core.GetHost() && core.GetHost()->HasMainScene())
            c->PlaceOnGround(position.v, direction.v);
        break;
    case 25:
        // The speed is fixed at 400 here; the one in the notice is not used, unlike for sub-code
        // 6.
        if (c->IsOwnCharacter()) c->MoveTo(position.v, direction.v, 400.0f, 1);
        break;
    case 38: c->m_values.nDisplayValue = action.m_nSubAction; break;
    default: break;
    }
}

void CCharacterNotices::OnFieldChange(const CFieldNotifyObj& field)
{
    CGameCore& core = m_core;
    // The old characters and objects go first, then the new field id is stored, and the outlet is
    // called last. Whatever it starts finds the core emptied and both ids already naming the new
    // field.
    core.ClearCharacters();
    core.ClearFieldObjects();
    m_area.dwAreaId = field.m_dwFieldID;
    core.SetNextFieldId(int(field.m_dwFieldID));
    m_outlets.OnFieldChange();
}

void CCharacterNotices::OnStatus(const CCharaStatusNotifyObj& status)
{
    CCoreCharacter* c = Find(status.GetCharaID());
    // KeepsStatus decides here, not readiness, so a character that is still loading can take its
    // values. Leaving at this point also skips the redraw of the fleet panel.
    if (!c || !c->KeepsStatus()) return;
    const DWORD mask = status.m_dwChangeMask;
    for (int field = 0; field < CHARA_STATUS_FIELDS; ++field) {
        // Bit n of the mask stands for field n, and the fields are applied in rising order. A mask
        // of 0x12 writes fields 1 and 4 and leaves the rest untouched.
        if (!(mask & (1u << field))) continue;
        switch (field) {
        case 0: c->SetStatusField(0, LONG(status.m_dwStatus1)); break;
        case 1:
        case 2:
        case 3:
        case 4:
            // Fields 1 to 4 read m_nGauge[0] to m_nGauge[3]. When field 1 is 0 and bit 4 is set as
            // well, field 4 is zeroed first and then receives its own value later in the loop, so
            // the notice's value stands.
            c->SetStatusField(field, status.m_nGauge[field - 1]);
            // Field 1 at 0 takes field 4 with it.
            if (field == 1 && status.m_nGauge[0] == 0) c->SetStatusField(4, 0);
            break;
        case CHARA_STATUS_GAUGE2_MAXIMUM: {
            CCoreCharacter::SGauge& gauge = c->m_gauge[1];
            gauge.nMaximum = status.m_wCounter[5];
            // The current value is only ever lowered: at 80, a new maximum of 50 brings it to 50,
            // while a maximum of 100 leaves it at 80.
            if (gauge.nCurrent > gauge.nMaximum) gauge.nCurrent = gauge.nMaximum;
            break;
        }
        case CHARA_STATUS_GAUGE1: {
            CCoreCharacter::SGauge& gauge = c->m_gauge[0];
            gauge.nMaximum = status.m_nGauge6;
            // Current and maximum come from the same notice, and the current value is capped: 120
            // with a maximum of 100 is stored as 100.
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
            // This must run before the field is written below: the character still holds its old
            // condition here, and the new bits are passed beside it.
            if (m_core.IsFieldKind0()) QueueConditionChangeAffair(*c, int(status.GetPackedStateBits()));
            c->SetStatusField(field, LONG(status.m_dwPackedState));
            break;
        case 18: c->SetStatusField(18, status.m_wCounter7); break;
        // The index field - 5 fits fields 5 to 9, which read counters 0 to 4; counter 5 is the
        // gauge maximum handled above. A field with a higher number needs its own case.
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
    // Written as a negated comparison so that a duration that is not a number is caught along with
    // zero and negative ones, before the division below.
    if (!(ship.m_fDuration > 0.0f)) return 0.0f;
    const float dx = ship.m_vPath[2].x - ship.m_vPath[0].x;
    const float dz = ship.m_vPath[2].z - ship.m_vPath[0].z;
    // Measures the straight line from the first key to the last on the ground plane; height and
    // the middle key do not count. Keys 30 apart in x and 40 in z with a duration of 10 give 50 /
    // 10 = 5.
    return std::sqrt(dx * dx + dz * dz) / ship.m_fDuration;
}

}  // namespace

// The switch decides how the ship moves: 28 halts it at a place, 30 turns it or puts it on a
// course, and 26, 27 and 29 take the default and always follow the course. Emblem, flag, count and
// code are then set in the same way for each of them.
void CCharacterNotices::OnShip(const SGameNotice& notice, const CShipNotifyObj& ship)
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
    switch (notice.subtype) {
    case 28: {
        c->SetShipState(int(ship.m_dwMoveKind));
        // The emblem is 0 just while the ship is placed and halted; the announced one is set after
        // the switch.
        c->SetSailEmblem(0);
        c->SetPlacement(position.v, direction.v);
        c->StopShip();
        const LONG angle = core.GetHost() ? core.GetHost()->DirectionToAngle(direction.v) : 0;
        // The host gives the angle in the server's units, and without a host it is 0. An angle of
        // 45 becomes about -1.571 radians, a quarter turn.
        c->TurnShip(position.v, float(angle) * kDirectionUnit);
        break;
    }
    case 30:
        // This returns instead of breaking, so ashore the emblem, flag and count below stay
        // unchanged too.
        if (!core.IsAtSea()) return;
        // A course slower than 1 counts as standing still, and the ship turns on the spot. A
        // notice without a duration also ends up here, since its speed is given as 0.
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
    // Without the extra the ship keeps its present code, but the ship bit is written in either
    // case.
    if (ship.m_dwExtraPresent) c->SetShipCode(int(ship.GetExtraLow()));
    c->SetShipBit(int(ship.GetExtraHigh()));
}

// The mode chooses both the affair code and what goes with it: 2, 4 and 7 send no text, 6 sends
// both names, and 0, 1, 3 and 5 send the first. A follow notice of mode 6 queues 286 with two
// names, a trace notice of mode 2 queues 274 alone.
void CCharacterNotices::OnFollowText(WORD base, LONG mode, const CString& first, const CString& second)
{
    // Keeps the code inside its group of eight; a follow mode of 8 would otherwise come out as
    // 288, the company text.
    if (mode < 0 || mode > 7) return;
    const DWORD own = DWORD(m_core.GetMyCharacterId());
    const WORD code = WORD(base + mode);
    switch (mode) {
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

void CCharacterNotices::OnSkillUse(const SGameNotice& notice, const CSkillUseNotifyObj& skill)
{
    const CSkillUseNotifyObj* use = &skill;
    // The affair is queued before the character is looked up, so it goes out even when that
    // character is not ready. Sub-code 67 and a skill of 0 skip it and just refresh the slots
    // below.
    if (notice.subtype == 35 && use->m_wSkill != 0) {
        if (use->m_dwTarget != 0)
            GetAffairStack().PushItemAffair(DWORD(use->GetCharaID()), use->m_wSkill, use->m_dwTarget);
        else
            GetAffairStack().PushSkillAffair(DWORD(use->GetCharaID()), use->m_wSkill);
    }
    CCoreCharacter* c = FindReady(use->GetCharaID());
    if (!c) return;
    // All three slots are overwritten by each notice, so an entry of zeros replaces what the slot
    // held.
    for (int i = 0; i < 3; ++i) c->SetSkillSlot(i, use->m_entries[i].wLow, use->m_entries[i].wHigh);
    if (c->IsOwnCharacter()) c->StampActivityTime();
}

void CCharacterNotices::OnFishing(const SGameNotice& notice, const CFishingDataNotifyObj& data)
{
    const CFishingDataNotifyObj* fishing = &data;
    constexpr int kFishingPop = 131211;
    constexpr float kFishingPopSeconds = 5.0f;
    IAffairCues& cues = GetAffairStack().GetCues();
    // Sub-code 43 acts at once on a ready character and returns; 44 continues below and queues its
    // affair by id without any lookup.
    if (notice.subtype == 43) {
        CCoreCharacter* c = FindReady(LONG(fishing->m_dwCharaID));
        if (!c) return;
        // At sea the plate appears for any ready character, ashore just for the own one, while the
        // others show no more than the action. The sound is for the own character in both places.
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
    // The first count decides before the value does. A value of 500 with counts 2 and 5 queues 264
    // with all three numbers, the same value with a first count of 0 queues 263 with 500 alone,
    // and value and first count both 0 queue 262 without a block.
    if (fishing->m_byCount1 != 0) {
        // Both counts are bytes in the notice but are written as 32-bit values, hence three times
        // four bytes.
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

void CCharacterNotices::OnItemDatabase(const CNotifyItemDB& itemAnswer)
{
    const CNotifyItemDB* answer = &itemAnswer;
    constexpr LONG kLineKind = 2;
    // The answer code arrives unsigned, and the failures are negative: 4294965190 becomes -2106
    // through this cast and can match its case.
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
        // The two numbers go into this message in reverse: with item 3 and count 10 the first
        // parameter is 10 and the second 3.
        CParamDigit first(count);
        CParamDigit second(item);
        PostSystemMessage(FormatGameMessage(29100, &first, &second), kLineKind);
        return;
    }
    // These four codes choose a message and go on to the lines below the switch, which may add a
    // second one about the item. Other codes not listed here end without any message.
    case -2203: message = 29101; break;
    case -2225: message = 29102; break;
    case -2211: message = 29103; break;
    case -2223: message = 29104; break;
    default: return;
    }
    PostSystemMessage(FormatGameMessage(message), kLineKind);
    // An item of 0 means there is nothing to name, so the first message stands alone.
    if (item == 0) return;
    CParamString name(LookupBaseItemName(item));
    // A count of 0 or less selects the text that takes the name alone; from 1 upwards the count is
    // given as well.
    if (count < 1) {
        PostSystemMessage(FormatGameMessage(29105, &name), -1);
    } else {
        CParamDigit n(count);
        PostSystemMessage(FormatGameMessage(29106, &name, &n), -1);
    }
}

void CCharacterNotices::OnDetailReset(const SGameNotice& notice, const CCharaNotifyBaseObj& chara)
{
    CCoreCharacter* c = Find(chara.GetCharaID());
    if (!c) return;
    // 61 the action, 62 the land outline, 63 the sea outline.
    const int kind = notice.subtype - 59;
    // Sub-codes 61, 62 and 63 arrive here as kinds 2, 3 and 4. The detail is requested again and
    // its loaded bit is cleared, so what the character already has no longer counts as loaded.
    c->NeedDetail(kind);
    c->ClearStateFlags(CharaDetailLoadedBit(kind));
}
