// A window timer that paces a bounded number of tries. Any program of the desktop can post its
// WM_TIMER message, so a message counts as the timer's tick only while the timer is set and once
// its interval has passed since it was set; one that comes before changes nothing, and the timer
// goes on.
#pragma once
#include <windows.h>

class CTryTimer {
public:
    explicit CTryTimer(UINT_PTR uId) : m_uId(uId) {}
    CTryTimer(const CTryTimer&) = delete;
    CTryTimer& operator=(const CTryTimer&) = delete;

    // Sets (or sets again) the window's timer; it is not set when the system refuses it.
    void Set(HWND hWnd, DWORD dwIntervalMs);
    void Kill(HWND hWnd);
    // A message of the timer: TRUE, with the timer killed, when it is the timer's tick; FALSE (and
    // written to the program's log) when the timer is not set or its interval has not passed yet.
    bool TakeTick(HWND hWnd);

private:
    UINT_PTR m_uId;
    bool m_bSet = false;
    DWORD m_dwIntervalMs = 0;
    ULONGLONG m_ullSetAt = 0;  // GetTickCount64 when it was set
};
