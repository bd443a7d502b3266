// The resources of the land battles (the fighters' battle motions, effects
// and markers), which the battle fields load when their world is made and
// clear when the scene goes.
// Placeholder: until the land battle's drawing is built, loading holds
// nothing and always succeeds; the loads and clears are counted.
#pragma once

#include "common/currentcontext.h"
#include "win32/windef.h"

class CLandBattleResources : public CCurrentContext<CLandBattleResources> {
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

// The land battle's death window: shown while the own fighter lies beaten,
// it holds the field's tick and the idle action back. The field scene
// updates it each frame and ends it when the scene ends.
// Placeholder: until the land battle's windows are built no death window
// opens (GetFlag answers 0 unless one was opened); updates and ends are
// counted.
class CLandBattleWindowHolder : public CCurrentContext<CLandBattleWindowHolder> {
public:
    void Open() { m_bOpen = TRUE; }
    BOOL GetFlag() const { return m_bOpen; }
    void Update(float /*elapsed*/) { ++m_nUpdates; }
    void End()
    {
        m_bOpen = FALSE;
        ++m_nEnds;
    }
    unsigned GetUpdateCount() const { return m_nUpdates; }
    unsigned GetEndCount() const { return m_nEnds; }

private:
    BOOL m_bOpen = FALSE;
    unsigned m_nUpdates = 0;
    unsigned m_nEnds = 0;
};
CLandBattleWindowHolder& GetLandBattleWindowHolder();
