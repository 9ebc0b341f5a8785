// The spooler's job list and job cancel that the status window's offline cancel uses, behind
// one replaceable pair of calls: Wine's spooler always lists an empty queue (and does not
// cancel), so tests put a queue of their own in its place.
#pragma once
#include <windows.h>

#include <vector>

struct SpoolerJobCalls {
    // The spooler ids of the printer's queued jobs in queue order; FALSE when the printer or its
    // queue cannot be read.
    BOOL (*pfnListJobs)(LPCWSTR lpszPrinter, std::vector<DWORD>& jobIds);
    // Cancels one job of the printer; TRUE when the spooler took the request.
    BOOL (*pfnCancelJob)(LPCWSTR lpszPrinter, DWORD dwJobId);
};

BOOL ListSpoolerJobs(LPCWSTR lpszPrinter, std::vector<DWORD>& jobIds);
BOOL CancelSpoolerJob(LPCWSTR lpszPrinter, DWORD dwJobId);
// Replaces the calls (null puts the spooler's back); returns the ones replaced.
SpoolerJobCalls SetSpoolerJobCalls(const SpoolerJobCalls* pCalls);

class CProgressMeter;
// Cancels the printer's queued jobs that the meter lists and removes them from its list. Each
// pass reads the queue once and cancels every listed job in it; a pass that cancels nothing
// ends the run, so a queue that does not change is never read again and again. Returns the
// number of jobs cancelled.
int CancelListedJobs(LPCWSTR lpszPrinter, CProgressMeter& meter);
