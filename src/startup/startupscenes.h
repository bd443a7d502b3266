// The start-up and login scenes: the movie scenes, the title and start
// menu, the start information with the version check, the authentication,
// and the scenes of the road from there to the character selection on the
// start-up base.
// Placeholder: the character selection scene holds only the start-up base
// until it is built.
#pragma once

#include "startup/accountscene.h"
#include "startup/authscene.h"
#include "startup/loginworldscene.h"
#include "startup/moviescene.h"
#include "startup/preparescene.h"
#include "startup/startinfoscene.h"
#include "startup/titlescenes.h"
#include "startup/worldscene.h"
#include "win32/windef.h"

#define RYO_DECLARE_SCENE(name, base) \
    class name : public base {        \
        DECLARE_DYNCREATE(name)       \
    };

RYO_DECLARE_SCENE(CCharaSelectScene, CPrepareScene)
