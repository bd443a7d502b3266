/*
 * Registers a reset step that captures this and empties the slots.
 */
#include "settings/functionkeys.h"

#include "data/gamecore.h"

CFunctionKeySlots::CFunctionKeySlots(CGameCoreSteps& steps)
{
    m_resetHold.Add(steps, EGameCoreStep::FunctionKeysClear, [this] {
        Clear();
        return TRUE;
    });
}
