/*
 * Registers the tray program for the printers of one driver. StartCallingIcon() settles the
 * printer name and model, then walks the installed printers; for each match it prepares the
 * monitoring key under the current user, writes a logon entry and starts the program. The order
 * matters, as the enable value read from the key decides the switches the program is started with.
 * Options reach the program through temporary command files, which are deleted here when the entry
 * or the start fails and otherwise left for the program. Stale monitoring keys are swept before a
 * key is created.
 */
#include "IconRegistration.h"

#include <winspool.h>

#include <cwchar>
#include <string>
#include <vector>

#include "CHklmRegistryKey.h"
#include "CPrinterHandle.h"
#include "CRegistryKey.h"
#include "CTempFile.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "MonitorTargetKey.h"
#include "PrinterFunctions.h"
#include "ProgramStart.h"
#include "StartupRunValue.h"
#include "SystemCalls.h"
#include "TempCommandFile.h"

extern "C" int WINAPI PrSetRegDefaultValue(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID,
                                           LPCWSTR DatFileName);

namespace {

constexpr int kInkOrderTries = 3;

std::wstring Text(LPCWSTR lpsz) { return lpsz ? lpsz : L""; }

// The printer's PRINTER_INFO_2 block; empty when it cannot be read.
std::vector<BYTE> PrinterInfo2(LPCWSTR lpszPrinter) {
    CPrinterHandle printer(lpszPrinter);
    if (!printer.IsOpen()) return {};
    std::vector<BYTE> buffer;
    ReadPrinterInfo2(printer.Get(), buffer);
    return buffer;
}

// The result and the strings it points to lie inside the block, so the block must outlive every
// use of them.
const PRINTER_INFO_2W* Info2(const std::vector<BYTE>& block) {
    return block.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
}

// A command file with its NUL; the path when written, empty otherwise.
std::wstring WriteCommandFile(const std::wstring& text) {
    // Once the path is returned the file belongs to the caller, which has to delete it if no
    // program will read it.
    CTempFile file;
    return WriteCommandText(file, text) ? std::wstring(file.GetPath()) : std::wstring();
}

std::wstring DriverValue(LPCWSTR lpszValue, LPCWSTR lpszDriver, LPCWSTR lpszPrinter) {
    // A definition key of 260 characters or more is treated like a missing value; 259 still leaves
    // room for the terminator.
    if (GetDriverDefinitionKey(lpszDriver).GetLength() >= MAX_PATH) return {};
    return static_cast<LPCWSTR>(GetDriverDefinition(lpszValue, lpszDriver, lpszPrinter));
}

BOOL GetModelID(LPCWSTR lpszDriver, std::wstring& model, LPCWSTR lpszPrinter) {
    model = DriverValue(L"ModelID", lpszDriver, lpszPrinter);
    return !model.empty();
}

BOOL GetIconPath(LPCWSTR lpszDriver, std::wstring& path, LPCWSTR lpszPrinter) {
    path = DriverValue(L"Z_KICN", lpszDriver, lpszPrinter);
    return !path.empty();
}

}  // namespace

