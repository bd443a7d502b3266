/*
 * Defines the run-time class data that MFC type checks on these notification objects use.
 */
#include "net/protocol/notify_chat.h"

// IsKindOf follows the base named second, so it must match the header.
IMPLEMENT_DYNAMIC(CChatNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CPeepChatNotifyObj, CChatNotifyObj)
IMPLEMENT_DYNAMIC(CDiceNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CGMCommandNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CRoomNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CRoomJoinNotifyObj, CObject)
