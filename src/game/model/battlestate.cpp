/*
 * Keeps the client's record of the running sea battle and steps its short fire lock. Start empties
 * the sides and takes the new id, Update runs once a frame, and Clear puts the values back to
 * their defaults. Start and Clear also drive the panel, log, mines and scene through the hooks and
 * the stage, either of which may be null. A battle id other than 0 is what marks a battle as
 * active.
 */
#include "game/model/battlestate.h"

#include <algorithm>
#include <cstring>

#include "net/tern/tern_log.h"

// With a capacity of 10, 12 becomes 10 and -1 becomes 0; 10 itself passes unchanged.
int CheckedServerCount(long count, int capacity, const char* what)
{
    if (count >= 0 && count <= capacity) return int(count);
    tern_log("Note: %s count %ld outside the table of %d\n", what, count, capacity);
    return count < 0 ? 0 : capacity;
}

// ---- sea battle ----------------------------------------------------------------

void CSeaBattleState::Start(LONG battleId, LONG areaId)
{
    m_nOwnLeader = 0;
    m_nOpposingLeader = 0;
    m_nOwnSide = 2;
    m_own.clear();
    m_opposing.clear();
    if (m_pHooks) {
        m_pHooks->SetBattlePanel(FALSE);
        m_pHooks->ResetCommandController();
    }
    // Set between closing and opening the panel, so a hook that asks the state sees the new id on
    // opening.
    m_nBattleId = battleId;
    m_nAreaId = areaId;
    if (m_pHooks) {
        m_pHooks->SetBattlePanel(TRUE);
        m_pHooks->ResetCommandController();
    }
    if (m_pStage) m_pStage->OnStartInScene();
    m_nLockTarget = 0;
    m_dwLockTime = 0;
    if (m_pHooks) {
        m_pHooks->LoadMineModel();
        m_pHooks->SetLogEnabled(TRUE);
    }
    tern_log("Note: sea battle %ld started\n", static_cast<long>(battleId));
}

void CSeaBattleState::Clear()
{
    // The sides, leaders, lock and every ship's battle record (its cannons,
    // values and target marks) go.
    if (m_nBattleId != 0) tern_log("Note: sea battle %ld ended\n", static_cast<long>(m_nBattleId));
    // Resets the base part alone; the hooks and stage pointers live in the derived class and
    // survive. The log line above needs the id, so it comes first.
    static_cast<SSeaBattleStateValues&>(*this) = SSeaBattleStateValues();
    if (m_pHooks) {
        m_pHooks->DeleteMines();
        m_pHooks->SetBattlePanel(FALSE);
        m_pHooks->ResetCommandController();
    }
    if (m_pStage) m_pStage->OnClearInScene();
    if (m_pHooks) {
        m_pHooks->ClearRangeOverlay();
        m_pHooks->SetLogEnabled(FALSE);
    }
}

void CSeaBattleState::Update(float dt)
{
    if (m_dwLockTime > 0) {
        const auto elapsed = DWORD(dt * 1000.0f);
        // The time is unsigned, so std::min stops it at 0 instead of wrapping. A frame of 0.5 s
        // takes 500 off 6000.
        m_dwLockTime -= std::min(m_dwLockTime, elapsed);
        if (m_dwLockTime == 0) m_nLockTarget = 0;
    }
    // Releases the lock early when its target has left the opposing side or its character is gone.
    if (m_nLockTarget != 0 &&
        (!IsInSecondSide(m_nLockTarget) || (m_pHooks && !m_pHooks->CharacterExists(m_nLockTarget)))) {
        m_nLockTarget = 0;
        m_dwLockTime = 0;
    }
    if (m_pHooks) m_pHooks->OnFrame(dt);
}

int CSeaBattleState::GetBattleBgm() const
{
    const bool sideZero = m_nOwnSide == 0;
    if (m_nKind != 2) return sideZero ? 23 : 24;
    return sideZero ? 24 : 23;
}

void CSeaBattleState::SetBattleArea(const float centre[4], float radius, float second)
{
    std::memcpy(m_vCentre, centre, sizeof(m_vCentre));
    m_fRadius = radius;
    m_fSecondArea = second;
}

BOOL CSeaBattleState::RemoveParticipant(LONG id)
{
    // An id held in both sets leaves just the own side.
    if (m_own.erase(id) != 0) return TRUE;
    return m_opposing.erase(id) != 0 ? TRUE : FALSE;
}

void CSeaBattleState::SetLeader(LONG id)
{
    if (IsInOwnSide(id))
        m_nOwnLeader = id;
    else if (IsInSecondSide(id))
        m_nOpposingLeader = id;
}

const SSeaBattleShip* CSeaBattleState::FindShip(LONG id) const
{
    // Looks up without creating a record, unlike Ship.
    const auto it = m_ships.find(id);
    return it == m_ships.end() ? nullptr : &it->second;
}
