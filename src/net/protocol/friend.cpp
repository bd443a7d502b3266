// Friends, ignore list and player search (19).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveFriend(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

