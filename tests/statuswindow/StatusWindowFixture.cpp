/*
 * Runs the status window in a test against a scripted printer and gives tests the means to watch
 * it from outside. One sample printer serves the whole suite, while each test gets its own
 * simulator, module state and resource modules. RunWindow shows the window modally and hands it to
 * the test's drive function, which changes the printer's answers, posts messages and polls until
 * an effect shows. What the window holds is read through OnUiThread, so that a read does not run
 * alongside the window's own changes.
 */
#include "StatusWindowFixture.h"

#include <algorithm>
#include <cctype>

#include "CBaseInfo.h"
#include "CModelSettings.h"
#include "CRegistryKey.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "StatusWindowState.h"

namespace swtest {
namespace {

constexpr wchar_t kDebugKey[] = L"Software\\Zorva\\KLV3\\Debug";

}  // namespace

std::unique_ptr<klvprinters::ScopedTestPrinter> StatusWindowTest::s_printer;

// The driver has to be installed before the printer is created. The printer then stays until
// TearDownTestSuite, so tests share it and must not leave it changed.
void StatusWindowTest::SetUpTestSuite() {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    s_printer = std::make_unique<klvprinters::ScopedTestPrinter>(kPrinter);
    ASSERT_TRUE(s_printer->Ok());
}

void StatusWindowTest::TearDownTestSuite() { s_printer.reset(); }

std::wstring StatusWindowTest::InstallFile(const std::wstring& name) {
    return klvprinters::SampleInstallDir() + L"\\" + name;
}

std::wstring StatusWindowTest::MonitoringKey() {
    WCHAR szKey[MAX_PATH] = {};
    GetTargetPrnKey(kPrinter, 0, szKey, MAX_PATH);
    return szKey;
}

// Builds a complete new script on every call and applies it to m_printer. The more callback runs
// after the defaults and before Apply, so a test can add rules such as a delay without repeating
// the device ID and channel.
void StatusWindowTest::Answer(const std::string& fields, const std::function<void(tqsim::SimulatedPrinter&)>& more) {
    tqsim::PrinterSimulatorScript script;
    auto& sim = script.Printer(m_printer)
                    .DeviceId("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;")
                    .Channel(0x10000005, 0x0007);
    // An empty string stands for a printer whose status reads fail, not for an empty status.
    // Otherwise the fields go between header and form feed: "ST:04;" gives "@BDC ST\r\nST:04;\f".
    if (fields.empty()) {
        sim.Rule("TQGetStatus", "result -1");
        sim.Status(tqsim::TextBytes("@BDC ST\r\nST:04;\f"));
    } else {
        sim.Status(tqsim::TextBytes("@BDC ST\r\n" + fields + "\f"));
    }
    if (more) more(sim);
    ASSERT_TRUE(m_sim->Apply(script));
}

// The simulator must exist first, because UsePrinter applies a script to it through Answer.
void StatusWindowTest::SetUp() {
    m_sim = std::make_unique<tqsim::ScopedPrinterSimulator>();
    UsePrinter(kPrinter, klvprinters::kSampleDriver);
}

// Order matters here: Answer needs m_printer, the reset comes before pBaseInfo is filled, and the
// bitmap module's name is read from pBaseInfo afterwards. The model settings are loaded last.
void StatusWindowTest::UsePrinter(const std::wstring& printer, const std::wstring& driver) {
    m_printer = printer;
    Answer(kReady);
    ResetModuleState();
    const std::wstring port = klvprinters::PrinterPort(printer);
    const std::wstring profile = InstallFile(L"KLVSMPL.PRF");
    const std::wstring resource = InstallFile(L"klvres_en.dll");
    ASSERT_GE(pBaseInfo->SetPrinterInformation(printer.c_str(), driver.c_str(), port.c_str(),
                                               klvprinters::kSampleModelId, profile.c_str(), resource.c_str(), nullptr),
              0);
    m_resource = CModuleOwner(resource.c_str());
    ASSERT_TRUE(m_resource.IsLoaded());
    m_bitmap = CModuleOwner(pBaseInfo->BmpResName);
    // Only the handles are lent; m_resource and m_bitmap keep ownership and must outlive their use
    // by the module.
    LendResourceModules(m_resource.Get(), m_bitmap.Get());
    LoadModelSettings(klvprinters::kSampleModelId, profile.c_str());
}

// The lent handles are taken back before their modules are freed, so the module state does not
// keep handles to unloaded libraries.
void StatusWindowTest::TearDown() {
    RestoreResourceModules();
    m_bitmap.Free();
    m_resource.Free();
    m_sim.reset();
}

// Blocks until the window has ended and returns DoModal's result. CurrentDetail points at a local
// object, so it is cleared before the return. An empty job is passed as a null pointer with size
// 0. A failed ASSERT in the drive leaves only the drive, not this function.
int StatusWindowTest::RunWindow(int iType, const std::function<void(klvtest::DialogDriver&, HWND, CDetail&)>& drive,
                                const std::vector<BYTE>& job, DetailTimings timings) {
    CDetail detail(timings);
    StatusWindowState().CurrentDetail = &detail;
    klvtest::DialogDriver driver(30000);
    const int iResult = driver.Run(
        [&] {
            return detail.DoModal(m_printer.c_str(), pBaseInfo->PortName, klvprinters::kSampleModelId,
                                  pBaseInfo->ProfileName, iType, job.empty() ? nullptr : job.data(),
                                  static_cast<UINT>(job.size()), m_resource.Get());
        },
        [&](klvtest::DialogDriver& d) {
            HWND hDlg = nullptr;
            // The window is created inside DoModal, so its handle is null for a while and has to
            // be polled for.
            PumpUntil([&] { return (hDlg = detail.GetSafeHwnd()) != nullptr; }, 5000);
            ASSERT_NE(nullptr, hDlg);
            drive(d, hDlg, detail);
            // Every drive ends the window; one that did not fails, and the driver's deadline
            // ends the window.
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hDlg); }, 8000))
                << "the status window did not end after the drive";
        });
    StatusWindowState().CurrentDetail = nullptr;
    return iResult;
}

