#include "settings/functionkeys.h"

#include "data/gamecore.h"

void CFunctionKeySlots::RegisterResetSteps(CGameCore& core)
{
    core.RegisterResetStep(EGameCoreStep::FunctionKeysClear, [this] {
        Clear();
        return TRUE;
    });
}
