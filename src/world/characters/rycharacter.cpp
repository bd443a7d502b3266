/*
 * Keeps the state of one character on land and at sea and answers questions about it: whether it
 * shows, can be targeted or is hit by a ray, how its sail is set, how far its cannons reach.
 * Values received for the character lie in m_values; the appearance methods push them into a land
 * or ship model, which is held by bare pointer and linked back to the character, so detaching and
 * destruction must break that link. The display tests build on each other, IsDrawable under
 * IsVisible under HitTest and ProjectToScreen. World, records and surroundings may be null, and
 * the code then falls back to a neutral answer. UpdateCharacters steps the characters of a list
 * each frame.
 */
#include "world/characters/rycharacter.h"

#include <algorithm>
#include <new>

#include "engine3d/core/camera.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "draw2d/screenfade.h"
#include "game/affairs/affairstack.h"
#include "game/model/battlestate.h"
#include "game/model/party.h"
#include "net/protocol/rysocket.h"
#include "world/characters/characontroller.h"
#include "world/characters/characore.h"
#include "world/characters/charatables.h"
#include "world/characters/charavec.h"

namespace {

// The sea-creature table: model number and behaviour number per row.
constexpr int kCreatureRows = 3;
constexpr int kCreatures[kCreatureRows][2] = {{208, 20800}, {208, 21000}, {209, 20900}};

// In seconds, like the lengths the server sends: the clocks count milliseconds, so the users
// multiply by 1000 and a default day wraps at 180000.
constexpr DWORD kDefaultDaySeconds = 180;
constexpr int kParamDay = 16;
constexpr int kParamMonth = 17;
constexpr int kParamYear = 18;
// Appearance mask of an attached land model: body, parts 0 and 1, part
// slots 2 to 5 and the held items.
constexpr DWORD kLandModelMask = 7943;
// While this client flag is set, IsDrawable lets through characters that take no part in a running
// sea battle.
constexpr DWORD kClientFlagShowAll = 4;

// An urgent character's models see their resources at once: the resource
// manager's loads turn synchronous while they take its appearance.
void SetLoadsSynchronous(BOOL on)
{
    if (CResourceManager* resources = FindResourceManager()) resources->SetSynchronous(on);
}

// Falls back when the server has not sent the parameter, and sets value again in case the failed
// lookup wrote to it. A length of 0 becomes 1 because callers divide by it and take remainders.
DWORD WorldLength(int parameter, DWORD fallback)
{
    DWORD value = fallback;
    if (GetCharaWorld() && !(GetCharaRecords() && GetCharaRecords()->GetWorldParameter(parameter, &value)))
        value = fallback;
    return value == 0 ? 1 : value;
}

// The first byte lands in the lowest bits: bytes 0x10, 0x20, 0x30 give 0x302010. The top byte
// stays 0.
DWORD Colour(const SCharaLookEntry& entry)
{
    return DWORD(entry.byColour[0]) | DWORD(entry.byColour[1]) << 8 | DWORD(entry.byColour[2]) << 16;
}

}  // namespace

BOOL IsAtSea()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core && core->IsAtSea() ? TRUE : FALSE;
}

// -1 without a game core, which keeps that case apart from area kind 0, a real kind that other
// tests here look for.
int GetCurrentFieldKind()
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetCurrentAreaKind() : -1;
}

// The list in work doubles as the mark of a running step: if it is not empty on entry, an outer
// call is still walking it. It must be empty between steps, so the clear at the end has to stay;
// it also keeps the capacity for the next frame.
void UpdateCharacters(CRyCharacterList& characters, float dt, std::vector<CRyCharacter*>& work)
{
    // A step started from a handler of another one collects into a list of
    // its own: the outer step still walks `work`.
    if (!work.empty()) {
        std::vector<CRyCharacter*> own;
        UpdateCharacters(characters, dt, own);
        return;
    }
    // Collected first: an update may not change the list, but a handler
    // reached from it could.
    for (const auto& [id, character] : characters)
        if (auto* c = dynamic_cast<CRyCharacter*>(character)) work.push_back(c);
    for (std::size_t i = 0; i < work.size(); ++i) work[i]->Update(dt);
    work.clear();
}

CCoreCharacter* CRyCharacter::Create(int id) { return new (std::nothrow) CRyCharacter(id); }

CRyCharacter::CRyCharacter(int id) : CCoreCharacter(id)
{
    m_curve.Allocate(4);
    Reset();
    SetId(id);
}

