// The start-up and login scenes: the movie scenes, the title and start
// menu, the start information with the version check, the authentication,
// the account, world and login scenes and the character selection on the
// start-up base.
#pragma once

#include "startup/accountscene.h"
#include "startup/authscene.h"
#include "startup/charaselectscene.h"
#include "startup/loginworldscene.h"
#include "startup/moviescene.h"
#include "startup/preparescene.h"
#include "startup/startinfoscene.h"
#include "startup/titlescenes.h"
#include "startup/worldscene.h"
