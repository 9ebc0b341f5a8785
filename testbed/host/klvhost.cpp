// klvhost: a host program of klvcore.dll. It loads the library from the printer driver's
// install folder and runs a polling session, printing one line per poll.
//
//   klvhost watch PRINTER [POLLS] [INTERVAL_MS]   poll the printer as it is
//   klvhost demo PRINTER                          play the demo scenario on the simulated printer
//   klvhost view PRINTER                          the same with the status window (PrStartView)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "DemoScenario.h"
#include "HostLibrary.h"
#include "HostPrinter.h"
#include "ModuleState.h"
#include "PollReport.h"
#include "ViewDemo.h"

namespace {

// Two polls with 700 ms after each keep a scenario step on for at least 1.4 s.
constexpr int kDemoPollsPerStep = 2;
constexpr DWORD kDemoIntervalMs = 700;

PollResult Poll(const HostLibrary& core) {
    PollResult poll;
    // PollResult starts at zero, so an output that the library leaves unwritten prints as 0 or
    // "no".
    poll.result = core.PrGetStatus(0, &poll.popup, &poll.sound, &poll.printing, &poll.realStatus, &poll.simpleStatus);
    return poll;
}

// Opens the session and the status channel and prints what the library reports about them.
bool OpenSession(const HostLibrary& core, const HostPrinter& printer) {
    if (core.PrMonitoringStart(nullptr, printer.name.c_str(), printer.driver.c_str(), printer.port.c_str(),
                               printer.model.c_str(), L"", L"", nullptr) != 0) {
        fprintf(stderr, "klvhost: PrMonitoringStart refused\n");
        return false;
    }
    DWORD channel = 0;
    if (core.PrGetChannel(&channel) != 0) {
        fprintf(stderr, "klvhost: no status channel\n");
        // The session is already open here. Run ends it only after OpenSession returned true, so
        // this path has to end it itself.
        core.PrMonitoringEnd();
        return false;
    }
    int network = 0;
    // The period is asked for the channel just obtained, so PrGetChannel has to come first.
    int period = core.PrGetTimerValue(channel, &network);
    int model = core.PrCheckModelID();
    printf("session: printer \"%s\", model %s (%s), channel 0x%08lX (%s), polling period %d s\n",
           Utf8(printer.name).c_str(), Utf8(printer.model).c_str(),
           model == 1   ? "confirmed"
           : model == 2 ? "another model answers"
                        : "no answer",
           channel, network ? "network" : "local", period);
    fflush(stdout);
    return true;
}

// Returns the exit code: 2 when the printer or library is not found, 1 when the session does not
// open, 0 after a full run. The declaration order matters: locals are destroyed in reverse, so the
// report goes before the library and before the printer it refers to.
int Run(const std::wstring& command, const std::wstring& printerName, int polls, DWORD intervalMs) {
    HostPrinter printer;
    if (!printer.Find(printerName)) {
        fprintf(stderr, "klvhost: printer \"%s\" or its driver definitions not found\n", Utf8(printerName).c_str());
        return 2;
    }
    HostLibrary core(printer.libraryPath);
    if (!core.Ok()) {
        fprintf(stderr, "klvhost: cannot load %s\n", Utf8(printer.libraryPath).c_str());
        return 2;
    }
    if (command == L"view") {
        // The view command opens no polling session here; the result of RunViewDemo becomes the
        // exit code.
        tqsim::ScopedPrinterSimulator sim;
        return RunViewDemo(core, printer, sim);
    }
    const bool demo = command == L"demo";
    std::unique_ptr<tqsim::ScopedPrinterSimulator> sim;
    if (demo) {
        sim = std::make_unique<tqsim::ScopedPrinterSimulator>();
        // The first step is applied before the session opens, so the simulator already has a
        // script when the library asks for the channel and the model.
        sim->Apply(DemoScript(printerName, DemoSteps().front()));
    }
    if (!OpenSession(core, printer)) return 1;
    PollReport report(printer);
    if (demo) {
        for (const DemoStep& step : DemoSteps()) {
            sim->Apply(DemoScript(printerName, step));
            for (int i = 0; i < kDemoPollsPerStep; ++i) {
                // Poll is evaluated as an argument, so it has finished before Line reads the
                // stored reply.
                printf("%s\n", report.Line(step.label, Poll(core)).c_str());
                fflush(stdout);
                Sleep(kDemoIntervalMs);
            }
        }
    } else {
        for (int i = 0; i < polls; ++i) {
            // Waits between polls only: 5 polls at 1000 ms make 4 waits, about 4 s plus the polls
            // themselves.
            if (i) Sleep(intervalMs);
            printf("%s\n", report.Line("poll " + std::to_string(i + 1), Poll(core)).c_str());
            fflush(stdout);
        }
    }
    core.PrMonitoringEnd();
    printf("session closed\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (argc < 3 || (command != L"watch" && command != L"demo" && command != L"view")) {
        fprintf(stderr,
                "usage: klvhost watch PRINTER [POLLS] [INTERVAL_MS]\n       klvhost demo PRINTER\n"
                "       klvhost view PRINTER\n");
        return 2;
    }
    // Text that is no number converts to 0, and a count below 1 is raised to 1 in the call to Run,
    // so "watch PRINTER x" polls once. The demo and view commands do not use the count or the
    // interval.
    int polls = argc > 3 ? _wtoi(argv[3]) : 5;
    DWORD interval = argc > 4 ? static_cast<DWORD>(_wtoi(argv[4])) : 1000;
    return Run(argv[1], argv[2], polls > 0 ? polls : 1, interval);
}
