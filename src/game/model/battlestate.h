// The battle records the application owns: the sea battle state and the
// land battle members (game/model/landbattlemembers.h). The sea and land
// battle handlers keep them in step with the server; the game core's view
// ranges, the command controller, the frame's shortcuts and the battle
// notices read them.
//
// The sea battle's panels, mines, music and log go through its hooks, and
// so do the land battle's music, panel and requests.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "common/currentcontext.h"
#include "game/model/landbattlemembers.h"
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

// One side of a ship's duel as the detail notice gives it: the picture
// item and picture number (0: none), the default picture, the second and
// third duel values and the percentages of the three values (100: normal).
struct SSeaBattleDuelSide {
    LONG nPictureItem = 0;
    LONG nPictureNumber = 0;
    BYTE byDefaultPicture = 0;
    WORD wValue[2] = {0, 0};
    BYTE byModifier[3] = {100, 100, 100};
};

// What a sea battle keeps of one ship besides the character's own values:
// its three battle values, its battle target (in a duel the opponent and
// the duel time), the two sides of its duel, the duel state and its
// cannons.
struct SSeaBattleShip {
    LONG nValue[3] = {0, 0, 0};
    LONG nTargetId = 0;
    LONG nTargetValue = 0;
    SSeaBattleDuelSide duel[2];
    BYTE byDuelState = 0;
    std::vector<SSeaBattleCannon> cannons;
};

// What a sea battle starts and ends beyond its records: the HUD's battle
// panel, the command controller, the mines and their model, the
// firing-range overlay and the battle log. The HUD implements it over the
// world's battle parts; the state calls it at the steps of Start, Clear and
// its frame, and the stage below (the scene and its music) in between.
class ISeaBattleHooks {
public:
    // HUD panel mask 16 opened or closed.
    virtual void SetBattlePanel(BOOL open) = 0;
    virtual void ResetCommandController() = 0;
    // The mine model from the start-up record, and its removal.
    virtual void LoadMineModel() = 0;
    virtual void DeleteMines() = 0;
    virtual void SetLogEnabled(BOOL enabled) = 0;
    virtual void ClearRangeOverlay() = 0;
    // The frame: the panel kept open, the mines floated and the range
    // overlay rebuilt (after the fire lock's step).
    virtual void OnFrame(float dt) = 0;
    // A character of that id exists.
    virtual BOOL CharacterExists(LONG id) = 0;

protected:
    ~ISeaBattleHooks() = default;
};

// What the sea battle starts and ends in the current scene and its music.
class ISeaBattleStage {
public:
    // Start, in the sea scene: the ring stopped, the ship models refreshed;
    // then the battle music set (with a main frame).
    virtual void OnStartInScene() = 0;
    // Clear: the main scene's ship models refreshed and the area music.
    virtual void OnClearInScene() = 0;

protected:
    ~ISeaBattleStage() = default;
};

// The values of CSeaBattleState that Clear starts over.
struct SSeaBattleStateValues {
    LONG m_nBattleId = 0;
    LONG m_nAreaId = 0;
    LONG m_nOwnSide = 2;
    LONG m_nKind = 0;
    LONG m_nLockTarget = 0;
    DWORD m_dwLockTime = 0;
    float m_vCentre[4] = {0, 0, 0, 1};
    float m_fRadius = 0.0f;
    float m_fSecondArea = 0.0f;
    std::set<LONG> m_own;
    std::set<LONG> m_opposing;
    LONG m_nOwnLeader = 0;
    LONG m_nOpposingLeader = 0;
    LONG m_nDesignated = 0;
    std::map<LONG, SSeaBattleShip> m_ships;
};

// The running sea battle as the client keeps it: which battle, the sides
// and their leaders, the area and kind, and the short lock after the own
// fire until the server answers. The application owns it; GetSeaBattleState
// answers the current one (common/currentcontext.h): every layer from here
// up asks it whether a sea battle runs and who takes part.
class CSeaBattleState : private SSeaBattleStateValues, public CCurrentContext<CSeaBattleState> {
public:
    explicit CSeaBattleState(ISeaBattleHooks* hooks = nullptr, ISeaBattleStage* stage = nullptr)
        : m_pHooks(hooks), m_pStage(stage)
    {}
    ISeaBattleHooks* GetHooks() const { return m_pHooks; }
    ISeaBattleStage* GetStage() const { return m_pStage; }
    static constexpr DWORD kFireLockMs = 6000;

