// Field answers (14), field object notifications (103) and base information (113).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveField(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveFieldObject(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveBaseInfo(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

