// Notification objects of the login messages. CLoginNotifyObj, the answer
// to the game login, is one of the shared bases (notify_base.h).
#pragma once

#include "net/protocol/notify_base.h"

// The second login answer form: an account value, three texts, the login
// value and a mode value.
class CLoginNMNotifyObj : public CObject {
    DECLARE_DYNAMIC(CLoginNMNotifyObj)
public:
    CLoginNMNotifyObj() = default;
    ~CLoginNMNotifyObj() override = default;

    LONG GetValueA() const { return m_nValueA; }
    LONG GetValueB() const { return m_nValueB; }
    LONG GetValueC() const { return m_nValueC; }
    const CString& GetText1() const { return m_strText1; }
    const CString& GetText2() const { return m_strText2; }
    const CString& GetText3() const { return m_strText3; }

    LONG m_nValueA = 0;
    CString m_strText1;
    CString m_strText2;
    CString m_strText3;
    LONG m_nValueB = 0;
    LONG m_nValueC = 0;
};
