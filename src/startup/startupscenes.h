// The movie scenes and the start-up and login scenes.
// Placeholder: each scene holds the least behaviour the scene switch needs
// until the start-up and login scenes are built.
#pragma once

#include <vector>

#include "scenes/basescene.h"
#include "win32/windef.h"

#define RYO_DECLARE_SCENE(name, base) \
    class name : public base {        \
        DECLARE_DYNCREATE(name)       \
    };

class CBaseMovieScene : public CBaseScene {
    DECLARE_DYNCREATE(CBaseMovieScene)
};

// The start-up graphic set and still caches 7 and 8 serve every start-up
// scene.
class CPrepareScene : public CBaseScene {
    DECLARE_DYNCREATE(CPrepareScene)
public:
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
};

RYO_DECLARE_SCENE(CLogoMovieScene, CBaseMovieScene)
RYO_DECLARE_SCENE(COpeningMovieScene, CBaseMovieScene)
RYO_DECLARE_SCENE(CCreditMovieScene, CBaseMovieScene)
RYO_DECLARE_SCENE(CStartScene, CPrepareScene)
RYO_DECLARE_SCENE(CStartSelectScene, CPrepareScene)
RYO_DECLARE_SCENE(CStartInfoScene, CPrepareScene)
RYO_DECLARE_SCENE(CAuthScene, CPrepareScene)
RYO_DECLARE_SCENE(CAccountSelectScene, CPrepareScene)
RYO_DECLARE_SCENE(CWorldSelectScene, CPrepareScene)
RYO_DECLARE_SCENE(CLoginWorldScene, CPrepareScene)
RYO_DECLARE_SCENE(CCharaSelectScene, CPrepareScene)
