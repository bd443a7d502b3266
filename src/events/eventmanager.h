// The event script player and the result notices, as the application starts,
// draws and releases them.
#pragma once

#include "engine3d/device.h"
#include "win32/windef.h"

class CEventManager {
public:
    // Non-zero while an event script runs.
    int IsEventRunning() const { return m_bRunning; }
    // Non-zero when the running event keeps the current music.
    int HoldsMusic() const { return m_bRunning && m_bHoldsMusic; }

private:
    int m_bRunning = 0;
    int m_bHoldsMusic = 0;
};

class CFlowManager {
public:
    void Draw(C3DDevice&) {}
};
CFlowManager& GetFlowManager();