BOOL CreateDefaultRegistry(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPort) {
    // The sweep's result is not tested: a failed clean-up does not keep the printer from getting
    // its key.
    CleanupMonitoringReg();
    WCHAR szKey[MAX_PATH] = {};
    if (CreateMonitoringReg(lpszPrinter, szKey) == -1) return FALSE;
    WCHAR szProfile[MAX_PATH] = {};
    // Without a profile the result is FALSE, but the key created above stays, with its name,
    // setting and timer.
    if (!GetProfilePath(szProfile, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) return FALSE;
    PrSetRegDefaultValue(lpszPrinter, lpszDriver, lpszPort, lpszModel, szProfile);
    return TRUE;
}

namespace {

// The logon entry with a command file of its own; the file of the entry it replaces goes.
void RegIconStartupEntry(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    CTraceLog log(L"RegIconStartupEntry()");
    StartupRunValue value;
    // Looked up before the command file is written, so that a driver without an icon program
    // leaves no file behind.
    if (!GetIconPath(lpszDriver, value.program, lpszPrinter)) return;
    const std::wstring printer = Text(lpszPrinter), port = Text(lpszPort);
    value.commandFile = WriteCommandFile(CountedSwitch(L"P", printer) + L"\n" + CountedSwitch(L"O", port) + L"\n/M \"" +
                                         Text(lpszModel) + L"\"");
    if (value.commandFile.empty()) return;
    const std::wstring data = value.Format();
    // The entry must fit 260 characters with its terminator. If it does not, nothing will ever
    // refer to the new command file, so it is deleted.
    if (data.empty() || data.size() >= MAX_PATH) {
        DeleteFileW(value.commandFile.c_str());
        return;
    }
    // The entry is named after the printer, or after the port when the printer name is empty.
    LPCWSTR pszName = printer.empty() ? port.c_str() : printer.c_str();
    // This has to come before the write below: overwriting the value would lose the path of the
    // old command file.
    DelOldIconRegFile(pszName);
    // A 32-bit process on 64-bit Windows is redirected to the 32-bit registry view, so it asks for
    // the 64-bit one explicitly.
    if (!WriteStartupRunValue(pszName, data, IsWow64() ? KEY_WOW64_64KEY : 0, TRUE))
        DeleteFileW(value.commandFile.c_str());
}

// Gives the driver's IO_URL key time to appear. The wait comes before each of the three tests, so
// with dwWaitMs at 500 the longest delay is about 1.5 seconds. No result is returned, and
// registration goes on whether the key came or not.
void CheckInkOrderReg(LPCWSTR lpszDriver, DWORD dwWaitMs) {
    const std::wstring key = L"software\\Zorva\\" + Text(lpszDriver) + L" IO_URL";
    if (key.size() >= MAX_PATH) return;
    if (CRegistryKey(HKEY_LOCAL_MACHINE, key.c_str(), FALSE, KEY_READ).IsOpen()) return;
    if (CHklmRegistryKey(key.c_str()).IsOpen()) return;
    for (int i = 0; i < kInkOrderTries; ++i) {
        Sleep(dwWaitMs);
        if (CHklmRegistryKey(key.c_str()).IsOpen()) return;
    }
}

// Writes one switch per line: printer, model, /R only when iTrayIconEnable is 0, then /I. An
// enabled icon therefore gets three lines and a disabled one four. The file is written before the
// program path is looked up, so both a missing path and a failed start must pass through the
// deletion at the end.
BOOL ExecuteIcon(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszModel, int iTrayIconEnable) {
    CTraceLog log(L"ExecuteIcon()");
    const std::wstring text = CountedSwitch(L"P", Text(lpszPrinter)) + L"\n" + CountedSwitch(L"M", Text(lpszModel)) +
                              L"\n" + (iTrayIconEnable == 0 ? L"/R\n" : L"") + L"/I\n";
    const std::wstring file = WriteCommandFile(text);
    if (file.empty()) return FALSE;
    std::wstring program;
    BOOL bStarted = FALSE;
    if (GetIconPath(lpszDriver, program, lpszPrinter)) {
        bStarted = Execute((L"\"" + program + L"\" /FU \"" + file + L"\"").c_str());
    } else {
        log.Print(L"can't get icon path.\n");
    }
    // After a successful start the file must stay, since the program is given only its path.
    if (!bStarted) DeleteFileW(file.c_str());
    return bStarted;
}

// Opens a parent key of the monitoring keys for the sweep.
int SweepParent(LPCWSTR lpszParent, BOOL bTestPrinter) {
    CRegistryKey parent(HKEY_CURRENT_USER, lpszParent, FALSE, KEY_ALL_ACCESS);
    if (!parent.IsOpen()) return -1;
    for (DWORD i = 0;;) {
        const CWStr subkey = parent.EnumKey(i);
        if (subkey.IsEmpty()) break;
        const std::wstring path = std::wstring(lpszParent) + L"\\" + static_cast<LPCWSTR>(subkey);
        if (path.size() >= MAX_PATH) return -1;
        bool bStale = false;
        {
            // The inner block closes this handle before the key is deleted below.
            CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), FALSE, KEY_ALL_ACCESS);
            if (key.IsOpen()) {
                const CWStr name = key.QueryString(L"Name", L"", 0);
                bStale = name.IsEmpty();
                if (!bStale && bTestPrinter) {
                    const std::vector<BYTE> block = PrinterInfo2(name);
                    const PRINTER_INFO_2W* info = Info2(block);
                    bStale = !info || !info->pDriverName || !info->pPrintProcessor;
                }
                // Marked before the deletion, so a key that cannot be deleted still carries the
                // value 255.
                if (bStale && bTestPrinter) key.SetDWORD(L"Setting", 255);
            }
        }
        // With keys A, B and C, deleting B at index 1 moves C to index 1, so i stays. If the
        // deletion fails, i must advance, or the loop would meet the same key forever.
        if (bStale && EmptyRegKey(path.c_str()) == 0) continue;  // the next key now has this index
        ++i;
    }
    return 1;
}

}  // namespace

