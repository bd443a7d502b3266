// Event and diary requests' answers (21) and event data, NPC and cache notifications (112).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveEventReply(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveEventData(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

