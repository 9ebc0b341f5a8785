// How often the in-job cartridge check warns a nation again, from the date of the last
// confirmed warning ("DrakLastCheck", "YYYY,MMMM,DDDD") and today's date.
#pragma once
#include <windows.h>

// Show rules of the nation table.
constexpr int DRAK_RULE_ON_CHANGE = 0;
constexpr int DRAK_RULE_WEEKLY = 1;
constexpr int DRAK_RULE_DAILY = 2;
constexpr int DRAK_RULE_ALWAYS = 3;

// Reads "year,month,day" (decimal parts); FALSE when a part is missing or the date is not a
// day of the calendar.
BOOL ParseDrakDate(LPCWSTR lpszText, SYSTEMTIME& date);
// "%04d,%04d,%04d" of year, month and day.
void FormatDrakDate(const SYSTEMTIME& date, wchar_t (&szText)[32]);

// 1 warn, 0 stay silent. Without a last date the weekly and daily rules warn. Weekly: 7 days or
// more have passed since the last date; daily: at least one day. Whole dates are compared, also
// across month and year ends.
int CheckShowRule(int iRule, const SYSTEMTIME* pLast, const SYSTEMTIME& today);
