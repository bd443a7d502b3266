// One chat line as the chat line store takes it: four numbers (the chat
// kind, the mask of the line lists it belongs to, its attributes and a
// reserved value), the speaker's name and the text. The affair queue carries
// it to the store in the chat line block of affair 289.
#pragma once

#include "mfc/string.h"
#include "win32/windef.h"

struct CNoticeTextPair {
    // Chat kinds the client itself writes.
    enum : LONG { KIND_INFO = 3, KIND_SYSTEM = 10, KIND_SERVER = 11 };
    enum : LONG { MASK_INFO = 3, MASK_SYSTEM = 63, MASK_SERVER = 0x8001 };

    // Every number 0, both texts empty.
    void Init() { *this = CNoticeTextPair(); }

    LONG m_nKind = 0;
    LONG m_nListMask = 0;
    LONG m_nAttributes = 0;
    LONG m_nReserved = 0;
    CString m_strName;
    CString m_strText;
};