    BOOL IsActive() const { return m_nBattleId != 0; }
    // A new battle: sides and leaders emptied, the panel closed and opened
    // around the new id, the lock released, the mine model loaded and the
    // log enabled. The mines of an earlier battle stay.
    void Start(LONG battleId, LONG areaId);
    void Clear();
    // The frame while the battle runs: the fire lock runs down by the
    // frame's whole milliseconds and goes with its target.
    void Update(float dt);
    LONG GetBattleId() const { return m_nBattleId; }
    LONG GetAreaId() const { return m_nAreaId; }
    void SetBattleArea(const float centre[4], float radius, float second);
    const float* GetBattleCentre() const { return m_vCentre; }
    float GetBattleRadius() const { return m_fRadius; }
    float GetSecondAreaValue() const { return m_fSecondArea; }
    void SetKind(LONG kind) { m_nKind = kind; }
    LONG GetKind() const { return m_nKind; }
    BOOL IsKindZero() const { return m_nKind == 0; }
    void SetOwnSide(LONG side) { m_nOwnSide = side; }
    LONG GetOwnSide() const { return m_nOwnSide; }
    BOOL IsOwnSideZero() const { return m_nOwnSide == 0; }
    // The music of the battle: 23 or 24 by the own side, swapped in kind 2.
    int GetBattleBgm() const;
    void SetDesignatedId(LONG id) { m_nDesignated = id; }
    LONG GetDesignatedId() const { return m_nDesignated; }

    void AddToOwnSide(LONG id) { m_own.insert(id); }
    void AddToOpposingSide(LONG id) { m_opposing.insert(id); }
    // From the own side when there, else from the opposing one; TRUE when
    // removed.
    BOOL RemoveParticipant(LONG id);
    void RemoveFromOwnSide(LONG id) { m_own.erase(id); }
    void RemoveFromOpposingSide(LONG id) { m_opposing.erase(id); }
    // The id becomes the leader of the side it is in; in neither, nothing.
    void SetLeader(LONG id);
    BOOL IsOwnSideLeader(LONG id) const { return m_nOwnLeader == id; }
    BOOL IsOpposingLeader(LONG id) const { return m_nOpposingLeader == id; }
    LONG GetOwnSideLeaderId() const { return m_nOwnLeader; }
    LONG GetOpposingLeaderId() const { return m_nOpposingLeader; }

    BOOL IsParticipantId(LONG id) const { return IsInOwnSide(id) || IsInSecondSide(id); }
    BOOL IsParticipant(LONG id) const { return IsParticipantId(id); }
    BOOL IsInOwnSide(LONG id) const { return m_own.count(id) != 0; }
    BOOL IsInSecondSide(LONG id) const { return m_opposing.count(id) != 0; }
    const std::set<LONG>& GetOwnSideIds() const { return m_own; }
    const std::set<LONG>& GetOpposingIds() const { return m_opposing; }
    size_t GetSideSize(int side) const { return side == 0 ? m_own.size() : m_opposing.size(); }

    // The fire lock: SetFireLock clears the target and sets the time;
    // LockFire sets both after the own fire request went out.
    void SetFireLock(DWORD ms)
    {
        m_nLockTarget = 0;
        m_dwLockTime = ms;
    }
    void LockFire(LONG target)
    {
        m_nLockTarget = target;
        m_dwLockTime = kFireLockMs;
    }
    BOOL IsFireLocked() const { return m_nLockTarget != 0 && m_dwLockTime > 0; }
    LONG GetFireLockTarget() const { return m_nLockTarget; }
    DWORD GetFireLockTime() const { return m_dwLockTime; }

    // The battle record of a ship (made on first use), or null.
    SSeaBattleShip& Ship(LONG id) { return m_ships[id]; }
    const SSeaBattleShip* FindShip(LONG id) const;
    void ResetShip(LONG id) { m_ships.erase(id); }

private:
    ISeaBattleHooks* m_pHooks;
    ISeaBattleStage* m_pStage;
};

inline CSeaBattleState& GetSeaBattleState() { return CSeaBattleState::Current(); }
