// Card poker requests' answers (22) and card poker notifications (116).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveCardPokerReply(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveCardPoker(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

