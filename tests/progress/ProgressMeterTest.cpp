// The progress meter following scripted jobs of the library stand-in: posted messages,
// wait flags, job commands, the document name's limits and the print-to-file wait.
#include <gtest/gtest.h>

#include "CProgressInfo.h"
#include "CProgressMeter.h"
#include "ImportCounter.h"
#include "PrintToFileWait.h"
#include "ProgressTestSupport.h"

using namespace progresstest;

namespace {

constexpr DWORD kJob = 42;
// The status window's mask: only 0x1, 0x4 and 0x100 reach the window.
constexpr INT_PTR kWindowMask = 0xFFFFFEFA;
constexpr DWORD kDeadline = 20000;

// A meter set up as the status window sets up its own.
class MeterFixture : public ::testing::Test {
protected:
    void StartMeter(INT_PTR autoClearMask = kWindowMask) {
        ASSERT_EQ(1, meter.Initialize(kUnknownPrinter, kPort));
        meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(window.Get()));
        meter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, autoClearMask);
    }
    // On each wait notice the window takes the open reasons one by one and clears them.
    void DealWithEveryWait(std::vector<DWORD>& reasons) {
        window.onMessage = [&](const PostedMessage& m) {
            DWORD dwReason = 0;
            if (m.uMsg == WM_PROGRESSIF_WAIT)
                while (meter.GetWaitReason(&dwReason)) {
                    reasons.push_back(dwReason);
                    meter.ClearWaitReason(dwReason);
                }
        };
    }
    bool WaitJobsDone() {
        return PumpUntil([&] { return meter.GetJobCount() == 0; }, kDeadline);
    }

    NoticeWindow window;
    CProgressMeter meter{kShortPauses};
};

std::string Repeat(char ch, size_t n) { return std::string(n, ch); }

// Waits, handling nothing, until a message that another thread sends to this one is waiting
// here (its sender is blocked until this thread handles it); false when none comes in time.
// The queue's news are left as they are, so that a later wait for sent messages still sees it.
bool SentMessageWaits(DWORD dwTimeoutMs) {
    return MsgWaitForMultipleObjectsEx(0, nullptr, dwTimeoutMs, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

}  // namespace

TEST_F(MeterFixture, ScriptedJobIsFollowedToItsEnd) {
    Simulation sim("id=42;doc=Quarterly Report;steps=2;pages=3;ink=3\n");
    StartMeter();
    std::vector<ProgressData> seen;
    window.onMessage = [&](const PostedMessage& m) {
        ProgressData data;
        if (m.uMsg == WM_PROGRESSIF_STATUS && meter.GetJobStatus(&data)) seen.push_back(data);
    };
    {
        // The worker is held in its library load while the list is read: the short job could
        // otherwise end and leave the list first.
        struct LoadTag;
        klvtest::ImportCounter<LoadTag, decltype(::LoadLibraryExW)> loads(GetModuleHandleW(nullptr), "kernel32.dll",
                                                                          "LoadLibraryExW");
        ASSERT_TRUE(loads.Ok());
        loads.Hold(kDeadline);
        EXPECT_TRUE(meter.AddPMJob(kJob, 1));
        EXPECT_FALSE(meter.AddPMJob(kJob, 1)) << "a listed job is not added twice";
        EXPECT_EQ(1u, meter.GetJobCount());
        EXPECT_EQ(kJob, meter.GetJobId(0));
        EXPECT_EQ(0u, meter.GetJobId(1));
    }
    ASSERT_TRUE(WaitJobsDone());
    meter.Destroy();

    // One status per progress step, and one when the job is done. The last one may still be
    // in the queue when the job leaves the list.
    PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) >= 3; }, 2000);
    EXPECT_EQ(3u, window.Count(WM_PROGRESSIF_STATUS));
    for (const PostedMessage& m : window.messages) {
        EXPECT_EQ(0u, m.wParam);
        EXPECT_EQ(static_cast<LPARAM>(kJob), m.lParam);
    }
    ASSERT_EQ(2u, seen.size());
    const ProgressData& first = seen[0];
    EXPECT_EQ(kJob, first.dwJobId);
    EXPECT_EQ(1u, first.dwParam);
    EXPECT_STREQ(L"Quarterly Report", first.szDocument);
    EXPECT_STREQ(L"Auto Sheet Feeder", first.szPaperSource);
    EXPECT_STREQ(L"Plain Paper", first.szMediaType);
    EXPECT_STREQ(L"A4", first.szPaperSize);
    EXPECT_EQ(3, first.wPaperIds[2]);
    EXPECT_EQ(1u, first.dwProgress[0]);
    EXPECT_EQ(2u, first.dwProgress[1]);
    EXPECT_EQ(3u, first.dwSheets[1]);
    EXPECT_TRUE(first.bTimeValid);
    EXPECT_EQ(1u, first.dwTime);
    EXPECT_EQ(4, first.abHostInfo[0]);
    EXPECT_EQ('H', first.abHostInfo[2]);
    EXPECT_EQ(2u, seen[1].dwProgress[0]);

    EXPECT_TRUE(sim.Has({"Library zvipgi10.dll"}));
    EXPECT_TRUE(sim.Has({"Open printer=KLV Progress Test Printer port=KLVTEST: level=1 job=42"}));
    EXPECT_TRUE(sim.Has({"StartProgress", "job=100"}));
    EXPECT_TRUE(sim.Has({"EndProgress", "job=100"}));
    EXPECT_TRUE(sim.Has({"Close handle="}));
    ProgressData after;
    EXPECT_FALSE(meter.GetJobStatus(&after)) << "the status is cleared when the job's progress ends";
}

