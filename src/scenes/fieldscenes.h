// The four field scenes: land (scene 11), sea (12), building (13) and port
// (14), each on the main scene.
#pragma once

#include "scenes/buildingscene.h"
#include "scenes/landscene.h"
#include "scenes/mainscene.h"
#include "scenes/portscene.h"
#include "scenes/seascene.h"
