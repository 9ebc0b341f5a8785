// The status window part of the demo: PrStartView opens the window for the simulated printer
// while a worker thread plays the scenario and, at each step, prints the line
// "screenshot <n> <label> <x> <y> <width> <height>" for the demo script, which captures the
// window from the display.
#pragma once
#include <string>

#include "HostLibrary.h"
#include "HostPrinter.h"
#include "PrinterSimulatorScript.h"

// 0 after the window has closed; 1 when PrStartView refused.
int RunViewDemo(const HostLibrary& core, const HostPrinter& printer, const tqsim::ScopedPrinterSimulator& sim);
