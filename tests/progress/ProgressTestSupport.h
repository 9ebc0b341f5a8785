// Helpers of the job-progress tests: the job-progress library stand-ins beside the test
// program, the simulation's script and call log, a notice window that records what the
// progress worker posts and sends, and the status service stand-in as a child process.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

#include "CModuleOwner.h"
#include "CProgressMeter.h"
#include "MessagePump.h"
#include "Owners.h"
#include "TestSupport.h"

namespace progresstest {

// A printer the spooler does not know: it cannot be opened, so no job is dropped as vanished.
inline constexpr wchar_t kUnknownPrinter[] = L"KLV Progress Test Printer";
inline constexpr wchar_t kPort[] = L"KLVTEST:";
// Short worker pauses for the meters of the tests (the job simulation advances per call).
inline constexpr ProgressPauses kShortPauses{50, 10};

// The two library stand-ins, which the build puts into the test programs' folder, where the
// interface loads its library from.
class StandInLibraries {
public:
    static std::wstring PathOf(const wchar_t* name);

    // Makes the default library refuse to load for one scope (a switch in this suite's registry),
    // so that no interface can be loaded.
    class Hide {
    public:
        Hide();
        ~Hide();
    };
};

// A job script and a call log in a fresh folder; both library stand-ins are loaded and told
// to use them for the test's lifetime.
class Simulation {
public:
    explicit Simulation(const std::string& script);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    const std::wstring& ScriptPath() const { return m_script; }
    const std::wstring& LogPath() const { return m_log; }
    std::vector<std::string> Log() const;
    // Log lines that contain every one of the texts.
    std::vector<std::string> Lines(std::initializer_list<const char*> texts) const;
    // Does the log hold a line containing every one of the texts?
    bool Has(std::initializer_list<const char*> texts) const { return !Lines(texts).empty(); }

private:
    klvtest::ScopedTempDir m_dir;
    std::wstring m_script, m_log;
    CModuleOwner m_libraries[2];
};

struct PostedMessage {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

// A window on the test's thread that records every progress message and runs a handler.
class NoticeWindow {
public:
    NoticeWindow();
    ~NoticeWindow();
    HWND Get() const { return m_hWnd; }
    std::function<void(const PostedMessage&)> onMessage;
    std::vector<PostedMessage> messages;
    size_t Count(UINT uMsg) const;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
};

// The status service stand-in, started for one test and always stopped at its end.
class StatusServer {
public:
    // protseq: L"local", L"pipe" or L"both"; the pipe name is unique to the test unless one is
    // given. hold: the procedures whose calls the server holds until it stops (its /hold).
    StatusServer(const Simulation& simulation, const std::wstring& protseq, const std::wstring& hold = L"",
                 const std::wstring& pipe = L"");
    ~StatusServer();
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;

    bool Running() const { return m_bRunning; }
    const std::wstring& PipeName() const { return m_pipe; }
    void Stop();

private:
    std::wstring m_pipe;
    CScopedHandle m_process;
    CScopedHandle m_stop;
    bool m_bRunning = false;
};

using klvtest::ComputerName;

// Answers the spooler questions that choose the remote form (Wine's spooler cannot show a
// print server's EMF job or server despooling) for one scope: every job an EMF job (or
// none), every server despooling.
class ScopedSpoolerProbe {
public:
    explicit ScopedSpoolerProbe(bool emfJobs);
    ~ScopedSpoolerProbe();
    // How often the EMF question was asked in this scope.
    static int Calls();
};

}  // namespace progresstest
