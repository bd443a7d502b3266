// The resources of the land battles (the fighters' battle motions, effects
// and markers), which the battle fields load when their world is made and
// clear when the scene goes.
// Placeholder: until the land battle's drawing is built, loading holds
// nothing and always succeeds; the loads and clears are counted.
#pragma once

#include "win32/windef.h"

class CLandBattleResources {
public:
    // TRUE when the resources are ready.
    BOOL Load()
    {
        ++m_nLoads;
        m_bLoaded = TRUE;
        return TRUE;
    }
    void Clear()
    {
        ++m_nClears;
        m_bLoaded = FALSE;
    }
    BOOL IsLoaded() const { return m_bLoaded; }
    unsigned GetLoadCount() const { return m_nLoads; }
    unsigned GetClearCount() const { return m_nClears; }

private:
    BOOL m_bLoaded = FALSE;
    unsigned m_nLoads = 0;
    unsigned m_nClears = 0;
};
CLandBattleResources& GetLandBattleResources();