CRyCharacter::~CRyCharacter()
{
    // The controller goes first because it was built on a reference to this character. The models
    // outlive the character, so their back links are cut before they can call into a destroyed
    // object.
    DeleteController();
    if (m_pLandModel) m_pLandModel->SetCharacter(nullptr);
    if (m_pShipModel) m_pShipModel->SetCharacter(nullptr);
}

void CRyCharacter::Reset()
{
    // Saved before the base reset and set again after it, so the character keeps its id whatever
    // that reset does.
    const int id = GetId();
    CCoreCharacter::Reset();
    SetId(id);
    SetKindByte(0);
    using namespace charavec;
    Set(m_vPosition, 0, 0, 0, 1);
    Set(m_vMoveTarget, 0, 0, 0, 1);
    Set(m_vHeading, 0, 0, 0, 0);
    Set(m_vGoalFacing, 0, 0, 0, 0);
    m_nOpponent = 0;
    m_dwProtection = 0;
    m_wRatioValue[0] = m_wRatioValue[1] = 0;
    m_wRatioMaximum = 0;
    m_dwTimeOfDay = m_dwTimeOfYear = m_dwElapsed = 0;
    // Only forgets the pointers; it does not cut the models' back links. DetachLandModel,
    // DetachShipModel or ReleaseModels do that and need the pointers still set.
    m_pLandModel = nullptr;
    m_pShipModel = nullptr;
    m_pEffect = nullptr;
    // The controller is not deleted here: the main scene deletes the own
    // character's controller when it ends.
    m_pLandControl = nullptr;
    m_nPose = 0;
    m_nAction = -1;
    m_nRequestedAction = -1;
    m_nPendingAction = -1;
    m_nRequestedPose = 0;
    m_nOverlay = -1;
    m_bSettled = TRUE;
    m_fMotionTime = 0.0f;
    m_bMoving = FALSE;
    m_fSpeed = m_fTargetSpeed = 0.0f;
    m_fMoveTimer = -1.0f;
    m_fTurnTimer = -1.0f;
    m_nSail = m_nSailAngle = -1;
    // Negative means no override. A 0 here would count as a real setting and hide m_nSail.
    m_nSailOverride[0] = m_nSailOverride[1] = -1;
    m_nSailAngleOverride[0] = m_nSailAngleOverride[1] = -1;
    m_nSailingState = -1;
    m_bFollowFlag = FALSE;
    m_bySeaCondition[0] = m_bySeaCondition[1] = 0;
    m_nFaceMode = 0;
    m_nFaceTarget = 0;
    m_nAutoFace = 0;
    m_route.clear();
    m_bKeyboardMode = FALSE;
    m_fCurveClock = 0.0f;
    m_fLastSegment = 0.0f;
    m_fApproachBlend = 0.0f;
    m_nShapeKind = -1;
    m_fShapeRadius = m_fShapeHeight = 0.0f;
    for (SCharaOutlineCopy& copy : m_outline) copy = SCharaOutlineCopy();
    m_bOutlineHeld[0] = m_bOutlineHeld[1] = FALSE;
    ClearStateFlags(0xFFFFFFFFu);
    StampActivityTime();
}

void CRyCharacter::ResetForField()
{
    // A lighter reset than Reset: movement, route, actions, pose and face mode go, while the
    // attached models and the world clock values stay.
    StopMove();
    m_route.clear();
    ClearActions();
    m_nPose = 0;
    m_nRequestedPose = 0;
    m_fTurnTimer = -1.0f;
    m_nFaceMode = 0;
}

// ---- Identity -----------------------------------------------------------------

BOOL CRyCharacter::IsSpecialKind() const
{
    // These kinds are picked, measured and projected through the shape built by RebuildPickShape,
    // not through a model.
    const BYTE kind = GetKind();
    return kind == 7 || kind == 8 || kind == 12;
}

BOOL CRyCharacter::IsInLandBattle() const
{
    // The member list answers for the own character; for others the place kind 5 is the sign.
    if (IsOwnCharacter()) return GetLandBattleMembers().IsActive();
    return GetPlaceKind() == 5;
}

BOOL CRyCharacter::IsInCardGame() const
{
    return IsOwnCharacter() && GetCharaWorld() && GetCharaWorld()->IsCardGameRunning();
}

