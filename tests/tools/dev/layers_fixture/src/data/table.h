// Goes down: allowed.
#include "win32/up.h"
#include <vector>
