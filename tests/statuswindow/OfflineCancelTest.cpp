// The offline cancel of the status window: the jobs of the printer's queue that the progress
// meter lists are cancelled and dropped from its list, with a queue of the test in
// place of Wine's spooler (which lists no jobs).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CProgressMeter.h"
#include "DialogDriver.h"
#include "OfflineJobCancel.h"
#include "ProgressTestSupport.h"
#include "SpoolerJobQueue.h"

namespace swtest {
namespace {

std::vector<DWORD> g_queue;
std::vector<DWORD> g_cancelled;
int g_listCalls = 0;

BOOL ListTestQueue(LPCWSTR, DWORD dwMax, std::vector<DWORD>& ids) {
    ++g_listCalls;
    ids.assign(g_queue.begin(), g_queue.begin() + std::min<size_t>(dwMax, g_queue.size()));
    return TRUE;
}

BOOL CancelInTestQueue(LPCWSTR, DWORD id) {
    g_cancelled.push_back(id);
    g_queue.erase(std::remove(g_queue.begin(), g_queue.end(), id), g_queue.end());
    return TRUE;
}

class OfflineCancelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = SetSpoolerJobCalls(&kTestQueue);
        g_queue.clear();
        g_cancelled.clear();
        g_listCalls = 0;
        // The meter's worker finds no job of the (empty) simulation and keeps its list.
        m_meter.Initialize(progresstest::kUnknownPrinter, progresstest::kPort);
    }
    void TearDown() override {
        m_meter.Destroy();
        SetSpoolerJobCalls(&m_old);
    }
    std::vector<DWORD> Listed() {
        std::vector<DWORD> ids;
        for (DWORD i = 0; i < m_meter.GetJobCount(); ++i) ids.push_back(m_meter.GetJobId(i));
        return ids;
    }

    static constexpr SpoolerJobCalls kTestQueue{ListTestQueue, CancelInTestQueue};
    SpoolerJobCalls m_old{};
    progresstest::Simulation m_sim{""};
    CProgressMeter m_meter{progresstest::kShortPauses};
};

TEST_F(OfflineCancelTest, OnePassCancelsEveryListedJobOfTheQueue) {
    const struct {
        const char* name;
        std::vector<DWORD> listed, queue, cancelled, left;
    } cases[] = {
        {"first and third of three", {11, 13}, {11, 12, 13}, {11, 13}, {12}},
        {"behind two unlisted ones, in queue order", {33, 11}, {10, 11, 12, 33}, {11, 33}, {10, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const DWORD id : c.listed) m_meter.AddPMJob(id, 1);
        g_queue = c.queue;
        g_cancelled.clear();
        g_listCalls = 0;
        EXPECT_EQ(static_cast<int>(c.cancelled.size()), CancelListedJobs(L"KLV Offline Printer", m_meter));
        EXPECT_EQ(c.cancelled, g_cancelled);
        EXPECT_EQ(1, g_listCalls);  // the meter's list is empty after the pass
        EXPECT_TRUE(Listed().empty());
        EXPECT_EQ(c.left, g_queue);
    }
}

TEST_F(OfflineCancelTest, AJobQueuedAfterAPassIsCancelledByTheNext) {
    // A cancel that lets the next listed job into the queue: the second pass finds it, the third
    // cancels nothing and ends the run although the meter still lists a job.
    static std::vector<DWORD> s_arriving;
    const SpoolerJobCalls arriving{ListTestQueue, [](LPCWSTR p, DWORD id) -> BOOL {
                                       if (!s_arriving.empty()) {
                                           g_queue.push_back(s_arriving.front());
                                           s_arriving.erase(s_arriving.begin());
                                       }
                                       return CancelInTestQueue(p, id);
                                   }};
    SetSpoolerJobCalls(&arriving);
    s_arriving = {42};
    for (const DWORD id : {41, 42, 43}) m_meter.AddPMJob(id, 1);
    g_queue = {41};
    EXPECT_EQ(2, CancelListedJobs(L"KLV Offline Printer", m_meter));
    EXPECT_EQ((std::vector<DWORD>{41, 42}), g_cancelled);
    EXPECT_EQ(3, g_listCalls);
    EXPECT_EQ(std::vector<DWORD>{43}, Listed());
}

TEST_F(OfflineCancelTest, StopsAfterAPassThatCancelsNothing) {
    m_meter.AddPMJob(21, 1);
    g_queue = {30, 31};
    EXPECT_EQ(0, CancelListedJobs(L"KLV Offline Printer", m_meter));
    EXPECT_EQ(1, g_listCalls);
    EXPECT_TRUE(g_cancelled.empty());
    EXPECT_EQ(std::vector<DWORD>{21}, Listed());
}

TEST_F(OfflineCancelTest, AQueueThatCannotBeReadEndsTheRun) {
    m_meter.AddPMJob(21, 1);
    const SpoolerJobCalls unreadable{[](LPCWSTR, DWORD, std::vector<DWORD>&) -> BOOL {
                                         ++g_listCalls;
                                         return FALSE;
                                     },
                                     CancelInTestQueue};
    SetSpoolerJobCalls(&unreadable);
    EXPECT_EQ(0, CancelListedJobs(L"KLV Offline Printer", m_meter));
    EXPECT_EQ(1, g_listCalls);
    EXPECT_EQ(std::vector<DWORD>{21}, Listed());
}

}  // namespace
}  // namespace swtest
