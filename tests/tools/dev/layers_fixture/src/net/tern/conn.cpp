// Sideways: the middleware and the data layer sit side by side.
#include "net/tern/conn.h"
#include "data/table.h"
