#include "ViewDemo.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CModuleOwner.h"
#include "CPrinterHandle.h"
#include "CWorkerThread.h"
#include "DemoScenario.h"
#include "DriverPaths.h"
#include "JobRecordBuilder.h"
#include "Owners.h"
#include "StatusWindowHost.h"

namespace {

constexpr int kDetailType = 2;
constexpr DWORD kStepWaitMs = 9000;  // a status poll of the window comes every 5 s
constexpr DWORD kCaptureMs = 2500;   // time the demo script has to capture the window
constexpr DWORD kJobShownMs = 2500;  // a job's progress moves on for a few steps first
constexpr DWORD kJobEndMs = 20000;   // the rest of the job, its "complete" second, the next status

bool ShowsJob(HWND hWnd) { return IsWindowVisible(GetDlgItem(hWnd, kStatusJobDocumentId)) != FALSE; }

// A print job of the printer, held open in the spooler until the object ends (Wine shows a job
// only to the process that started it, which is this one, the status window's).
class SpoolJob {
public:
    SpoolJob(LPCWSTR lpszPrinter, LPCWSTR lpszDocument) : m_printer(lpszPrinter) {
        DOC_INFO_1W info{const_cast<LPWSTR>(lpszDocument), nullptr, const_cast<LPWSTR>(L"RAW")};
        if (m_printer.IsOpen()) m_dwId = StartDocPrinterW(m_printer.Get(), 1, reinterpret_cast<BYTE*>(&info));
    }
    ~SpoolJob() {
        if (m_dwId) AbortPrinter(m_printer.Get());
    }
    SpoolJob(const SpoolJob&) = delete;
    SpoolJob& operator=(const SpoolJob&) = delete;
    DWORD Id() const { return m_dwId; }

private:
    CPrinterHandle m_printer;
    DWORD m_dwId = 0;
};

// Hands a job to the status window as a second host's PrStartView hands it over.
void HandOverJob(HWND hWnd, DWORD dwJobId) {
    std::vector<BYTE> record = klvprinters::JobRecord(dwJobId, 1);
    COPYDATASTRUCT cds{0, static_cast<DWORD>(record.size()), record.data()};
    DWORD_PTR dwIgnored = 0;
    SendMessageTimeoutW(hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 5000, &dwIgnored);
}

// The job-progress library beside this program, which the status window's progress meter
// loads too, kept loaded for the demo's length; each job of the scenario is scripted into it.
class DemoJobs {
public:
    DemoJobs() {
        WCHAR szPath[MAX_PATH] = {};
        const DWORD cch = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
        WCHAR* pSlash = cch && cch < MAX_PATH ? wcsrchr(szPath, L'\\') : nullptr;
        WCHAR szTemp[MAX_PATH] = {};
        if (!pSlash || !GetTempPathW(MAX_PATH, szTemp)) return;
        lstrcpyW(pSlash + 1, L"zvipgi10.dll");
        m_library = CModuleOwner(szPath);
        m_script = std::wstring(szTemp) + L"klvdemo_jobs.txt";
    }
    ~DemoJobs() {
        if (!m_script.empty()) DeleteFileW(m_script.c_str());
    }
    DemoJobs(const DemoJobs&) = delete;
    DemoJobs& operator=(const DemoJobs&) = delete;

    // The simulation follows the spooler's job as the step's script line says.
    bool Script(DWORD dwJobId, const std::string& job) const {
        using PFN_Configure = BOOL(WINAPI*)(LPCWSTR, LPCWSTR);
        auto pfnConfigure = m_library.Proc<PFN_Configure>("ZvSimConfigure");
        if (!pfnConfigure || m_script.empty()) return false;
        const std::string text = "id=" + std::to_string(dwJobId) + ";" + job + "\n";
        CScopedHandle file(CreateFileW(m_script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!file.IsValid()) return false;
        DWORD cbWritten = 0;
        const BOOL bWritten = WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &cbWritten, nullptr);
        file.Close();
        return bWritten && pfnConfigure(m_script.c_str(), L"");
    }

private:
    CModuleOwner m_library;
    std::wstring m_script;
};

struct DemoContext {
    const HostPrinter* printer;
    const tqsim::ScopedPrinterSimulator* sim;
    const DemoJobs* jobs;
    DWORD dwUiThread;
};

void PlayScenario(void* pContext) {
    const auto* ctx = static_cast<const DemoContext*>(pContext);
    HWND hWnd = WaitForStatusWindow(ctx->dwUiThread, 10000);
    if (!hWnd) return;
    int n = 0;
    for (const DemoStep& step : DemoSteps()) {
        const std::wstring before = WindowText(GetDlgItem(hWnd, kStatusMainMessageId));
        ctx->sim->Apply(DemoScript(ctx->printer->name, step));
        if (n > 0) WaitFor(kStepWaitMs, [&] { return WindowText(GetDlgItem(hWnd, kStatusMainMessageId)) != before; });
        std::unique_ptr<SpoolJob> job;
        if (!step.job.empty()) {
            job = std::make_unique<SpoolJob>(ctx->printer->name.c_str(), L"Holiday photos");
            if (job->Id() && ctx->jobs->Script(job->Id(), step.job)) {
                HandOverJob(hWnd, job->Id());
                WaitFor(kStepWaitMs, [&] { return ShowsJob(hWnd); });
                Sleep(kJobShownMs);
            }
        }
        Sleep(500);
        RECT rc{};
        GetWindowRect(hWnd, &rc);
        printf("screenshot %d %s %ld %ld %ld %ld\n", ++n, step.label.c_str(), rc.left, rc.top, rc.right - rc.left,
               rc.bottom - rc.top);
        fflush(stdout);
        Sleep(kCaptureMs);
        // The job leaves the spooler; the window returns to its detail layout.
        job.reset();
        WaitFor(kJobEndMs, [&] { return !ShowsJob(hWnd); });
    }
    // The window's end as on a suspend: whatever the last layout offers.
    PostMessageW(hWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
}

}  // namespace

int RunViewDemo(const HostLibrary& core, const HostPrinter& printer, const tqsim::ScopedPrinterSimulator& sim) {
    sim.Apply(DemoScript(printer.name, DemoSteps().front()));
    const DemoJobs jobs;
    DemoContext ctx{&printer, &sim, &jobs, GetCurrentThreadId()};
    CWorkerThread scenario;
    scenario.Start(PlayScenario, &ctx);
    WCHAR szProfile[MAX_PATH] = {};
    GetProfilePath(szProfile, MAX_PATH, printer.driver.c_str(), printer.model.c_str(), printer.name.c_str());
    const int iResult =
        core.PrStartView(kDetailType, printer.name.c_str(), printer.driver.c_str(), printer.port.c_str(),
                         printer.model.c_str(), szProfile, printer.resourcePath.c_str(), nullptr, 0);
    scenario.Join();
    printf("status window closed (%d)\n", iResult);
    fflush(stdout);
    return iResult;
}
