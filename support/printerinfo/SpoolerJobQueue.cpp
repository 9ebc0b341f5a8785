/*
 * Lists and cancels a printer's jobs through a pair of function pointers in g_calls, which starts
 * out as the two spooler functions here. The public calls only forward to that pair, so a
 * replacement takes effect from the next call on. Each spooler call opens its own printer handle
 * and lets it go on return.
 */
#include "SpoolerJobQueue.h"

#include <memory>

#include "CPrinterHandle.h"

namespace {

// Cancelling another user's job needs administration rights; a standard user still cancels
// the own jobs through a handle opened for use.
std::unique_ptr<CPrinterHandle> OpenForJobs(LPCWSTR lpszPrinter) {
    auto printer = std::make_unique<CPrinterHandle>(lpszPrinter, PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE);
    if (!printer->IsOpen()) printer = std::make_unique<CPrinterHandle>(lpszPrinter);
    return printer;
}

BOOL SpoolerListJobs(LPCWSTR lpszPrinter, DWORD dwMaxJobs, std::vector<DWORD>& jobIds) {
    // Cleared before anything can fail, and filled only after the last check, so FALSE leaves the
    // list empty.
    jobIds.clear();
    const auto printer = OpenForJobs(lpszPrinter);
    if (!printer->IsOpen()) return FALSE;
    DWORD cbNeeded = 0, dwCount = 0;
    // Without a buffer this call only reports the bytes needed; it fails when there are jobs, so
    // its result is not looked at.
    EnumJobsW(printer->Get(), 0, dwMaxJobs, 1, nullptr, 0, &cbNeeded, &dwCount);
    if (cbNeeded == 0) return TRUE;
    std::unique_ptr<BYTE[]> pBlock(new (std::nothrow) BYTE[cbNeeded]());
    // A queue that grew since the size was asked no longer fits the block, and the listing fails
    // as a whole.
    if (!pBlock || !EnumJobsW(printer->Get(), 0, dwMaxJobs, 1, pBlock.get(), cbNeeded, &cbNeeded, &dwCount)) {
        return FALSE;
    }
    // The count comes from the spooler: it must fit the block it filled.
    if (dwCount > cbNeeded / sizeof(JOB_INFO_1W) || dwCount > dwMaxJobs) return FALSE;
    const auto* pJobs = reinterpret_cast<const JOB_INFO_1W*>(pBlock.get());
    for (DWORD i = 0; i < dwCount; ++i) jobIds.push_back(pJobs[i].JobId);
    return TRUE;
}

BOOL SpoolerCancelJob(LPCWSTR lpszPrinter, DWORD dwJobId) {
    const auto printer = OpenForJobs(lpszPrinter);
    if (!printer->IsOpen()) return FALSE;
    return SetJobW(printer->Get(), dwJobId, 0, nullptr, JOB_CONTROL_CANCEL);
}

constexpr SpoolerJobCalls kSpoolerCalls{SpoolerListJobs, SpoolerCancelJob};
SpoolerJobCalls g_calls = kSpoolerCalls;

}  // namespace

BOOL ListSpoolerJobs(LPCWSTR lpszPrinter, DWORD dwMaxJobs, std::vector<DWORD>& jobIds) {
    return g_calls.pfnListJobs(lpszPrinter, dwMaxJobs, jobIds);
}

BOOL CancelSpoolerJob(LPCWSTR lpszPrinter, DWORD dwJobId) { return g_calls.pfnCancelJob(lpszPrinter, dwJobId); }

SpoolerJobCalls SetSpoolerJobCalls(const SpoolerJobCalls* pCalls) {
    const SpoolerJobCalls old = g_calls;
    // The pair is copied, so the caller's struct need not outlive the call.
    g_calls = pCalls ? *pCalls : kSpoolerCalls;
    return old;
}
