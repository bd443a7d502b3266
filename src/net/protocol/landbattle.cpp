// Land battle (114).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveLandBattle(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

