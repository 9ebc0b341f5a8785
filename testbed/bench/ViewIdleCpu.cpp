#include "ViewIdleCpu.h"

#include <string>

#include "CWorkerThread.h"
#include "Owners.h"
#include "StatusWindowHost.h"

namespace {

constexpr int kDetailType = 2;
constexpr DWORD kFirstStatusMs = 15000;
constexpr DWORD kSettleMs = 1000;  // the first status's layout and painting

ULONGLONG Ticks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// Kernel and user time in 100-ns units.
ULONGLONG ThreadCpu(HANDLE hThread) {
    FILETIME created, exited, kernel, user;
    return GetThreadTimes(hThread, &created, &exited, &kernel, &user) ? Ticks(kernel) + Ticks(user) : 0;
}

ULONGLONG ProcessCpu() {
    FILETIME created, exited, kernel, user;
    return GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) ? Ticks(kernel) + Ticks(user) : 0;
}

// Spins until its thread is stopped.
void Spin(void* pContext) {
    const auto* pThread = static_cast<const CWorkerThread*>(pContext);
    while (pThread->IsRunning()) {}
}

// The smallest step in which the system counts another thread's CPU time, in 100-ns units: a
// spinning thread is watched until its time has moved twice, and the second step is taken.
ULONGLONG CpuTimeStep() {
    CWorkerThread spinner;
    if (!spinner.Start(Spin, &spinner)) return 0;
    const ULONGLONG t0 = ThreadCpu(spinner.Handle());
    ULONGLONG t1 = t0;
    while (t1 == t0) t1 = ThreadCpu(spinner.Handle());
    ULONGLONG t2 = t1;
    while (t2 == t1) t2 = ThreadCpu(spinner.Handle());
    spinner.Stop(TRUE);
    return t2 - t1;
}

double Seconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Measure {
    DWORD dwWindowThread;
    HANDLE hWindowThread;
    DWORD dwIdleMs;
    ViewIdleCpu result;
};

void MeasureIdle(void* pContext) {
    auto* m = static_cast<Measure*>(pContext);
    HWND hWnd = WaitForStatusWindow(m->dwWindowThread, kFirstStatusMs);
    if (!hWnd) return;
    // The window opens searching for the printer; the printer's first status replaces that.
    const std::wstring searching = WindowText(GetDlgItem(hWnd, kStatusMainMessageId));
    WaitFor(kFirstStatusMs, [&] { return WindowText(GetDlgItem(hWnd, kStatusMainMessageId)) != searching; });
    const bool bReady = WindowText(GetDlgItem(hWnd, kStatusMainMessageId)) != searching;
    Sleep(kSettleMs);
    const double t0 = Seconds();
    const ULONGLONG window0 = ThreadCpu(m->hWindowThread), process0 = ProcessCpu();
    Sleep(m->dwIdleMs);
    const ULONGLONG window1 = ThreadCpu(m->hWindowThread), process1 = ProcessCpu();
    const double seconds = Seconds() - t0;
    // The close button ends the window of a ready printer.
    PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    m->result.ok = bReady && seconds > 0;
    m->result.seconds = seconds;
    m->result.windowShare = static_cast<double>(window1 - window0) / 1e7 / seconds;
    m->result.processShare = static_cast<double>(process1 - process0) / 1e7 / seconds;
    m->result.resolution = static_cast<double>(CpuTimeStep()) / 1e7 / seconds;
}

}  // namespace

ViewIdleCpu MeasureViewIdle(const HostLibrary& core, const HostPrinter& printer, DWORD dwIdleMs) {
    CScopedHandle windowThread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId()));
    Measure m{GetCurrentThreadId(), windowThread.Get(), dwIdleMs, {}};
    if (!windowThread.IsValid()) return {};
    CWorkerThread measure;
    if (!measure.Start(MeasureIdle, &m)) return {};
    core.PrStartView(kDetailType, printer.name.c_str(), printer.driver.c_str(), printer.port.c_str(),
                     printer.model.c_str(), L"", printer.resourcePath.c_str(), nullptr, 0);
    measure.Join();
    return m.result;
}
