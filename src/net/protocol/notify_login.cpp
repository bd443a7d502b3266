/*
 * Defines the runtime class data of the login object, based on CObject.
 */
#include "net/protocol/notify_login.h"

IMPLEMENT_DYNAMIC(CLoginNMNotifyObj, CObject)
