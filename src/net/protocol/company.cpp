// Company answers (20) and company notices (117).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveCompany(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveCompanyNotice(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

