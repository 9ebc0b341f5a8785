// The offline cancel of the status window: the jobs that wait at the head of the queue of a
// printer that is offline are cancelled when the progress meter lists them.
#pragma once
#include <windows.h>

class CProgressMeter;

// Passes while the meter lists jobs: each reads the first two jobs of the printer's queue and
// cancels the first of them that the meter lists (spooler and meter list), so that the next
// pass sees the shortened queue. A pass that cancels nothing ends the run: a queue that does
// not change is not read again and again. Returns the number of jobs cancelled.
int CancelListedJobs(LPCWSTR lpszPrinter, CProgressMeter& meter);
