// Helper program of the held progress call test: a host that loads klvcore.dll from the path
// given and opens the progress type of the status window for a job (PrStartView with a job
// record), while the progress library stand-in beside this program holds every job test of the
// meter's worker until this program lets it go. Once the worker sits in that call, a suspend ends
// the window; then the host frees the library, lets the call go and waits for the library to
// leave the process with every thread started since the window's start.
// Arguments: the library's path, the printer, driver, port, model id, profile and resource
// library as PrStartView takes them, the job's spooler id, and the simulation's script and log.
// The exit code says the first step that failed (HeldProbeResult); the end mark is left as the
// program's last step, so a fault in a step is seen as an end without it.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CModuleOwner.h"
#include "EndMark.h"
#include "HeldProgressProbe.h"
#include "JobRecordBuilder.h"
#include "Owners.h"
#include "ProcessThreads.h"

namespace {

using PFN_PrStartView = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT);
using PFN_CONFIGURE = BOOL(WINAPI*)(LPCWSTR, LPCWSTR);
using PFN_HOLD = BOOL(WINAPI*)(HANDLE);

constexpr int kProgressView = 3;
// Far beyond the end's one reply wait: an end still waiting then waits for the held call.
constexpr auto kDeadline = std::chrono::seconds(30);
constexpr DWORD kPollMs = 20;

// Polls until the condition holds; false when the deadline passed first.
template <class F>
bool PollUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Sleep(kPollMs);
    }
    return true;
}

bool LogHas(const std::wstring& path, const std::string& text) {
    const CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return false;
    std::string content(64 * 1024, '\0');
    DWORD cbRead = 0;
    if (!ReadFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &cbRead, nullptr)) return false;
    content.resize(cbRead);
    return content.find(text) != std::string::npos;
}

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n < MAX_PATH ? n : 0);
    return dir.substr(0, dir.find_last_of(L'\\') + 1) + name;
}

// The status window of this process for the printer, hidden as the progress type is.
HWND StatusWindow(const std::wstring& printer) {
    const std::wstring title = L"KLV Status Monitor : " + printer;
    for (HWND h = FindWindowW(L"#32770", title.c_str()); h; h = FindWindowExW(nullptr, h, L"#32770", title.c_str())) {
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(h, &dwOwner);
        if (dwOwner == GetCurrentProcessId()) return h;
    }
    return nullptr;
}

HeldProbeResult EndWhileHeld(wchar_t** argv) {
    const std::wstring corePath = argv[1], printer = argv[2], log = argv[10];
    CModuleOwner core(corePath.c_str());
    const auto startView = core.Proc<PFN_PrStartView>("PrStartView");
    const CModuleOwner progress(BesideThisProgram(L"zvipgi10.dll").c_str());
    const auto configure = progress.Proc<PFN_CONFIGURE>("ZvSimConfigure");
    const auto hold = progress.Proc<PFN_HOLD>("ZvSimHoldTestJob");
    const CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const CScopedHandle returned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!startView || !configure || !hold || !release || !returned || !configure(argv[9], log.c_str()))
        return HeldProbeResult::BadStart;
    hold(release.Get());

    // Ends the window once the worker sits in the held call; lets the call go when the end still
    // waits long past its bound, so that the host's thread comes back to tell it.
    bool bHeldSeen = false, bEndWaited = false;
    std::thread ender([&] {
        HWND hWindow = nullptr;
        bHeldSeen = PollUntil([&] {
                        return WaitForSingleObject(returned.Get(), 0) == WAIT_OBJECT_0 ||
                               (LogHas(log, "Hold TestJob") && (hWindow = StatusWindow(printer)));
                    }) &&
                    hWindow;
        // A window whose worker never sat in the call is ended too, so that the host comes back.
        if (!hWindow) hWindow = StatusWindow(printer);
        if (hWindow) PostMessageW(hWindow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        bEndWaited = WaitForSingleObject(returned.Get(), static_cast<DWORD>(kDeadline.count() * 1000)) != WAIT_OBJECT_0;
        if (!bHeldSeen || bEndWaited) SetEvent(release.Get());
    });
    const std::set<DWORD> before = klvtest::RunningThreads();
    const std::vector<BYTE> job = klvprinters::JobRecord(wcstoul(argv[8], nullptr, 10), 1);
    const int iResult = startView(kProgressView, printer.c_str(), argv[3], argv[4], argv[5], argv[6], argv[7],
                                  job.data(), static_cast<UINT>(job.size()));
    SetEvent(returned.Get());
    ender.join();
    if (iResult != 0) return HeldProbeResult::ViewFailed;
    if (!bHeldSeen) return HeldProbeResult::NeverHeld;
    if (bEndWaited) return HeldProbeResult::EndWaitedForTheCall;

    // The host is done with the library; the worker, still in the held call, keeps it loaded.
    core.Free();
    const bool bKeptLoaded = GetModuleHandleW(corePath.c_str()) != nullptr;
    SetEvent(release.Get());
    if (!bKeptLoaded) return HeldProbeResult::FreedUnderTheWorker;
    if (!PollUntil([&] { return GetModuleHandleW(corePath.c_str()) == nullptr; }))
        return HeldProbeResult::LibraryStaysLoaded;
    if (!PollUntil([&] { return klvtest::ThreadsStartedSince(before).empty(); })) return HeldProbeResult::ThreadsLeft;
    hold(nullptr);
    if (LogHas(log, "EndProgress")) return HeldProbeResult::CalledAfterTheEnd;
    return HeldProbeResult::Done;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 11) return klvtest::MarkTheEnd(static_cast<int>(HeldProbeResult::BadStart));
    return klvtest::MarkTheEnd(static_cast<int>(EndWhileHeld(argv)));
}
