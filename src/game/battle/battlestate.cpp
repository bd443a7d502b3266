/*
 * Keeps the records of the sea and the land battle; handlers write into them and other code asks
 * them questions. The sea record holds a participant on one side at a time and finds battle
 * objects and ships by id. The land record is a fixed row of slots, allies before opponents, in
 * which id 0 marks an empty slot, so the searches turn id 0 away first. Either record is emptied
 * by assigning a freshly built object over it.
 */
#include "game/battle/battlestate.h"

#include <algorithm>
#include <cstring>

#include "net/tern/tern_log.h"

// The capacity itself is a valid result, so use it as a loop bound (i < result). With a capacity
// of 5, a count of 5 passes, 9 becomes 5 and -1 becomes 0.
int CheckedServerCount(long count, int capacity, const char* what)
{
    if (count >= 0 && count <= capacity) return int(count);
    tern_log("Note: %s count %ld outside the table of %d\n", what, count, capacity);
    return count < 0 ? 0 : capacity;
}

// ---- sea battle ----------------------------------------------------------------

void CSeaBattleState::Begin(LONG battleId, LONG areaId)
{
    // Clear must come first: it replaces the whole object and would wipe the ids and the running
    // mark set below.
    Clear();
    m_bRunning = TRUE;
    m_nBattleId = battleId;
    m_nAreaId = areaId;
}

void CSeaBattleState::Clear() { *this = CSeaBattleState(); }

void CSeaBattleState::SetField(const float centre[4], float radius1, float radius2)
{
    std::memcpy(m_vCentre, centre, sizeof(m_vCentre));
    m_fRadius[0] = radius1;
    m_fRadius[1] = radius2;
}

void CSeaBattleState::AddToFirstSide(LONG id)
{
    // Erasing from the other side first keeps an id from standing on both sides, so a participant
    // can change sides with one call.
    m_second.erase(id);
    m_first.insert(id);
}

void CSeaBattleState::AddToSecondSide(LONG id)
{
    m_first.erase(id);
    m_second.insert(id);
}

void CSeaBattleState::RemoveParticipant(LONG id)
{
    m_first.erase(id);
    m_second.erase(id);
}

void CSeaBattleState::SetLeader(int side, LONG id)
{
    if (side == 0 || side == 1) m_nLeader[side] = id;
}

void CSeaBattleState::ResetTarget(DWORD value, DWORD now)
{
    if (value == 0) {
        m_nTargetId = 0;
        m_dwTargetUntil = 0;
        return;
    }
    // The id is left alone. The sum may wrap around the DWORD range, which HasTimedTarget allows
    // for by testing the signed difference.
    m_dwTargetUntil = now + value;
}

SSeaBattleObject& CSeaBattleState::PlaceObject(LONG id, LONG secondId, BOOL hidden)
{
    // An id already placed gets its existing record back: owner, state, position and armed mark
    // keep their values.
    SSeaBattleObject& object = m_objects[id];
    object.nId = id;
    object.nSecondId = secondId;
    object.bHidden = hidden;
    return object;
}

SSeaBattleObject* CSeaBattleState::FindObject(LONG id)
{
    const auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : &it->second;
}

const SSeaBattleShip* CSeaBattleState::FindShip(LONG id) const
{
    const auto it = m_ships.find(id);
    return it == m_ships.end() ? nullptr : &it->second;
}

int CSeaBattleState::ReadyCannonSlots(LONG shipId, BYTE* slots, int maxSlots) const
{
    const SSeaBattleShip* ship = FindShip(shipId);
    int n = 0;
    if (!ship) return 0;
    for (const SSeaBattleCannon& cannon : ship->cannons) {
        if (n >= maxSlots) break;
        // The low byte alone goes out, so slot id 259 is written as 3.
        if (cannon.byCount >= 100) slots[n++] = BYTE(cannon.nId & 0xFF);
    }
    return n;
}

// ---- land battle ---------------------------------------------------------------

void CLandBattleMembers::Begin(LONG battleId)
{
    ClearFormation();
    m_bActive = TRUE;
    m_nBattleId = battleId;
}

void CLandBattleMembers::End()
{
    // The slots and the battle id stay readable after the end; Begin, ClearFormation or Reset
    // empties the slots.
    m_bActive = FALSE;
    m_nSelected = 0;
}

void CLandBattleMembers::Reset() { *this = CLandBattleMembers(); }

void CLandBattleMembers::ClearFormation()
{
    for (SLandBattleSlot& slot : m_slots) slot = SLandBattleSlot();
}

SLandBattleSlot* CLandBattleMembers::FindMember(LONG id)
{
    if (id == 0) return nullptr;
    for (SLandBattleSlot& slot : m_slots)
        if (slot.nId == id) return &slot;
    return nullptr;
}

BOOL CLandBattleMembers::Contains(LONG id) const
{
    return const_cast<CLandBattleMembers*>(this)->FindMember(id) != nullptr;
}

BOOL CLandBattleMembers::IsAlly(LONG id) const
{
    if (id == 0) return FALSE;
    for (int i = 0; i < ALLY_SLOTS; ++i)
        if (m_slots[i].nId == id) return TRUE;
    return FALSE;
}

BOOL CLandBattleMembers::IsTargetSlot(LONG id) const
{
    if (id == 0) return FALSE;
    for (int i = ALLY_SLOTS; i < SLOTS; ++i)
        if (m_slots[i].nId == id) return TRUE;
    return FALSE;
}

void CLandBattleMembers::SetWarp(const float position[4], const float direction[4], LONG value)
{
    std::memcpy(m_vWarpPosition, position, sizeof(m_vWarpPosition));
    std::memcpy(m_vWarpDirection, direction, sizeof(m_vWarpDirection));
    m_nWarpValue = value;
}

void CLandBattleMembers::AddDelayCommand(const SLandDelayCommand& command) { m_delayed.push_back(command); }

void CLandBattleMembers::UpdateDelayCommands(float elapsed)
{
    // Written as a negated test so that a NaN is turned away together with zero and negative
    // times.
    if (!(elapsed > 0.0f)) return;
    for (SLandDelayCommand& command : m_delayed)
        command.fDelay = command.fDelay > elapsed ? command.fDelay - elapsed : 0.0f;
}

void CLandBattleMembers::RemoveDelayCommands(LONG charaId, int kind)
{
    std::erase_if(m_delayed, [&](const SLandDelayCommand& c) { return c.nCharaId == charaId && c.nKind == kind; });
}

LONG CLandBattleMembers::NextOpponent(BOOL forward) const
{
    // With opponents 11, 0, 13 and 11 selected, forward gives 13; with 13 selected nothing
    // follows, so the walk wraps to 11. With no selection, passed stays FALSE and the first used
    // slot wins.
    LONG order[OPPONENT_SLOTS];
    for (int i = 0; i < OPPONENT_SLOTS; ++i)
        order[i] = m_slots[ALLY_SLOTS + (forward ? i : OPPONENT_SLOTS - 1 - i)].nId;
    LONG first = 0;
    LONG result = 0;
    BOOL passed = FALSE;
    for (LONG id : order) {
        if (id == 0) {
            continue;
        }
        if (!first) first = id;
        if (passed && !result) result = id;
        if (id == m_nSelected) passed = TRUE;
    }
    if (!result) result = first;
    return result == m_nSelected ? 0 : result;
}