int CRyCharacter::GetLandBattleState() const
{
    const CLandBattleMember* slot = GetLandBattleMembers().FindSlot(GetId());
    // A character without a slot and one whose state is 0 both give 0, so the result does not
    // prove membership.
    return slot ? int(slot->nState) : 0;
}

BOOL CRyCharacter::IsIdleAtSea() const
{
    if (GetSeaBattleState().IsActive() && m_nOpponent != 0) return FALSE;
    return !IsStopped();
}

BOOL CRyCharacter::IsGuarded() const
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    // The character's own protection value counts only in area kind 0 and while the game core's
    // switch is on.
    return core && core->GetCurrentAreaKind() == 0 && core->GetProtectionSwitch() != 0 && m_dwProtection != 0;
}
BOOL CRyCharacter::IsPartyLeader() const
{
    const CRyParty* party = GetAffairStack().GetParty();
    return party && party->IsLeader(DWORD(GetId()));
}

namespace {

// The player's party, as the application hands it to the affair queue.
BOOL IsInParty(int id)
{
    const CRyParty* party = GetAffairStack().GetParty();
    return party && party->Contains(DWORD(id));
}

}  // namespace

BOOL CRyCharacter::IsFollowingLeader() const
{
    // The flag alone is not enough: left set after the character leaves the party or area kind 0,
    // it has no effect.
    return m_bFollowFlag && GetCurrentFieldKind() == 0 && IsInParty(GetId());
}

BOOL CRyCharacter::FindFlagSlot(WORD key, int* index) const
{
    // Id 0 marks an empty slot, so a key of 0 finds nothing. On failure the index is 3, one past
    // the last slot, and callers must test the result before using it.
    for (int i = 0; i < 3; ++i) {
        const WORD held = m_values.skillSlot[i].wId;
        if (held != 0 && held == key) {
            if (index) *index = i;
            return TRUE;
        }
    }
    if (index) *index = 3;
    return FALSE;
}

LONG CRyCharacter::SumActiveBonuses()
{
    // Adds up how far each second value exceeds its level; a shortfall counts as 0 and does not
    // reduce the sum. Pairs 12, 5, 8 against levels 10, 7, 8 give 2 + 0 + 0 = 2.
    LONG sum = 0;
    for (int i = 0; i < 3; ++i) sum += std::max(LONG{0}, m_values.nLevelPair[i] - m_values.nLevel[i]);
    m_nActiveBonuses = sum;
    return sum;
}

void CRyCharacter::MarkSkillAttention(WORD key)
{
    int index = 0;
    if (FindFlagSlot(key, &index)) m_values.skillSlot[index].wValue = WORD(m_values.skillSlot[index].wValue | 1);
}

// Bits 12 to 14 say whether there is a creature, and bits 13 and 14 choose the row: 0x1000 gives
// row 0, 0x2000 row 1, 0x4000 row 2, 0x6000 gives -1.
int CRyCharacter::SeaCreatureRow(DWORD packed)
{
    if ((packed & 0x7000u) == 0) return -1;
    const int row = int((packed >> 13) & 3u);
    // Bits 13 and 14 together select a row past the table: no creature.
    return row < kCreatureRows ? row : -1;
}

BOOL CRyCharacter::SeaCreatureEntry(int row, int* model, int* behaviour)
{
    // On FALSE the two outputs are left untouched.
    if (row < 0 || row >= kCreatureRows) return FALSE;
    *model = kCreatures[row][0];
    *behaviour = kCreatures[row][1];
    return TRUE;
}

void CRyCharacter::SyncSeaCreatures()
{
    if (!GetCharaWorld()) return;
    const int row = SeaCreatureRow(GetPackedWord());
    const int held = GetCharaWorld()->CountSeaCreatures(GetId());
    int model = 0, behaviour = 0;
    // Creates only while none is held, so repeated calls do not pile up creatures. Those held stay
    // until all three bits are 0.
    if (row >= 0 && held == 0 && SeaCreatureEntry(row, &model, &behaviour))
        GetCharaWorld()->CreateSeaCreature(GetId(), model, behaviour, row);
    else if ((GetPackedWord() & 0x7000u) == 0 && held > 0)
        GetCharaWorld()->RemoveSeaCreatures(GetId());
}

BOOL CRyCharacter::NeedsExtraInfo() const
{
    const BYTE flags = m_values.byAppealFlags;
    // Bit 0x80 means the request is already out; without it the comment would be asked for again
    // as long as it is empty.
    return (flags & 0x01) && m_values.strComment.IsEmpty() && !(flags & 0x80);
}

