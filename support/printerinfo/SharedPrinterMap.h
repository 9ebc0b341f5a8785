// The shared printer map: a named page-file mapping of 500 records, one per printer,
// in which the status window, the monitoring preferences and the tray program of a
// printer find each other across the processes of the user's logon.
#pragma once
#include <windows.h>

#include <cstdint>

#include "Owners.h"

// Kind of window (the slot of a record).
enum : int {
    APPSEL_PREFERENCES = 0,
    APPSEL_STATUS = 1,
    APPSEL_STATUS_ALT = 2,  // the status window's slot too
    APPSEL_TRAYICON = 3,
};

#pragma pack(push, 1)
struct PrinterMapRecord {
    WCHAR szName[520];            // printer (or port) name; 0 = free record, 0x00FF = end mark
    WORD wUnused;                 // zeroed when the record is taken
    uint64_t hStatusWindow;       // APPSEL_STATUS, APPSEL_STATUS_ALT
    uint64_t hPreferencesWindow;  // APPSEL_PREFERENCES
    uint64_t hTrayWindow;         // APPSEL_TRAYICON
};
#pragma pack(pop)
static_assert(sizeof(PrinterMapRecord) == 1066, "map record layout");

constexpr DWORD kPrinterMapRecords = 500;
constexpr DWORD kPrinterMapBytes = kPrinterMapRecords * sizeof(PrinterMapRecord);  // 533000
constexpr WCHAR kPrinterMapEndMark = 0x00FF;
constexpr const WCHAR* kDefaultPrinterMapName = L"KlvV5MapFile_Ink";

// The tray program claims its slot with this placeholder before it stores its window.
inline const HWND kTraySlotPlaceholder = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));

// Window classes of the windows that the system stores in the slots.
constexpr const WCHAR* kDialogWindowClass = L"#32770";
constexpr const WCHAR* kTrayWindowClass = L"TrayIconWClass";

int MultiExecuteCheck(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iAppSel, HWND hOwnWnd, HWND* phOtherWnd,
                      HANDLE* phMapping);
int CheckMapPrinter(HANDLE hMapping, LPCWSTR lpszName, int iAppSel, HWND hOwnWnd, HWND* phOtherWnd);
void ReleaseMapPrinter(HANDLE hMapping, LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iAppSel);
int GetMapFileName(LPCWSTR lpszPrinterName, LPWSTR lpszMapName);
BOOL GetMapFileNameOfDriver(LPCWSTR lpszPrinterName, LPWSTR lpszMapName);

// Creates or opens the map by name; a new map gets the end mark in record 0. Null when
// no mapping or view can be made.
HANDLE CreatePrinterMap(LPCWSTR lpszMapName);

// Marks a window of this process as the system's own window of the kind, so that other
// instances take it from the map. CheckMapPrinter and SethWindow mark the windows they store.
BOOL MarkMapSlotWindow(HWND hWnd, int iAppSel);
// TRUE when the window lives, is of the class the system registers for the slot and carries
// the mark of the slot's kind, so that a handle read from the map may be posted or sent to.
BOOL IsMapSlotWindow(HWND hWnd, int iAppSel);

// The tray program's forms: the check always claims the tray slot with the placeholder;
// SethWindow then stores the real window in the name's record of the same map, where the slot
// was claimed (0; -1 when the map holds no record of the name).
int CheckMapPrinterTray(HANDLE hMapping, LPCWSTR lpszName, HWND* phOtherWnd);
int SethWindow(HANDLE hMapping, LPCWSTR lpszName, HWND hWnd);

// The session's mutex of the tray programs' claims.
constexpr const WCHAR* kTraySlotLockName = L"KlvTraySlotLock";
constexpr DWORD kTraySlotLockWaitMs = 10000;

// Held for one step of a tray start on the maps (look-up, claim and the window's record, or a
// release), so that no other tray start of the user's logon sees a claim without its window.
// A mutex whose holder died is taken all the same; one still held after the wait's bound is
// gone without (logged), as a start without any lock would.
class CTraySlotLock {
public:
    CTraySlotLock();
    ~CTraySlotLock();
    CTraySlotLock(const CTraySlotLock&) = delete;
    CTraySlotLock& operator=(const CTraySlotLock&) = delete;

private:
    CScopedHandle m_mutex;
    bool m_bHeld = false;
};
// The live tray window in the record of the name in the map of that name, which is only opened:
// nothing is claimed. Null when the map does not exist or holds none.
HWND FindMapPrinterTray(LPCWSTR lpszMapName, LPCWSTR lpszName);
