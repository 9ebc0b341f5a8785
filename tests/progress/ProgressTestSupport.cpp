#include "ProgressTestSupport.h"
#include "CModuleOwner.h"
#include <cstring>

#include "ZvmaInterface.h"
#include "WindowLink.h"

namespace progresstest {

namespace {

const wchar_t* const kLibraries[] = {L"zvipgi10.dll", L"zvipgi20.dll"};
constexpr wchar_t kUnloadableKey[] = L"Software\\KLV Test\\Unloadable";

// The counter keeps two names apart even when one process asks twice within the same tick.
std::wstring UniqueSuffix() {
    static LONG counter = 0;
    wchar_t text[64];
    _snwprintf(text, 64, L"%lx_%lx_%ld", GetCurrentProcessId(), GetTickCount(), InterlockedIncrement(&counter));
    return text;
}

}  // namespace

std::wstring StandInLibraries::PathOf(const wchar_t* name) { return klvtest::ExeDir() + L"\\" + name; }

StandInLibraries::Hide::Hide() {
    const DWORD dwRefuse = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, kUnloadableKey, L"zvipgi10.dll", REG_DWORD, &dwRefuse, sizeof dwRefuse);
}

StandInLibraries::Hide::~Hide() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kUnloadableKey, L"zvipgi10.dll"); }

Simulation::Simulation(const std::string& script) : m_script(m_dir.File(L"jobs.txt")), m_log(m_dir.File(L"calls.log")) {
    klvtest::WriteFileText(m_script, script);
    using PFN_CONFIGURE = BOOL(WINAPI*)(LPCWSTR, LPCWSTR);
    for (size_t i = 0; i < std::size(kLibraries); ++i) {
        // Holding the modules in members keeps them loaded, and so configured, until the
        // Simulation ends.
        m_libraries[i] = CModuleOwner(StandInLibraries::PathOf(kLibraries[i]).c_str());
        auto pfn = m_libraries[i].Proc<PFN_CONFIGURE>("ZvSimConfigure");
        if (pfn) pfn(m_script.c_str(), m_log.c_str());
    }
}

// Members are destroyed in reverse order of declaration, so the library owners go before the
// temporary folder that holds their log.
Simulation::~Simulation() = default;

std::vector<std::string> Simulation::Log() const {
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(m_log);
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : bytes) {
        // A line counts only once its newline is there: "a\nb" yields just "a", so a half-written
        // last line is left out.
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    return lines;
}

std::vector<std::string> Simulation::Lines(std::initializer_list<const char*> texts) const {
    std::vector<std::string> found;
    for (const std::string& line : Log()) {
        bool all = true;
        // The texts may occur in any order, and the match is case-sensitive; an empty list matches
        // every line.
        for (const char* text : texts) all = all && line.find(text) != std::string::npos;
        if (all) found.push_back(line);
    }
    return found;
}

NoticeWindow::NoticeWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KlvProgressTestNotice";
    // A later window finds the class already registered; that failure is harmless, because the
    // class lasts as long as the process.
    RegisterClassW(&wc);
    m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

NoticeWindow::~NoticeWindow() {
    if (m_hWnd) DestroyWindow(m_hWnd);
}

size_t NoticeWindow::Count(UINT uMsg) const {
    size_t n = 0;
    for (const PostedMessage& m : messages) n += m.uMsg == uMsg;
    return n;
}

LRESULT CALLBACK NoticeWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE)
        AttachToWindow(hWnd, static_cast<NoticeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = AttachedObject<NoticeWindow>(hWnd);
    if (self && uMsg >= WM_USER + 30 && uMsg <= WM_USER + 32) {
        const PostedMessage message = {uMsg, wParam, lParam};
        // Recorded before the handler runs, so Count called from the handler includes the current
        // message. The handler gets the local copy, which stays valid if it changes the vector.
        self->messages.push_back(message);
        if (self->onMessage) self->onMessage(message);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

StatusServer::StatusServer(const Simulation& simulation, const std::wstring& protseq, const std::wstring& hold,
                           const std::wstring& pipe)
    : m_pipe(pipe) {
    const std::wstring suffix = UniqueSuffix();
    if (m_pipe.empty()) m_pipe = L"KLVTEST_PM_" + suffix;
    const std::wstring ready = L"KlvTestSrvReady_" + suffix;
    const std::wstring stop = L"KlvTestSrvStop_" + suffix;
    const CScopedHandle readyEvent(CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
    m_stop.Reset(CreateEventW(nullptr, TRUE, FALSE, stop.c_str()));
    wchar_t pid[16];
    _snwprintf(pid, 16, L"%lu", GetCurrentProcessId());
    // Kept in a wstring because CreateProcessW needs a writable command line.
    std::wstring command = L"\"" + klvtest::TestbedDir() + L"\\klvsrv1.exe\" /script \"" + simulation.ScriptPath() +
                           L"\" /log \"" + simulation.LogPath() + L"\" /pipe " + m_pipe + L" /protseq " + protseq +
                           L" /ready " + ready + L" /stop " + stop + L" /parent " + pid;
    if (!hold.empty()) command += L" /hold " + hold;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (readyEvent && m_stop &&
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        const CScopedHandle thread(pi.hThread);
        m_process.Reset(pi.hProcess);
        HANDLE waits[2] = {readyEvent.Get(), m_process.Get()};
        // The ready event comes first, so only it gives WAIT_OBJECT_0; a child that exits early or
        // 15 seconds of silence leaves m_bRunning false.
        m_bRunning = WaitForMultipleObjects(2, waits, FALSE, 15000) == WAIT_OBJECT_0;
    }
}

StatusServer::~StatusServer() { Stop(); }

void StatusServer::Stop() {
    // Makes a second call, such as the destructor's after an explicit Stop, do nothing.
    if (!m_process) return;
    SetEvent(m_stop.Get());
    if (WaitForSingleObject(m_process.Get(), 10000) != WAIT_OBJECT_0) TerminateProcess(m_process.Get(), 1);
    m_process.Close();
    m_bRunning = false;
}

namespace {

LONG g_probeCalls = 0;

BOOL EmfJob(LPCWSTR, DWORD) {
    InterlockedIncrement(&g_probeCalls);
    return TRUE;
}

BOOL RawJob(LPCWSTR, DWORD) {
    InterlockedIncrement(&g_probeCalls);
    return FALSE;
}

BOOL Despooling(LPCWSTR) { return TRUE; }

const ZvmaSpoolerProbe kEmfProbe = {EmfJob, Despooling};
const ZvmaSpoolerProbe kRawProbe = {RawJob, Despooling};

}  // namespace

ScopedSpoolerProbe::ScopedSpoolerProbe(bool emfJobs) {
    // Zeroed before the probe is installed, so Calls covers this scope alone.
    InterlockedExchange(&g_probeCalls, 0);
    ZVMA_SetSpoolerProbe(emfJobs ? &kEmfProbe : &kRawProbe);
}

// Removes the probe instead of restoring an earlier one, so these scopes must not be nested.
ScopedSpoolerProbe::~ScopedSpoolerProbe() { ZVMA_SetSpoolerProbe(nullptr); }

int ScopedSpoolerProbe::Calls() { return static_cast<int>(InterlockedCompareExchange(&g_probeCalls, 0, 0)); }

}  // namespace progresstest
