// The battle records the application owns: the sea battle state and the
// land battle members. The sea and land battle handlers keep them in step
// with the server; the game core's view ranges, the command controller, the
// frame's shortcuts and the battle notices read them.
//
// Placeholder: until ships and land battles are built these are the records
// only (sides, leaders, targets, mines, slots, states, delayed commands);
// the models, effects and panels they drive are cues of IBattleOutlets.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "win32/windef.h"

// A count or index from the server used within a table of the client:
// outside 0..capacity it is held to the table and the log says so.
int CheckedServerCount(long count, int capacity, const char* what);

// One cannon of a ship in a sea battle.
struct SSeaBattleCannon {
    LONG nId = 0;
    LONG nValue = 0;
    BYTE byCount = 0;
};

// What a sea battle keeps of one ship besides the character's own values:
// its three battle values, its battle target and its cannons.
struct SSeaBattleShip {
    LONG nValue[3] = {0, 0, 0};
    LONG nTargetId = 0;
    LONG nTargetValue = 0;
    std::vector<SSeaBattleCannon> cannons;
};

// A battle object (a mine): owner, position, state, kind, armed mark.
struct SSeaBattleObject {
    LONG nId = 0;
    LONG nSecondId = 0;
    BOOL bHidden = FALSE;
    LONG nOwnerId = 0;
    LONG nState = 0;
    LONG nKind = 0;
    BOOL bArmed = FALSE;
    float vPosition[4] = {0, 0, 0, 1};
    float fHeading = 0.0f;
    int nMotionResets = 0;
};

class CSeaBattleState {
public:
    // Milliseconds a target keeps its timed test after ResetTarget.
    static constexpr DWORD kTargetTimeMs = 1000;

    void Begin(LONG battleId, LONG areaId);
    void Clear();
    // A battle is running.
    BOOL IsFirstFieldSet() const { return m_bRunning; }
    // The field scene's frame work while the battle runs; until the ships'
    // battle is drawn it is only counted.
    void FrameUpdate(float /*elapsed*/) { ++m_nFrames; }
    int GetFrameCount() const { return m_nFrames; }
    LONG GetBattleId() const { return m_nBattleId; }
    LONG GetAreaId() const { return m_nAreaId; }
    void SetField(const float centre[4], float radius1, float radius2);
    float GetViewRange() const { return m_fRadius[1] > m_fRadius[0] ? m_fRadius[1] : m_fRadius[0]; }
    const float* GetCentre() const { return m_vCentre; }

    void AddToFirstSide(LONG id);
    void AddToSecondSide(LONG id);
    void RemoveParticipant(LONG id);
    // side 0: the player's side, 1: the other.
    void SetLeader(int side, LONG id);
    LONG GetLeader(int side) const { return side == 0 || side == 1 ? m_nLeader[side] : 0; }
    void SetKind(LONG kind) { m_nKind = kind; }
    LONG GetKind() const { return m_nKind; }
    BOOL IsKindZero() const { return m_nKind == 0; }
    void SetPlayerSide(LONG side) { m_nPlayerSide = side; }
    LONG GetPlayerSide() const { return m_nPlayerSide; }
    void SetDesignatedId(LONG id) { m_nDesignated = id; }
    LONG GetDesignatedId() const { return m_nDesignated; }

    BOOL IsParticipantId(LONG id) const { return IsInFirstSide(id) || IsInSecondSide(id); }
    BOOL IsParticipant(LONG id) const { return IsParticipantId(id); }
    BOOL IsInFirstSide(LONG id) const { return m_first.count(id) != 0; }
    BOOL IsInSecondSide(LONG id) const { return m_second.count(id) != 0; }
    size_t GetSideSize(int side) const { return side == 0 ? m_first.size() : m_second.size(); }

    // The battle's target: ResetTarget(0) clears it; any other value keeps
    // the target and restarts its timer for that many milliseconds.
    void SetTarget(LONG id, DWORD now)
    {
        m_nTargetId = id;
        m_dwTargetUntil = now + kTargetTimeMs;
    }
    void ResetTarget(DWORD value, DWORD now);
    LONG GetTargetId() const { return m_nTargetId; }
    BOOL HasTimedTarget(DWORD now) const { return m_nTargetId != 0 && LONG(m_dwTargetUntil - now) > 0; }

    SSeaBattleObject& PlaceObject(LONG id, LONG secondId, BOOL hidden);
    SSeaBattleObject* FindObject(LONG id);
    void RemoveObject(LONG id) { m_objects.erase(id); }
    size_t GetObjectCount() const { return m_objects.size(); }