// Keeps the text before the first comma and drops at most one trailing blank or control character:
// "Office ,Room 2" gives "Office". Text without a comma is kept whole. The destination must hold
// the source's length plus the terminator, since nothing is checked here.
int SplitPrinterFriendlyName(LPCWSTR lpszSource, LPWSTR lpszDest) {
    std::wstring part = Text(lpszSource);
    part = part.substr(0, part.find(L','));
    if (!part.empty() && part.back() <= L' ') part.pop_back();
    wcscpy(lpszDest, part.c_str());
    return 1;
}

namespace {

// The spooler's name of a printer; empty when it cannot be read.
CWStr SpoolerName(LPCWSTR lpszName) {
    const std::vector<BYTE> block = PrinterInfo2(lpszName);
    const PRINTER_INFO_2W* info = Info2(block);
    return info && info->pPrinterName ? CWStr(info->pPrinterName) : CWStr();
}

}  // namespace

// Asks the spooler for the name as given, then for the part after the last backslash. An empty
// result means neither is known, and StartCallingIcon() then keeps the name it had.
CWStr GetRealFriendlyName(LPCWSTR lpszName) {
    if (!lpszName || !*lpszName) return CWStr();
    CWStr real = SpoolerName(lpszName);
    if (!real.IsEmpty()) return real;
    // "\\server\printer": the bare printer name.
    LPCWSTR pszSlash = wcsrchr(lpszName, L'\\');
    return pszSlash ? SpoolerName(pszSlash + 1) : CWStr();
}

int EmptyRegKey(LPCWSTR lpszPath) { return DeleteRegTree(lpszPath); }

int CleanupMonitoringReg() {
    CTraceLog log(L"CleanupMonitoringReg()");
    // If the first parent key cannot be swept, the second is not tried.
    if (SweepParent(kZvlTargetPath, TRUE) == -1) return -1;
    return SweepParent(kZvnTargetPath, FALSE);
}

// Returns the length of the key path, or -1. The path is copied out only after all values are
// written, so lpszKeyPath is unchanged on failure; it must have room for MAX_PATH characters.
int CreateMonitoringReg(LPCWSTR lpszPrinter, LPWSTR lpszKeyPath) {
    CTraceLog log(L"CreateMonitoringReg()");
    if (!lpszPrinter || !*lpszPrinter || !lpszKeyPath) return -1;
    CRegistryKey parent(HKEY_CURRENT_USER, kZvlTargetPath, TRUE, KEY_ALL_ACCESS);
    if (!parent.IsOpen()) return -1;
    // The printer's own key when it has one: one printer never gets two keys.
    std::wstring path;
    CWStr existing;
    if (FindTargetSubkey(lpszPrinter, 0, FALSE, existing) == 0) {
        path = std::wstring(kZvlTargetPath) + L"\\" + static_cast<LPCWSTR>(existing);
    } else {
        // Tries P0000000000000000, P0000000000000001 and so on until Create() reports success. A
        // key that is open without that success is taken, so the next number is tried; one that is
        // not open ends the search with -1.
        for (int i = 0; i < 0x7FFFFFFF && path.empty(); ++i) {
            WCHAR szPath[MAX_PATH];
            if (_snwprintf(szPath, MAX_PATH, L"%s\\P%016d", kZvlTargetPath, i) < 0) return -1;
            CRegistryKey key;
            if (key.Create(HKEY_CURRENT_USER, szPath, KEY_ALL_ACCESS)) path = szPath;
            if (!key.IsOpen()) return -1;
        }
    }
    if (path.size() >= MAX_PATH) return -1;
    CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), FALSE, KEY_ALL_ACCESS);
    // A key found for the printer is reset too: its Setting goes back to 0 and its Timer to 10.
    if (!key.IsOpen() || !key.SetString(L"Name", lpszPrinter) || !key.SetDWORD(L"Setting", 0) ||
        !key.SetDWORD(L"Timer", 10))
        return -1;
    wcscpy(lpszKeyPath, path.c_str());
    return static_cast<int>(path.size());
}

