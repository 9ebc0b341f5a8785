/*
 * Lists and cancels a printer's queued jobs through g_calls, a pair of function pointers that
 * starts with the spooler's own functions and can be swapped. CancelListedJobs builds on both
 * calls and cancels the jobs found in the queue as well as in the meter. g_calls has no lock, so
 * it must not be swapped while another thread uses it.
 */
#include "SpoolerJobQueue.h"

#include <memory>

#include "CPrinterHandle.h"
#include "CProgressMeter.h"
#include "CTraceLog.h"

namespace {

// Cancelling another user's job needs administration rights; a standard user still cancels
// the own jobs through a handle opened for use.
std::unique_ptr<CPrinterHandle> OpenForJobs(LPCWSTR lpszPrinter) {
    auto printer = std::make_unique<CPrinterHandle>(lpszPrinter, PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE);
    if (!printer->IsOpen()) printer = std::make_unique<CPrinterHandle>(lpszPrinter);
    return printer;
}

BOOL SpoolerListJobs(LPCWSTR lpszPrinter, std::vector<DWORD>& jobIds) {
    jobIds.clear();
    const auto printer = OpenForJobs(lpszPrinter);
    if (!printer->IsOpen()) return FALSE;
    DWORD cbNeeded = 0, dwCount = 0;
    // With no buffer this call only reports the bytes needed; the second call fills a block of
    // that size.
    EnumJobsW(printer->Get(), 0, 0xFFFFFFFF, 1, nullptr, 0, &cbNeeded, &dwCount);
    if (cbNeeded == 0) return TRUE;
    std::unique_ptr<BYTE[]> pBlock(new (std::nothrow) BYTE[cbNeeded]());
    if (!pBlock || !EnumJobsW(printer->Get(), 0, 0xFFFFFFFF, 1, pBlock.get(), cbNeeded, &cbNeeded, &dwCount)) {
        return FALSE;
    }
    // The count comes from the spooler: it must fit the block it filled.
    if (dwCount > cbNeeded / sizeof(JOB_INFO_1W)) return FALSE;
    const auto* pJobs = reinterpret_cast<const JOB_INFO_1W*>(pBlock.get());
    // The ids are copied out because the block is freed on return.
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

BOOL ListSpoolerJobs(LPCWSTR lpszPrinter, std::vector<DWORD>& jobIds) {
    return g_calls.pfnListJobs(lpszPrinter, jobIds);
}

BOOL CancelSpoolerJob(LPCWSTR lpszPrinter, DWORD dwJobId) { return g_calls.pfnCancelJob(lpszPrinter, dwJobId); }

// Passing the returned pair back in restores the earlier calls.
SpoolerJobCalls SetSpoolerJobCalls(const SpoolerJobCalls* pCalls) {
    const SpoolerJobCalls old = g_calls;
    g_calls = pCalls ? *pCalls : kSpoolerCalls;
    return old;
}

int CancelListedJobs(LPCWSTR lpszPrinter, CProgressMeter& meter) {
    CTraceLog log(L"CancelListedJobs");
    int iCancelled = 0;
    BOOL bCancelled = TRUE;
    // A further pass picks up listed jobs that entered the queue after the last reading.
    while (bCancelled && meter.GetJobCount() > 0) {
        bCancelled = FALSE;
        std::vector<DWORD> queue;
        if (!ListSpoolerJobs(lpszPrinter, queue)) break;
        for (DWORD dwQueued : queue) {
            for (DWORD i = 0; i < meter.GetJobCount(); ++i) {
                if (meter.GetJobId(i) != dwQueued) continue;
                log.Print(L"cancel job %lu\n", dwQueued);
                CancelSpoolerJob(lpszPrinter, dwQueued);
                meter.RemoveJobAt(i);
                bCancelled = TRUE;
                ++iCancelled;
                // The removal changes the meter's list, so the index is not used again; the next
                // queued job searches from 0.
                break;
            }
        }
    }
    return iCancelled;
}
