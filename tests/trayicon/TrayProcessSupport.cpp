/*
 * Starts tray programs as separate processes and judges them from outside, by exit code, window
 * and log. The programs share one log file, so questions about one program go through the lines
 * that carry its process id. Waiting methods poll that log until the text appears or the program
 * ends, then read it again to decide. A TrayLog has to exist before the program whose lines are
 * wanted, since creating it empties the log.
 */
#include "TrayProcessSupport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "ProgramEnd.h"
#include "TrayTestSupport.h"

namespace traytest {

TrayProcess::TrayProcess(const std::wstring& options, bool bSuspended, const wchar_t* program) {
    std::wstring commandLine = L"\"" + InstallDir() + L"\\" + program + L"\" " + options;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, hence the writable string. On failure the
    // handles stay empty and the id 0, which Started() reports as false.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, bSuspended ? CREATE_SUSPENDED : 0,
                        nullptr, nullptr, &si, &pi))
        return;
    m_process.Reset(pi.hProcess);
    m_thread.Reset(pi.hThread);
    m_dwId = pi.dwProcessId;
}

TrayProcess::~TrayProcess() {
    if (!Started() || WaitForSingleObject(m_process.Get(), 0) != WAIT_TIMEOUT) return;
    TerminateProcess(m_process.Get(), 1);
    // TerminateProcess returns before the process is gone, so this gives it up to five seconds to
    // end.
    WaitForSingleObject(m_process.Get(), 5000);
}

::testing::AssertionResult TrayProcess::EndedCleanly(const TrayLog& log, DWORD dwTimeoutMs) const {
    return klvtest::EndedCleanly(m_process.Get(), 0, dwTimeoutMs, [&] { return log.EndsItsLog(*this); });
}

HWND TrayWindowOf(DWORD dwProcessId) {
    HWND hWnd = nullptr;
    // Each search resumes after the previous window, because several tray windows can share this
    // class and title; only the process id tells them apart.
    while ((hWnd = FindWindowExW(nullptr, hWnd, L"TrayIconWClass", L"KLV3 TrayIcon")) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hWnd, &pid);
        if (pid == dwProcessId) return hWnd;
    }
    return nullptr;
}

TrayLog::TrayLog() {
    m_switch.SetDword(1);
    DeleteFileW(m_path.c_str());
}

TrayLog::~TrayLog() { DeleteFileW(m_path.c_str()); }

std::string TrayLog::Text() const {
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(m_path);
    return std::string(bytes.begin(), bytes.end());
}

size_t TrayLog::Count(const char* line) const {
    const std::string text = Text();
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

std::vector<std::string> TrayLog::Lines(const TrayProcess& program) const {
    char prefix[16];
    // Process id 420 gives "01A4;". The semicolon keeps a longer id with the same first digits
    // from matching.
    std::snprintf(prefix, sizeof prefix, "%04lX;", static_cast<unsigned long>(program.Id()));
    std::istringstream text(Text());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

size_t TrayLog::Count(const TrayProcess& program, const char* text) const {
    const std::vector<std::string> lines = Lines(program);
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

bool TrayLog::EndsItsLog(const TrayProcess& program) const {
    const std::vector<std::string> lines = Lines(program);
    return !lines.empty() && lines.back().find("***** LOG END ******") != std::string::npos;
}

bool TrayLog::WaitsForThePrinter(const TrayProcess& program) const {
    return PumpUntil([&] { return Has(program, "StartUp() : Result") || program.Ended(0); }, 15000) &&
           Has(program, "printer not available.") && Has(program, "MainFrame.StartUp() : Result : 1");
}

bool TrayLog::WaitForLine(const TrayProcess& program, const char* text) const {
    // The wait also stops when the program ends, possibly just after its last line was written, so
    // the log decides.
    return PumpUntil([&] { return Has(program, text) || program.Ended(0); }, 15000) && Has(program, text);
}

// Members are built in declaration order: command file, log, spooler block, then the program,
// which needs all three in place from its first moment.
LogonStartBeforeTheSpooler::LogonStartBeforeTheSpooler(const std::wstring& printer, const wchar_t* program)
    : m_bBuilt(m_logon.Build(printer.c_str(), L"Ne02:", L"KSI-100")),
      m_spooler(program),
      m_program(Switches(), false, program) {}

LogonStartBeforeTheSpooler::~LogonStartBeforeTheSpooler() {
    DeleteFileW((std::wstring(m_logon.m_szTempFolder) + std::wstring(m_logon.m_szFileName)).c_str());
}

std::wstring LogonStartBeforeTheSpooler::Switches() const { return CommandFileSwitches(m_logon, true); }

::testing::AssertionResult StartRemove(const std::wstring& printer, const TrayLog& log) {
    CTrayCmdInfo removal;
    removal.m_fRemove = 1;
    if (!removal.Build(printer.c_str(), L"", L"KSI-100")) return ::testing::AssertionFailure() << "no command file";
    const TrayProcess remove(CommandFileSwitches(removal, false));
    // Covers only the /R process itself; callers check separately that the printer's running
    // program ended.
    return remove.EndedCleanly(log);
}

}  // namespace traytest
