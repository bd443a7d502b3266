/*
 * Holds the state of one land battle: a fixed array of member slots, own side first and opponents
 * from OWN_SLOTS on, with the battle id, the selected target and the respawn data. Start and End
 * bracket a battle; both go through Reset and drive the panel through the hooks. Members are found
 * by character id with FindSlot, and setters given an unknown id change nothing.
 * CLandBattleTargets reads and stores the selection in the members object and checks it against
 * the opponent slots.
 */
#include "game/model/landbattlemembers.h"

#include <algorithm>
#include <cstring>

#include "net/tern/tern_log.h"

namespace {
constexpr LONG kDoubleRateFlag = 0x4000;
constexpr LONG kHalfRateFlag = 0x8000;
constexpr int kPanelTarget = 0;
}  // namespace

// A null argument selects the object's own null hooks, so m_pHooks is never null and no later call
// has to test it.
CLandBattleMembers::CLandBattleMembers(ILandBattleHooks* hooks) : m_pHooks(hooks ? hooks : &m_nullHooks)
{
    // Blanks the slots first, so Reset finds none in use and asks the hooks about no member.
    ClearSlots();
    Reset();
}

// ---- Lifetime ----------------------------------------------------------------

void CLandBattleMembers::Start(LONG battleId)
{
    // Has to come before the battle id and the participation are set, because Reset zeroes both.
    Reset();
    m_pHooks->StopMusic(kMusicFadeMs);
    ClearSlots();
    m_pHooks->CloseLandPanel();
    m_pHooks->OpenLandPanel();
    m_nBattleId = battleId;
    m_pHooks->ResetCommandController();
    m_nParticipation = 1;
    tern_log("Note: land battle %ld started\n", static_cast<long>(battleId));
}

void CLandBattleMembers::End()
{
    // Logged before Reset, which clears the battle id. A second End logs nothing, but it still
    // runs the hook calls below.
    if (m_nParticipation != 0) tern_log("Note: land battle %ld ended\n", static_cast<long>(m_nBattleId));
    m_nParticipation = 0;
    Reset();
    m_pHooks->CloseDeathWindow();
    m_pHooks->CloseLandPanel();
    m_pHooks->ResetCommandController();
}

void CLandBattleMembers::Reset()
{
    for (CLandBattleMember& slot : m_slots) {
        // The member clean-up: the character is looked up, nothing changes.
        if (slot.IsUsed()) (void)m_pHooks->IsMemberDrawable(slot.nId);
        slot = CLandBattleMember();
    }
    m_nBattleId = 0;
    m_nOwnGauge = 0;
    m_nOwnPermissionA = 0;
    m_nOwnPermissionB = 0;
    m_nOwnValueC = 0;
    m_nSelected = 0;
    m_nParticipation = 0;
    // Only the flag is cleared; the respawn position and direction keep their old numbers until
    // SetRespawn.
    m_nRespawnFlag = 0;
}

void CLandBattleMembers::ClearSlots()
{
    for (CLandBattleMember& slot : m_slots) slot = CLandBattleMember();
}

void CLandBattleMembers::Update(float) { m_pHooks->OpenMissingLandPanel(); }

// ---- Members -----------------------------------------------------------------

BOOL CLandBattleMembers::Contains(LONG id) const { return IsActive() && id != 0 && FindSlot(id) != nullptr; }

CLandBattleMember* CLandBattleMembers::FindSlot(LONG id)
{
    // Id 0 stands for no character, so it must not be matched with a blank slot.
    if (id == 0) return nullptr;
    for (CLandBattleMember& slot : m_slots)
        if (slot.nId == id) return &slot;
    return nullptr;
}

const CLandBattleMember* CLandBattleMembers::FindSlot(LONG id) const
{
    return const_cast<CLandBattleMembers*>(this)->FindSlot(id);
}

CLandBattleMember* CLandBattleMembers::FindFreeSlot(BOOL ownSide)
{
    // The own side uses indexes 0 to OWN_SLOTS - 1, the opponents OWN_SLOTS to SLOTS - 1. A full
    // side never borrows from the other.
    const int first = ownSide ? 0 : OWN_SLOTS;
    const int end = ownSide ? OWN_SLOTS : SLOTS;
    for (int i = first; i < end; ++i)
        if (!m_slots[i].IsUsed()) return &m_slots[i];
    return nullptr;
}

