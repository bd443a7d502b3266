#include "startup/startupscenes.h"

IMPLEMENT_DYNCREATE(CAccountSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CWorldSelectScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CLoginWorldScene, CPrepareScene)
IMPLEMENT_DYNCREATE(CCharaSelectScene, CPrepareScene)
