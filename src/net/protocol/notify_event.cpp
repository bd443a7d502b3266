/*
 * Defines the run-time class data of the event notifications; the diary's names CResultNotifyObj
 * as base, so IsKindOf matches that too.
 */
#include "net/protocol/notify_event.h"

IMPLEMENT_DYNAMIC(CEventDataNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CEventFlagNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CEventCountNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CEventCacheParameterNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CEventNPCNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CEventDiaryNotifyObj, CResultNotifyObj)
