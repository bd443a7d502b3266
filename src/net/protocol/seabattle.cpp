// Sea battle requests' answers (13) and sea battle notifications (106).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveSeaBattleReply(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveSeaBattle(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

