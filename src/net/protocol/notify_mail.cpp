/*
 * Defines the mail classes' runtime class data; the elements CMailID and CMailHeader name CObject
 * as base, the answers CResultNotifyObj.
 */
#include "net/protocol/notify_mail.h"

IMPLEMENT_DYNAMIC(CMailDataNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CMailID, CObject)
IMPLEMENT_DYNAMIC(CMailListNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CMailHeader, CObject)
IMPLEMENT_DYNAMIC(CMailHeaderNotifyObj, CResultNotifyObj)
IMPLEMENT_DYNAMIC(CMailBodyNotifyObj, CResultNotifyObj)
