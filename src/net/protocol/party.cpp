// Party answers (12) and party and recruitment notifications (105).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveParty(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceivePartyRecruit(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

