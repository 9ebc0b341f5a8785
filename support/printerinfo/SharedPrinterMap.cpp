#include "SharedPrinterMap.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <iterator>

#include "CThreadLocal.h"
#include "CTraceLog.h"
#include "DebugLog.h"
#include "DriverPaths.h"
#include "MonitorTargetKey.h"
#include "Owners.h"

namespace {

constexpr size_t kNameChars = std::size(PrinterMapRecord{}.szName);

// One view of the whole map, released when it goes out of scope.
class CPrinterMapView : public CMapView {
public:
    explicit CPrinterMapView(HANDLE hMapping) : CMapView(hMapping, FILE_MAP_ALL_ACCESS, kPrinterMapBytes) {}
    PrinterMapRecord* Records() const { return As<PrinterMapRecord>(); }
};

// Byte offset of the kind's window slot in a record; 0 for a kind without one.
size_t SlotOffset(int iAppSel) {
    switch (iAppSel) {
    case APPSEL_PREFERENCES: return offsetof(PrinterMapRecord, hPreferencesWindow);
    case APPSEL_STATUS:
    case APPSEL_STATUS_ALT: return offsetof(PrinterMapRecord, hStatusWindow);
    case APPSEL_TRAYICON: return offsetof(PrinterMapRecord, hTrayWindow);
    default: return 0;
    }
}

uint64_t ReadSlot(const PrinterMapRecord& rec, size_t uOffset) {
    uint64_t value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&rec) + uOffset, sizeof value);
    return value;
}

void WriteSlot(PrinterMapRecord& rec, size_t uOffset, uint64_t value) {
    std::memcpy(reinterpret_cast<BYTE*>(&rec) + uOffset, &value, sizeof value);
}

uint64_t HandleValue(HWND hWnd) { return static_cast<uint64_t>(reinterpret_cast<UINT_PTR>(hWnd)); }
HWND WindowOf(uint64_t value) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)); }

// Compares a record's name, read only within its field, with a name (letter case ignored).
bool RecordNameEquals(const PrinterMapRecord& rec, LPCWSTR lpszName) {
    const int iLen = static_cast<int>(wcsnlen(rec.szName, kNameChars));
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, rec.szName, iLen, lpszName, -1) == CSTR_EQUAL;
}

// The record of the name before the end mark, or null.
PrinterMapRecord* FindRecord(const CPrinterMapView& view, LPCWSTR lpszName) {
    PrinterMapRecord* recs = view.Records();
    for (DWORD i = 0; i < kPrinterMapRecords; ++i) {
        if (recs[i].szName[0] == kPrinterMapEndMark) break;
        if (recs[i].szName[0] != L'\0' && RecordNameEquals(recs[i], lpszName)) return &recs[i];
    }
    return nullptr;
}

// A free record before the end mark, else the end-mark record when one follows it to
// carry the mark on. Sets fFull when the end mark stands in the last record.
PrinterMapRecord* TakeRecord(const CPrinterMapView& view, bool& fFull) {
    PrinterMapRecord* recs = view.Records();
    fFull = false;
    for (DWORD i = 0; i < kPrinterMapRecords; ++i) {
        if (recs[i].szName[0] == L'\0') return &recs[i];
        if (recs[i].szName[0] == kPrinterMapEndMark) {
            if (i + 1 >= kPrinterMapRecords) {
                fFull = true;
                return nullptr;
            }
            recs[i + 1].szName[0] = kPrinterMapEndMark;
            return &recs[i];
        }
    }
    return nullptr;
}

// A name a record can hold: not empty and shorter than the name field.
bool IsRecordName(LPCWSTR lpszName) {
    const size_t uLen = lpszName ? wcslen(lpszName) : 0;
    return uLen != 0 && uLen < kNameChars;
}

// The window property by which the system's own windows carry their kind; its value is the
// offset of the kind's slot in a record.
constexpr WCHAR kMapWindowMark[] = L"KlvPrinterMapWindow";

HANDLE SlotMark(size_t uOffset) { return reinterpret_cast<HANDLE>(uOffset); }

bool IsOwnProcessWindow(HWND hWnd) {
    DWORD dwProcess = 0;
    return hWnd && GetWindowThreadProcessId(hWnd, &dwProcess) && dwProcess == GetCurrentProcessId();
}

// Stores the caller's window in a slot and marks it as the kind's window.
void StoreOwnWindow(PrinterMapRecord& rec, size_t uOffset, int iAppSel, HWND hOwnWnd) {
    WriteSlot(rec, uOffset, HandleValue(hOwnWnd));
    MarkMapSlotWindow(hOwnWnd, iAppSel);
}

// The printer map steps of this thread that are under way, the outermost holding the lock.
CThreadLocal<int> t_iMapLockDepth;

