// The spooler's job list and job cancel of a printer, behind one replaceable pair of calls:
// Wine's spooler always lists an empty queue (and does not cancel), so tests put a queue of
// their own in its place. The status model asks whether the queue is empty, the status
// window's offline cancel reads it and cancels jobs.
#pragma once
#include <windows.h>

#include <vector>

struct SpoolerJobCalls {
    // The spooler ids of at most dwMaxJobs jobs from the start of the printer's queue, in queue
    // order; FALSE when the printer or its queue cannot be read.
    BOOL (*pfnListJobs)(LPCWSTR lpszPrinter, DWORD dwMaxJobs, std::vector<DWORD>& jobIds);
    // Cancels one job of the printer; TRUE when the spooler took the request.
    BOOL (*pfnCancelJob)(LPCWSTR lpszPrinter, DWORD dwJobId);
};

BOOL ListSpoolerJobs(LPCWSTR lpszPrinter, DWORD dwMaxJobs, std::vector<DWORD>& jobIds);
BOOL CancelSpoolerJob(LPCWSTR lpszPrinter, DWORD dwJobId);
// Replaces the calls (null puts the spooler's back); returns the ones replaced.
SpoolerJobCalls SetSpoolerJobCalls(const SpoolerJobCalls* pCalls);
