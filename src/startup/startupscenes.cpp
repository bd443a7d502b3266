#include "startup/startupscenes.h"

IMPLEMENT_DYNCREATE(CStartScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CStartSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CStartInfoScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CAuthScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CAccountSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CWorldSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CLoginWorldScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CCharaSelectScene, CPrepareScene)
