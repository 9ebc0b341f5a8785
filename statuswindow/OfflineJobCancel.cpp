#include "OfflineJobCancel.h"

#include <vector>

#include "CProgressMeter.h"
#include "CTraceLog.h"
#include "SpoolerJobQueue.h"

namespace {

constexpr DWORD kWholeQueue = 0xFFFFFFFF;

// Index of the job in the meter's list, or the list's count when it is not listed.
DWORD ListedIndex(CProgressMeter& meter, DWORD dwJobId) {
    DWORD i = 0;
    while (i < meter.GetJobCount() && meter.GetJobId(i) != dwJobId) ++i;
    return i;
}

// Cancels every queued job that the meter lists; the number cancelled.
int CancelListedOf(LPCWSTR lpszPrinter, const std::vector<DWORD>& queue, CProgressMeter& meter, CTraceLog& log) {
    int iCancelled = 0;
    for (const DWORD dwJobId : queue) {
        const DWORD i = ListedIndex(meter, dwJobId);
        if (i >= meter.GetJobCount()) continue;
        log.Print(L"cancel job %lu\n", dwJobId);
        CancelSpoolerJob(lpszPrinter, dwJobId);
        meter.RemoveJobAt(i);
        ++iCancelled;
    }
    return iCancelled;
}

}  // namespace

int CancelListedJobs(LPCWSTR lpszPrinter, CProgressMeter& meter) {
    CTraceLog log(L"CancelListedJobs");
    int iCancelled = 0;
    std::vector<DWORD> queue;
    while (meter.GetJobCount() > 0 && ListSpoolerJobs(lpszPrinter, kWholeQueue, queue)) {
        const int iPass = CancelListedOf(lpszPrinter, queue, meter, log);
        if (iPass == 0) break;
        iCancelled += iPass;
    }
    return iCancelled;
}