BOOL CLandBattleMembers::AddMember(LONG id, BOOL ownSide, BOOL keepUnannounced)
{
    // TRUE means the member was not announced before. Adding a new id with keepUnannounced gives
    // TRUE, adding it again without gives TRUE and marks it, and a third call gives FALSE. A full
    // side also gives FALSE. For an id already held, ownSide is ignored and the slot stays where
    // it is.
    BOOL result = TRUE;
    CLandBattleMember* slot = FindSlot(id);
    if (slot) {
        result = slot->nAnnounced ? FALSE : TRUE;
    } else {
        slot = FindFreeSlot(ownSide);
        if (!slot) return FALSE;
        *slot = CLandBattleMember();
        slot->nId = id;
    }
    if (!keepUnannounced) slot->nAnnounced = 1;
    return result;
}

void CLandBattleMembers::SetMemberState(LONG id, LONG state)
{
    CLandBattleMember* slot = FindSlot(id);
    if (!slot) return;
    slot->nState = state;
    // Death drops the action, so a member given another state later does not resume the old one.
    if (state == STATE_DEAD) slot->nAction = 0;
}

LONG CLandBattleMembers::GetMemberState(LONG id) const { return Read(id, &CLandBattleMember::nState, 0); }

void CLandBattleMembers::SetMemberLife(LONG id, LONG maximum, LONG current)
{
    CLandBattleMember* slot = FindSlot(id);
    if (!slot) return;
    slot->nMaxLife = maximum;
    // Life is capped at the maximum, so 120 of 100 is stored as 100. There is no lower bound here.
    slot->nLife = std::min(current, maximum);
}

void CLandBattleMembers::GetMemberLife(LONG id, LONG* maximum, LONG* current) const
{
    const CLandBattleMember* slot = FindSlot(id);
    // Either pointer may be null. An unknown id writes 0 here, while GetCurrentLife and
    // GetMaximumLife answer -1 for it.
    if (maximum) *maximum = slot ? slot->nMaxLife : 0;
    if (current) *current = slot ? slot->nLife : 0;
}

LONG CLandBattleMembers::GetCurrentLife(LONG id) const { return Read(id, &CLandBattleMember::nLife, -1); }

LONG CLandBattleMembers::GetMaximumLife(LONG id) const { return Read(id, &CLandBattleMember::nMaxLife, -1); }

LONG CLandBattleMembers::RateOf(LONG flags)
{
    // The double flag is tested first and wins when both are set: 0xC000 gives 200, 0x8000 gives
    // 50 and 0 gives 100, as percentages.
    if (flags & kDoubleRateFlag) return 200;
    if (flags & kHalfRateFlag) return 50;
    return 100;
}

// The member pointer picks the field, and none is the answer for an unknown id. Most getters pass
// -1, which keeps a missing member apart from a stored 0.
LONG CLandBattleMembers::Read(LONG id, LONG CLandBattleMember::*field, LONG none) const
{
    const CLandBattleMember* slot = FindSlot(id);
    return slot ? slot->*field : none;
}

void CLandBattleMembers::SetRated(LONG id, LONG CLandBattleMember::*value, LONG CLandBattleMember::*rate, LONG number,
                                  LONG flags)
{
    // Value and rate are written together, so the rate always belongs to the latest value.
    if (CLandBattleMember* slot = FindSlot(id)) {
        slot->*value = number;
        slot->*rate = RateOf(flags);
    }
}

void CLandBattleMembers::SetFirstValue(LONG id, LONG value, LONG flags)
{
    SetRated(id, &CLandBattleMember::nFirstValue, &CLandBattleMember::nFirstRate, value, flags);
}

LONG CLandBattleMembers::GetFirstValue(LONG id) const { return Read(id, &CLandBattleMember::nFirstValue, -1); }

LONG CLandBattleMembers::GetFirstRate(LONG id) const { return Read(id, &CLandBattleMember::nFirstRate, -1); }

void CLandBattleMembers::SetSecondValue(LONG id, LONG value, LONG flags)
{
    SetRated(id, &CLandBattleMember::nSecondValue, &CLandBattleMember::nSecondRate, value, flags);
}

LONG CLandBattleMembers::GetSecondValue(LONG id) const { return Read(id, &CLandBattleMember::nSecondValue, -1); }

LONG CLandBattleMembers::GetSecondRate(LONG id) const { return Read(id, &CLandBattleMember::nSecondRate, -1); }

void CLandBattleMembers::SetThirdValue(LONG id, LONG value)
{
    if (CLandBattleMember* slot = FindSlot(id)) slot->nThirdValue = value;
}

LONG CLandBattleMembers::GetThirdValue(LONG id) const { return Read(id, &CLandBattleMember::nThirdValue, -1); }

void CLandBattleMembers::SetMemberAction(LONG id, LONG action)
{
    if (CLandBattleMember* slot = FindSlot(id)) slot->nAction = action;
}

LONG CLandBattleMembers::GetMemberAction(LONG id) const
{
    const CLandBattleMember* slot = FindSlot(id);
    // An action set while the member is dead is stored but stays hidden until the state changes.
    return slot && slot->nState != STATE_DEAD ? slot->nAction : 0;
}

