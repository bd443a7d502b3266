/*
 * Turns calendar dates into a status against the server's day, and into display text. The server
 * date comes from the current data context on every query, so the same record can change status as
 * that date is replaced. Two sentinel dates, no end and not set, are recognised before any
 * comparison. Otherwise a day is reduced to one ordered number and matched against the server's
 * day and the day after it.
 */
#include "data/accountinfo.h"

#include <cstdio>

#include "data/datacontext.h"

namespace {

bool IsNoEnd(int y, int m, int d) { return y == 2999 && m == 12 && d == 31; }
bool IsNotSet(int y, int m, int d) { return (y == 1900 && m == 1 && d == 1) || (y == 0 && m == 0 && d == 0); }

// Orders dates as single numbers: months stay below 13 and days below 32, so no two valid dates
// collide. The keys have gaps: 2024/12/31 gives 842399 and 2025/1/1 gives 842433, so adding 1 to a
// key does not give the next day.
long long DayKey(int y, int m, int d) { return (static_cast<long long>(y) * 13 + m) * 32 + d; }

}  // namespace

void CAccountInfo::SetDate(int year, int month, int day, int hour, int minute, int second)
{
    m_nYear = year;
    m_nMonth = month;
    m_nDay = day;
    m_nHour = hour;
    m_nMinute = minute;
    m_nSecond = second;
}

void CAccountInfo::SetValues(int a, int b)
{
    m_nRateQuotient = a;
    m_nRateRemainder = b;
}

int CAccountInfo::GetDateStatus() const
{
    int y = 0, m = 0, d = 0;
    GetServerDate(&y, &m, &d, nullptr, nullptr, nullptr);
    return ::GetDateStatus(m_nYear, m_nMonth, m_nDay, y, m, d);
}

CStringA CAccountInfo::FormatDate() const
{
    if (IsNoEnd(m_nYear, m_nMonth, m_nDay) || IsNotSet(m_nYear, m_nMonth, m_nDay)) return CStringA("----/--/--");
    char text[48];
    // Width 2 pads with spaces, not zeros: 2024, 3, 5 becomes "2024/ 3/ 5".
    std::snprintf(text, sizeof text, "%4d/%2d/%2d", m_nYear, m_nMonth, m_nDay);
    return CStringA(text);
}

void GetServerDate(int* year, int* month, int* day, int* hour, int* minute, int* second)
{
    const SServerDate d = CDataContext::Current().GetServerDate();
    if (year) *year = d.year;
    if (month) *month = d.month;
    if (day) *day = d.day;
    if (hour) *hour = d.hour;
    if (minute) *minute = d.minute;
    if (second) *second = d.second;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

int GetDateStatus(int year, int month, int day, int serverYear, int serverMonth, int serverDay)
{
    // The sentinels must go first; compared as plain days they would come out as later or past.
    if (IsNoEnd(year, month, day)) return ACCOUNT_DATE_NO_END;
    if (IsNotSet(year, month, day)) return ACCOUNT_DATE_NOT_SET;
    const long long record = DayKey(year, month, day);
    const long long server = DayKey(serverYear, serverMonth, serverDay);
    if (record < server) return ACCOUNT_DATE_PAST;
    if (record == server) return ACCOUNT_DATE_TODAY;
    int ny = serverYear, nm = serverMonth, nd = serverDay + 1;
    // DaysInMonth knows leap years, so after 2024/2/28 comes 2/29, but after 2023/2/28 comes 3/1.
    if (serverDay >= DaysInMonth(serverYear, serverMonth)) {
        nd = 1;
        if (serverMonth >= 12) {
            // Only December 31 runs into the next year.
            nm = 1;
            ny = serverYear + 1;
        } else {
            nm = serverMonth + 1;
        }
    }
    return record == DayKey(ny, nm, nd) ? ACCOUNT_DATE_TOMORROW : ACCOUNT_DATE_LATER;
}
