/*
 * Finds a stop for the current area, scales it to a world position and picks the walking speed.
 */
#include "data/eventstop.h"

HRESULT FindEventStop(const CDataEventBusStopTable& table, DWORD stopId, LONG currentAreaId,
                      const CDataEventBusStop** stop)
{
    const CDataEventBusStop* found = table.Lookup(stopId);
    if (found && found->m_lAreaId != currentAreaId) found = nullptr;
    // Written on failure too, so no stale pointer stays with the caller; stop may be null.
    if (stop) *stop = found;
    return found ? S_OK : E_FAIL;
}

void GetEventStopPosition(const CDataEventBusStop& stop, float out[4])
{
    out[0] = static_cast<float>(stop.m_lX) * 10.0f;
    out[1] = 0.0f;
    out[2] = static_cast<float>(stop.m_lZ) * 10.0f;
    out[3] = 1.0f;
}

float GetEventStopSpeed(BOOL run, float currentSpeed)
{
    return run && currentSpeed >= 0.0f ? EVENT_STOP_RUN_SPEED : EVENT_STOP_WALK_SPEED;
}
