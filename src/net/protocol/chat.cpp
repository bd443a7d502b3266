// Chat and chat room answers (11), chat, dice and GM command notices (104) and announcements (120).
#include "net/protocol/rysocket.h"

int CRySocket::ReceiveChatReply(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveChatNotify(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

int CRySocket::ReceiveAnnounce(const BYTE*, int)
{
    return -1;  // decoder not written yet
}