    // The battle record of a ship (made on first use), or null.
    SSeaBattleShip& Ship(LONG id) { return m_ships[id]; }
    const SSeaBattleShip* FindShip(LONG id) const;
    // The cannons of a ship that are ready to fire (the entry's byte, its
    // ready value, 100 or more), in list order: the low bytes of their slot
    // ids, at most maxSlots; the count.
    int ReadyCannonSlots(LONG shipId, BYTE* slots, int maxSlots) const;
    void ResetShip(LONG id) { m_ships.erase(id); }

private:
    BOOL m_bRunning = FALSE;
    LONG m_nBattleId = 0;
    LONG m_nAreaId = 0;
    LONG m_nKind = 0;
    LONG m_nPlayerSide = -1;
    LONG m_nLeader[2] = {0, 0};
    LONG m_nDesignated = 0;
    float m_vCentre[4] = {0, 0, 0, 1};
    float m_fRadius[2] = {0, 0};
    LONG m_nTargetId = 0;
    DWORD m_dwTargetUntil = 0;
    std::set<LONG> m_first;
    std::set<LONG> m_second;
    std::map<LONG, SSeaBattleObject> m_objects;
    std::map<LONG, SSeaBattleShip> m_ships;
    int m_nFrames = 0;
};

// One slot of a land battle: five allies, then three opponents.
struct SLandBattleSlot {
    LONG nId = 0;
    LONG nState = 0;
    LONG nMemberValue = 0;
    LONG nStatusA[2] = {0, 0};
    LONG nStatusB[2] = {0, 0};
    LONG nHpCurrent = 0;
    LONG nHpMaximum = 0;
    LONG nLevel = 0;
    BOOL IsUsed() const { return nId != 0; }
};

// A delayed land battle command: a character, a kind, a delay in seconds
// and up to two values.
struct SLandDelayCommand {
    LONG nCharaId = 0;
    int nKind = 0;
    float fDelay = 0.0f;
    LONG nValue[2] = {0, 0};
};

class CLandBattleMembers {
public:
    enum { ALLY_SLOTS = 5, OPPONENT_SLOTS = 3, SLOTS = ALLY_SLOTS + OPPONENT_SLOTS };

    // The slots cleared and the battle running (the sound, the HUD part and
    // the controller's buttons are the handler's).
    void Begin(LONG battleId);
    void End();
    // Everything back to no battle (the game core's reset).
    void Reset();
    BOOL IsActive() const { return m_bActive; }
    LONG GetBattleId() const { return m_nBattleId; }
    // The field scene's frame work while the battle runs; until the land
    // battle is drawn it is only counted.
    void FrameUpdate(float /*elapsed*/) { ++m_nFrames; }
    int GetFrameCount() const { return m_nFrames; }

    SLandBattleSlot& Slot(int index) { return m_slots[index]; }
    const SLandBattleSlot& Slot(int index) const { return m_slots[index]; }
    // The slot of a member; null when it is none.
    SLandBattleSlot* FindMember(LONG id);
    BOOL Contains(LONG id) const;
    BOOL IsAlly(LONG id) const;
    void ClearFormation();

    LONG GetSelectedTarget() const { return m_nSelected; }
    void SetSelectedTarget(LONG id) { m_nSelected = id; }
    // The next used opponent slot after the selection, walking 0, 1, 2
    // (forward) or 2, 1, 0, else the first of the walk; 0 when that is the
    // selection already or no opponent is there.
    LONG NextOpponent(BOOL forward) const;
    // The member is still one the player may target (an opponent slot).
    BOOL IsTargetSlot(LONG id) const;

    // The own status (a stored and a displayed value) and the own value.
    void SetOwnStatus(LONG value, BOOL displayed)
    {
        m_nOwnStatus = value;
        if (displayed) m_nOwnStatusShown = value;
    }
    LONG GetOwnStatus() const { return m_nOwnStatus; }
    LONG GetOwnStatusShown() const { return m_nOwnStatusShown; }
    void SetOwnValue(LONG value) { m_nOwnValue = value; }
    LONG GetOwnValue() const { return m_nOwnValue; }
    void SetStoredValue(LONG value) { m_nStored = value; }
    LONG GetStoredValue() const { return m_nStored; }
    void SetWarp(const float position[4], const float direction[4], LONG value);
    LONG GetWarpValue() const { return m_nWarpValue; }

    // The delayed commands (GetLandBattleDelayCmdManager's queue).
    void AddDelayCommand(const SLandDelayCommand& command);
    void RemoveDelayCommands(LONG charaId, int kind);
    void ClearDelayCommands() { m_delayed.clear(); }
    const std::vector<SLandDelayCommand>& GetDelayCommands() const { return m_delayed; }
    // The delayed commands' frame work: each delay runs down by the elapsed
    // seconds to 0. The commands that come due stay queued until the land
    // battle's fighters are drawn to carry them out.
    void UpdateDelayCommands(float elapsed);

private:
    BOOL m_bActive = FALSE;
    LONG m_nBattleId = 0;
    SLandBattleSlot m_slots[SLOTS];
    LONG m_nSelected = 0;
    LONG m_nOwnStatus = 0;
    LONG m_nOwnStatusShown = 0;
    LONG m_nOwnValue = 0;
    LONG m_nStored = 0;
    float m_vWarpPosition[4] = {0, 0, 0, 1};
    float m_vWarpDirection[4] = {0, 0, 0, 0};
    LONG m_nWarpValue = 0;
    std::vector<SLandDelayCommand> m_delayed;
    int m_nFrames = 0;
};
