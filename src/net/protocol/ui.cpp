// User-interface requests' answers (17), user-interface notifications and action answers (109) and user notifications (111).
#include "net/protocol/rysocket.h"

int CRySocket::DecodeUIAnswer(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::DecodeUINotify(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::DecodeUserNotify(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

