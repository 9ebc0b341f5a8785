// The in-job cartridge check against the printer simulator, with a print job of the progress
// library stand-in holding a cartridge-check wait: warnings by nation and show rule, the date
// of the last confirmed warning, and the status window's reset command after a confirmation.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "CDrakFY06WrDlg.h"
#include "CDrakHiddenDlg.h"
#include "CDrakWaitDialog.h"
#include "CProgressMeter.h"
#include "CartridgeTestSupport.h"
#include "ChannelTestSupport.h"
#include "DialogDriver.h"
#include "DrakIIStatusCheck.h"
#include "DrakStatusCheck.h"
#include "MessagePump.h"
#include "ModuleState.h"
#include "PrinterCommands.h"
#include "ProgressTestSupport.h"

namespace cartridgetest {
namespace {

constexpr wchar_t kJobPrinter[] = L"Job Printer";
constexpr DWORD kJob = 42;
constexpr DWORD kCartridgeWait = 0x1;
constexpr DWORD kWarnedJob = 43;  // the job of the warning shown alone

class InJobCheck : public channeltest::SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        resources.emplace();
        ASSERT_TRUE(resources->Ok());
        pBaseInfo->CurrentUserKey = monitoringKey.Path().c_str();
        profile = folder.File(L"model.prf");
        SetMkiwt(1);
        today.SetString(L"2012,0001,0010");
        nation.SetString(L"246");  // variant 2, weekly
        ASSERT_EQ(meter.Initialize(progresstest::kUnknownPrinter, progresstest::kPort), 1);
        meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(window.Get()));
    }
    void TearDown() override {
        meter.Destroy();
        resources.reset();
        SimulatorTest::TearDown();
    }
    void SetMkiwt(int value) const {
        WritePrivateProfileStringW(L"DRAK", L"MKIWT", std::to_wstring(value).c_str(), profile.c_str());
    }
    bool Apply(const Bytes& status, const ChipReplies& chips = GenuineChips()) {
        tqsim::PrinterSimulatorScript script;
        AddChipPrinter(script, kJobPrinter, status, chips);
        return sim.Apply(script);
    }
    std::wstring LastCheck() const {
        wchar_t value[64] = {};
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, monitoringKey.Path().c_str(), L"DrakLastCheck", RRF_RT_REG_SZ, nullptr,
                            value, &size) == ERROR_SUCCESS
                   ? value
                   : L"";
    }
    // Starts the job, waits until it holds its cartridge-check wait (the worker is then stopped,
    // so that no progress message ends the warning), and answers the wait as the status window
    // does. drive gets the warning dialog, when one is shown.
    int Answer(const std::function<void(klvtest::DialogDriver&, HWND)>& drive = nullptr) {
        progresstest::Simulation job("id=42;doc=Cartridges;steps=1;waits=1\n");
        meter.AddPMJob(kJob, 1);  // a second run finds the job listed already
        DWORD reason = 0;
        EXPECT_TRUE(PumpUntil([&] { return meter.GetWaitReason(&reason); }, 20000));
        meter.Destroy();
        EXPECT_EQ(reason, kCartridgeWait);
        klvtest::DialogDriver driver(30000);
        return driver.Run(
            [&] {
                CDrakWaitDialog dlg(window.Get(), ShortPauses());
                return dlg.DoModal(kJobPrinter, profile.c_str(), &meter);
            },
            [&](klvtest::DialogDriver& d) {
                if (!drive) return;
                HWND hDlg = d.WaitForDialog(nullptr, 15000);
                ASSERT_NE(hDlg, nullptr);
                drive(d, hDlg);
            });
    }

    // Job 43 of the simulation (the steps and waits given) followed until it holds its
    // cartridge-check wait, and the warning shown for it with the owner; drive gets the warning.
    // The warning's result, -1 when the job did not wait.
    int WarnDuringTheWait(const std::string& stepsAndWaits, HWND hOwner,
                          const std::function<void(klvtest::DialogDriver&, HWND)>& drive) {
        progresstest::Simulation job("id=43;doc=Cartridges;" + stepsAndWaits + "\n");
        DWORD reason = 0;
        if (!meter.AddPMJob(kWarnedJob, 1) || !PumpUntil([&] { return meter.GetWaitReason(&reason); }, 20000) ||
            reason != kCartridgeWait) {
            ADD_FAILURE() << "the job did not wait for the cartridge check";
            return -1;
        }
        CDrakFY06WrDlg dlg(0);
        dlg.m_pProgressMeter = &meter;
        dlg.m_hOwner = hOwner;
        dlg.m_SlotFlags = {1, 0, 0, 0, 0, 0};
        klvtest::DialogDriver driver(30000);
        return driver.Run([&] { return dlg.Run(); },
                          [&](klvtest::DialogDriver& d) {
                              HWND hDlg = d.WaitForDialog(nullptr, 15000);
                              ASSERT_NE(hDlg, nullptr);
                              drive(d, hDlg);
                          });
    }

    progresstest::NoticeWindow window;
    CProgressMeter meter;
    std::optional<LentDriverResources> resources;
    klvtest::ScopedTestKey monitoringKey;
    klvtest::ScopedTempDir folder;
    std::wstring profile;
    klvtest::ScopedRegValue today{HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"DebugSysTimeStr"};
    klvtest::ScopedRegValue nation{HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\Debug", L"Debug_Nation"};
};

