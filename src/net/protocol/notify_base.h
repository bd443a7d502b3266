// Notification objects: what a message handler decodes a server message
// into. Each class derives from CObject (directly or through
// CResultNotifyObj) with its own run-time class, lives on the handler's stack
// for one CRySocket::Notify call and is destroyed when it returns; a
// consumer that needs the data later copies it. Numbers start at 0 unless a
// class says otherwise, strings empty, lists with blocks of 10 nodes.
// Element records of lists and arrays are plain structures declared inside
// their class.
#pragma once

#include "mfc/object.h"
#include "mfc/string.h"
#include "win32/windef.h"

// Base of the answer objects: the 16-bit result (1 is success) and the
// request serial the server echoes. A fresh object has serial -1 and result
// 0, so it matches no request (serials run 1..32767) and is no success.
class CResultNotifyObj : public CObject {
    DECLARE_DYNAMIC(CResultNotifyObj)
public:
    CResultNotifyObj() = default;
    CResultNotifyObj(const CResultNotifyObj& other) : CObject() { Copy(other); }
    CResultNotifyObj& operator=(const CResultNotifyObj& other)
    {
        Copy(other);
        return *this;
    }
    ~CResultNotifyObj() override = default;

    SHORT GetResult() const { return m_nResult; }
    SHORT GetSerial() const { return m_nSerial; }
    void SetResult(SHORT result) { m_nResult = result; }
    void SetSerial(SHORT serial) { m_nSerial = serial; }
    BOOL IsSuccess() const { return m_nResult == 1; }
    void Copy(const CResultNotifyObj& other);

    SHORT m_nResult = 0;
    SHORT m_nSerial = -1;
};

// A question or reply naming another player or object (a trade request, an
// invitation). Kind 6 until the building handler sets it.
class CReplyNotifyObj : public CObject {
    DECLARE_DYNAMIC(CReplyNotifyObj)
public:
    CReplyNotifyObj() = default;
    CReplyNotifyObj(const CReplyNotifyObj& other) : CObject() { Copy(other); }
    CReplyNotifyObj& operator=(const CReplyNotifyObj& other)
    {
        Copy(other);
        return *this;
    }
    ~CReplyNotifyObj() override = default;

    LONG GetKind() const { return m_nKind; }
    LONG GetID() const { return m_nID; }
    LONG* GetID2() { return &m_nID2; }
    const CString& GetName() const { return m_strName; }
    void Copy(const CReplyNotifyObj& other);

    LONG m_nKind = 6;
    LONG m_nID = 0;
    CString m_strName;
    // Every handler that builds the object sets it; it starts at 0 here so
    // that an object nobody filled never carries garbage.
    LONG m_nID2 = 0;
};

// The answer to the game login: one 32-bit value.
class CLoginNotifyObj : public CObject {
    DECLARE_DYNAMIC(CLoginNotifyObj)
public:
    CLoginNotifyObj() = default;
    CLoginNotifyObj(const CLoginNotifyObj& other) : CObject() { Copy(other); }
    CLoginNotifyObj& operator=(const CLoginNotifyObj& other)
    {
        Copy(other);
        return *this;
    }
    ~CLoginNotifyObj() override = default;

    LONG GetValue() const { return m_nValue; }
    void Copy(const CLoginNotifyObj& other) { m_nValue = other.m_nValue; }

    LONG m_nValue = 0;
};

// A data-list answer: the request serial, the list kind, two values and the
// decoded record, which is valid only during the notification.
class CUINotifyObj : public CObject {
    DECLARE_DYNAMIC(CUINotifyObj)
public:
    CUINotifyObj() = default;
    ~CUINotifyObj() override = default;

    SHORT GetSerial() const { return m_nSerial; }
    WORD GetListKind() const { return m_wListKind; }
    // The same list kind under the name the window builders use.
    WORD GetRecordType() const { return m_wListKind; }
    LONG GetValueA() const { return m_nValueA; }
    LONG GetValueB() const { return m_nValueB; }
    void* GetRecord() const { return m_pRecord; }

    SHORT m_nSerial = 0;
    WORD m_wListKind = 0;
    LONG m_nValueA = 0;
    LONG m_nValueB = 0;
    void* m_pRecord = nullptr;
};

// A user-interface answer: serial, result (1 is success), a value (the
// command code or the list kind), the decoded data (none when the answer
// carries none; valid only during the notification) and its entry count.
class CUIRecvObj : public CObject {
    DECLARE_DYNAMIC(CUIRecvObj)
public:
    CUIRecvObj() = default;
    ~CUIRecvObj() override = default;

    SHORT GetSerial() const { return m_nSerial; }
    SHORT GetResult() const { return m_nResult; }
    LONG GetValue() const { return m_nValue; }
    const BYTE* GetData() const { return m_pData; }
    LONG GetCount() const { return m_nCount; }

    SHORT m_nSerial = 0;
    SHORT m_nResult = 0;
    LONG m_nValue = 0;
    const BYTE* m_pData = nullptr;
    LONG m_nCount = 0;
};

// A user notification: a code and a text.
class CUserNotifyObj : public CObject {
    DECLARE_DYNAMIC(CUserNotifyObj)
public:
    CUserNotifyObj() = default;
    ~CUserNotifyObj() override = default;

    LONG GetValue() const { return m_nValue; }
    const CString& GetText() const { return m_strText; }

    LONG m_nValue = 0;
    CString m_strText;
};
