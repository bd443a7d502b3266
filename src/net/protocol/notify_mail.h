// Notification objects of the mail answers (category 15). CMailDataNotifyObj
// also carries the answer 20/15 of the company messages.
#pragma once

#include "mfc/collections.h"
#include "net/protocol/notify_base.h"

// The answer to a sent mail, a state change or the company mail: the
// answers fill the first value only.
class CMailDataNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CMailDataNotifyObj)
public:
    LONG GetValue() const { return m_nValue; }
    LONG m_nValue = 0;
    LONG m_nValue2 = 0;
    CString m_strText[3];
    LONG m_nValue3 = -1;
    CString m_strText4;
    LONG m_nValue4 = 0;
};

// One mail of a mail list: its id, a value and a flag.
class CMailID : public CObject {
    DECLARE_DYNAMIC(CMailID)
public:
    CMailID() = default;
    CMailID(LONG id, LONG value, BOOL flag) : m_nMailID(id), m_nValue(value), m_bFlag(flag) {}
    CMailID(const CMailID&) = default;
    CMailID& operator=(const CMailID&) = default;
    ~CMailID() override = default;
    LONG m_nMailID = 0;
    LONG m_nValue = 0;
    BOOL m_bFlag = FALSE;
};
using CMailIDArray = CArray<CMailID, const CMailID&>;

// The received (15/2) or sent (15/7) mail ids.
class CMailListNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CMailListNotifyObj)
public:
    const CMailIDArray& GetMailIDArray() const { return m_arrMailID; }
    CMailIDArray m_arrMailID;
};

// A mail's header as the mail manager keeps it: the id, the sender (one id)
// or the addressees, the sender's name and the subject.
class CMailHeader : public CObject {
    DECLARE_DYNAMIC(CMailHeader)
public:
    CMailHeader() = default;
    CMailHeader(const CMailHeader&) = default;
    CMailHeader& operator=(const CMailHeader&) = default;
    ~CMailHeader() override = default;
    LONG m_nMailID = 0;
    CArray<LONG, LONG> m_arrCharaID;
    CString m_strSender;
    CString m_strSubject;
};

// Mail headers of received (15/5) or sent (15/8) mails.
class CMailHeaderNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CMailHeaderNotifyObj)
public:
    const CArray<CMailHeader, const CMailHeader&>& GetHeaders() const { return m_arrHeader; }
    CArray<CMailHeader, const CMailHeader&> m_arrHeader;
};

// A mail's body (15/6, 15/9).
class CMailBodyNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CMailBodyNotifyObj)
public:
    LONG GetMailID() const { return m_nMailID; }
    const CString& GetBody() const { return m_strBody; }
    LONG m_nMailID = 0;
    CString m_strBody;
};
