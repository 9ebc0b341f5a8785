#include "ViewDemo.h"

#include <windows.h>

#include <cstdio>

#include "CModuleOwner.h"
#include "CScopedHandle.h"
#include "DemoScenario.h"
#include "DriverPaths.h"

namespace {

using PFN_PrStartView = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT);

constexpr int kDetailType = 2;
constexpr int kMainMessageId = 384;
constexpr DWORD kStepWaitMs = 9000;   // a status poll of the window comes every 5 s
constexpr DWORD kCaptureMs = 2500;    // time the demo script has to capture the window

struct DemoContext {
    const HostPrinter* printer;
    const tqsim::ScopedPrinterSimulator* sim;
    DWORD dwUiThread;
};

std::wstring WindowText(HWND hWnd) {
    wchar_t sz[256] = {};
    GetWindowTextW(hWnd, sz, 256);
    return sz;
}

HWND FindStatusWindow(DWORD dwThread) {
    HWND hFound = nullptr;
    EnumThreadWindows(
        dwThread,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            wchar_t szClass[16] = {};
            GetClassNameW(hWnd, szClass, 16);
            if (lstrcmpW(szClass, L"#32770") != 0 || !IsWindowVisible(hWnd)) return TRUE;
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

// Waits until the main message differs from the one before the step (or the time is up).
void WaitForChange(HWND hWnd, const std::wstring& before) {
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < kStepWaitMs) {
        if (WindowText(GetDlgItem(hWnd, kMainMessageId)) != before) return;
        Sleep(200);
    }
}

DWORD WINAPI PlayScenario(LPVOID pParam) {
    const auto* ctx = static_cast<const DemoContext*>(pParam);
    HWND hWnd = nullptr;
    for (int i = 0; i < 100 && !(hWnd = FindStatusWindow(ctx->dwUiThread)); ++i) Sleep(100);
    if (!hWnd) return 1;
    int n = 0;
    for (const DemoStep& step : DemoSteps()) {
        const std::wstring before = WindowText(GetDlgItem(hWnd, kMainMessageId));
        ctx->sim->Apply(DemoScript(ctx->printer->name, step));
        if (n > 0) WaitForChange(hWnd, before);
        Sleep(500);
        RECT rc{};
        GetWindowRect(hWnd, &rc);
        printf("screenshot %d %s %ld %ld %ld %ld\n", ++n, step.label.c_str(), rc.left, rc.top, rc.right - rc.left,
               rc.bottom - rc.top);
        fflush(stdout);
        Sleep(kCaptureMs);
    }
    // The window's end as on a suspend: whatever the last layout offers.
    PostMessageW(hWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    return 0;
}

}  // namespace

int RunViewDemo(const HostPrinter& printer, const tqsim::ScopedPrinterSimulator& sim) {
    const CModuleOwner core(printer.libraryPath.c_str());
    auto pfnStartView = core.Proc<PFN_PrStartView>("PrStartView");
    if (!pfnStartView) return 1;
    sim.Apply(DemoScript(printer.name, DemoSteps().front()));
    DemoContext ctx{&printer, &sim, GetCurrentThreadId()};
    const CScopedHandle thread(CreateThread(nullptr, 0, PlayScenario, &ctx, 0, nullptr));
    WCHAR szProfile[MAX_PATH] = {};
    GetProfilePath(szProfile, MAX_PATH, printer.driver.c_str(), printer.model.c_str(), printer.name.c_str());
    const int iResult = pfnStartView(kDetailType, printer.name.c_str(), printer.driver.c_str(), printer.port.c_str(),
                                     printer.model.c_str(), szProfile, printer.resourcePath.c_str(), nullptr, 0);
    if (thread.IsValid()) WaitForSingleObject(thread.Get(), INFINITE);
    printf("status window closed (%d)\n", iResult);
    fflush(stdout);
    return iResult;
}
