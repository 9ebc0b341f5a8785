// The status window (CDetail) of a printer of the sample driver against the printer simulator:
// the printer information refilled, the driver's resource and bitmap libraries lent to the
// module as PrStartView lends them, and a window run on the test's thread with short periods.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDetail.h"
#include "CModuleOwner.h"
#include "DialogDriver.h"
#include "JobRecordBuilder.h"
#include "PrinterFixture.h"
#include "PrinterSimulatorScript.h"
#include "ProgressTestSupport.h"

namespace swtest {

inline constexpr wchar_t kPrinter[] = L"KLV Status Window Printer";

// Fields of a text status reply of the demo's kinds.
inline constexpr char kReady[] = "ST:04;IQ:50463C28;";
inline constexpr char kPaperOut[] = "ST:00;ER:06;IQ:4E440A26;";
inline constexpr char kPaperJam[] = "ST:00;ER:04;IQ:4E440A26;";
inline constexpr char kInkLow[] = "ST:04;WR:10;IQ:4E440A26;";

class StatusWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The printer answers with the reply fields (empty: it does not answer); more adds replies
    // and rules to the printer's section.
    void Answer(const std::string& fields, const std::function<void(tqsim::SimulatedPrinter&)>& more = {});
    // Runs the window of the given type; drive works on it from the driver thread.
    int RunWindow(int iType, const std::function<void(klvtest::DialogDriver&, HWND, CDetail&)>& drive,
                  const std::vector<BYTE>& job = {}, DetailTimings timings = Fast());
    // A poll second of 100 ms: the sample's 5-second local period passes in half a second.
    static constexpr StatusThreadPauses kFastStatus{100, 100};
    static DetailTimings Fast() { return DetailTimings{.uTipTickMs = 3000, .status = kFastStatus}; }
    // Fast, with the progress meter's short pauses.
    static DetailTimings Quick() {
        return DetailTimings{.uTipTickMs = 3000, .progress = progresstest::kShortPauses, .status = kFastStatus};
    }
    // One status round at the start and none after it within a test: a layout the test sets stays.
    static DetailTimings Quiet() { return DetailTimings{.uTipTickMs = 3000, .status = {100, 60000}}; }
    // Fast, with a poll second of 50 ms: the sample's 5-second local period passes in 250 ms.
    static DetailTimings Polling() { return DetailTimings{.status = {50, 50}}; }
    // The next windows run for another printer of the driver given (a variant of the sample),
    // refilled and answered as for the suite's printer.
    void UsePrinter(const std::wstring& printer, const std::wstring& driver);
    // Waits until the status thread has asked the printer for its status iRounds more times
    // and the window has handled every report posted until then.
    bool WaitForStatusRounds(klvtest::DialogDriver& d, int iRounds, DWORD dwTimeoutMs = 15000) const;
    // The printer's monitoring key below HKEY_CURRENT_USER.
    static std::wstring MonitoringKey();
    static std::wstring InstallFile(const std::wstring& name);

    std::unique_ptr<tqsim::ScopedPrinterSimulator> m_sim;
    std::wstring m_printer = kPrinter;  // the printer the windows run for
    CModuleOwner m_resource;
    CModuleOwner m_bitmap;

private:
    static std::unique_ptr<klvprinters::ScopedTestPrinter> s_printer;
};

// The main message text once it equals the text (within the timeout).
bool WaitForText(HWND hDlg, int iId, const std::wstring& text, DWORD dwTimeoutMs = 8000);

// Jobs stay listed although the spooler does not know them, and the job-progress stand-ins
// answer from a script, for one test.
class ScopedJobs {
public:
    explicit ScopedJobs(const std::string& script);
    ~ScopedJobs();
    ScopedJobs(const ScopedJobs&) = delete;
    ScopedJobs& operator=(const ScopedJobs&) = delete;

    const progresstest::Simulation& Sim() const { return m_sim; }
    bool WaitForLog(const char* text, DWORD dwTimeoutMs = 8000) const;
    // Waits until the progress meter has asked about its job iRounds more times: each later
    // round has acted on what the window asked of the meter before the wait.
    bool WaitForMeterRounds(int iRounds, DWORD dwTimeoutMs = 8000) const;

private:
    progresstest::Simulation m_sim;
};

// The window's layout (read on its thread).
int Layout(klvtest::DialogDriver& d, CDetail& detail);
// The window's current status number, -1 while it has none (read on its thread).
int StatusNo(klvtest::DialogDriver& d, CDetail& detail);
// Waits until the window's status number is iStatusNo.
bool WaitForStatus(klvtest::DialogDriver& d, CDetail& detail, int iStatusNo, DWORD dwTimeoutMs = 9000);
// The progress meter's listed job ids and the window's progress copy (read on its thread).
std::vector<DWORD> ListedJobs(klvtest::DialogDriver& d, CDetail& detail);
ProgressData Progress(klvtest::DialogDriver& d, CDetail& detail);
// The bytes of the printer commands the simulator received, as lower-case hex.
std::vector<std::string> SentCommands(const tqsim::ScopedPrinterSimulator& sim);
// Queues "pj" on the window's command channel and waits until the simulator has received it;
// commands go out in order, so every command queued before has gone out too. The commands
// received until then.
std::vector<std::string> SentCommandsUpToProbe(klvtest::DialogDriver& d, CDetail& detail,
                                               const tqsim::ScopedPrinterSimulator& sim);
inline constexpr char kProbeBytes[] = "706a010001";
// The visible dialogs of the status window's thread other than the status window; the first
// of them, or null.
std::vector<HWND> OtherDialogs(HWND hStatus);
HWND OtherDialog(HWND hStatus);
HWND WaitForOtherDialog(HWND hStatus, DWORD dwTimeoutMs = 8000);

using klvprinters::JobRecord;

}  // namespace swtest
