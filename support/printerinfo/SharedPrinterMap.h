// The shared printer map: a named page-file mapping of 500 records, one per printer,
// in which the status window, the monitoring preferences and the tray program of a
// printer find each other across the processes of the user's logon.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>

#include "CSessionMutexHold.h"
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
// The look-up and the claim are one step against the other processes (the printer map lock).
int CheckMapPrinter(HANDLE hMapping, LPCWSTR lpszName, int iAppSel, HWND hOwnWnd, HWND* phOtherWnd);
// Clears the kind's slot only while it holds the releaser's own window, so that a window that
// ends after another took its slot leaves the other's claim (and the record) alone.
void ReleaseMapPrinter(HANDLE hMapping, LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iAppSel, HWND hOwnWnd);
int GetMapFileName(LPCWSTR lpszPrinterName, LPWSTR lpszMapName);
BOOL GetMapFileNameOfDriver(LPCWSTR lpszPrinterName, LPWSTR lpszMapName);

// Creates or opens the map by name; a new map gets the end mark in record 0 before any other
// process can look it up. Null when no mapping or view can be made.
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

// The session's mutex of the steps on the printer maps. Its string is the one the tray programs
// took first, kept so that programs of an earlier build order their steps by the same mutex.
constexpr const WCHAR* kPrinterMapLockName = L"KlvTraySlotLock";
constexpr DWORD kPrinterMapLockWaitMs = 10000;

// Held for one step on the maps of any kind of window (a look-up and claim, a release, a new
// map's end mark; the tray program's start holds it across its look-up, claim and the window's
// record), so that no other process sees a claim half made or frees a record under it. A step
// inside another step of the thread shares the outer one's lock. A mutex whose holder died is
// taken all the same; one still held after the wait's bound is gone without (logged), as a step
// without any lock would.
class CPrinterMapLock {
public:
    CPrinterMapLock();
    ~CPrinterMapLock();
    CPrinterMapLock(const CPrinterMapLock&) = delete;
    CPrinterMapLock& operator=(const CPrinterMapLock&) = delete;

private:
    // The outermost step's hold; none inside another step of the thread.
    std::optional<CSessionMutexHold> m_hold;
};
// The live tray window in the record of the name in the map of that name, which is only opened:
// nothing is claimed. Null when the map does not exist or holds none.
HWND FindMapPrinterTray(LPCWSTR lpszMapName, LPCWSTR lpszName);