TEST_F(InJobCheck, ConfirmedWarningWritesTheDateAndTheResetFollows) {
    ASSERT_TRUE(Apply(SixInkStatus(0x04, 0x3F)));  // RC reports a change: no show rule
    const int result = Answer([](klvtest::DialogDriver& d, HWND hDlg) {
        EXPECT_FALSE(d.ItemText(hDlg, IDC_DRAKWARN_EXTRA + 3).empty()) << "the nation's variant has four extra lines";
        klvtest::DialogDriver::PressButton(hDlg, IDC_DRAKWARN_CONFIRM);
    });
    EXPECT_EQ(result, DRAK_WARN_CONFIRM);
    EXPECT_EQ(LastCheck(), L"2012,0001,0010");
    // The status window answers a confirmation with the reset command on its channel.
    CTqCmdChnl reset(TQ_KIND_PRINTER, kJobPrinter, TQ_CHANNEL_LOCAL);
    ASSERT_GT(reset.OpenChannel(), 0);
    reset.SendDrakReplacementReset();
    channeltest::MessageSink sink;
    ASSERT_EQ(reset.StartBlockingThread(sink.Window(), nullptr, nullptr), 1);
    ASSERT_TRUE(sink.WaitFor(1, 10000, WM_TQSENDREV));
    reset.EndBlockingThread(TRUE);
    bool sent = false;
    for (const tqsim::SimCall& call : sim.Calls("TQSend")) sent = sent || call.Field("data") == "65780600000000001900";
    EXPECT_TRUE(sent);
}

TEST_F(InJobCheck, RefusedWarningLeavesTheDate) {
    klvtest::ScopedRegValue last(HKEY_CURRENT_USER, monitoringKey.Path(), L"DrakLastCheck");
    last.SetString(L"2011,0005,0003");
    ASSERT_TRUE(Apply(SixInkStatus(0x04, 0x3F)));
    const int result =
        Answer([](klvtest::DialogDriver&, HWND hDlg) { klvtest::DialogDriver::PressButton(hDlg, IDCANCEL); });
    EXPECT_EQ(result, DRAK_WARN_REFUSE);
    EXPECT_EQ(LastCheck(), L"2011,0005,0003");
}

TEST_F(InJobCheck, WeeklyRuleStaysSilentWithinAWeek) {
    klvtest::ScopedRegValue last(HKEY_CURRENT_USER, monitoringKey.Path(), L"DrakLastCheck");
    last.SetString(L"2012,0001,0005");
    ASSERT_TRUE(Apply(SixInkStatus(0x04, 0x40)));  // RC without a slot bit: the rule decides
    EXPECT_EQ(Answer(), DRAK_WARN_JOB_MOVED);
    EXPECT_TRUE(SentInkInfo(sim).empty());
    // Across the year end: 2011-12-28 to 2012-01-10 is 13 days.
    last.SetString(L"2011,0012,0028");
    const int result = Answer(
        [](klvtest::DialogDriver&, HWND hDlg) { klvtest::DialogDriver::PressButton(hDlg, IDC_DRAKWARN_CONFIRM); });
    EXPECT_EQ(result, DRAK_WARN_CONFIRM);
    EXPECT_EQ(LastCheck(), L"2012,0001,0010");
}

