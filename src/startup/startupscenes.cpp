/*
 * Lets the framework create the character selection scene by run-time class.
 */
#include "startup/startupscenes.h"

IMPLEMENT_DYNCREATE(CCharaSelectScene, CPrepareScene)
