/*
 * Decides whether something is due to be shown again, from the date it was last shown.
 * ParseDrakDate and FormatDrakDate convert that date from and to "year,month,day" text, and
 * CheckShowRule compares it with today in whole days.
 */
#include "DrakShowRule.h"

#include <cwchar>

namespace {

// Days since 1 March of year 0 of the proleptic Gregorian calendar.
long long DayNumber(const SYSTEMTIME& date) {
    long long y = date.wYear;
    const int m = date.wMonth;
    // Counting years from March puts the leap day last, so it shifts no month after it.
    if (m <= 2) --y;
    const long long era = y / 400;
    const long long yoe = y - era * 400;
    // The fraction yields the days before the month: 0 for March, 155 / 5 = 31 for April, 1532 / 5
    // = 306 for January.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.wDay - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

BOOL ParseDrakDate(LPCWSTR lpszText, SYSTEMTIME& date) {
    if (!lpszText) return FALSE;
    long parts[3] = {};
    LPCWSTR p = lpszText;
    for (int i = 0; i < 3; ++i) {
        wchar_t* pEnd = nullptr;
        parts[i] = wcstol(p, &pEnd, 10);
        if (pEnd == p) return FALSE;
        p = pEnd;
        if (i < 2) {
            if (*p != L',') return FALSE;
            ++p;
        }
    }
    // The month is tested before DaysInMonth uses it as an index. "2024,02,29" passes,
    // "2023,02,29" does not, and a refused text leaves date unchanged.
    if (parts[0] < 1601 || parts[0] > 30827 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 ||
        parts[2] > DaysInMonth(static_cast<int>(parts[0]), static_cast<int>(parts[1])))
        return FALSE;
    date = SYSTEMTIME{};
    date.wYear = static_cast<WORD>(parts[0]);
    date.wMonth = static_cast<WORD>(parts[1]);
    date.wDay = static_cast<WORD>(parts[2]);
    return TRUE;
}

void FormatDrakDate(const SYSTEMTIME& date, wchar_t (&szText)[32]) {
    _snwprintf(szText, 32, L"%04d,%04d,%04d", date.wYear, date.wMonth, date.wDay);
    // _snwprintf writes no terminator when the text fills the buffer.
    szText[31] = L'\0';
}

int CheckShowRule(int iRule, const SYSTEMTIME* pLast, const SYSTEMTIME& today) {
    switch (iRule) {
    // Time of day plays no part. Without a last date the answer is 1; a last date in the future
    // gives a negative difference and 0.
    case DRAK_RULE_WEEKLY: return !pLast || DayNumber(today) - DayNumber(*pLast) >= 7 ? 1 : 0;
    case DRAK_RULE_DAILY: return !pLast || DayNumber(today) - DayNumber(*pLast) >= 1 ? 1 : 0;
    case DRAK_RULE_ALWAYS: return 1;
    default: return 0;
    }
}
