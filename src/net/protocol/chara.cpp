// Character requests' answers (category 10) and character notifications (101).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveChara(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveCharaNotify(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

