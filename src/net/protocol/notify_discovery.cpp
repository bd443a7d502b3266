/*
 * Defines the MFC run-time class data that IsKindOf needs for both discovery notifications.
 */
#include "net/protocol/notify_discovery.h"

IMPLEMENT_DYNAMIC(CDiscoveryIDNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CDiscoveryDataNotifyObj, CObject)
