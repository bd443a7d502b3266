// Notification objects of the company answers (category 20) and notices
// (category 117). Every class carries the result and serial of its answer
// (CResultNotifyObj); lists hold their elements by value.
#pragma once

#include "mfc/collections.h"
#include "net/protocol/notify_base.h"

// Ids of companies (20/1); zero ids are left out.
class CCompanyIDNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyIDNotifyObj)
public:
    CList<LONG, LONG>& GetIDList() { return m_listID; }
    const CList<LONG, LONG>& GetIDList() const { return m_listID; }
    CList<LONG, LONG> m_listID{10};
};

// Company outlines (20/2).
class CCompanyDataNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyDataNotifyObj)
public:
    // The wire fields of an entry are numbered 1 to 7 in wire order.
    struct SCompany {
        LONG m_nCompanyID = 0;  // field 1, a signed 16-bit value
        LONG m_nField6 = 0;
        LONG m_nField2 = 0;
        LONG m_nField3 = 0;
        LONG m_nField7 = 0;
        LONG m_bFlag = 0;   // bit 0 of field 4
        CString m_strName;  // field 5
    };
    CList<SCompany, const SCompany&>& GetList() { return m_list; }
    const CList<SCompany, const SCompany&>& GetList() const { return m_list; }
    CList<SCompany, const SCompany&> m_list{10};
};

// The player's own company: its id, the two leading ids, the member ids and
// the company's name (20/4).
class CCompanyMemberIDNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyMemberIDNotifyObj)
public:
    LONG GetValueA() const { return m_nValueA; }
    LONG GetValueB() const { return m_nValueB; }
    LONG GetCompanyID() const { return m_nCompanyID; }
    BOOL IsCompany(LONG id) const { return m_nCompanyID == id; }
    // Whether id is one of the two leading ids (0 never is).
    BOOL IsLeaderID(LONG id) const { return id != 0 && (m_nLeaderID[0] == id || m_nLeaderID[1] == id); }
    LONG GetLeaderID(int index) const { return index >= 0 && index < 2 ? m_nLeaderID[index] : 0; }
    const CList<LONG, LONG>& GetIDList() const { return m_listID; }
    const CString& GetCompanyName() const { return m_strCompanyName; }

    LONG m_nValueA = 0;
    LONG m_nValueB = 0;
    LONG m_nCompanyID = 0;
    LONG m_nLeaderID[2] = {0, 0};
    CList<LONG, LONG> m_listID{10};
    CString m_strCompanyName;
};

// A member's id and name; the value is filled by the notice 117/1 only.
class CCompanyMemberNameNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyMemberNameNotifyObj)
public:
    struct SMember {
        LONG m_nCharaID = 0;
        CString m_strName;
        BYTE m_byValue = 0;
    };
    const CList<SMember, const SMember&>& GetList() const { return m_list; }
    CList<SMember, const SMember&> m_list{10};
};

// Details of members (20/6) and of applicants (20/9); the wire fields of an
// entry are numbered 1 to 13 in wire order.
struct SCompanyPersonDetail {
    LONG m_nCharaID = 0;  // field 1
    LONG m_nField5 = 0;
    LONG m_nField10 = 0;
    LONG m_nField3 = 0;  // a signed byte
    BYTE m_byField4 = 0;
    BYTE m_byField9 = 0;
    BYTE m_byField11 = 0;
    BYTE m_byField12 = 0;
    BYTE m_byField13 = 0;
    BYTE m_byField8 = 0;
    BYTE m_byField6 = 0;
    BYTE m_byField7 = 0;
    CString m_strName;  // field 2
};

class CCompanyMemberDetailNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyMemberDetailNotifyObj)
public:
    struct SMember : SCompanyPersonDetail {};
    const CList<SMember, const SMember&>& GetList() const { return m_list; }
    CList<SMember, const SMember&> m_list{10};
};

// Applicants to the company (20/7): two values and their ids.
class CCompanyApplyIDNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyApplyIDNotifyObj)
public:
    LONG GetValue1() const { return m_nValue1; }
    LONG GetValue2() const { return m_nValue2; }
    const CList<LONG, LONG>& GetIDList() const { return m_listID; }
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    CList<LONG, LONG> m_listID{10};
};

class CCompanyApplyNameNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyApplyNameNotifyObj)
public:
    struct SMember {
        LONG m_nCharaID = 0;
        CString m_strName;
    };
    const CList<SMember, const SMember&>& GetList() const { return m_list; }
    CList<SMember, const SMember&> m_list{10};
};

class CCompanyApplyDetailNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyApplyDetailNotifyObj)
public:
    struct SMember : SCompanyPersonDetail {};
    const CList<SMember, const SMember&>& GetList() const { return m_list; }
    CList<SMember, const SMember&> m_list{10};
};

// A company's detail (20/16) or its notice text alone (20/20).
class CCompanyDetailNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyDetailNotifyObj)
public:
    LONG GetValue1() const { return m_nValue1; }
    LONG GetValue2() const { return m_nValue2; }
    const CString& GetText() const { return m_strText; }
    const CString& GetName() const { return m_strName; }
    const CString& GetName2(int index) const { return m_strNames[index == 1 ? 1 : 0]; }
    LONG m_nValue1 = 0;
    LONG m_nValue2 = 0;
    CString m_strText;
    CString m_strName;
    CString m_strNames[2];
};

// One value (20/10, 20/17).
class CCompanyNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyNotifyObj)
public:
    LONG GetValue() const { return m_nValue; }
    LONG m_nValue = 0;
};

// The answer to a permit (20/11): a value and the flag.
class CCompanyPermitNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyPermitNotifyObj)
public:
    LONG GetValue() const { return m_nValue; }
    LONG GetFlag() const { return m_nFlag; }
    LONG m_nValue = 0;
    LONG m_nFlag = 0;
};

class CCompanyLayoffNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyLayoffNotifyObj)
public:
    LONG GetValue() const { return m_nValue; }
    LONG m_nValue = 0;
};

class CCompanyLeaderNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyLeaderNotifyObj)
public:
    LONG GetValue() const { return m_nValue; }
    LONG m_nValue = 0;
};

// The answer to a company change (20/14): result and serial only.
class CCompanyChangeNotifyObj : public CResultNotifyObj {
    DECLARE_DYNAMIC(CCompanyChangeNotifyObj)
};
