#include "startup/startupscenes.h"

#include "draw2d/graphicset.h"
#include "draw2d/stillcache.h"

IMPLEMENT_DYNCREATE(CBaseMovieScene, CBaseScene)
IMPLEMENT_DYNCREATE(CPrepareScene, CBaseScene)
IMPLEMENT_DYNCREATE(CLogoMovieScene, CBaseMovieScene)
IMPLEMENT_DYNCREATE(COpeningMovieScene, CBaseMovieScene)
IMPLEMENT_DYNCREATE(CCreditMovieScene, CBaseMovieScene)
IMPLEMENT_DYNCREATE(CStartScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CStartSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CStartInfoScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CAuthScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CAccountSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CWorldSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CLoginWorldScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CCharaSelectScene, CPrepareScene)

int CPrepareScene::Create(C3DDevice* device, CGameMainFrame* frame, int parameter)
{
    if (CRyGraphicManager* graphics = GetRyGraphicManager()) graphics->SetSceneSet(1);
    // A cache that does not open shows no stills.
    OpenStillCaches7To8();
    return CBaseScene::Create(device, frame, parameter);
}

int CPrepareScene::Destroy()
{
    CloseStillCaches7To8();
    return CBaseScene::Destroy();
}