TEST_F(MeterFixture, SecondJobIsPickedUpBySameWorker) {
    // The first job waits for the window until the second is listed: its end cannot end the
    // worker before.
    Simulation sim("id=42;doc=First;steps=1;waits=1\nid=43;doc=Second;steps=1\n");
    StartMeter();
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_PROGRESSIF_WAIT) >= 1; }, kDeadline));
    EXPECT_TRUE(meter.AddPMJob(43, 0));
    meter.ClearWaitReason(1);
    ASSERT_TRUE(WaitJobsDone());
    EXPECT_TRUE(sim.Has({"StartProgress", "job=101"}));
    EXPECT_EQ(1u, sim.Lines({"Open printer="}).size()) << "one open follows both jobs";
}

TEST_F(MeterFixture, WaitFlagsClearedAtOnceOrHandedToTheWindow) {
    // 0x80000000 goes back at once, 0x2 and 0x8 are cleared by the mask, 0x1, 0x4 and 0x100
    // reach the window; 0x2000 is announced by a sent notice first.
    Simulation sim("id=42;doc=Waiting;steps=1;waits=8000210F;ink=2\n");
    StartMeter();
    std::vector<DWORD> reasons;
    DealWithEveryWait(reasons);
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(WaitJobsDone());
    EXPECT_EQ(1u, window.Count(WM_PROGRESSIF_NOTIFY));
    EXPECT_EQ(1u, window.Count(WM_PROGRESSIF_WAIT));
    EXPECT_EQ((std::vector<DWORD>{0x1, 0x100, 0x4}), reasons);
    EXPECT_TRUE(sim.Has({"SetJobInfo", "type=203 size=4 data=00000080"}));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "type=203 size=4 data=0A200000"}));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "type=203 size=4 data=05010000"}));
    EXPECT_FALSE(sim.Has({"GetJobInfo", "type=22"})) << "a flag 0x08 cleared by the mask reads no ink set";
}

