/*
 * Keeps callbacks by place and runs them in registration order, while the list and its holds point
 * at each other so that whichever ends first can clear the other's link.
 */
#include "data/gamecoresteps.h"

#include <algorithm>
#include <utility>

namespace {

bool InRange(EGameCoreStep place)
{
    const int index = static_cast<int>(place);
    return index >= 0 && index < GAME_CORE_STEP_PLACES;
}

}  // namespace

CGameCoreSteps::~CGameCoreSteps()
{
    // Otherwise a hold that outlives the list would call Withdraw on a destroyed object.
    for (CGameCoreStepHold* hold : m_holds) hold->m_pSteps = nullptr;
}

void CGameCoreSteps::Add(EGameCoreStep place, GameCoreStepFn step, CGameCoreStepHold* hold)
{
    if (hold && std::find(m_holds.begin(), m_holds.end(), hold) == m_holds.end()) m_holds.push_back(hold);
    if (InRange(place) && step) m_steps[static_cast<int>(place)].push_back({std::move(step), hold});
}

void CGameCoreSteps::Withdraw(CGameCoreStepHold* hold)
{
    // Steps registered without a hold carry null and so stay.
    for (std::vector<SStep>& steps : m_steps)
        std::erase_if(steps, [hold](const SStep& step) { return step.hold == hold; });
    std::erase(m_holds, hold);
}

void CGameCoreSteps::Clear(EGameCoreStep place)
{
    if (InRange(place)) m_steps[static_cast<int>(place)].clear();
}

BOOL CGameCoreSteps::Run(EGameCoreStep place) const
{
    if (!InRange(place)) return TRUE;
    BOOL ok = TRUE;
    // A FALSE does not stop the later steps. A step must not add or withdraw steps at this same
    // place, as that would invalidate the loop.
    for (const SStep& step : m_steps[static_cast<int>(place)])
        if (!step.run()) ok = FALSE;
    return ok;
}

int CGameCoreSteps::Count(EGameCoreStep place) const
{
    return InRange(place) ? static_cast<int>(m_steps[static_cast<int>(place)].size()) : 0;
}

void CGameCoreStepHold::Add(CGameCoreSteps& steps, EGameCoreStep place, GameCoreStepFn step)
{
    if (m_pSteps != &steps) {
        // The old list must be left first, since the pointer can name only one.
        Release();
        m_pSteps = &steps;
    }
    steps.Add(place, std::move(step), this);
}

void CGameCoreStepHold::Release()
{
    if (!m_pSteps) return;
    m_pSteps->Withdraw(this);
    m_pSteps = nullptr;
}
