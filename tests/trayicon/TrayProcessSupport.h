// Real tray programs (klvpanel.EXE in the sample install folder) started by a test: the process,
// its window, its log, the spooler held back from it, and a start with /R.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CTrayCmdInfo.h"
#include "Owners.h"
#include "QuickTray.h"
#include "TestSupport.h"

namespace traytest {

// The tray programs of the sample install folder: the program itself, and the same program whose
// start asks again for an unavailable printer after kQuickStartRetryMs instead of 30 s, for tests
// that wait for that question.
inline constexpr wchar_t kTrayProgram[] = L"klvpanel.EXE";
inline constexpr wchar_t kQuickRetryTrayProgram[] = L"klvpanelquick.EXE";

class TrayLog;

// A started tray program; ended at the end of the scope when it still runs.
class TrayProcess {
public:
    // A suspended program runs from Resume() on, so that two can start at the same moment.
    explicit TrayProcess(const std::wstring& options, bool bSuspended = false, const wchar_t* program = kTrayProgram);
    ~TrayProcess();
    TrayProcess(const TrayProcess&) = delete;
    TrayProcess& operator=(const TrayProcess&) = delete;
    bool Started() const { return m_process.IsValid(); }
    void Resume() const { ResumeThread(m_thread.Get()); }
    // Stops the program's main thread (its window's thread) until Resume().
    void Suspend() const { SuspendThread(m_thread.Get()); }
    // TRUE when the process ended within the time.
    bool Ended(DWORD dwTimeoutMs = 15000) const {
        return WaitForSingleObject(m_process.Get(), dwTimeoutMs) == WAIT_OBJECT_0;
    }
    // Success when the program ended within the time with exit code 0 and ran to its end: its last
    // line in the log (on for the scope of the TrayLog given) is the log's end mark.
    ::testing::AssertionResult EndedCleanly(const TrayLog& log, DWORD dwTimeoutMs = 15000) const;
    DWORD Id() const { return m_dwId; }
    HANDLE Process() const { return m_process.Get(); }

private:
    CScopedHandle m_process;
    CScopedHandle m_thread;
    DWORD m_dwId = 0;
};

// The tray window of a process; null when it has none.
HWND TrayWindowOf(DWORD dwProcessId);

// The spooler library (Wine's local print provider) cannot be loaded by the tray program while
// this lives, as at logon before the spooler is ready: every printer it asks for is unavailable to
// it. Answer() lets the spooler answer from then on.
class SpoolerNotReady {
public:
    explicit SpoolerNotReady(const wchar_t* program = kTrayProgram)
        : m_override(HKEY_CURRENT_USER, std::wstring(L"Software\\Wine\\AppDefaults\\") + program + L"\\DllOverrides",
                     L"localspl") {
        m_override.SetString(L"");
    }
    void Answer() const { m_override.Delete(); }

private:
    klvtest::ScopedRegValue m_override;
};

// The programs' log, switched on for the scope, which tells how a start ended. Each line starts
// with the id of the process that wrote it.
class TrayLog {
public:
    TrayLog();
    ~TrayLog();
    TrayLog(const TrayLog&) = delete;
    TrayLog& operator=(const TrayLog&) = delete;
    std::string Text() const;
    bool Has(const char* line) const { return Text().find(line) != std::string::npos; }
    // How many times the text stands in the log, whichever program wrote it.
    size_t Count(const char* line) const;
    // The number of lines of the program that hold the text.
    size_t Count(const TrayProcess& program, const char* text) const;
    bool Has(const TrayProcess& program, const char* text) const { return Count(program, text) != 0; }
    // TRUE when the program's last line is the log's end mark, which it writes as its last step.
    bool EndsItsLog(const TrayProcess& program) const;
    // Waits until the program's start has a result (or the program ended): TRUE when it found its
    // printer not available and runs, waiting for it.
    bool WaitsForThePrinter(const TrayProcess& program) const;
    // Waits until the program wrote the text (or ended): TRUE when it did.
    bool WaitForLine(const TrayProcess& program, const char* text) const;

private:
    // The lines that the program wrote, in order.
    std::vector<std::string> Lines(const TrayProcess& program) const;

    klvtest::ScopedRegValue m_switch{HKEY_CURRENT_USER, L"SOFTWARE\\Zorva\\KLV3", L"Z_KIC"};
    std::wstring m_path = klvtest::TempFolder() + L"\\klvtlog.LOG";
};

// A start from the printer's logon entry (a command file as the library writes it, naming no
// driver) made while the spooler does not answer for the tray program, with the program's log on.
// The command file goes at the end of the scope.
class LogonStartBeforeTheSpooler {
public:
    explicit LogonStartBeforeTheSpooler(const std::wstring& printer, const wchar_t* program = kTrayProgram);
    ~LogonStartBeforeTheSpooler();
    LogonStartBeforeTheSpooler(const LogonStartBeforeTheSpooler&) = delete;
    LogonStartBeforeTheSpooler& operator=(const LogonStartBeforeTheSpooler&) = delete;
    bool Started() const { return m_bBuilt && m_program.Started(); }
    // TRUE when the program runs and waits for its printer.
    bool Waits() const { return Started() && m_log.WaitsForThePrinter(m_program); }
    // The switches of the logon entry, for another start from it.
    std::wstring Switches() const;
    const TrayLog& Log() const { return m_log; }
    const SpoolerNotReady& Spooler() const { return m_spooler; }
    const TrayProcess& Program() const { return m_program; }

private:
    CTrayCmdInfo m_logon;
    bool m_bBuilt;
    TrayLog m_log;
    SpoolerNotReady m_spooler;
    TrayProcess m_program;
};

// A start with /R for the printer, as the library makes it: success when it ended cleanly in time
// (the log on).
::testing::AssertionResult StartRemove(const std::wstring& printer, const TrayLog& log);

}  // namespace traytest