TEST_F(MeterFixture, WaitReasonsComeInTheWindowsOrder) {
    Simulation sim("id=42;doc=Waiting;steps=1;waits=2EFFF;ink=2\n");
    StartMeter(0);
    std::vector<DWORD> reasons;
    DealWithEveryWait(reasons);
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(WaitJobsDone());
    const std::vector<DWORD> expected = {0x1,  0x4000, 0x8000, 0x40,  0x80, 0x100, 0x20,   0x20000,
                                         0x10, 0x200,  0x8,    0x400, 0x2,  0x4,   0x2000, 0x800};
    EXPECT_EQ(expected, reasons);
    EXPECT_TRUE(sim.Has({"GetJobInfo", "type=22 size=64 -> 1"})) << "flag 0x08 reads the ink set";
}

// The worker sends its notice synchronously; a window thread that stops the meter meanwhile
// handles it while it waits, instead of waiting for a worker that waits for it.
TEST_F(MeterFixture, StoppingWhileTheNoticeIsSentDoesNotHang) {
    Simulation sim("id=42;doc=Notice;steps=1;waits=2000\n");
    StartMeter(0);
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    // Without pumping: the worker is left blocked in its send.
    ASSERT_TRUE(SentMessageWaits(kDeadline)) << "the worker sent no notice";
    EXPECT_EQ(0u, window.Count(WM_PROGRESSIF_NOTIFY));
    const ULONGLONG start = GetTickCount64();
    meter.Destroy();
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(1u, window.Count(WM_PROGRESSIF_NOTIFY));
}

TEST_F(MeterFixture, InkSetThatCannotBeReadClearsFlag8) {
    Simulation sim("id=42;doc=Ink;steps=1;waits=8;fail=22\n");
    StartMeter(0);
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(WaitJobsDone());
    EXPECT_EQ(0u, window.Count(WM_PROGRESSIF_WAIT));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "type=203 size=4 data=08000000"}));
}

// Clearing a lone 0x20 or 0x20000 is not reported to the service; with another flag it is.
struct ClearCase {
    const char* waits;
    DWORD clearTogether;
    const char* reported;  // expected set of flag 203, or null for none
};

class WaitClearing : public MeterFixture, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(WaitClearing, ReportsWhatTheWindowCleared) {
    Simulation sim(std::string("id=42;doc=W;steps=1;waits=") + GetParam().waits + "\n");
    StartMeter(0);
    window.onMessage = [&](const PostedMessage& m) {
        if (m.uMsg == WM_PROGRESSIF_WAIT) meter.ClearWaitReason(GetParam().clearTogether);
    };
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_PROGRESSIF_WAIT) >= 1 && sim.Lines({"TestJob"}).size() >= 3; },
                          kDeadline));
    meter.Destroy();
    if (GetParam().reported)
        EXPECT_TRUE(sim.Has({"SetJobInfo", "type=203", GetParam().reported}));
    else
        EXPECT_FALSE(sim.Has({"SetJobInfo", "type=203"}));
}

INSTANTIATE_TEST_SUITE_P(Flags, WaitClearing,
                         ::testing::Values(ClearCase{"20", 0x20, nullptr}, ClearCase{"20000", 0x20000, nullptr},
                                           ClearCase{"24", 0x24, "data=24000000"},
                                           ClearCase{"1", 0x1, "data=01000000"}));