BOOL CRyCharacter::RequestExtraInfo()
{
    CRySocket* socket = GetCharaSocket();
    if (!socket || socket->SendAppealCommentRequest(DWORD(GetId())) <= 0) return FALSE;
    // Marked only after a successful send, so a missing socket or a failed send leaves the request
    // open for another try.
    m_values.byAppealFlags = BYTE(m_values.byAppealFlags | 0x80);
    return TRUE;
}

// ---- Ratios and the world clock ------------------------------------------------

WORD CRyCharacter::ComputeRatio(WORD value, WORD maximum)
{
    // The ratio in tenths, rounded down: 55 of 100 gives 5. A maximum of 0 counts as 1, and the
    // cap keeps the result within a WORD, as 60000 over 1 would give 600000.
    const DWORD ratio = std::min<DWORD>(DWORD(value) * 10u / (maximum ? maximum : 1u), 65535u);
    // A small remainder must not look like nothing: 3 of 100 would round to 0 and is raised to 1.
    return WORD(ratio == 0 && value != 0 ? 1 : ratio);
}

WORD CRyCharacter::GetRatioA() const { return ComputeRatio(m_wRatioValue[0], m_wRatioMaximum); }
WORD CRyCharacter::GetRatioB() const { return ComputeRatio(m_wRatioValue[1], m_wRatioMaximum); }

void CRyCharacter::AdvanceClock(float dt)
{
    // A negative or zero step adds nothing, since converting a negative float to DWORD is
    // undefined. Fractions of a millisecond are dropped: 0.0167 s adds 16.
    const DWORD ms = dt > 0.0f ? DWORD(dt * 1000.0f) : 0u;
    m_dwTimeOfDay += ms;
    m_dwTimeOfYear += ms;
    m_dwElapsed += ms;
    // Wraps to the start of the day: with 180 s, 179990 + 16 becomes 6. The year wraps the same
    // way below, while m_dwElapsed keeps counting.
    m_dwTimeOfDay %= WorldLength(kParamDay, kDefaultDaySeconds) * 1000u;
    m_dwTimeOfYear %= WorldLength(kParamYear, 1) * 1000u;
}

float CRyCharacter::GetDayFraction() const
{
    return float(m_dwTimeOfDay) / (float(WorldLength(kParamDay, kDefaultDaySeconds)) * 1000.0f);
}

float CRyCharacter::GetYearFraction() const
{
    return float(m_dwTimeOfYear) / (float(WorldLength(kParamYear, 1)) * 1000.0f);
}

float CRyCharacter::GetMonthReal() const
{
    // Months count from 1 with a fraction: 250000 ms into the year with months of 100 s gives 3.5.
    // The cap at 13 holds when year and month lengths do not fit together.
    const float month = float(m_dwTimeOfYear) / (float(WorldLength(kParamMonth, 1)) * 1000.0f) + 1.0f;
    return std::min(month, 13.0f);
}

// ---- Sail ----------------------------------------------------------------------------

int CRyCharacter::GetSailSetting() const
{
    // Override 0 wins over override 1, and the plain setting counts only when both are negative.
    // GetSailAngle follows the same order.
    if (m_nSailOverride[0] >= 0) return m_nSailOverride[0];
    if (m_nSailOverride[1] >= 0) return m_nSailOverride[1];
    return m_nSail;
}

int CRyCharacter::GetSailAngle() const
{
    if (m_nSailAngleOverride[0] >= 0) return m_nSailAngleOverride[0];
    if (m_nSailAngleOverride[1] >= 0) return m_nSailAngleOverride[1];
    return m_nSailAngle;
}

// ---- Models ------------------------------------------------------------------------------

void CRyCharacter::AttachLandModel(ICharaLandModel* model)
{
    m_pLandModel = model;
    if (!model) return;
    // Linked before anything is applied, because the model calls back into the character. The mask
    // 7943 is 0x1F07, the bits ApplyAppearance tests; the pose is then updated with no time
    // passing, ahead of starting its motion.
    model->SetCharacter(this);
    ApplyAppearance(kLandModelMask);
    UpdatePose(0.0f);
    StartPoseMotion(TRUE);
}