void CLandBattleMembers::SetDownFlag(LONG id, LONG flag)
{
    if (CLandBattleMember* slot = FindSlot(id)) slot->nDown = flag;
}

LONG CLandBattleMembers::GetDownFlag(LONG id) const
{
    // The flag is stored in any state, but it shows only while the battle is active and the member
    // is dead.
    const CLandBattleMember* slot = IsActive() ? FindSlot(id) : nullptr;
    return slot && slot->nState == STATE_DEAD ? slot->nDown : 0;
}

const CLandBattleMember* CLandBattleMembers::GetOwnSlot() const
{
    // Null when the own character has no slot, so callers must test the result.
    return FindSlot(const_cast<CLandBattleMembers*>(this)->m_pHooks->GetOwnCharacterId());
}

void CLandBattleMembers::ResetMember(LONG id)
{
    // A blank member frees the slot for FindFreeSlot, and the other members keep their indexes. A
    // stored target with this id is left for GetSelectedTarget to drop.
    if (CLandBattleMember* slot = FindSlot(id)) *slot = CLandBattleMember();
}

void CLandBattleMembers::SetSideState4(BOOL ownSide)
{
    const int first = ownSide ? 0 : OWN_SLOTS;
    const int end = ownSide ? OWN_SLOTS : SLOTS;
    // The dead are overwritten too; only unused slots are passed over.
    for (int i = first; i < end; ++i)
        if (m_slots[i].IsUsed()) m_slots[i].nState = STATE_RESULT;
}

int CLandBattleMembers::CountLivingOpponents() const
{
    int count = 0;
    for (int i = OWN_SLOTS; i < SLOTS; ++i)
        if (m_slots[i].IsUsed() && m_slots[i].nState != STATE_DEAD) ++count;
    return count;
}

LONG CLandBattleMembers::GetSlotId(int index) const { return index >= 0 && index < SLOTS ? m_slots[index].nId : 0; }

void CLandBattleMembers::SetRespawn(const float position[4], const float direction[4], LONG flag)
{
    // The array parameters are really pointers, so the sizes come from the members. Neither
    // argument may be null.
    std::memcpy(m_vRespawnPosition, position, sizeof(m_vRespawnPosition));
    std::memcpy(m_vRespawnDirection, direction, sizeof(m_vRespawnDirection));
    m_nRespawnFlag = flag;
}

// ---- Targets -----------------------------------------------------------------

BOOL CLandBattleTargets::Contains(LONG id) const
{
    if (id == 0) return FALSE;
    // Searches the opponent slots only, so a member of the own side is never a valid target.
    for (int i = CLandBattleMembers::OWN_SLOTS; i < CLandBattleMembers::SLOTS; ++i)
        if (m_members.GetSlotId(i) == id) return TRUE;
    return FALSE;
}

LONG CLandBattleTargets::GetSelectedTarget()
{
    // Reading can change the state: when the stored target is no longer an opponent, the selection
    // is cleared to 0.
    const LONG selected = m_members.GetStoredTarget();
    if (Contains(selected)) return selected;
    m_members.StoreTarget(0);
    return 0;
}

void CLandBattleTargets::SelectTarget(LONG id)
{
    // The old selection is cleared before the hooks are called, and the new id is stored only
    // after them.
    m_members.StoreTarget(0);
    if (Contains(id)) {
        m_members.Hooks().SendSelectTarget(id);
        m_members.Hooks().SendPanelCommand(kPanelTarget, 0);
    }
    // Stored as it is: GetSelectedTarget answers only an opponent.
    m_members.StoreTarget(id);
}

BOOL CLandBattleTargets::CycleTarget(BOOL forward)
{
    constexpr int kCount = CLandBattleMembers::OPPONENT_SLOTS;
    const LONG selected = m_members.GetStoredTarget();
    LONG first = 0;
    LONG next = 0;
    BOOL passed = FALSE;
    // One pass finds both the first opponent and the one after the selection. With 11, 12, 13 and
    // 12 selected, forward gives 13 and backward 11; with 13 selected, forward finds no next and
    // wraps to 11. Setting passed after the test for next keeps the selected id from following
    // itself.
    for (int step = 0; step < kCount; ++step) {
        const LONG id = m_members.GetSlotId(CLandBattleMembers::OWN_SLOTS + (forward ? step : kCount - 1 - step));
        if (id == 0) continue;
        if (first == 0) first = id;
        if (passed && next == 0) next = id;
        if (selected != 0 && id == selected) passed = TRUE;
    }
    const LONG result = next ? next : first;
    // With no opponent, or with the selected one as the only choice, nothing is sent again.
    if (result == 0 || result == selected) return FALSE;
    SelectTarget(result);
    return TRUE;
}
