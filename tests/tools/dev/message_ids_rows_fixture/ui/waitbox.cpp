/*
 * Casts the message number to DWORD and passes it to FormatGameMessage.
 */
#include "ui/waitbox.h"

void CWaitBox::SetMessage(int messageId) { FormatGameMessage(static_cast<DWORD>(messageId)); }
