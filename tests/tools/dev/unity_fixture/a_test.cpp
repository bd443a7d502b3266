// Brings in a helper by a using-declaration.
#include "support.h"

using support::Hex;

int Helper() { return 1; }
