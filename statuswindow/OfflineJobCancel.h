// The offline cancel of the status window: the jobs of an offline printer's queue that the
// progress meter lists are cancelled.
#pragma once
#include <windows.h>

class CProgressMeter;

// Passes while the meter lists jobs: each reads the printer's queue once and cancels every job
// of it that the meter lists (at the spooler and in the meter's list). A pass that cancels
// nothing ends the run, so a queue that does not change is not read again and again on the
// window's thread. Returns the number of jobs cancelled.
int CancelListedJobs(LPCWSTR lpszPrinter, CProgressMeter& meter);
