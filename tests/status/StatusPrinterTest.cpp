// What the status model asks the spooler: the queue behind the offline-cancel button (the
// spooler's own, then a queue of the test behind the seam) and the printer's work-offline
// attribute.
#include "SampleDriverPrinter.h"
#include <winspool.h>
#include <algorithm>
#include <vector>
#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "ReplyBytes.h"
#include "SpoolerJobQueue.h"
#include "TqApiDefs.h"

using namespace statustest;

namespace {

class StatusPrinter : public SampleDriverPrinter {};

// The queue the spooler seam shows (Wine's spooler lists none) and what it was asked.
std::vector<DWORD> g_queue;
std::wstring g_askedPrinter;
DWORD g_dwAskedJobs = 0;

BOOL ListQueue(LPCWSTR lpszPrinter, DWORD dwMaxJobs, std::vector<DWORD>& jobIds) {
    g_askedPrinter = lpszPrinter;
    g_dwAskedJobs = dwMaxJobs;
    jobIds.assign(g_queue.begin(), g_queue.begin() + std::min<size_t>(dwMaxJobs, g_queue.size()));
    return TRUE;
}

BOOL CancelNothing(LPCWSTR, DWORD) { return FALSE; }

}  // namespace

// Status 61 (offline) offers to cancel the offline jobs only while the queue holds some.
TEST_F(StatusPrinter, OfflineCancelButtonFollowsTheQueue) {
    UseModel(L"KSI-100");
    const Bytes reply = TextReply("ST:04;\f");
    auto build = [&] {
        CStatusInfo info;
        return info.CreateStatusObject(TQ_CHANNEL_LOCAL, reply.data(), static_cast<int>(reply.size()), 61, 0, FALSE);
    };
    // The spooler's own (empty) queue of the test printer.
    auto status = build();
    ASSERT_TRUE(status);
    EXPECT_EQ(3582u, status->GetMainMessageId());
    EXPECT_EQ(1600u, status->GetMainButtonId());
    EXPECT_EQ(0u, status->GetSubButtonId());

    const SpoolerJobCalls queue{ListQueue, CancelNothing};
    const SpoolerJobCalls spooler = SetSpoolerJobCalls(&queue);
    for (const auto& jobs : {std::vector<DWORD>{}, std::vector<DWORD>{7}, std::vector<DWORD>{7, 8, 9}}) {
        SCOPED_TRACE(jobs.size());
        g_queue = jobs;
        status = build();
        ASSERT_TRUE(status);
        EXPECT_EQ(jobs.empty() ? 0u : 1614u, status->GetSubButtonId());
        EXPECT_EQ(Printer(), g_askedPrinter);
        EXPECT_EQ(2u, g_dwAskedJobs);
    }
    SetSpoolerJobCalls(&spooler);
}

TEST_F(StatusPrinter, WorkOffline) {
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(Printer().c_str()));
    ASSERT_TRUE(klvprinters::SetWorkOffline(Printer(), true));
    EXPECT_TRUE(CStatusInfo::CheckPrinterOffline(Printer().c_str()));
    ASSERT_TRUE(klvprinters::SetWorkOffline(Printer(), false));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(Printer().c_str()));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(L""));
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(nullptr));
}