BOOL GetTrayIconInfo(LPCWSTR lpszPrinter, int* piEnable) {
    CRegistryKey parent(HKEY_CURRENT_USER, kZvlTargetPath, FALSE, KEY_READ);
    if (!parent.IsOpen() || !piEnable) return FALSE;
    for (DWORD i = 0;; ++i) {
        const CWStr subkey = parent.EnumKey(i);
        if (subkey.IsEmpty()) return FALSE;
        CRegistryKey key(parent.GetHandle(), subkey, FALSE, KEY_READ);
        if (!key.IsOpen() || lstrcmpiW(key.QueryString(L"Name", L"", 0), Text(lpszPrinter).c_str()) != 0) continue;
        // 0xFFFFFFFF stands for a missing value, so a matching key without TrayIconEnable is
        // passed over and the search goes on. When no key qualifies, the result is FALSE and
        // *piEnable is not written.
        const DWORD dwEnable = key.QueryDWORD(L"TrayIconEnable", 0xFFFFFFFF);
        if (dwEnable == 0xFFFFFFFF) continue;
        *piEnable = static_cast<int>(dwEnable);
        return TRUE;
    }
}

// Returns 0 when no model can be found or a matching printer has no tray setting, otherwise 1,
// also when no printer matches. An empty printer option selects all target printers of the driver.
int StartCallingIcon(LPCWSTR lpszPrinterOption, LPCWSTR lpszDriver, LPCWSTR lpszModelID,
                     const IconRegistrationTimings& timings) {
    CTraceLog log(L"StartCallingIcon()");
    const std::wstring option = Text(lpszPrinterOption);
    std::wstring target;
    if (!option.empty()) {
        // The split name is never longer than the option, so its length plus a terminator is
        // enough.
        std::vector<WCHAR> split(option.size() + 1);
        SplitPrinterFriendlyName(option.c_str(), split.data());
        target = split.data();
        const CWStr real = GetRealFriendlyName(target.c_str());
        if (!real.IsEmpty()) target = static_cast<LPCWSTR>(real);
    }
    std::wstring model = Text(lpszModelID);
    if (model.empty() && !GetModelID(lpszDriver, model, target.c_str())) {
        log.Print(L"invalid /M parameter.\n");
        return 0;
    }
    const DWORD dwFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD cbNeeded = 0, dwCount = 0;
    // This call only asks for the buffer size; a size of 0 means there is nothing to list, and the
    // function ends with 1.
    EnumPrintersW(dwFlags, nullptr, 2, nullptr, 0, &cbNeeded, &dwCount);
    std::vector<BYTE> buffer(cbNeeded);
    if (cbNeeded == 0 || !EnumPrintersW(dwFlags, nullptr, 2, buffer.data(), cbNeeded, &cbNeeded, &dwCount)) return 1;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < dwCount; ++i) {
        const PRINTER_INFO_2W& p = printers[i];
        if (!p.pPrinterName || !p.pDriverName || lstrcmpiW(p.pDriverName, Text(lpszDriver).c_str()) != 0) continue;
        if (!IsMyTargetPrinter(p.pPrinterName)) continue;
        if (!target.empty() && lstrcmpiW(p.pPrinterName, target.c_str()) != 0) continue;
        log.Print(L"printer: %s\n", p.pPrinterName);
        CreateDefaultRegistry(p.pPrinterName, lpszDriver, model.c_str(), p.pPortName);
        int iEnable = 0;
        // The result of the step above is not tested; a usable tray setting is what counts.
        // Without one the whole walk ends, and printers already handled keep their registration.
        if (!GetTrayIconInfo(p.pPrinterName, &iEnable)) return 0;
        RegIconStartupEntry(p.pPrinterName, lpszDriver, p.pPortName, model.c_str());
        CheckInkOrderReg(lpszDriver, timings.dwInkOrderWaitMs);
        ExecuteIcon(p.pPrinterName, lpszDriver, model.c_str(), iEnable);
    }
    return 1;
}
