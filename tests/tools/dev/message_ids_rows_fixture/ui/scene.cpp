/*
 * Hands message number 870 to the box the caller passes.
 */
#include "ui/waitbox.h"

void CScene::Wait(CWaitBox& box) { box.SetMessage(870); }
