// Messages, menu commands, timers and names of the tray program's hidden window.
#pragma once
#include <windows.h>

// The shell's notification for a mouse event on the icon (lParam: the mouse message).
inline constexpr UINT WM_TRAYICON_NOTIFY = WM_USER + 100;
// A second tray program for the same printer: re-read the icon choice.
inline constexpr UINT WM_TRAYICON_CHANGE = WM_USER + 200;
// WM_COPYDATA's dwData of a start with /R asking a tray window whether it is the running program
// of the printer (or port) whose name the data holds, in UTF-16 without a terminator; the window
// answers kTrayPrinterAnswer when it is.
inline constexpr ULONG_PTR kTrayPrinterQuestion = 0x4B4C5451;  // "KLTQ"
inline constexpr LRESULT kTrayPrinterAnswer = 0x4B4C5441;      // "KLTA"

inline constexpr UINT IDM_PRINTER_STATUS = 900;
inline constexpr UINT IDM_MONITORING_PREFERENCES = 901;
inline constexpr UINT IDM_EXMENU_FIRST = 920;
inline constexpr UINT IDM_EXMENU_LAST = 998;
// Commands 920 to 999 go to the extension-item handler.
inline constexpr UINT IDM_EXMENU_HANDLED_LAST = 999;
inline constexpr int kExMenuItems = IDM_EXMENU_LAST - IDM_EXMENU_FIRST + 1;  // 79

// Resources of the driver's libraries.
inline constexpr UINT IDR_TRAY_MENU = 801;
inline constexpr UINT IDI_TRAY_ICON_FIRST = 700;  // 700, 701, 702
inline constexpr DWORD kTrayIconCount = 3;

inline constexpr UINT_PTR TIMER_PRINTER_CHECK = 2;
inline constexpr UINT_PTR TIMER_MASK_CHECK = 4;
inline constexpr UINT_PTR TIMER_START_RETRY = 5;
inline constexpr UINT_PTR TIMER_ICON_RETRY = 6;

inline constexpr WCHAR kTrayWindowTitle[] = L"KLV3 TrayIcon";
inline constexpr WCHAR kDriverKeyPrefix[] = L"Software\\Zorva\\KLV3\\Driver\\";

// Waits and periods of the program; tests shorten them.
struct TrayTimings {
    DWORD dwMaskCheckMs = 3000;      // TIMER_MASK_CHECK
    DWORD dwHklmStartWaitMs = 2000;  // start from a machine-wide logon entry
    DWORD dwStartWaitMs = 100;       // every other start
    DWORD dwOtherTrayWaitMs = 1500;  // more when another tray window of the user exists
    DWORD dwUtyCallWaitMs = 10000;   // the end waits this long at most for a utility call
    DWORD dwStartRetryMs = 30000;    // TIMER_START_RETRY: asks again for an unavailable printer
    int nStartRetries = 20;          // ... this many times before the program ends quietly
    DWORD dwIconRetryMs = 5000;      // TIMER_ICON_RETRY: adds the icon again after a failed add
    int nIconRetries = 60;           // ... this many times; the taskbar's restart adds it too
    DWORD dwAskWindowMs = 2000;      // a start with /R waits this long for each tray window's answer
};
