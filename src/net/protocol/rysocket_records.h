// The records some game socket requests take; CRySocket names them too.
#pragma once

#include "mfc/string.h"
#include "win32/windef.h"

// The character creation record of request 10/1.
struct SCharaCreateRecord {
    CString strName;
    BYTE byAttr1 = 0;
    BYTE byAttr2 = 0;
    WORD wValue = 0;
    // The packed appearance, sent as a counted block of 16 bytes.
    BYTE byAppearance[16] = {};
    DWORD dwValues[4] = {0, 0, 0, 0};
};

// The player's option record as the server keeps it (requests 10/81 to
// 10/83). A chat colour of 0 is unset and goes out as four zero bytes.
struct SClientSettings {
    DWORD dwFlags = 0;
    DWORD dwSupply[4] = {0, 0, 0, 0};
    DWORD dwChatColour[13] = {};
    DWORD dwExtra[4] = {0, 0, 0, 0};
};

// One entry of the offer request 16/6.
struct STradeOfferEntry {
    DWORD m_dwValue[3] = {0, 0, 0};
    WORD m_wValue = 0;
};