TEST_F(MeterFixture, PauseResumeAndDelete) {
    Simulation sim("id=42;doc=Long;steps=500\n");  // enough steps for the window to work through
    StartMeter();
    // Each step waits for the state that the previous command brings about.
    int step = 0;
    window.onMessage = [&](const PostedMessage& m) {
        ProgressData data;
        if (m.uMsg != WM_PROGRESSIF_STATUS || !meter.GetJobStatus(&data)) return;
        const bool paused = (data.dwJobStatus & 0x10) != 0;
        if (step == 0) {
            meter.SetJobCommand(kJob, ZVM_COMMAND_RESUME);  // not paused: nothing is sent
            step = 1;
        } else if (step == 1) {
            meter.SetJobCommand(kJob, ZVM_COMMAND_PAUSE);
            step = 2;
        } else if (step == 2 && paused) {
            meter.SetJobCommand(kJob, ZVM_COMMAND_PAUSE);  // paused already: nothing is sent
            step = 3;
        } else if (step == 3) {
            meter.SetJobCommand(kJob, ZVM_COMMAND_RESUME);
            step = 4;
        } else if (step == 4 && !paused) {
            meter.CancelJob(99, 0x10000);  // aimed at another job: dropped
            step = 5;
        } else if (step == 5) {
            meter.CancelJob(kJob, 0x10000);
            step = 6;
        }
    };
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(WaitJobsDone());
    EXPECT_EQ(6, step);
    const auto commands = sim.Lines({"SetJobInfo", "type=201"});
    ASSERT_EQ(3u, commands.size());
    EXPECT_NE(std::string::npos, commands[0].find("data=01000000"));
    EXPECT_NE(std::string::npos, commands[1].find("data=02000000"));
    EXPECT_NE(std::string::npos, commands[2].find("data=03000000"));
    EXPECT_EQ(1u, sim.Lines({"SetJobInfo", "type=202 size=4 data=00000100"}).size());
}

TEST_F(MeterFixture, JobThatCannotPauseIgnoresPauseAndResume) {
    Simulation sim("id=42;doc=Fixed;steps=4;status=8\n");
    StartMeter();
    window.onMessage = [&](const PostedMessage& m) {
        if (m.uMsg == WM_PROGRESSIF_STATUS)
            meter.SetJobCommand(0, window.Count(WM_PROGRESSIF_STATUS) % 2 ? ZVM_COMMAND_PAUSE : ZVM_COMMAND_RESUME);
    };
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(WaitJobsDone());
    EXPECT_FALSE(sim.Has({"SetJobInfo", "type=201"}));
}

// The document name: 63 characters are kept whole; a longer one is cut when the job's
// information is first read and emptied when a later status read finds it.
struct DocumentCase {
    size_t length;
    const char* extra;  // further script fields
    size_t expectedLength;
};

class DocumentName : public MeterFixture, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(DocumentName, FitsTheField) {
    const std::string doc = Repeat('D', GetParam().length);
    Simulation sim("id=42;steps=1;doc=" + doc + GetParam().extra + "\n");
    StartMeter();
    std::vector<std::wstring> names;
    window.onMessage = [&](const PostedMessage& m) {
        ProgressData data;
        if (m.uMsg == WM_PROGRESSIF_STATUS && meter.GetJobStatus(&data)) names.push_back(data.szDocument);
    };
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(WaitJobsDone());
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(std::wstring(GetParam().expectedLength, L'D'), names[0]);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DocumentName,
                         ::testing::Values(DocumentCase{63, "", 63}, DocumentCase{64, "", 63}, DocumentCase{80, "", 63},
                                           DocumentCase{63, ";failfirst=23", 63},
                                           DocumentCase{64, ";failfirst=23", 0}));

TEST_F(MeterFixture, StatusReadFailureSendsNoStatus) {
    Simulation sim("id=42;doc=Broken;steps=2;fail=103\n");
    StartMeter();
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(WaitJobsDone());
    // The end's status is the last message posted; it may still be queued when the job leaves
    // the list. Once it is in, any status posted before it is counted too.
    PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) >= 1; }, kDeadline);
    EXPECT_EQ(1u, window.Count(WM_PROGRESSIF_STATUS)) << "only the job's end is announced";
}

TEST_F(MeterFixture, JobTheInterfaceCannotOpenStaysListed) {
    Simulation sim("id=7;doc=Other;steps=1\n");
    StartMeter();
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return sim.Lines({"Open printer="}).size() >= 2; }, kDeadline));
    EXPECT_EQ(1u, meter.GetJobCount());
    meter.Destroy();
    EXPECT_EQ(1u, meter.GetJobCount());
}