// The printer name, or the port name when the printer name is empty.
LPCWSTR MapRecordName(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName) {
    int iPortFlag = 0;
    return ChooseTargetName(lpszPrinterName, lpszPortName, &iPortFlag);
}

}  // namespace

BOOL MarkMapSlotWindow(HWND hWnd, int iAppSel) {
    const size_t uOffset = SlotOffset(iAppSel);
    if (uOffset == 0 || !IsOwnProcessWindow(hWnd)) return FALSE;
    return SetPropW(hWnd, kMapWindowMark, SlotMark(uOffset));
}

BOOL IsMapSlotWindow(HWND hWnd, int iAppSel) {
    if (!hWnd || !IsWindow(hWnd)) return FALSE;
    // Any process may have written the slot: only a window that marked itself as this kind's
    // window of the system is believed.
    const size_t uOffset = SlotOffset(iAppSel);
    if (uOffset == 0 || GetPropW(hWnd, kMapWindowMark) != SlotMark(uOffset)) return FALSE;
    LPCWSTR pszClass = nullptr;
    switch (iAppSel) {
    case APPSEL_PREFERENCES:
    case APPSEL_STATUS:
    case APPSEL_STATUS_ALT: pszClass = kDialogWindowClass; break;
    case APPSEL_TRAYICON: pszClass = kTrayWindowClass; break;
    default: return FALSE;
    }
    WCHAR szClass[64] = {};
    if (!GetClassNameW(hWnd, szClass, static_cast<int>(std::size(szClass)))) return FALSE;
    return CompareStringOrdinal(szClass, -1, pszClass, -1, TRUE) == CSTR_EQUAL;
}

BOOL GetMapFileNameOfDriver(LPCWSTR lpszPrinterName, LPWSTR lpszMapName) {
    CTraceLog log(L"GetMapFileNameOfDriver()");
    if (!lpszPrinterName || !*lpszPrinterName || !lpszMapName) return FALSE;
    WCHAR szDriver[MAX_PATH];
    if (!GetPrinterDriverName(lpszPrinterName, szDriver)) return FALSE;
    const CWStr value = GetDriverDefinition(L"MapFileName", szDriver, lpszPrinterName);
    return !value.IsEmpty() && CopyToBuffer(lpszMapName, MAX_PATH, value);
}

int GetMapFileName(LPCWSTR lpszPrinterName, LPWSTR lpszMapName) {
    if (!lpszMapName) return 0;
    if (!GetMapFileNameOfDriver(lpszPrinterName, lpszMapName)) wcscpy(lpszMapName, kDefaultPrinterMapName);
    return static_cast<int>(wcslen(lpszMapName));
}

HANDLE CreatePrinterMap(LPCWSTR lpszMapName) {
    // Held from before the mapping exists, so that no other process looks the new map up before
    // its end mark is in place.
    const CPrinterMapLock lock;
    CScopedHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kPrinterMapBytes, lpszMapName));
    if (!mapping) return nullptr;
    const bool fExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    CPrinterMapView view(mapping.Get());
    if (!view) return nullptr;
    if (!fExisted) view.Records()[0].szName[0] = kPrinterMapEndMark;
    return mapping.Detach();
}

int CheckMapPrinter(HANDLE hMapping, LPCWSTR lpszName, int iAppSel, HWND hOwnWnd, HWND* phOtherWnd) {
    CTraceLog log(L"CheckMapPrinter()");
    WriteDebugLog(L"enter : CheckMapPrinter");
    const CPrinterMapLock lock;
    HWND hOther = nullptr;
    int iResult = 2;
    LPCWSTR pszExit = L"";
    const size_t uOffset = SlotOffset(iAppSel);
    CPrinterMapView view(hMapping);

    if (!view || !IsRecordName(lpszName)) {
        pszExit = L"(2)";
    } else if (PrinterMapRecord* rec = FindRecord(view, lpszName)) {
        if (uOffset == 0) {
            iResult = 1;
            pszExit = L"(1)";
        } else if (uint64_t slot = ReadSlot(*rec, uOffset); slot != 0 && IsMapSlotWindow(WindowOf(slot), iAppSel)) {
            hOther = WindowOf(slot);
            iResult = 1;
            pszExit = L"(1)";
        } else {
            StoreOwnWindow(*rec, uOffset, iAppSel, hOwnWnd);
            iResult = 0;
            pszExit = slot == 0 ? L"(0)[1]" : L"(0)[2]";
        }
    } else {
        bool fFull = false;
        PrinterMapRecord* taken = TakeRecord(view, fFull);
        if (fFull) {
            pszExit = L"(2)";
        } else {
            if (taken) {
                wcsncpy(taken->szName, lpszName, kNameChars);
                std::memset(&taken->wUnused, 0, sizeof(PrinterMapRecord) - offsetof(PrinterMapRecord, wUnused));
                if (uOffset != 0) StoreOwnWindow(*taken, uOffset, iAppSel, hOwnWnd);
            }
            iResult = 0;
            pszExit = L"(0)[3]";
        }
    }
    if (phOtherWnd) *phOtherWnd = hOther;
    const CWStr exitLine = CWStr(L"exit : CheckMapPrinter") + pszExit;
    WriteDebugLog(exitLine);
    log.Print(L"%s\n", static_cast<LPCWSTR>(exitLine));
    return iResult;
}