TEST_F(InJobCheck, GenuineChipsNeedNoWarning) {
    SetMkiwt(0);
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0)));  // no logo result: the chips are read
    EXPECT_EQ(Answer(), DRAK_WARN_CONFIRM);
    EXPECT_EQ(SentInkInfo(sim).size(), 6u);
    EXPECT_EQ(LastCheck(), L"");
}

// Any process can post the progress messages to the warning: only the notices of the job's
// own meter end it (its worker was stopped, so none comes).
TEST_F(InJobCheck, WarningIgnoresProgressNoticesItsMeterDidNotPost) {
    ASSERT_TRUE(Apply(SixInkStatus(0x04, 0x3F)));
    bool bOpen = false;
    const int result = Answer([&](klvtest::DialogDriver& d, HWND hDlg) {
        PostMessageW(hDlg, WM_PROGRESSIF_STATUS, 0, kJob);
        PostMessageW(hDlg, WM_PROGRESSIF_WAIT, 7, kJob);
        d.Flush();
        bOpen = IsWindowVisible(hDlg) != FALSE;
        klvtest::DialogDriver::PressButton(hDlg, IDC_DRAKWARN_CONFIRM);
    });
    EXPECT_TRUE(bOpen) << "a foreign message ended the warning";
    EXPECT_EQ(result, DRAK_WARN_CONFIRM);
    EXPECT_EQ(LastCheck(), L"2012,0001,0010");
    for (const progresstest::PostedMessage& m : window.messages) EXPECT_NE(m.wParam, 7u) << "forwarded";
}

// A notice of the job's own meter ends the warning with "job moved on": here the status of the
// job going on once its wait was answered elsewhere.
TEST_F(InJobCheck, TheMetersOwnNoticeEndsTheWarning) {
    const int result = WarnDuringTheWait("steps=3;waits=1", nullptr,
                                         [&](klvtest::DialogDriver&, HWND) { meter.ClearWaitReason(kCartridgeWait); });
    EXPECT_EQ(result, DRAK_WARN_JOB_MOVED);
    HWND hNotice = nullptr;
    meter.GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &hNotice);
    EXPECT_EQ(hNotice, window.Get()) << "the notices are given back";
}

// A forged wait notice queued just ahead of the meter's own is taken in its place: the warning
// ends with "job moved on" and hands the meter's job on to its owner, never the forged one.
TEST_F(InJobCheck, AForgedNoticeAheadOfTheMetersOwnHandsOnTheMetersJob) {
    constexpr LPARAM kForgedJob = 999;
    progresstest::NoticeWindow owner;
    bool bQueued = false;
    const int result = WarnDuringTheWait("steps=3;waits=1,1", owner.Get(), [&](klvtest::DialogDriver& d, HWND hDlg) {
        // The meter posts the notice of the job's second wait.
        bQueued =
            d.QueueForgedAhead(hDlg, WM_PROGRESSIF_WAIT, kForgedJob, [&] { meter.ClearWaitReason(kCartridgeWait); });
    });
    EXPECT_TRUE(bQueued) << "the meter's notice did not come behind the forged one";
    EXPECT_EQ(result, DRAK_WARN_JOB_MOVED);
    ASSERT_TRUE(PumpUntil([&] { return owner.Count(WM_PROGRESSIF_WAIT) >= 1; }, 5000));
    for (const progresstest::PostedMessage& m : owner.messages)
        if (m.uMsg == WM_PROGRESSIF_WAIT) EXPECT_EQ(m.lParam, static_cast<LPARAM>(kWarnedJob));
}

