// The start-up and login scenes: the movie scenes, and the scenes of the
// road from the title to the character selection on the start-up base.
// Placeholder: the title, start menu, login and character selection scenes
// hold only the start-up base until they are built.
#pragma once

#include "startup/moviescene.h"
#include "startup/preparescene.h"
#include "win32/windef.h"

#define RYO_DECLARE_SCENE(name, base) \
    class name : public base {        \
        DECLARE_DYNCREATE(name)       \
    };

RYO_DECLARE_SCENE(CStartScene, CPrepareScene)
RYO_DECLARE_SCENE(CStartSelectScene, CPrepareScene)
RYO_DECLARE_SCENE(CStartInfoScene, CPrepareScene)
RYO_DECLARE_SCENE(CAuthScene, CPrepareScene)
RYO_DECLARE_SCENE(CAccountSelectScene, CPrepareScene)
RYO_DECLARE_SCENE(CWorldSelectScene, CPrepareScene)
RYO_DECLARE_SCENE(CLoginWorldScene, CPrepareScene)
RYO_DECLARE_SCENE(CCharaSelectScene, CPrepareScene)
