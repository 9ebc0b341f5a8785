// The offline cancel of the status window: the jobs at the head of the printer's queue that the
// progress meter lists are cancelled and dropped from its list, with a queue of the test in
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
    progresstest::StandInLibraries m_libraries;
    progresstest::Simulation m_sim{""};
    CProgressMeter m_meter{progresstest::kShortPauses};
};

TEST_F(OfflineCancelTest, EachPassCancelsOneListedJobAtTheHeadOfTheQueue) {
    // Three queued jobs of which the meter lists the first and the third: the first pass
    // cancels the first, the next finds the third among the first two of the shortened queue.
    m_meter.AddPMJob(11, 1);
    m_meter.AddPMJob(13, 1);
    g_queue = {11, 12, 13};
    EXPECT_EQ(2, CancelListedJobs(L"KLV Offline Printer", m_meter));
    EXPECT_EQ((std::vector<DWORD>{11, 13}), g_cancelled);
    EXPECT_EQ(2, g_listCalls);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ((std::vector<DWORD>{12}), g_queue);
}

TEST_F(OfflineCancelTest, AListedJobBehindTheFirstTwoIsNotReached) {
    m_meter.AddPMJob(33, 1);
    m_meter.AddPMJob(11, 1);
    g_queue = {10, 11, 12, 33};
    EXPECT_EQ(1, CancelListedJobs(L"KLV Offline Printer", m_meter));
    EXPECT_EQ(std::vector<DWORD>{11}, g_cancelled);
    EXPECT_EQ(std::vector<DWORD>{33}, Listed());
    EXPECT_EQ((std::vector<DWORD>{10, 12, 33}), g_queue);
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
