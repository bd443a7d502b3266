// The records that the trade messages (categories 16 and 108) hand on in
// place of notification objects; each lives on the handler's stack for the
// one notification and is cleared to zero before decoding.
#pragma once

#include "net/protocol/itemrecord.h"
#include "net/protocol/notify_base.h"

enum : int {
    TRADE_LIST1 = 50,
    TRADE_LIST2 = 15,
    TRADE_LIST3 = 3,
    TRADE_SIDE_ENTRIES = 10,
    TRADE_STATE_ITEMS = 9,
};

// The answer to a trade request: serial and result.
struct STradeReply {
    SHORT m_nSerial = 0;
    SHORT m_nResult = 0;
};

// The goods on offer (16/4 and 108/3).
struct STradeContents {
    BYTE m_byCount[3] = {0, 0, 0};
    SItemRecord m_list1[TRADE_LIST1];
    SItemRecord m_list2[TRADE_LIST2];
    SItemRecord m_list3[TRADE_LIST3];
};

// The trade summary (108/2).
struct STradeSummary {
    struct SEntry {
        DWORD m_dwValue[3] = {0, 0, 0};
    };
    LONG m_nA = 0;
    LONG m_nB = 0;
    WORD m_wC = 0;
    WORD m_wD = 0;
    WORD m_wE = 0;
    LONG m_nF = 0;
    WORD m_wValue[4] = {0, 0, 0, 0};
    // The low bytes of the three 16-bit counts of the wire.
    BYTE m_byCount[3] = {0, 0, 0};
    SEntry m_list1[TRADE_LIST1];
    SEntry m_list2[TRADE_LIST2];
    DWORD m_list3[TRADE_LIST3] = {0, 0, 0};
    BYTE m_byValue[3] = {0, 0, 0};
};

// The state of the trade (108/11): the two sides, then the items.
struct STradeState {
    struct SEntry {
        LONG m_nValue = 0;
        WORD m_wValue = 0;
    };
    struct SSide {
        LONG m_nValue = 0;
        WORD m_wValue[3] = {0, 0, 0};
        BYTE m_byValue[3] = {0, 0, 0};
        BYTE m_byCount = 0;
        SEntry m_entries[TRADE_SIDE_ENTRIES];
    };
    LONG m_nValue = 0;
    SSide m_side[2];
    LONG m_nValue2 = 0;
    WORD m_wValue[4] = {0, 0, 0, 0};
    BYTE m_byCount = 0;
    SItemRecord m_items[TRADE_STATE_ITEMS];
};
