// klvbench: what one poll of the polling session (PrGetStatus) costs, as ratios measured in one
// process, so that a busy machine moves both sides alike. Each ratio is the median of many
// timed polls against the median of a bare loop run interleaved with them; every timed poll's
// result is checked.
//
//   klvbench PRINTER [KEYS] [POLLS]
//
// KEYS: other printers' monitoring keys before the printer's for the third ratio (default 500);
// POLLS: polls per timed measure (default 1000; the many-keys measure takes a twentieth, at
// least 20), and the memory measure compares the process after POLLS and after 10 x POLLS polls.
// The decode share is timed inside the library's own poll (PollProbe). Last, the status window
// at rest: the window open on the ready printer for a minute, the CPU time of its thread and of
// all the process's threads as a share of one core.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BareStatusPoll.h"
#include "CDatReader.h"
#include "DriverPaths.h"
#include "HostLibrary.h"
#include "HostPrinter.h"
#include "MonitoringKeyLayout.h"
#include "PollProbe.h"
#include "PrinterSimulatorScript.h"
#include "ProcessResources.h"
#include "ViewIdleCpu.h"

namespace {

constexpr DWORD kChannel = 0x10000005;
// Twelve local status refreshes (every 5 s) fall into it; CPU time counted in 10-ms ticks then
// resolves 0.017 % of a core.
constexpr DWORD kViewIdleMs = 60000;

struct Scenario {
    const char* label;
    const char* fields;
    int realStatus;  // what PrGetStatus must report for it
};
constexpr Scenario kReady = {"ready", "ST:04;IQ:50463C28;", 1};
constexpr Scenario kCartridgeOut = {"cartridge out", "ST:00;ER:05;IQ:00463C28;", 2};

tqsim::PrinterSimulatorScript Script(const std::wstring& printer, const Scenario& scenario) {
    tqsim::PrinterSimulatorScript script;
    script.Printer(printer)
        .DeviceId("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;")
        .Channel(kChannel, 0x0007)
        .Status(tqsim::TextBytes(std::string("@BDC ST\r\n") + scenario.fields + "\f"));
    return script;
}

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart / frequency;
}

double Median(std::vector<double> times) {
    if (times.empty()) return 0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "klvbench: %s\n", what);
    fflush(stderr);
    ExitProcess(1);
}

// Runs the actions in turns, the order rotating each round, and gives each one's median time;
// an action that reports a failure ends the bench.
std::vector<double> Interleaved(int rounds, const std::vector<std::function<bool()>>& actions) {
    std::vector<std::vector<double>> times(actions.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < actions.size(); ++k) {
            size_t i = (k + round) % actions.size();
            double start = Now();
            const bool ok = actions[i]();
            times[i].push_back(Now() - start);
            if (!ok) Fail("a timed poll fails");
        }
    }
    std::vector<double> medians;
    for (auto& t : times) medians.push_back(Median(std::move(t)));
    return medians;
}

class Bench {
public:
    Bench(const HostPrinter& printer, const HostLibrary& core, const tqsim::ScopedPrinterSimulator& sim)
        : m_printer(printer), m_core(core), m_sim(sim), m_keys(printer.name) {}

