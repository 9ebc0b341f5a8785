// The progress meter through the status service stand-in over local RPC: a printer shared
// from this computer whose job is an EMF job on a despooling server.
#include <gtest/gtest.h>

#include "CProgressMeter.h"
#include "ProgressTestSupport.h"

using namespace progresstest;

namespace {

constexpr DWORD kRemoteJob = 42;
constexpr DWORD kRemoteDeadline = 20000;

std::wstring SharedPrinter() { return L"\\\\" + ComputerName() + L"\\" + kUnknownPrinter; }

// A meter for the shared printer as the status window sets it up, with every job an EMF
// job on a despooling server.
class RemoteMeter : public ::testing::Test {
protected:
    void StartMeter() {
        ASSERT_EQ(1, meter.Initialize(printer.c_str(), kPort));
        meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(window.Get()));
        meter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, 0xFFFFFEFA);
    }

    const std::wstring printer = SharedPrinter();
    ScopedSpoolerProbe probe{true};
    NoticeWindow window;
    CProgressMeter meter{kShortPauses};
};

}  // namespace

TEST_F(RemoteMeter, ScriptedJobOverLocalRpc) {
    Simulation sim("id=42;doc=Shared Report;steps=2;waits=104\n");
    StatusServer server(sim, L"local");
    ASSERT_TRUE(server.Running());
    StartMeter();
    std::vector<std::wstring> documents;
    window.onMessage = [&](const PostedMessage& m) {
        DWORD dwReason = 0;
        ProgressData data;
        if (m.uMsg == WM_PROGRESSIF_WAIT)
            while (meter.GetWaitReason(&dwReason)) meter.ClearWaitReason(dwReason);
        if (m.uMsg == WM_PROGRESSIF_STATUS && meter.GetJobStatus(&data)) documents.push_back(data.szDocument);
    };
    ASSERT_TRUE(meter.AddPMJob(kRemoteJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kRemoteDeadline));
    meter.Destroy();

    // The end's status may still be queued when the job leaves the list.
    PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) >= 3; }, kRemoteDeadline);
    EXPECT_EQ(1u, window.Count(WM_PROGRESSIF_WAIT));
    EXPECT_EQ(3u, window.Count(WM_PROGRESSIF_STATUS));
    EXPECT_EQ((std::vector<std::wstring>{L"Shared Report", L"Shared Report"}), documents);
    const std::string printerA(printer.begin(), printer.end());
    EXPECT_TRUE(sim.Has({("Load printer=" + printerA + " library=zvipgi10.dll").c_str()}));
    EXPECT_TRUE(sim.Has({"Open printer=KLV Progress Test Printer port=KLVTEST: level=1 job=42"}));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "type=203 size=4 data=04010000"}));
    EXPECT_TRUE(sim.Has({"EndProgress", "job=100"}));
    EXPECT_TRUE(sim.Has({"Close"}));
    EXPECT_TRUE(sim.Has({"Free"}));
}

TEST_F(RemoteMeter, StoppedServerDropsTheJobAndTheProcessLivesOn) {
    Simulation sim("id=42;doc=Nobody;steps=1\n");
    StartMeter();
    ASSERT_TRUE(meter.AddPMJob(kRemoteJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kRemoteDeadline));
    EXPECT_FALSE(sim.Has({"Open"})) << "the library is not tried instead";
}

// The server ends while a job is followed: every call fails, the worker ends, the process lives.
TEST_F(RemoteMeter, ServerEndingMidJob) {
    Simulation sim("id=42;doc=Long;steps=50\n");
    StatusServer server(sim, L"local");
    ASSERT_TRUE(server.Running());
    StartMeter();
    ASSERT_TRUE(meter.AddPMJob(kRemoteJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) >= 1; }, kRemoteDeadline));
    server.Stop();
    // The failed job test reads as the job's end: the job leaves the list and the worker ends.
    EXPECT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kRemoteDeadline));
    const ULONGLONG start = GetTickCount64();
    meter.Destroy();
    EXPECT_LT(GetTickCount64() - start, 5000u);
}
