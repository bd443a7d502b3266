/*
 * Defines the runtime class data that DECLARE_DYNAMIC declares, with CObject as base.
 */
#include "net/protocol/notify_gm.h"

IMPLEMENT_DYNAMIC(CGameMasterNotifyObj, CObject)