    void Run(int others, int polls) {
        double pollRatio = 0;
        double shares[2] = {};
        {
            PollProbe probe(m_core.Module());
            if (!probe.Ok()) Fail("the library's imports cannot be probed");
            OpenSession();
            m_keys.Arrange(0);
            BareStatusPoll bare(CommunicationLibrary(), m_printer.name, kChannel);
            if (!bare.Ok()) Fail("the communication library does not open its status channel");
            const Scenario* scenarios[] = {&kReady, &kCartridgeOut};
            for (int s = 0; s < 2; ++s) {
                const Scenario& scenario = *scenarios[s];
                m_sim.Apply(Script(m_printer.name, scenario));
                CheckPoll(scenario);
                std::wstring key = m_keys.PrinterKey();
                std::vector<double> decodes;
                auto m = Interleaved(polls, {[&] {
                                                 probe.Start();
                                                 const bool ok = Poll(scenario);
                                                 decodes.push_back(probe.DecodeSeconds());
                                                 return ok && decodes.back() >= 0;
                                             },
                                             [&] { return bare.Poll(key); }});
                const double decode = Median(std::move(decodes));
                printf("%-14s poll %.3f ms, least poll %.3f ms, decode inside the poll %.3f ms\n", scenario.label,
                       m[0] * 1e3, m[1] * 1e3, decode * 1e3);
                fflush(stdout);
                if (s == 0) pollRatio = m[0] / m[1];
                shares[s] = decode / m[0];
            }
        }

        m_sim.Apply(Script(m_printer.name, kReady));
        const int keyPolls = std::max(20, polls / 20);
        double perKey[2] = {};
        int before[2] = {};
        const int layouts[2] = {0, others};
        for (int l = 0; l < 2; ++l) {
            before[l] = m_keys.Arrange(layouts[l]);
            if (before[l] < 0) Fail("the printer's monitoring key is gone");
            CheckPoll(kReady);
            BareStatusPoll bare(CommunicationLibrary(), m_printer.name, kChannel);
            std::wstring key = m_keys.PrinterKey();
            auto m = Interleaved(keyPolls, {[&] { return Poll(kReady); }, [&] { return bare.Poll(key); }});
            printf("%4d keys before the printer's: poll %.3f ms, least poll %.3f ms\n", before[l], m[0] * 1e3,
                   m[1] * 1e3);
            fflush(stdout);
            perKey[l] = m[0] / m[1];
        }
        m_keys.Arrange(0);

        PollMany(polls);
        const size_t after1 = klvtest::CommittedPrivateBytes();
        PollMany(9 * polls);
        const size_t after10 = klvtest::CommittedPrivateBytes();
        const double growth = (static_cast<double>(after10) - static_cast<double>(after1)) / (9.0 * polls);
        printf("committed private memory after %d polls %zu KiB, after %d polls %zu KiB\n", polls, after1 / 1024,
               10 * polls, after10 / 1024);
        m_keys.Remove();
        m_core.PrMonitoringEnd();

        printf("\n%-58s %9s %9s\n", "measure", "value", "goal");
        printf("%-58s %9.2f %9s\n", "one PrGetStatus / the least a poll must do", pollRatio, "<= 1.2");
        printf("%-58s %8.1f%% %9s\n", "share of a poll spent decoding (\"ready\")", shares[0] * 100, "<= 10%");
        printf("%-58s %8.1f%% %9s\n", "share of a poll spent decoding (\"cartridge out\")", shares[1] * 100, "<= 10%");
        char label[96];
        snprintf(label, sizeof label, "a poll behind %d other keys / behind %d", before[1], before[0]);
        printf("%-58s %9.2f %9s\n", label, perKey[1] / perKey[0], "<= 1.5");
        snprintf(label, sizeof label, "memory growth per poll (%d to %d polls)", polls, 10 * polls);
        printf("%-58s %7.1f B %9s\n", label, growth, "0 B");
        const ViewIdleCpu idle = MeasureViewIdle(m_core, m_printer, kViewIdleMs);
        if (!idle.ok) Fail("the status window does not show the printer's status");
        snprintf(label, sizeof label, "status window at rest for %.0f s: CPU of its thread", idle.seconds);
        printf("%-58s %7.3f%% %9s\n", label, idle.windowShare * 100, "<= 0.15%");
        snprintf(label, sizeof label, "status window at rest for %.0f s: CPU of all its threads", idle.seconds);
        printf("%-58s %7.3f%%\n", label, idle.processShare * 100);
        printf("%-58s %7.3f%%\n", "resolution of the CPU shares (one tick of CPU time)", idle.resolution * 100);
    }

private:
    void OpenSession() {
        m_sim.Apply(Script(m_printer.name, kReady));
        if (m_core.PrMonitoringStart(nullptr, m_printer.name.c_str(), m_printer.driver.c_str(), m_printer.port.c_str(),
                                     m_printer.model.c_str(), L"", L"", nullptr) != 0)
            Fail("PrMonitoringStart refused");
        DWORD channel = 0;
        if (m_core.PrGetChannel(&channel) != 0 || channel != kChannel) Fail("no status channel");
    }

    std::wstring CommunicationLibrary() const {
        CWStr file = CDatReader().GetPrivateRegString(m_printer.name.c_str(),
                                                      GetDriverDefinitionKey(m_printer.driver.c_str()), L"TQAPI32");
        wchar_t folder[MAX_PATH] = {};
        if (file.IsEmpty() || !GetInstallPath(folder, MAX_PATH, m_printer.driver.c_str(), m_printer.model.c_str(),
                                              m_printer.name.c_str()))
            Fail("the driver names no communication library");
        return std::wstring(folder) + static_cast<LPCWSTR>(file);
    }

    // One poll; true when it reports the scenario's status.
    bool Poll(const Scenario& scenario) const {
        BOOL popup = FALSE, sound = FALSE;
        int printing = 0, real = 0, simple = 0;
        return m_core.PrGetStatus(0, &popup, &sound, &printing, &real, &simple) == 1 && real == scenario.realStatus;
    }

    void CheckPoll(const Scenario& scenario) const {
        if (!Poll(scenario)) Fail("PrGetStatus does not report the scripted status");
    }

    void PollMany(int count) const {
        for (int i = 0; i < count; ++i) CheckPoll(kReady);
    }

    const HostPrinter& m_printer;
    const HostLibrary& m_core;
    const tqsim::ScopedPrinterSimulator& m_sim;
    MonitoringKeyLayout m_keys;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: klvbench PRINTER [KEYS] [POLLS]\n");
        return 2;
    }
    const int others = argc > 2 ? std::max(1, _wtoi(argv[2])) : 500;
    const int polls = argc > 3 ? std::max(10, _wtoi(argv[3])) : 1000;
    HostPrinter printer;
    if (!printer.Find(argv[1])) Fail("the printer or its driver definitions are not found");
    HostLibrary core(printer.libraryPath);
    if (!core.Ok()) Fail("klvcore.dll does not load from the driver's folder");
    tqsim::ScopedPrinterSimulator sim;
    Bench(printer, core, sim).Run(others, polls);
    return 0;
}
