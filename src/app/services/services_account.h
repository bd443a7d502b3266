// The account period record of the web service's account list and the
// process-wide server date it is compared with.
#pragma once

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
};

// The server's date and time of the current data context (the web service's
// reply parser sets it there). Each output may be null.
void GetServerDate(int* year, int* month, int* day, int* hour, int* minute, int* second);

// Days of a month of the Gregorian calendar (0 for a month outside 1 .. 12).
int DaysInMonth(int year, int month);
// The status of a calendar day against the server's day (see
// AccountDateStatus); the account record's GetDateStatus uses the current
// server date.
int GetDateStatus(int year, int month, int day, int serverYear, int serverMonth, int serverDay);
