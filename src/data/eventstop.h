// What the event command that walks a character to a stop needs of the
// event stop table (data file 23, kept by the game core): the stop of an id
// in the current area, its world position, and the walking speeds.
#pragma once

#include "data/busstop.h"
#include "win32/windef.h"

// The walk to a stop: speed 400, or 560 when running (while the character's
// current speed is not negative).
inline constexpr float EVENT_STOP_WALK_SPEED = 400.0f;
inline constexpr float EVENT_STOP_RUN_SPEED = 560.0f;

// S_OK with the stop in *stop when the table holds the id and the stop lies
// in the current area; E_FAIL (and null) for a missing stop or a stop of
// another area.
HRESULT FindEventStop(const CDataEventBusStopTable& table, DWORD stopId, LONG currentAreaId,
                      const CDataEventBusStop** stop);

// The stop's world position: (x * 10, 0, z * 10, 1).
void GetEventStopPosition(const CDataEventBusStop& stop, float out[4]);

// The target speed of the walk: running raises it only while the current
// speed is not negative.
float GetEventStopSpeed(BOOL run, float currentSpeed);
