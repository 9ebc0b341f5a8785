// The status window at rest: PrStartView opens the window on a ready printer on the calling
// thread; once it shows the printer's status, a second thread takes the CPU time of the
// window's thread and of the whole process over an idle period, then ends the window.
#pragma once
#include <windows.h>

#include "HostLibrary.h"
#include "HostPrinter.h"

// CPU shares of one core.
struct ViewIdleCpu {
    bool ok = false;
    double seconds = 0;       // the idle period measured
    double windowShare = 0;   // CPU of the window's own thread
    double processShare = 0;  // CPU of every thread: the window's workers with it
    double resolution = 0;    // the share one step of the system's CPU time makes over the period
};

ViewIdleCpu MeasureViewIdle(const HostLibrary& core, const HostPrinter& printer, DWORD dwIdleMs);
