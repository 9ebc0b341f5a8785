// Module-wide state of the status window: one status window runs per process.
#pragma once
#include <windows.h>
#include <atomic>

class CDetail;

// The running status window, set by PrStartView around CDetail::DoModal; read by the
// watchdog's emergency procedure on its own thread.
extern std::atomic<CDetail*> CurrentDetail;
// Status number of the last condition check (COND_SAME_STATUS compares with it).
extern int LastStatusNumber;
// A double-sided printing prompt is shown by an outer call.
extern BOOL DoubleSidedPromptShown;