void CRyCharacter::DetachLandModel()
{
    if (!m_pLandModel) return;
    // Actions and pose are cleared while the model is still linked, so a model attached later
    // starts from pose 0.
    ClearActions();
    m_nPose = 0;
    m_pLandModel->SetCharacter(nullptr);
    m_pLandModel = nullptr;
}

void CRyCharacter::AttachShipModel(ICharaShipModel* model)
{
    m_pShipModel = model;
    if (!model) return;
    model->SetCharacter(this);
    ApplyShipAppearance();
}

void CRyCharacter::DetachShipModel()
{
    if (!m_pShipModel) return;
    m_pShipModel->SetCharacter(nullptr);
    m_pShipModel = nullptr;
}

void CRyCharacter::ReleaseModels()
{
    DetachLandModel();
    DetachShipModel();
    m_pEffect = nullptr;
    // The sea creatures belong to the world, not to a model, so detaching the models would leave
    // them behind.
    if (GetCharaWorld() && GetCharaWorld()->CountSeaCreatures(GetId()) > 0)
        GetCharaWorld()->RemoveSeaCreatures(GetId());
}

void CRyCharacter::StartCreatureEffect()
{
    if (GetCharaWorld()) GetCharaWorld()->AttackWithSeaCreature(GetId());
}

BOOL CRyCharacter::IsLoadUrgent() const
{
    // Blocking loads are kept for the own character, a dark screen, where a stall does not show,
    // and characters in a battle. Others load in the background.
    if (IsOwnCharacter()) return TRUE;
    if (!GetCharaWorld()) return FALSE;
    if (GetScreenFade().IsDark()) return TRUE;
    if (IsAtSea()) return GetSeaBattleState().IsActive() && GetSeaBattleState().IsParticipantId(GetId());
    return IsInLandBattle();
}

void CRyCharacter::ApplyAppearance(DWORD mask)
{
    if (!m_pLandModel) return;
    // Asked once and kept, so that the switch back at the end matches the switch on even if the
    // answer changes in between.
    const BOOL urgent = IsLoadUrgent();
    if (urgent && GetCharaWorld()) SetLoadsSynchronous(TRUE);
    const SCharaLookEntry* body = m_values.body;
    const SCharaLookEntry* worn = m_values.worn;
    if (mask & 0x1) m_pLandModel->SetBody(body[0].wNumber, Colour(body[0]));
    // A change of part 0 also sets the body again, after the part.
    if (mask & 0x2) {
        m_pLandModel->SetPart(0, body[1].wNumber, Colour(body[1]));
        m_pLandModel->SetBody(body[0].wNumber, Colour(body[0]));
    }
    if (mask & 0x4) m_pLandModel->SetPart(1, body[2].wNumber, Colour(body[2]));
    // Bits 0x100 to 0x800 stand for worn entries 0 to 3, which go to part slots 2 to 5: 0x400 sets
    // slot 4 from worn[2].
    for (int i = 0; i < 4; ++i)
        if (mask & (0x100u << i)) m_pLandModel->SetPart(2 + i, worn[i].wNumber, Colour(worn[i]));
    if (mask & 0x1000) ApplyPoseItems();
    if (urgent && GetCharaWorld()) SetLoadsSynchronous(FALSE);
}

void CRyCharacter::ApplyShipAppearance()
{
    if (!m_pShipModel) return;
    const BOOL urgent = IsLoadUrgent();
    if (urgent && GetCharaWorld()) SetLoadsSynchronous(TRUE);
    const BYTE* b = m_values.byShipLook;  // bytes 1 to 8 are b[0] to b[7]
    const DWORD colour = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16;
    m_pShipModel->ApplyShipAppearance(b[3], b[4], m_values.nShipItem[1], b[5], m_values.byBaseCode, colour);
    if (urgent && GetCharaWorld()) SetLoadsSynchronous(FALSE);
}

int CRyCharacter::StartShotEffect(int effect)
{
    // With a land model attached the ship model is not asked; a hidden land model gives 0.
    if (m_pLandModel) return m_pLandModel->IsShown() ? m_pLandModel->StartShotEffect(effect) : 0;
    if (m_pShipModel) return m_pShipModel->PlayShotEffect(effect);
    return 0;
}

BOOL CRyCharacter::GetEyeHeight(float* height) const
{
    if (!m_pLandModel || m_pShipModel) return FALSE;
    return m_pLandModel->GetEyeHeight(height);
}

BOOL CRyCharacter::HasOverlayKind2() const { return GetCharaWorld() && GetCharaWorld()->HasOverlay(2, GetId()); }

