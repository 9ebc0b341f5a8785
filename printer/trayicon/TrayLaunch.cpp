// The menu's launches: the launcher for the status window and the preferences, and the
// driver's extension items (utility calls, the driver update, menu programs).
#include "CMainFrame.h"

#include <string>

#include "CTempFile.h"
#include "CTraceLog.h"
#include "DebugLog.h"
#include "DriverPaths.h"
#include "MonitorTargetKey.h"
#include "ProgramStart.h"
#include "RtlMessageBox.h"
#include "SafeLibraryLoad.h"
#include "TempCommandFile.h"

namespace {

std::wstring TrimRight(std::wstring text) {
    while (!text.empty() && iswspace(text.back())) text.pop_back();
    return text;
}

}  // namespace

void CMainFrame::OnPrinterStatus() { OpenLauncher(FALSE); }

void CMainFrame::OnMonitoringPreferences() { OpenLauncher(TRUE); }

// A launcher that is not found and one that does not start end in the same message. Caption 1
// belongs to the status window and caption 2 to the preferences.
void CMainFrame::OpenLauncher(BOOL bPreferences) {
    WCHAR szLauncher[MAX_PATH] = {};
    if (!GetDriverExePath(szLauncher, MAX_PATH, L"Z_KRUN", L"klvlaunch.EXE", m_driver.c_str(), m_model.c_str(),
                          m_printer.c_str()) ||
        !StartKLVExe(szLauncher, bPreferences)) {
        RtlMessageBox(m_hWnd, m_captions[bPreferences ? 2 : 1].c_str(), m_captions[0].c_str(), MB_OK);
    }
}

// The port can be changed while the program runs, so it is asked for again before a launch. When
// the printer has no name, does not answer or reports an empty port, the last known port stays and
// the result is still TRUE.
BOOL CMainFrame::RefreshPort() {
    WCHAR szDriver[MAX_PATH], szPort[MAX_PATH];
    if (m_printer.empty() || !GetPrinterDriverAndPort(m_printer.c_str(), szDriver, szPort) || !szPort[0]) return TRUE;
    m_port = szPort;
    return TRUE;
}

BOOL CMainFrame::StartKLVExe(LPCWSTR lpszLauncher, BOOL bPreferences) {
    RefreshPort();
    // One switch stands on each line. The last line is /E for the preferences and empty for the
    // status window.
    const std::wstring text = CountedSwitch(L"P", m_printer) + L"\n" + CountedSwitch(L"O", m_port) + L"\n" +
                              CountedSwitch(L"M", m_model) + L"\n" + (bPreferences ? L"/E" : L"");
    CTempFile file;
    if (!WriteCommandText(file, text)) return FALSE;
    // Both paths are quoted, so a folder with blanks stays one argument. After a successful start
    // the file is not deleted here, because the launcher has yet to read it.
    const std::wstring commandLine = L"\"" + std::wstring(lpszLauncher) + L"\" /FU \"" + file.GetPath() + L"\"";
    if (StartExe(commandLine.c_str(), lpszLauncher)) return TRUE;
    file.Delete();
    return FALSE;
}

BOOL CMainFrame::StartExe(LPCWSTR lpszCommandLine, LPCWSTR lpszProgram) {
    WriteDebugLogPair(L"CMainFrame::StartExe : lpszCmdLine", lpszCommandLine);
    // Started from its file, never looked for in the current folder.
    if (!lpszProgram || !IsFullPath(lpszProgram)) {
        CTraceLog log(L"CMainFrame::StartExe()");
        log.Print(L"no full path of the program: %s\n", lpszProgram ? lpszProgram : L"");
        return FALSE;
    }
    return Execute(lpszCommandLine, lpszProgram);
}

