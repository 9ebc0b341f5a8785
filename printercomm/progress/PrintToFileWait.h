// The job record's print-to-file test and the wait that PrMonitoringStart runs for such a job.
#pragma once
#include <windows.h>

// TRUE when the job record (JobDataRecord) marks a job printed to a file (a byte 7 in its
// byte array) and names a job id (an entry of type 10). *pdwJobId receives the id of the
// last type-10 entry (0 without one, or when its value lies outside the record).
BOOL IsPrintingPortFile(const void* pRecord, DWORD* pdwJobId);

// Runs a progress meter without a window for the job: every wait flag is cleared at the
// service at once. The meter is stopped as soon as the job has been handed over, so the
// call returns promptly. FALSE only when the meter cannot be set up.
BOOL WaitForPrintingCompletion(LPCWSTR lpszPrinter, LPCWSTR lpszPort, DWORD dwJobId);