BOOL CRyCharacter::IsModelIdle(BOOL atSea) const
{
    if (atSea) return m_pShipModel != nullptr;
    return m_pLandModel != nullptr && !IsModelActionReady();
}

// ---- Display tests ----------------------------------------------------------------------

BOOL CRyCharacter::IsDrawable() const
{
    if (!Has(KIND_IDENTITY) || !Has(KIND_STATE)) return FALSE;
    // During a sea battle, characters outside it are hidden unless the client flag shows them.
    if (GetCharaWorld() && GetSeaBattleState().IsActive() && !GetClientFlags().IsSet(kClientFlagShowAll) &&
        !GetSeaBattleState().IsParticipantId(GetId()))
        return FALSE;
    const BOOL atSea = IsAtSea();
    const int look = atSea ? KIND_SHIP_LOOK : KIND_LAND_LOOK;
    const int status = atSea ? KIND_SEA_STATUS : KIND_LAND_STATUS;
    // Received look data are enough, though the own character also needs its status. Failing that,
    // an attached model for the current place will do.
    if (Has(look) && (!IsOwnCharacter() || Has(status))) return TRUE;
    return atSea ? m_pShipModel != nullptr : m_pLandModel != nullptr;
}

BOOL CRyCharacter::IsVisible() const
{
    if (GetId() == 0) return FALSE;
    if (GetCharaWorld() && GetCharaWorld()->IsEventRunning()) {
        ICharaSurroundings* surroundings = GetCharaSurroundings();
        if (IsOwnCharacter() && surroundings && surroundings->EventHidesOwn()) return FALSE;
        // Hides only others of kind 0; other kinds stay visible during the event.
        if (!IsOwnCharacter() && GetKind() == 0 && surroundings && surroundings->EventHidesOthers()) return FALSE;
    }
    return IsDrawable();
}

BOOL CRyCharacter::CanBeTargeted() const
{
    if (!IsDrawable()) return FALSE;
    const BYTE kind = GetKind();
    if (kind == 2 || kind == 3 || kind == 11) return FALSE;
    if (m_values.body[0].wNumber >= 200) return FALSE;
    if (IsOwnCharacter() || !GetCharaWorld() || !GetSeaBattleState().IsActive()) return TRUE;
    if (!GetSeaBattleState().IsParticipantId(GetId())) return FALSE;
    // In a sea battle a participant on the second side can be targeted even if it is in the party;
    // any other participant only if it is not.
    return GetSeaBattleState().IsInSecondSide(GetId()) || !IsInParty(GetId());
}

BOOL CRyCharacter::GetRadius(float* radius) const
{
    // Special kinds answer TRUE even when their shape has no radius; shape kinds other than 0 and
    // 2 then give 0.
    if (IsSpecialKind()) {
        *radius = (m_nShapeKind == 0 || m_nShapeKind == 2) ? m_fShapeRadius : 0.0f;
        return TRUE;
    }
    if (m_pLandModel && !m_pShipModel) return m_pLandModel->GetRadius(radius);
    return FALSE;
}

