#include "OfflineJobCancel.h"

#include <vector>

#include "CProgressMeter.h"
#include "CTraceLog.h"
#include "SpoolerJobQueue.h"

namespace {

constexpr DWORD kHeadJobs = 2;

// Cancels the first of the queue's head jobs that the meter lists; FALSE when none is listed.
BOOL CancelFirstListedJob(LPCWSTR lpszPrinter, const std::vector<DWORD>& head, CProgressMeter& meter, CTraceLog& log) {
    const size_t uHead = head.size() < kHeadJobs ? head.size() : kHeadJobs;
    for (size_t q = 0; q < uHead; ++q) {
        for (DWORD i = 0; i < meter.GetJobCount(); ++i) {
            if (meter.GetJobId(i) != head[q]) continue;
            log.Print(L"cancel job %lu\n", head[q]);
            CancelSpoolerJob(lpszPrinter, head[q]);
            meter.RemoveJobAt(i);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

int CancelListedJobs(LPCWSTR lpszPrinter, CProgressMeter& meter) {
    CTraceLog log(L"CancelListedJobs");
    int iCancelled = 0;
    std::vector<DWORD> head;
    while (meter.GetJobCount() > 0 && ListSpoolerJobs(lpszPrinter, kHeadJobs, head) &&
           CancelFirstListedJob(lpszPrinter, head, meter, log)) {
        ++iCancelled;
    }
    return iCancelled;
}