// Results posted to the status check's hidden window by anyone but its own status thread
// (here while the printer is slow to answer) neither end the check nor make it read a reply.
TEST_F(InJobCheck, StatusCheckActsOnlyOnItsOwnThreadsReports) {
    tqsim::PrinterSimulatorScript script;
    AddChipPrinter(script, kJobPrinter, SixInkStatus(0x0102, 0x3F), GenuineChips()).Rule("TQGetStatus", "delay 1500");
    ASSERT_TRUE(sim.Apply(script));
    DrakStatusCheck check(ShortPauses().status);
    klvtest::DialogDriver driver(30000);
    const int result = driver.Run([&] { return check.CheckPrnStatus(kJobPrinter, 0); },
                                  [&](klvtest::DialogDriver& d) {
                                      HWND hCheck = nullptr;
                                      ASSERT_TRUE(PumpUntil(
                                          [&] {
                                              d.OnUiThread([&] { hCheck = check.GetSafeHwnd(); });
                                              return hCheck != nullptr;
                                          },
                                          10000));
                                      PostMessageW(hCheck, WM_RESULT_TQSTATUS, 1, 0);
                                      PostMessageW(hCheck, WM_RESULT_TQSTCHANNEL, static_cast<WPARAM>(-1), 0);
                                  });
    EXPECT_EQ(result, DRAK_OK);
    EXPECT_TRUE(check.IsLogoChecked());
    EXPECT_EQ(check.GetLogoErrors(), (SlotFlags{1, 1, 0, 0, 0, 0}));
}

// A hidden modeless dialog around a check, as the status window is around the in-job check. Its
// end (a posted WM_CLOSE) is asked before the check starts, so that the check's own loop takes
// the request while the check waits for its printer.
class WindowEndingAroundACheck : public CBaseDlg {
public:
    WindowEndingAroundACheck(int iCode, std::function<void()> check) : m_iCode(iCode), m_check(std::move(check)) {
        m_wTemplateId = IDD_DRAK_WAIT;
    }
    int Run() override { return RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM, LPARAM) override {
        if (uMsg == WM_INITDIALOG) {
            PostMessageW(hWnd, WM_CLOSE, 0, 0);
            m_check();
            return TRUE;
        }
        if (uMsg != WM_CLOSE) return FALSE;
        EndModeless(m_iCode);
        return TRUE;
    }

private:
    int m_iCode;
    std::function<void()> m_check;
};

// The window around a check ends with the codes a check's own end could be mistaken for: the
// check reports failure, and the window's loop ends with its own code.
TEST_F(InJobCheck, ChecksInterruptedByTheEndOfTheirWindowReportFailure) {
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0)));
    const struct {
        const char* name;
        bool bChips;
        int iWindowCode;
    } cases[] = {
        {"status check, window code 1", false, 1},
        {"status check, window code 2", false, 2},
        {"chip check, window code 1", true, 1},
        {"chip check, window code 2", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int iCheck = DRAK_OK;
        WindowEndingAroundACheck window(c.iWindowCode, [&] {
            if (c.bChips) {
                DrakIIStatusCheck chips(ShortPauses());
                iCheck = chips.CheckComInkStatus(kJobPrinter, 1, TRUE);
            } else {
                DrakStatusCheck status(ShortPauses().status);
                iCheck = status.CheckPrnStatus(kJobPrinter, 0);
            }
        });
        klvtest::DialogDriver driver(30000);
        const int iWindow = driver.Run([&] { return window.Run(); }, [](klvtest::DialogDriver&) {});
        EXPECT_EQ(iCheck, DRAK_ERR_RUN) << "the interrupted check reported a result";
        EXPECT_EQ(iWindow, c.iWindowCode) << "the window's own end was lost";
    }
}

TEST_F(InJobCheck, NothingDoneWithoutAMeterOrAPrinter) {
    CDrakWaitDialog dlg(window.Get());
    EXPECT_EQ(dlg.DoModal(kJobPrinter, profile.c_str(), nullptr), DRAK_WARN_JOB_MOVED);
    EXPECT_EQ(dlg.DoModal(L"", profile.c_str(), &meter), DRAK_WARN_JOB_MOVED);
    // No open wait.
    ASSERT_TRUE(Apply(SixInkStatus(0x04, 0x3F)));
    EXPECT_EQ(dlg.DoModal(kJobPrinter, profile.c_str(), &meter), DRAK_WARN_JOB_MOVED);
    EXPECT_EQ(dlg.GetToday().wYear, 2012);
}

}  // namespace
}  // namespace cartridgetest