BOOL CRyCharacter::GetPickCylinder(float start[4], float axis[4], float* length, float* radius) const
{
    using namespace charavec;
    // A ship gets a fixed upright cylinder at its position. HitTest does not come here for ships,
    // as the ship model tests its own box.
    if (m_pShipModel) {
        Copy(start, m_vPosition);
        Set(axis, 0, 1, 0, 0);
        *length = 2200.0f;
        *radius = 600.0f;
        return TRUE;
    }
    if (!m_pLandModel || GetKind() == 3 || m_values.body[0].wNumber >= 200) return FALSE;
    if (!GetRadius(radius)) return FALSE;
    float head[4], headY[4], root[4], unused[4];
    if (!m_pLandModel->GetFramePosition(9, head, headY) || !m_pLandModel->GetFramePosition(1, root, unused))
        return FALSE;
    // The top lies 30 units back from frame 9 along that frame's y axis, the bottom under frame 1
    // at the character's own height. With frame 9 upright at 170 directly above and the character
    // at 0, the length is 140.
    float upper[4] = {head[0] - 30.0f * headY[0], head[1] - 30.0f * headY[1], head[2] - 30.0f * headY[2], 1.0f};
    float lower[4] = {root[0], m_vPosition[1], root[2], 1.0f};
    // Here the bottom moves to the midpoint of frames 4 and 7, and the top is held to one radius
    // above the character's position. If either frame is missing, the usual bottom stays.
    if (IsClass3()) {
        float left[4], right[4];
        if (m_pLandModel->GetFramePosition(4, left, unused) && m_pLandModel->GetFramePosition(7, right, unused))
            Set(lower, (left[0] + right[0]) * 0.5f, (left[1] + right[1]) * 0.5f, (left[2] + right[2]) * 0.5f, 1.0f);
        upper[1] = std::min(upper[1], m_vPosition[1] + *radius);
    }
    const float d[3] = {upper[0] - lower[0], upper[1] - lower[1], upper[2] - lower[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    Copy(start, lower);
    // When both ends coincide there is no direction to divide out, so the axis points up.
    if (len > kNearZero)
        Set(axis, d[0] / len, d[1] / len, d[2] / len, 0.0f);
    else
        Set(axis, 0, 1, 0, 0);
    *length = len;
    return TRUE;
}

BOOL CRyCharacter::HitTest(const SPickRay& segment) const
{
    if (!IsVisible()) return FALSE;
    // The order matters: special kinds may have no model and are settled first, and a nearly
    // transparent land model blocks picking before any shape is tested.
    if (IsSpecialKind()) return m_pickShape.HitRay(segment) != 0;
    if (m_pLandModel && m_pLandModel->GetOpacity() < 0.1f) return FALSE;
    if (m_pShipModel) return m_pShipModel->HitTest(segment);
    if (!m_pLandModel || !m_pLandModel->HasMotionData()) return FALSE;
    float start[4], axis[4], length = 0.0f, radius = 0.0f;
    if (!GetPickCylinder(start, axis, &length, &radius)) return FALSE;
    SBoundingCylinder cylinder;
    cylinder.base = D3DXVECTOR4(start[0], start[1], start[2], 1.0f);
    cylinder.axis = D3DXVECTOR4(axis[0], axis[1], axis[2], 0.0f);
    cylinder.height = length;
    cylinder.radius = radius;
    return cylinder.HitRay(segment) != 0;
}

BOOL CRyCharacter::ProjectToScreen(const CCamera& camera, UINT width, UINT height, float screen[4]) const
{
    if (!IsVisible()) return FALSE;
    if (IsSpecialKind()) {
        const D3DXVECTOR4& base = m_pickShape.position;
        // Aims at half the shape's height: a base at 100 with height 60 projects the point at 130.
        const D3DXVECTOR4 middle(base.x, base.y + m_pickShape.height * 0.5f, base.z, 1.0f);
        D3DXVECTOR4 projected;
        if (!ProjectToViewport(camera, width, height, middle, &projected)) return FALSE;
        screen[0] = projected.x, screen[1] = projected.y, screen[2] = projected.z, screen[3] = projected.w;
        return TRUE;
    }
    if (m_pShipModel) return m_pShipModel->ProjectToScreen(camera, width, height, screen);
    if (m_pLandModel) return m_pLandModel->ProjectToScreen(camera, width, height, screen);
    return FALSE;
}

void CRyCharacter::RebuildPickShape()
{
    // Must run again whenever the place values change, since GetRadius, HitTest and
    // ProjectToScreen read the copies made here. Build comes last, once the fields are filled.
    const SCharaPlaceShape& place = m_values.place;
    m_nShapeKind = place.byKind;
    m_fShapeRadius = place.fX2;
    m_fShapeHeight = place.fZ2;
    m_pickShape.Clear();
    m_pickShape.kind = short(place.byKind);
    m_pickShape.position = D3DXVECTOR4(place.vPosition[0], place.vPosition[1], place.vPosition[2], 1.0f);
    m_pickShape.direction = D3DXVECTOR4(place.vDirection[0], place.vDirection[1], place.vDirection[2], 0.0f);
    m_pickShape.size = place.fX2;
    m_pickShape.height = place.fZ2;
    m_pickShape.ownerValue = DWORD(place.nValue);
    m_pickShape.Build();
}

CCharaController* CRyCharacter::CreateController(int kind)
{
    // The old controller goes even when no new one follows, so a call for another character or an
    // unknown kind leaves none.
    DeleteController();
    if (!IsOwnCharacter()) return nullptr;
    switch (kind) {
    case CCharaController::KIND_LAND: m_pController = std::make_unique<CCharaControllerLand>(*this); break;
    case CCharaController::KIND_SEA: m_pController = std::make_unique<CCharaControllerSea>(*this); break;
    case CCharaController::KIND_PORT: m_pController = std::make_unique<CCharaControllerPort>(*this); break;
    default: return nullptr;
    }
    // Started only after it is stored, so code reached from Start finds it on the character. The
    // returned pointer stays owned by the character.
    m_pController->Start();
    return m_pController.get();
}

void CRyCharacter::DeleteController() { m_pController.reset(); }

// ---- Cannon queries -------------------------------------------------------------------

namespace {

constexpr DWORD kRangeUnit = 100;
// The largest DWORD, so the first real range replaces it when searching for a minimum.
constexpr DWORD kNoRange = 0xFFFFFFFFu;

// Calls visit (cannon, record) for every cannon of the character's ship that
// has a record.
template <class Visit>
void ForEachRecordedCannon(int id, Visit visit)
{
    if (!GetCharaWorld()) return;
    for (const SCharaCannon& cannon : GetShipCannons(id)) {
        // A new record for each cannon, so nothing carries over from the one before.
        SCharaCannonRecord record;
        if (GetCharaRecords() && GetCharaRecords()->GetCannonRecord(cannon.item, &record)) visit(record);
    }
}

}  // namespace

DWORD CRyCharacter::GetMaxCannonRange() const
{
    DWORD maximum = 0;
    ForEachRecordedCannon(GetId(),
                          [&](const SCharaCannonRecord& r) { maximum = std::max(maximum, r.range * kRangeUnit); });
    return maximum;
}

DWORD CRyCharacter::GetMinCannonRange() const
{
    // Stays at kNoRange when no cannon has a record, where GetMaxCannonRange gives 0; callers must
    // not take it for a distance.
    DWORD minimum = kNoRange;
    ForEachRecordedCannon(GetId(),
                          [&](const SCharaCannonRecord& r) { minimum = std::min(minimum, r.range * kRangeUnit); });
    return minimum;
}

void CRyCharacter::GetCannonRanges(DWORD* minimum, DWORD* maximum, int type) const
{
    *minimum = kNoRange;
    *maximum = 0;
    BOOL found = FALSE;
    ForEachRecordedCannon(GetId(), [&](const SCharaCannonRecord& r) {
        // A negative type accepts each cannon. Ranges 8 and 12 that match give 800 and 1200.
        if (type >= 0 && r.type != type) return;
        found = TRUE;
        *minimum = std::min(*minimum, r.range * kRangeUnit);
        *maximum = std::max(*maximum, r.range * kRangeUnit);
    });
    // Without a match both outputs are kNoRange. The flag is needed because a matching record may
    // itself have range 0.
    if (!found) *maximum = kNoRange;
}

int CRyCharacter::GetCannonCount(int type) const
{
    int count = 0;
    ForEachRecordedCannon(GetId(), [&](const SCharaCannonRecord& r) {
        // Adds the counts in the records, not the number of cannons: two entries with counts 4 and
        // 6 give 10.
        if (type < 0 || r.type == type) count += r.count;
    });
    return count;
}

std::vector<SCharaCannon> GetShipCannons(int id)
{
    std::vector<SCharaCannon> cannons;
    // Copies the entries, so the result stays valid when the battle's list changes. A character
    // without a ship in the battle gives an empty list.
    if (const SSeaBattleShip* ship = GetSeaBattleState().FindShip(id))
        for (const SSeaBattleCannon& cannon : ship->cannons) cannons.push_back({int(cannon.nValue), cannon.byCount});
    return cannons;
}

namespace {

SCharaCannonRecord CannonRecord(const SCharaCannon& cannon)
{
    SCharaCannonRecord record;
    // A failed lookup gives the default record, whatever it wrote, so the three queries below
    // answer 0 for an unknown cannon.
    if (!GetCharaWorld() || !GetCharaRecords() || !GetCharaRecords()->GetCannonRecord(cannon.item, &record))
        record = SCharaCannonRecord();
    return record;
}

}  // namespace

DWORD CRyCharacter::GetCannonRange(const SCharaCannon& cannon) { return CannonRecord(cannon).range * kRangeUnit; }
int CRyCharacter::GetCannonCountOf(const SCharaCannon& cannon) { return CannonRecord(cannon).count; }
int CRyCharacter::GetCannonType(const SCharaCannon& cannon) { return CannonRecord(cannon).type; }
