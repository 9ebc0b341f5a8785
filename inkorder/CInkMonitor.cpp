/*
 * Decides whether an ink notice is due and starts the ink-monitor program for it through a command
 * file. InkMonitorExec first looks for the mutex of this printer and ink, then asks PopupCheck,
 * then checks the texts for the command file. After a successful start it writes the state to the
 * registry record that PopupCheck reads on the next call.
 */
#include "CInkMonitor.h"

#include "CDatReader.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "CommandFileStart.h"
#include "DriverPaths.h"
#include "KernelObjectName.h"
#include "ModuleState.h"
#include "OrdinalText.h"

namespace {

// Pads to two digits, so position 3 gives "03"; the mutex name, the record's key and the /X line
// all use this form.
CWStr TwoDigits(int value) {
    CWStr s;
    s.Format(L"%.2d", value);
    return s;
}

bool IsEmptyText(LPCWSTR p) { return !p || !*p; }

// One line of the command file: the switch, the quoted value and a line feed.
}  // namespace

CWStr CInkMonitor::PopupInkKey(int iInkPosition) {
    return pBaseInfo->CurrentUserKey + L"\\IC_JP\\PopupInk" + TwoDigits(iInkPosition);
}

BOOL CInkMonitor::InkMonitorExec(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModelID,
                                 LPCWSTR lpszState, int iInkPosition) {
    CTraceLog log(L"CInkMonitor::InkMonitorExec");
    m_iInkPosition = iInkPosition;
    CWStr number = TwoDigits(iInkPosition);

    if (NamedMutexExists(ToMutexName(lpszPrinter) + number)) {
        log.Print(L"Mutex Find\n");
        return FALSE;
    }
    if (!PopupCheck(lpszDriver, lpszPrinter, lpszState, iInkPosition)) {
        log.Print(L"PopupCheck FALSE\n");
        return FALSE;
    }
    CDatReader reader;
    CWStr program = reader.GetPrivateRegString(lpszPrinter, GetDriverDefinitionKey(lpszDriver), L"INKMONITOR_NAME");
    log.Print(L"cDatReader.GetPrivateRegString : csInstallPath : %s\n", static_cast<LPCWSTR>(program));

    struct Field {
        LPCWSTR value;
        LPCWSTR missingLog;
        LPCWSTR what;
    };
    const Field fields[] = {{lpszPrinter, L"Printer Name don't find\n", L"printer name"},
                            {lpszDriver, L"Driver Name don't find\n", L"driver name"},
                            {lpszPort, L"Port Name don't find\n", L"port name"},
                            {lpszModelID, L"ModelID Name don't find\n", L"model ID"}};
    for (const Field& field : fields) {
        if (IsEmptyText(field.value)) {
            log.Print(field.missingLog);
            return FALSE;
        }
        if (!CheckQuotable(field.value, field.what, log)) return FALSE;
    }
    // PopupCheck lets an empty state pass, so it is refused here, before a /PS line without a
    // value could be written.
    if (IsEmptyText(lpszState) || !CheckQuotable(lpszState, L"ink state", log)) return FALSE;

    CWStr text = CWStr(L"/PPOP\n") + CommandFileLine(L" /p", lpszPrinter) + CommandFileLine(L" /d", lpszDriver) +
                 CommandFileLine(L" /o", lpszPort) + CommandFileLine(L" /m", lpszModelID) +
                 CommandFileLine(L" /PS ", lpszState) + CommandFileLine(L" /X ", number);
    if (!StartWithCommandFile(program, text, log)) return FALSE;

    // Written only after the start succeeded: a failed start leaves the record alone and the next
    // call can try again.
    CRegistryKey record(HKEY_CURRENT_USER, PopupInkKey(iInkPosition), FALSE, KEY_ALL_ACCESS);
    if (record.IsOpen()) record.SetDWORD(L"Popup", IsSameText(lpszState, L"L") ? 1 : 2);
    return TRUE;
}

BOOL CInkMonitor::PopupCheck(LPCWSTR /*lpszDriver*/, LPCWSTR lpszPrinter, LPCWSTR lpszState, int iInkPosition) {
    if (IsEmptyText(lpszPrinter)) return FALSE;
    CRegistryKey record(HKEY_CURRENT_USER, PopupInkKey(iInkPosition), FALSE, KEY_READ);
    // The record must already exist: without it no notice is started.
    if (!record.IsOpen()) return FALSE;
    if (record.QueryDWORD(L"IsPopup", 0) != 0) return FALSE;
    if (IsEmptyText(lpszState)) return TRUE;
    // With Popup 0, "L" passes and InkMonitorExec stores 1. A second "L" is then refused, but "E"
    // still passes (1 <= 1) and stores 2, after which both are refused.
    DWORD dwPopup = record.QueryDWORD(L"Popup", 0);
    if (IsSameText(lpszState, L"L")) return dwPopup == 0;
    if (IsSameText(lpszState, L"E")) return dwPopup <= 1;
    return TRUE;
}