// The order of the tests decides how an item runs: first as a utility call, then as the driver
// update, and otherwise as a program that gets its options in a command file.
void CMainFrame::OnUniAux(UINT uId) {
    const std::wstring command = MenuCommand(uId);
    WriteDebugLogNumber(L"CMainFrame::OnAux : id", static_cast<int>(uId));
    WriteDebugLogPair(L"CMainFrame::OnAux : Param", command.c_str());
    if (command.empty()) return;

    if (CUtyCall::IsUtyCallMenu(m_driver.c_str(), m_printer.c_str(), m_model.c_str(), command.c_str())) {
        m_utyCall.StartUtyCall(m_driver.c_str(), m_printer.c_str(), m_model.c_str(), command.c_str());
        return;
    }

    std::wstring updateName, updateFolder;
    if (GetDriverUpdateExeName(updateName, &updateFolder) && command.find(updateName) != std::wstring::npos) {
        // The folder replaces the first "%s" as text: the command is never a format.
        std::wstring line = command;
        if (const size_t at = line.find(L"%s"); at != std::wstring::npos) line.replace(at, 2, updateFolder);
        // The first slash starts the parameters. With the folder "C:\Drv\", the command "%sUPD.EXE
        // /A" becomes the program "C:\Drv\UPD.EXE", its trailing blank trimmed, and the parameters
        // "/A".
        const size_t slash = line.find(L'/');
        const std::wstring program = TrimRight(line.substr(0, slash));
        const std::wstring parameters = slash == std::wstring::npos ? std::wstring() : line.substr(slash);
        // ShellExecuteW can show the elevation prompt when the program's manifest asks for
        // administrator rights.
        ShellExecuteW(nullptr, L"open", program.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr,
                      SW_SHOWNORMAL);
        return;
    }

    RefreshPort();
    const ItemProgram item = SplitItemCommand(command);
    std::wstring commandLine = L"\"" + item.program + L"\"";
    CTempFile file;
    // A command with nothing after the program starts it bare, without a command file and so
    // without the printer, model, driver and port.
    if (item.bArguments) {
        const std::wstring text = item.arguments + L"\n" + ValueSwitch(L"P", m_printer) + L"\n" +
                                  ValueSwitch(L"M", m_model) + L"\n" + ValueSwitch(L"D", m_driver) + L"\n" +
                                  ValueSwitch(L"O", m_port);
        if (!WriteCommandText(file, text)) return;
        commandLine += L" /FU \"" + std::wstring(file.GetPath()) + L"\"";
    }
    // A program that does not start leaves no command file behind.
    if (!StartExe(commandLine.c_str(), item.program.c_str())) file.Delete();
}

std::wstring CMainFrame::ResolveProgram(const std::wstring& path) const {
    return std::wstring(ResolveDriverFilePath(path.c_str(), m_driver.c_str(), m_model.c_str(), m_printer.c_str()));
}

// Splits a command into its resolved program and its arguments, trying a quoted path first, then
// the parts up to each blank, then simply the first word. The program returned by the first and
// last way need not exist; StartExe refuses it when it is no full path.
CMainFrame::ItemProgram CMainFrame::SplitItemCommand(const std::wstring& command) const {
    auto rest = [&](size_t at) {
        // The blank itself is skipped. A command that ends in a blank has empty arguments but
        // bArguments true, so its command file is still written.
        return at == std::wstring::npos ? ItemProgram{} : ItemProgram{L"", command.substr(at + 1), true};
    };
    if (command.size() > 1 && command[0] == L'"') {
        // An opening quote without a closing one is not taken as quoting; the command goes on to
        // the search by blanks.
        if (const size_t close = command.find(L'"', 1); close != std::wstring::npos) {
            ItemProgram item = rest(command.find(L' ', close));
            item.program = ResolveProgram(command.substr(1, close - 1));
            return item;
        }
    }
    // The shortest part up to a blank that names an existing file: a folder with blanks needs
    // no quotes. When none does, the part before the first blank.
    for (size_t blank = command.find(L' ');; blank = command.find(L' ', blank + 1)) {
        // "C:\My Tools\a.exe /x" is tried as "C:\My", then as "C:\My Tools\a.exe"; if that file
        // exists, "/x" is left as the arguments. In the last round blank is npos and the whole
        // command is tried.
        const std::wstring program = ResolveProgram(command.substr(0, blank));
        const DWORD dwAttributes = GetFileAttributesW(program.c_str());
        // A folder named "C:\My" must not end the search, and a relative name would be looked up
        // in the current folder.
        if (IsFullPath(program.c_str()) && dwAttributes != INVALID_FILE_ATTRIBUTES &&
            !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ItemProgram item = rest(blank);
            item.program = program;
            return item;
        }
        // The loop must end here: npos + 1 wraps to 0 and would start the search again from the
        // beginning.
        if (blank == std::wstring::npos) break;
    }
    const size_t blank = command.find(L' ');
    ItemProgram item = rest(blank);
    item.program = ResolveProgram(command.substr(0, blank));
    return item;
}
