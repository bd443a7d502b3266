// Player-to-player trade (16) and its notifications (108).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveTrade(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveTradeNotify(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

