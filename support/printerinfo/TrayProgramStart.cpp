/*
 * Starts the tray program at once, or registers it to start at logon. Both ways find the program's
 * path and have CTrayCmdInfo build a command file, which the command line then names after /FU. An
 * immediate start can fall back to options on the command line, while a logon entry needs the
 * file. When a built file ends up with no command line to use it, it is deleted here.
 */
#include "TrayProgramStart.h"

#include <cwchar>
#include <string>

#include "CTraceLog.h"
#include "CTrayCmdInfo.h"
#include "DriverPaths.h"
#include "PrinterFunctions.h"
#include "ProgramStart.h"
#include "StartupRunValue.h"
#include "TempCommandFile.h"

namespace {

constexpr size_t kCommandLineChars = 520;

LPCWSTR Text(LPCWSTR lpsz) { return lpsz ? lpsz : L""; }

// The printer name, or the port name when the printer has none.
LPCWSTR EntryName(LPCWSTR lpszPrinter, LPCWSTR lpszPort) {
    // Gives an empty string rather than null when both are missing, so callers may look at the
    // first character at once.
    return lpszPrinter && *lpszPrinter ? lpszPrinter : Text(lpszPort);
}

// The options on the command line itself, for when no command file can be written. The
// printer and port travel counted, so that no name can end its value early.
std::wstring InlineOptions(const CTrayCmdInfo& cmd, LPCWSTR lpszPrinter, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    std::wstring options = L" " + CountedSwitch(L"P", Text(lpszPrinter)) + L" " + CountedSwitch(L"O", Text(lpszPort)) +
                           L" /M \"" + Text(lpszModel) + L"\"";
    if (cmd.m_fRemove) options += L" /R";
    return options;
}

}  // namespace

int GetTrayProgramPath(LPWSTR lpszOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    return GetDriverExePath(lpszOut, MAX_PATH, L"Z_KICN", L"klvpanel.EXE", lpszDriver, lpszModel, lpszPrinter);
}

BOOL StartTrayIconExe(int bAdd, LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    CTraceLog log(L"StartTrayIconExe()");
    WCHAR szProgram[MAX_PATH] = {};
    GetTrayProgramPath(szProgram, lpszDriver, lpszModel, lpszPrinter);
    CTrayCmdInfo cmd;
    // The flag is the reverse of bAdd: 0 asks for removal, any other value for adding.
    cmd.m_fRemove = bAdd == 0 ? 1 : 0;
    const BOOL bFile = cmd.Build(lpszPrinter, lpszPort, lpszModel);
    std::wstring commandLine = L"\"" + std::wstring(szProgram) + L"\"";
    if (bFile) {
        commandLine += L" /FU \"" + std::wstring(cmd.m_szFileName) + L"\"";
    } else {
        commandLine += InlineOptions(cmd, lpszPrinter, lpszPort, lpszModel);
    }
    BOOL bStarted = FALSE;
    // The limit counts the NUL, so 519 characters still start and 520 do not; a longer line is not
    // started at all rather than cut short.
    if (commandLine.size() < kCommandLineChars) {
        log.Print(L"command line: %s\n", commandLine.c_str());
        bStarted = RunProgram(commandLine.data());
    }
    // After a successful start the file is left for the program to read; otherwise nothing would
    // use it.
    if (!bStarted && bFile) {
        CWStr file = cmd.m_szFileName;
        cmd.DeleteCmdFile(file);
    }
    log.Print(L"exit : %d\n", bStarted);
    return bStarted;
}

int RegStartupEntry(int bOn, LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    CTraceLog log(L"RegStartupEntry()");
    LPCWSTR pszName = EntryName(lpszPrinter, lpszPort);
    if (!*pszName) return 1;
    // Done before the switch is looked at, so it happens when turning the entry on as well as off.
    DelOldIconRegFile(pszName);
    // Only exactly 1 turns the entry on; other values delete it together with its command file.
    if (bOn != 1) {
        DeleteStartupRunValue(pszName);
        return 1;
    }
    std::wstring data;
    StartupRunValue value;
    WCHAR szProgram[MAX_PATH] = {};
    CTrayCmdInfo cmd;
    // The path is looked for first, so no command file is built when there is no program to name.
    if (GetTrayProgramPath(szProgram, lpszDriver, lpszModel, lpszPrinter) &&
        cmd.Build(lpszPrinter, lpszPort, lpszModel)) {
        value.program = szProgram;
        // The folder is put in front because Parse later accepts only a file directly in the
        // temporary folder, and DeleteStartupRunValue depends on Parse.
        value.commandFile = std::wstring(cmd.m_szTempFolder) + std::wstring(cmd.m_szFileName);
        data = value.Format();
        // Program and file can be too long together even when each was made without trouble; the
        // file just built is then removed again.
        if (data.empty()) {
            CWStr file = cmd.m_szFileName;
            cmd.DeleteCmdFile(file);
        }
    }
    WriteStartupRunValue(pszName, data);
    log.Print(L"exit : [%s]\n", data.c_str());
    return 1;
}
