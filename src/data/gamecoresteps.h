// The places of the game core's reset and unload sequences, the steps the
// subsystems above the core register there, and the hold through which a
// subsystem registers its steps when it starts and withdraws them when it
// ends.
#pragma once

#include <functional>
#include <vector>

#include "win32/windef.h"

// The places in the reset and unload sequences where the steps of other
// subsystems run, in the order the reset runs them. A subsystem registers
// its step at its place; a place without a registered step is passed over.
// Every holder has places of its own, so that the order of the holders does
// not hang on the order in which they started.
enum class EGameCoreStep {
    PartyRemoveAll,
    SeaBattleClear,
    SeaBattleLogClear,  // the sea battle's log, right after the battle
    LandBattleReset,
    CardGameReset,
    CompanyReset,
    CompanyMemberReset,
    CompanyApplyReset,
    FriendReset,
    IgnoreListReset,
    QuestOutlineReset,
    SkillMapRemoveAll,
    MapClearLists,  // unload only, between the skill map and the caches
    CharaCachesRemoveAll,
    ObjectCacheRemoveAll,
    ChatRoomsReset,
    DiscoveriesReset,
    RecipesRemoveAll,
    MailStoreReset,
    ChatLinesRelease,
    CommandControllerReset,
    SeaBattleTargetReset,
    LandBattleTargetReset,
    FunctionKeysClear,
    ChatWindowReset,
    LatencyMonitorReset,
    LandBattleClearFormation,
    LandBattleDelayCommandsClear,
    ChatLineBufferReset,  // its answer FALSE (out of memory) stops the reset
    CardGameClearHands,
    DrinkWindowWordsClear,
    ItemDataRemoveAll,  // unload only, with the tables
};
inline constexpr int GAME_CORE_STEP_PLACES = static_cast<int>(EGameCoreStep::ItemDataRemoveAll) + 1;

// A registered step; its answer counts only at ChatLineBufferReset, where
// FALSE stops the reset.
using GameCoreStepFn = std::function<BOOL()>;

class CGameCoreStepHold;

// The registered steps by place. The application keeps one from before its
// first holder starts to after the last ends, and gives it to the game core
// and to every holder; a core made without one keeps its own.
class CGameCoreSteps {
public:
    CGameCoreSteps() = default;
    // The holds still registered here forget it.
    ~CGameCoreSteps();
    CGameCoreSteps(const CGameCoreSteps&) = delete;
    CGameCoreSteps& operator=(const CGameCoreSteps&) = delete;

    // Registers a step at its place for as long as the list lives; steps at
    // one place run in the order they were registered. An empty step or a
    // place out of range is ignored.
    void Register(EGameCoreStep place, GameCoreStepFn step) { Add(place, std::move(step), nullptr); }
    // Withdraws every step of a place.
    void Clear(EGameCoreStep place);
    // Runs the steps of a place; FALSE when one of them answered FALSE.
    BOOL Run(EGameCoreStep place) const;
    // The number of steps registered at a place (0 out of range).
    int Count(EGameCoreStep place) const;

private:
    friend class CGameCoreStepHold;
    struct SStep {
        GameCoreStepFn run;
        const CGameCoreStepHold* hold = nullptr;
    };
    void Add(EGameCoreStep place, GameCoreStepFn step, CGameCoreStepHold* hold);
    void Withdraw(CGameCoreStepHold* hold);

    std::vector<SStep> m_steps[GAME_CORE_STEP_PLACES];
    std::vector<CGameCoreStepHold*> m_holds;
};

// A holder's steps on one list: registered through the hold when the holder
// starts, withdrawn when the hold ends (a member of the holder, it ends with
// it). Either the hold or the list may end first. A copy of a holder holds
// nothing: its steps would reach the original.
class CGameCoreStepHold {
public:
    CGameCoreStepHold() = default;
    ~CGameCoreStepHold() { Release(); }
    CGameCoreStepHold(const CGameCoreStepHold&) noexcept {}
    CGameCoreStepHold& operator=(const CGameCoreStepHold&) noexcept { return *this; }

    // Registers the step at its place on the list. A hold serves one list:
    // registering on another withdraws what it holds on the first.
    void Add(CGameCoreSteps& steps, EGameCoreStep place, GameCoreStepFn step);
    // Withdraws the steps registered through this hold.
    void Release();
    // The list the hold's steps are on; null when none.
    const CGameCoreSteps* GetSteps() const { return m_pSteps; }

private:
    friend class CGameCoreSteps;
    CGameCoreSteps* m_pSteps = nullptr;
};
