// Reaches up: the platform never includes game code.
#include "data/table.h"
