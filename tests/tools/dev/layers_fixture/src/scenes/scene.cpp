// Down several layers and inside its own folder: allowed.
#include "scene.h"
#include "net/tern/conn.h"
