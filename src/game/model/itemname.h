// The name of an item from the game core's base item table.
#pragma once

#include "win32/windef.h"

// The name text of the item's base record; the empty text when no game core
// runs, the id has no record or the record has no name. Never null; valid
// while the game core keeps its tables.
LPCWSTR LookupBaseItemName(LONG itemId);
