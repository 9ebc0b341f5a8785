// The demo's printer: a scenario of simulated printer states (ready, printing, an ink running
// low, paper out, a jam, switched off and back on) played through the printer simulator.
#pragma once
#include <string>
#include <vector>

#include "PrinterSimulatorScript.h"

struct DemoStep {
    std::string label;
    std::string fields;  // the fields of the text status reply; empty: the printer is off
    // A print job that the step hands to the status window: its line of the job-progress
    // simulation's script after the job id (empty: none).
    std::string job = {};
};

const std::vector<DemoStep>& DemoSteps();

// The simulator script that makes the printer answer as in the step.
tqsim::PrinterSimulatorScript DemoScript(const std::wstring& printer, const DemoStep& step);
