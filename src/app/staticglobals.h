// The process-wide objects the program builds before WinMain, in their fixed
// order. Objects that exist once and are built by their accessors on first
// use (managers of many subsystems) are not listed here: each registers its
// end when first touched and so ends before everything built earlier.
#pragma once

#include "win32/windef.h"

// The order in which this unit's initialisers ran, by row: for each row the
// position at which it was built. Rows this client builds here: 1 (type
// number of the fixed model), 4 (character and ground types), 12 (ship
// model type) and 27 (the engine's further types).
int GetStaticGlobalsRowOrder(int row);