TEST(ProgressMeter, InitializeOnlyOnce) {
    CProgressMeter meter{kShortPauses};
    EXPECT_EQ(1, meter.Initialize(kUnknownPrinter, kPort));
    EXPECT_EQ(0, meter.Initialize(L"Another", kPort));
    EXPECT_STREQ(PROGRESS_DEFAULT_LIBRARY, meter.GetProgressLibrary());
    EXPECT_EQ(1, meter.GetInterfaceLevel());
}

TEST(ProgressMeter, UnloadableInterfaceDropsTheJobAndNextJobLoadsAgain) {
    NoticeWindow window;
    CProgressMeter meter{kShortPauses};
    ASSERT_EQ(1, meter.Initialize(kUnknownPrinter, kPort));
    {
        StandInLibraries::Hide hidden;
        ASSERT_TRUE(meter.AddPMJob(kJob, 0));
        ASSERT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kDeadline));
    }
    Simulation sim("id=42;doc=Again;steps=1\n");
    ASSERT_TRUE(meter.AddPMJob(kJob, 0)) << "a job added to the empty list starts a new worker";
    ASSERT_TRUE(PumpUntil([&] { return meter.GetJobCount() == 0; }, kDeadline));
    EXPECT_TRUE(sim.Has({"EndProgress", "job=100"}));
}

TEST(ProgressMeter, RemoveJobAtIgnoresPositionsBeyondTheList) {
    Simulation sim("");
    CProgressMeter meter{kShortPauses};
    ASSERT_EQ(1, meter.Initialize(kUnknownPrinter, kPort));
    meter.AddPMJob(1, 0);
    meter.AddPMJob(2, 0);
    meter.AddPMJob(3, 0);
    meter.RemoveJobAt(3);
    EXPECT_EQ(3u, meter.GetJobCount());
    meter.RemoveJobAt(1);
    ASSERT_EQ(2u, meter.GetJobCount());
    EXPECT_EQ(1u, meter.GetJobId(0));
    EXPECT_EQ(3u, meter.GetJobId(1));
}

TEST(ProgressInfo, ShowsOnlyValidRecordsWithAnOption) {
    CProgressInfo info;
    ProgressData out;
    memset(&out, 0xAB, sizeof(out));
    EXPECT_EQ(0, info.GetProgressData(&out));
    EXPECT_EQ(0u, out.dwJobId);
    ProgressData data = {};
    data.dwJobId = 42;
    info.SetProgressData(data);
    memset(&out, 0xAB, sizeof(out));
    EXPECT_EQ(0, info.GetProgressData(&out)) << "a job added with option 0 shows no progress";
    EXPECT_EQ(0u, out.dwJobId);
    data.dwParam = 1;
    info.SetProgressData(data);
    EXPECT_EQ(1, info.GetProgressData(&out));
    EXPECT_EQ(42u, out.dwJobId);
}

// The print-to-file wait returns promptly, and stopping its meter never stops another
// meter's following in the same process.
TEST_F(MeterFixture, PrintToFileWaitReturnsPromptlyAndLeavesOtherMetersRunning) {
    Simulation sim("id=42;doc=Window;steps=3\nid=77;doc=ToFile;steps=30\n");
    StartMeter();
    ASSERT_TRUE(meter.AddPMJob(kJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) >= 1; }, kDeadline));
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(WaitForPrintingCompletion(kUnknownPrinter, kPort, 77));
    EXPECT_LT(GetTickCount64() - start, 3000u);
    ASSERT_TRUE(WaitJobsDone());
    // The end's status may still be queued when the job leaves the list.
    PumpUntil([&] { return window.Count(WM_PROGRESSIF_STATUS) >= 4; }, kDeadline);
    EXPECT_EQ(4u, window.Count(WM_PROGRESSIF_STATUS)) << "the window's job was followed to its end";
}
