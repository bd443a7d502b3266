// The account record of the web service's sign-in answer (a game account,
// or with kind 1 a notice to show) and the process-wide server date its
// period is compared with. The parser fills the raw fields; the account
// selection reads them through the named accessors below.
#pragma once

#include "mfc/collections.h"
#include "mfc/string.h"
#include "win32/windef.h"

// Status of a record's date against the server's day.
enum AccountDateStatus {
    ACCOUNT_DATE_LATER = 0,  // later than the next day
    ACCOUNT_DATE_TODAY = 1,
    ACCOUNT_DATE_TOMORROW = 2,
    ACCOUNT_DATE_PAST = 3,     // before the server's day
    ACCOUNT_DATE_NO_END = 4,   // 2999/12/31
    ACCOUNT_DATE_NOT_SET = 5,  // 1900/1/1, or never set
};

class CAccountInfo {
public:
    explicit CAccountInfo(int kind = 0) : m_nKind(kind) {}
    CAccountInfo(const CAccountInfo&) = default;
    CAccountInfo& operator=(const CAccountInfo&) = default;

    void SetDate(int year, int month, int day, int hour, int minute, int second);
    // The two values set together (the rate's quotient and remainder).
    void SetValues(int a, int b);
    int GetDateStatus() const;
    // The validity status of the period's end (AccountDateStatus).
    int GetValidity() const { return GetDateStatus(); }

    // What the fields mean to the account selection.
    // Record flags: bit 0x20000000 set with 0x40000000 clear marks an
    // account of the second kind of limit texts.
    DWORD GetRecordFlags() const { return static_cast<DWORD>(m_nValueE); }
    // The account's number in every later request.
    DWORD GetAccountNumber() const { return static_cast<DWORD>(m_nId); }
    // 0 usable; 1 or 2 locked (shown, never chosen); any other refused.
    int GetLockCode() const { return m_nValueB; }
    // The play balance in whole units and hundredths, and in hundredths.
    int GetBalanceUnits() const { return m_nRateQuotient; }
    int GetBalanceHundredths() const { return m_nRateRemainder; }
    long long GetBalance() const { return static_cast<long long>(m_nRateQuotient) * 100 + m_nRateRemainder; }
    // The balance the account needs (hundredths) and whether it needs one.
    int GetRequiredBalance() const { return m_nValueF; }
    BOOL IsBalanceRequired() const { return m_nFlag != 0; }
    // The key the world list request sends for the account.
    DWORD GetWorldListKey() const { return static_cast<DWORD>(m_nCount); }
    // A notice's text (kind 1).
    const CString& GetNoticeText() const { return m_strWideText; }
    // "----/--/--" for the two sentinel dates (and an unset date), else
    // "%4d/%2d/%2d".
    CStringA FormatDate() const;

    // 0: service record, 1: message.
    int m_nKind = 0;
    int m_nId = 0;
    int m_nCount = 0;
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
    int m_nRateQuotient = 0;
    int m_nRateRemainder = 0;
    int m_nValueF = 0;
    int m_nNumber = 0;
    int m_nValueB = 0;
    int m_nFlag = 0;
    int m_nValueE = 0;
    CStringA m_strText;
    CStringA m_strText2;
    // A notice's text as the service sent it (wide); m_strText holds it in
    // the ANSI code page.
    CString m_strWideText;
};

// The accounts or the notices of a sign-in.
using CAccountInfoArray = CArray<CAccountInfo, const CAccountInfo&>;

// The server's date and time of the current data context (the web service's
// reply parser sets it there). Each output may be null.
void GetServerDate(int* year, int* month, int* day, int* hour, int* minute, int* second);

// Days of a month of the Gregorian calendar (0 for a month outside 1 .. 12).
int DaysInMonth(int year, int month);
// The status of a calendar day against the server's day (see
// AccountDateStatus); the account record's GetDateStatus uses the current
// server date.
int GetDateStatus(int year, int month, int day, int serverYear, int serverMonth, int serverDay);