int MultiExecuteCheck(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iAppSel, HWND hOwnWnd, HWND* phOtherWnd,
                      HANDLE* phMapping) {
    CTraceLog log(L"MultiExecuteCheck()");
    if (phOtherWnd) *phOtherWnd = nullptr;
    if (!phMapping) return 2;
    *phMapping = nullptr;
    LPCWSTR pszName = MapRecordName(lpszPrinterName, lpszPortName);
    WCHAR szMapName[MAX_PATH];
    int iResult = 0;
    if (GetMapFileName(pszName, szMapName) == 0) {
        iResult = 2;
    } else {
        // A new map's end mark, the look-up and the claim are one step against other processes.
        const CPrinterMapLock lock;
        if (CScopedHandle mapping(CreatePrinterMap(szMapName)); mapping) {
            iResult = CheckMapPrinter(mapping.Get(), pszName, iAppSel, hOwnWnd, phOtherWnd);
            if (iResult != 2) *phMapping = mapping.Detach();
        }
    }
    WriteDebugLog(L"exit  : MultiExecuteCheck");
    return iResult;
}

void ReleaseMapPrinter(HANDLE hMapping, LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iAppSel, HWND hOwnWnd) {
    CTraceLog log(L"ReleaseMapPrinter()");
    const size_t uOffset = SlotOffset(iAppSel);
    LPCWSTR pszName = MapRecordName(lpszPrinterName, lpszPortName);
    if (uOffset == 0 || !IsRecordName(pszName)) return;
    const CPrinterMapLock lock;
    CPrinterMapView view(hMapping);
    if (!view) return;
    PrinterMapRecord* rec = FindRecord(view, pszName);
    if (!rec) return;
    if (ReadSlot(*rec, uOffset) != HandleValue(hOwnWnd)) {
        log.Print(L"the slot holds another window than %p: left\n", hOwnWnd);
        return;
    }
    bool fOthersEmpty = true;
    for (size_t uOther : {offsetof(PrinterMapRecord, hStatusWindow), offsetof(PrinterMapRecord, hPreferencesWindow),
                          offsetof(PrinterMapRecord, hTrayWindow)}) {
        if (uOther != uOffset && ReadSlot(*rec, uOther) != 0) fOthersEmpty = false;
    }
    if (fOthersEmpty) rec->szName[0] = L'\0';
    WriteSlot(*rec, uOffset, 0);
}

int CheckMapPrinterTray(HANDLE hMapping, LPCWSTR lpszName, HWND* phOtherWnd) {
    return CheckMapPrinter(hMapping, lpszName, APPSEL_TRAYICON, kTraySlotPlaceholder, phOtherWnd);
}

int SethWindow(HANDLE hMapping, LPCWSTR lpszName, HWND hWnd) {
    CTraceLog log(L"SethWindow()");
    if (!IsRecordName(lpszName)) return -1;
    int iResult = -1;
    const CPrinterMapLock lock;
    CPrinterMapView view(hMapping);
    if (PrinterMapRecord* rec = view ? FindRecord(view, lpszName) : nullptr) {
        StoreOwnWindow(*rec, offsetof(PrinterMapRecord, hTrayWindow), APPSEL_TRAYICON, hWnd);
        iResult = 0;
    }
    WriteDebugLogNumber(L"SethWindowSub", iResult);
    return iResult;
}

CPrinterMapLock::CPrinterMapLock() {
    // A step inside another of the thread's steps has the outer step's lock, or goes on without
    // it as the outer one did: it does not wait again.
    if (t_iMapLockDepth++ > 0) return;
    m_hold.emplace(kPrinterMapLockName, kPrinterMapLockWaitMs, L"printer map lock not had: going on without it");
}

CPrinterMapLock::~CPrinterMapLock() {
    m_hold.reset();
    --t_iMapLockDepth;
}

HWND FindMapPrinterTray(LPCWSTR lpszMapName, LPCWSTR lpszName) {
    if (!IsRecordName(lpszName)) return nullptr;
    CScopedHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, lpszMapName));
    if (!mapping.IsValid()) return nullptr;
    CPrinterMapView view(mapping.Get());
    const PrinterMapRecord* rec = view ? FindRecord(view, lpszName) : nullptr;
    const HWND hWnd = rec ? WindowOf(ReadSlot(*rec, SlotOffset(APPSEL_TRAYICON))) : nullptr;
    return IsMapSlotWindow(hWnd, APPSEL_TRAYICON) ? hWnd : nullptr;
}