bool StatusWindowTest::WaitForStatusRounds(klvtest::DialogDriver& d, int iRounds, DWORD dwTimeoutMs) const {
    // Only the "query" phase is counted, so that other logged phases of a read do not count as
    // further rounds.
    auto queries = [&] {
        const std::vector<tqsim::SimCall> calls = m_sim->Calls("TQGetStatus");
        return std::count_if(calls.begin(), calls.end(),
                             [](const tqsim::SimCall& call) { return call.Field("phase") == "query"; });
    };
    // A poll reports before the thread pauses for the next one: once the query after the last
    // counted round is logged, that round's report has been posted.
    const auto target = queries() + iRounds + 1;
    return PumpUntil([&] { return queries() >= target; }, dwTimeoutMs) && d.Flush();
}

bool WaitForText(HWND hDlg, int iId, const std::wstring& text, DWORD dwTimeoutMs) {
    return PumpUntil([&] { return klvtest::DialogDriver::ItemText(hDlg, iId) == text; }, dwTimeoutMs);
}

ScopedJobs::ScopedJobs(const std::string& script) : m_sim(script) {
    CRegistryKey debug(HKEY_LOCAL_MACHINE, kDebugKey, TRUE, KEY_ALL_ACCESS);
    debug.SetDWORD(L"EnableProgress", 1);
}

// Removes the value but leaves the key. The body runs before m_sim is destroyed, so the switch is
// off before the job simulation goes.
ScopedJobs::~ScopedJobs() {
    CRegistryKey debug(HKEY_LOCAL_MACHINE, kDebugKey, FALSE, KEY_ALL_ACCESS);
    if (debug.IsOpen()) RegDeleteValueW(debug.GetHandle(), L"EnableProgress");
}

bool ScopedJobs::WaitForLog(const char* text, DWORD dwTimeoutMs) const {
    return PumpUntil([&] { return m_sim.Has({text}); }, dwTimeoutMs);
}

// Counts from the lines already logged: with 4 present and iRounds 2 it waits for 6, so earlier
// rounds do not satisfy it.
bool ScopedJobs::WaitForMeterRounds(int iRounds, DWORD dwTimeoutMs) const {
    const size_t target = m_sim.Lines({"TestJob "}).size() + static_cast<size_t>(iRounds);
    return PumpUntil([&] { return m_sim.Lines({"TestJob "}).size() >= target; }, dwTimeoutMs);
}

