/*
 * Runs PrStartView from klvcore.dll against a sample printer and a simulated status reply, and
 * finds the windows that result. The suite installs the driver and printer once, and each test
 * applies the ready script before its body runs. The StartView variants all end in StartViewOf,
 * which fills in the port, model and installed files. Windows are found by dialog class and exact
 * caption, so both depend on kPrinter.
 */
#include "StartViewFixture.h"

#include "MonitorTargetKey.h"
#include "PrinterMapRecords.h"

namespace startviewtest {
namespace {

constexpr char kReady[] = "ST:04;IQ:50463C28;";

}  // namespace

std::wstring Install(const wchar_t* name) { return klvprinters::SampleInstallDir() + L"\\" + name; }

int StartViewOf(const apitest::KlvCore& core, int iType, const std::wstring& printer, const std::wstring& driver,
                const BYTE* pJob, UINT cbJob) {
    auto pfn = core.Get<PFN_PrStartView>("PrStartView");
    // Without the export the result is -100, which a test comparing with 0 reports as a failure.
    if (!pfn) return -100;
    const std::wstring port = klvprinters::PrinterPort(printer);
    return pfn(iType, printer.c_str(), driver.c_str(), port.c_str(), klvprinters::kSampleModelId,
               Install(L"KLVSMPL.PRF").c_str(), Install(L"klvres_en.dll").c_str(), pJob, cbJob);
}

int StartView(const apitest::KlvCore& core, int iType, const BYTE* pJob, UINT cbJob) {
    return StartViewOf(core, iType, kPrinter, klvprinters::kSampleDriver, pJob, cbJob);
}

tqsim::PrinterSimulatorScript StatusScript(const char* fields, const wchar_t* lpszPrinter) {
    tqsim::PrinterSimulatorScript script;
    script.Printer(lpszPrinter)
        .DeviceId(apitest::kDeviceId)
        .Channel(apitest::kChannelLocal, 0x0007)
        .Status(apitest::TextReply(fields));
    return script;
}

tqsim::PrinterSimulatorScript ReadyScript(const wchar_t* lpszPrinter) { return StatusScript(kReady, lpszPrinter); }

// With windows of several hosts open this gives just the first match; FindStatusWindowOf picks by
// process.
HWND FindStatusWindow() { return FindWindowW(L"#32770", (L"KLV Status Monitor : " + std::wstring(kPrinter)).c_str()); }

uint64_t StatusSlot() { return klvtest::StatusWindowSlot(kPrinter); }

CScopedHandle StartSecondHost(const std::wstring& arguments) {
    WCHAR szExe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    // The quotes keep a program path with spaces as one argument. CreateProcessW may write to the
    // command line, so it needs this modifiable string.
    std::wstring command = L"\"" + std::wstring(szExe) + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
    // The thread handle closes on return, while the caller owns the process handle.
    const CScopedHandle thread(pi.hThread);
    return CScopedHandle(pi.hProcess);
}

DWORD EndOfSecondHost(HANDLE hProcess) { return klvtest::CleanExitCode(hProcess, 20000).value_or(1001); }

void StartViewTest::SetUpTestSuite() {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    s_printer = new klvprinters::ScopedTestPrinter(kPrinter);
    ASSERT_TRUE(s_printer->Ok());
}

// If the driver's installation failed, s_printer is still null and the delete does nothing.
void StartViewTest::TearDownTestSuite() { delete s_printer; }

void StartViewTest::SetUp() { ASSERT_TRUE(m_sim.Apply(ReadyScript())); }

klvprinters::ScopedTestPrinter* StartViewTest::s_printer = nullptr;

int StartViewWithJob(const apitest::KlvCore& core, int iType, const std::vector<BYTE>& job) {
    return StartView(core, iType, job.empty() ? nullptr : job.data(), static_cast<UINT>(job.size()));
}

std::vector<HWND> StatusWindows() {
    const std::wstring title = L"KLV Status Monitor : " + std::wstring(kPrinter);
    std::vector<HWND> windows;
    // Each search resumes behind the window found last, so the loop ends after the last match.
    for (HWND h = FindWindowW(L"#32770", title.c_str()); h; h = FindWindowExW(nullptr, h, L"#32770", title.c_str()))
        windows.push_back(h);
    return windows;
}

HWND FindStatusWindowOf(DWORD dwProcessId) {
    for (HWND h : StatusWindows()) {
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(h, &dwOwner);
        if (dwOwner == dwProcessId) return h;
    }
    return nullptr;
}

// A zero timeout polls without blocking, so it can serve as a condition in a message-pumping loop.
bool HasEnded(HANDLE hProcess) { return WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0; }

uint64_t SlotValue(HWND hWnd) { return reinterpret_cast<UINT_PTR>(hWnd); }

}  // namespace startviewtest
