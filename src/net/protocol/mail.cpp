// Mail answers (15), land battle requests' answers (18) and the signal (115).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveMail(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveLandBattleReply(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveSignal(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

