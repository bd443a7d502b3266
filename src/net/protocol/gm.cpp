// Answers to GM calls and reports (60) and game master notices (107).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveGMCall(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveGameMaster(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