int Layout(klvtest::DialogDriver& d, CDetail& detail) {
    int iType = 0;
    d.OnUiThread([&] { iType = detail.GetView().GetDialogType(); });
    return iType;
}

// Gives -1 while the window has no status object, so -1 cannot be told apart from a real status of
// that number.
int StatusNo(klvtest::DialogDriver& d, CDetail& detail) {
    int iStatus = -1;
    d.OnUiThread([&] { iStatus = detail.GetPrinterStatus() ? detail.GetPrinterStatus()->GetStatusNo() : -1; });
    return iStatus;
}

bool WaitForStatus(klvtest::DialogDriver& d, CDetail& detail, int iStatusNo, DWORD dwTimeoutMs) {
    return PumpUntil([&] { return StatusNo(d, detail) == iStatusNo; }, dwTimeoutMs);
}

// Count and IDs are read in one call on the window's thread, so the list cannot change there
// between the two.
std::vector<DWORD> ListedJobs(klvtest::DialogDriver& d, CDetail& detail) {
    std::vector<DWORD> jobs;
    d.OnUiThread([&] {
        for (DWORD i = 0; i < detail.GetProgressMeter().GetJobCount(); ++i)
            jobs.push_back(detail.GetProgressMeter().GetJobId(i));
    });
    return jobs;
}

ProgressData Progress(klvtest::DialogDriver& d, CDetail& detail) {
    ProgressData data{};
    d.OnUiThread([&] { detail.GetProgressInfo().GetProgressData(&data); });
    return data;
}

std::vector<std::string> SentCommands(const tqsim::ScopedPrinterSimulator& sim) {
    std::vector<std::string> sent;
    for (const tqsim::SimCall& call : sim.Calls("TQSend")) {
        std::string bytes = call.Field("data");
        // Folded to lower case, so expected bytes must be written in lower case too. The unsigned
        // char parameter keeps tolower defined for characters above 127.
        std::transform(bytes.begin(), bytes.end(), bytes.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        sent.push_back(std::move(bytes));
    }
    return sent;
}

// Queues one more command as a marker and takes its bytes in the log as the sign that earlier
// requests have gone out. The result includes the marker; if it does not appear within 8 seconds,
// the list comes back without it and no failure is raised.
std::vector<std::string> SentCommandsUpToProbe(klvtest::DialogDriver& d, CDetail& detail,
                                               const tqsim::ScopedPrinterSimulator& sim) {
    d.OnUiThread([&] { detail.GetCommandChannel()->AddSendRequest(kCommandPrintJob.data(), 5); });
    PumpUntil(
        [&] {
            const std::vector<std::string> sent = SentCommands(sim);
            return std::find(sent.begin(), sent.end(), kProbeBytes) != sent.end();
        },
        8000);
    return SentCommands(sim);
}

// Finds visible top-level dialogs on the status window's thread; #32770 is the system's dialog
// class. The callback must be a plain function, so the lambda captures nothing and gets its state
// through lParam.
std::vector<HWND> OtherDialogs(HWND hStatus) {
    struct Search {
        HWND hStatus;
        std::vector<HWND> found;
    } search{hStatus, {}};
    EnumThreadWindows(
        GetWindowThreadProcessId(hStatus, nullptr),
        [](HWND hWnd, LPARAM lParam) {
            auto* s = reinterpret_cast<Search*>(lParam);
            WCHAR cls[16] = {};
            GetClassNameW(hWnd, cls, 16);
            if (hWnd != s->hStatus && IsWindowVisible(hWnd) && std::wstring(cls) == L"#32770") s->found.push_back(hWnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND OtherDialog(HWND hStatus) {
    const std::vector<HWND> found = OtherDialogs(hStatus);
    return found.empty() ? nullptr : found.front();
}

// Returns null if no dialog appears in time, so callers must check the handle.
HWND WaitForOtherDialog(HWND hStatus, DWORD dwTimeoutMs) {
    HWND hFound = nullptr;
    PumpUntil([&] { return (hFound = OtherDialog(hStatus)) != nullptr; }, dwTimeoutMs);
    return hFound;
}

}  // namespace swtest
