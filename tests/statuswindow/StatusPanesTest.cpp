// The panes of the running status window, fed with status objects and progress records
// directly on the window's thread: ink meter commands, tips, remaining time, progress bar,
// pause caption and overlay, and the caption of a minimised progress window.
#include "StatusWindowFixture.h"

#include <memory>

#include "CControlSubclass.h"
#include "CStatusInfo.h"
#include "CModelSettings.h"
#include "ModuleState.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"

namespace swtest {
namespace {

// One WM_USER message that reached an ink meter. iMeter counts from 0, and both options are 0 when
// the message came without a record.
struct MeterCommand {
    int iMeter;
    int iCommand;
    int iLevel;  // the record's level of the meter's slot; -1 without a record
    int iOption1, iOption2;
};

// Filled on the window's thread in order of arrival, across all meters. The tests rely on that
// order when they look for a meter's first level or last command.
std::vector<MeterCommand> g_commands;

// Records the commands an ink meter gets, in front of the meter's own procedure.
struct MeterRecorder {
    CControlSubclass subclass;

    // Only WM_USER is recorded, but every message goes on to the meter and its result is returned,
    // so the meter behaves and draws as it does without the recorder.
    LRESULT Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        if (uMsg == WM_USER) {
            const int i = GetDlgCtrlID(hWnd) - IDC_INK_METER_FIRST;
            // The level slots count from 1 while the meters count from 0, hence i + 1 below. The
            // values are copied during the message, so no entry keeps a pointer to the sender's
            // record.
            const auto* p = reinterpret_cast<const InkMeterData*>(lParam);
            g_commands.push_back(
                {i, static_cast<int>(wParam), p ? p->Level(i + 1) : -1, p ? p->iOption1 : 0, p ? p->iOption2 : 0});
        }
        return subclass.Forward(hWnd, uMsg, wParam, lParam);
    }
};
// Attach gets the address of an element, so the recorders need storage that outlives the test's
// lambda. Each meter has its own, because Forward has to reach that meter's own procedure.
MeterRecorder g_meterRecorders[kInkMeterCount];

// Call it on the window's thread, where the meters get their messages. The list is cleared first,
// so it holds only what arrives from here on.
void RecordMeters(HWND hDlg) {
    g_commands.clear();
    for (int i = 0; i < kInkMeterCount; ++i) {
        MeterRecorder& recorder = g_meterRecorders[i];
        recorder.subclass.Attach(GetDlgItem(hDlg, IDC_INK_METER_FIRST + i), &recorder, &MeterRecorder::Proc);
    }
}

std::vector<MeterCommand> CommandsOf(int iMeter) {
    std::vector<MeterCommand> out;
    for (const MeterCommand& c : g_commands) {
        if (c.iMeter == iMeter) out.push_back(c);
    }
    return out;
}

// Wraps the bare fields in the header and the closing form feed of a printer's reply. The length
// passed on includes the form feed but not the string's terminating null.
std::unique_ptr<CPrinterStatus> StatusOf(const std::string& fields) {
    CStatusInfo info;
    const std::string reply = "@BDC ST\r\n" + fields + "\f";
    return info.CreateStatusObject(0x10000005, reinterpret_cast<const BYTE*>(reply.data()),
                                   static_cast<int>(reply.size()), 0, 0, FALSE);
}

// Sheets are fixed at 2 of 5, apart from the progress counts, so page text and bar can be told
// apart. A negative count has to be passed as a cast DWORD.
CProgressInfo ProgressOf(DWORD dwJobId, DWORD dwDone, DWORD dwTotal, BOOL bTimeValid, DWORD dwTime,
                         DWORD dwStatus = 0) {
    ProgressData data{};
    data.dwJobId = dwJobId;
    data.dwParam = 1;
    lstrcpyW(data.szDocument, L"Quarterly report");
    lstrcpyW(data.szMediaType, L"Plain paper");
    lstrcpyW(data.szPaperSize, L"A4");
    data.dwSheets[0] = 2;
    data.dwSheets[1] = 5;
    data.dwProgress[0] = dwDone;
    data.dwProgress[1] = dwTotal;
    data.bTimeValid = bTimeValid;
    data.dwTime = dwTime;
    data.dwJobStatus = dwStatus;
    CProgressInfo info;
    info.SetProgressData(data);
    return info;
}

TEST_F(StatusWindowTest, SixInkMetersGetLevelsAndMarksIncludingSpecialValues) {
    // Set before the window opens, so that it is built for six inks. The settings are shared with
    // the other tests and are put back at the end.
    pModelSettings->InkColorNum = 6;
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        // Waits until the window has shown its first status, whose meter commands would otherwise
        // mix with the recorded ones.
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        d.OnUiThread([&] {
            RecordMeters(hDlg);
            // 120 %, replace, 60 %, not available, 30 % with a low-ink warning on ink 4, 0 %.
            auto status = StatusOf("ST:04;WR:14;IQ:78RE3CNA1E00;");
            detail.GetView().m_InkTank.SetViewStatus(status.get(), CProgressInfo());
        });
        // Yields the first level sent to the meter. -1 means that no level command came, or that
        // it came without a record.
        auto levelOf = [](int i) {
            for (const MeterCommand& c : CommandsOf(i)) {
                if (c.iCommand == INKCMD_TANK_LEVEL) return c.iLevel;
            }
            return -1;
        };
        // The pair 78 is hexadecimal for 120, and the meter gets it limited to 100. 3C and 1E are
        // 60 and 30 and pass unchanged.
        EXPECT_EQ(100, levelOf(0));
        EXPECT_EQ(-1, levelOf(1));  // 254 sends no level
        EXPECT_EQ(60, levelOf(2));
        EXPECT_EQ(-1, levelOf(3));  // 255 sends no level
        EXPECT_EQ(30, levelOf(4));
        EXPECT_EQ(0, levelOf(5));
        auto lastOf = [](int i) {
            auto v = CommandsOf(i);
            return v.empty() ? MeterCommand{} : v.back();
        };
        EXPECT_EQ(INKCMD_TANK_MARK, lastOf(1).iCommand);
        EXPECT_EQ(1, lastOf(1).iOption1);
        EXPECT_EQ(1, lastOf(1).iOption2);
        EXPECT_EQ(INKCMD_TANK_MARK, lastOf(3).iCommand);
        EXPECT_EQ(INKCMD_TANK_LOW, lastOf(4).iCommand);    // the warning mark
        EXPECT_EQ(INKCMD_TANK_EMPTY, lastOf(5).iCommand);  // ink out
        klvtest::SaveScreenshot(L"statuswindow_sixinks.png", hDlg);

        // A four-ink reply does not fit the six meters: every meter is emptied without a mark.
        d.OnUiThread([&] {
            // The recorders are still attached, so emptying the list is enough to look at the next
            // status alone.
            g_commands.clear();
            auto status = StatusOf("ST:04;IQ:50463C28;");
            detail.GetView().m_InkTank.SetViewStatus(status.get(), CProgressInfo());
        });
        // The exact count shows that nothing but the marks was sent. In the loop, level 0 rather
        // than -1 shows that each mark came with a record.
        ASSERT_EQ(static_cast<size_t>(kInkMeterCount), g_commands.size());
        for (const MeterCommand& c : g_commands) {
            EXPECT_EQ(INKCMD_TANK_MARK, c.iCommand);
            EXPECT_EQ(0, c.iLevel);
            EXPECT_EQ(0, c.iOption1);
        }
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_INK_DETAIL_TEXT)));
        klvtest::DialogDriver::PressButton(hDlg, IDOK);
    });
    // A failed ASSERT inside the lambda returns from the lambda only, so this line is reached then
    // too.
    pModelSettings->InkColorNum = 4;
}

TEST_F(StatusWindowTest, TipsRotateAndTheLowInkTipJoinsWhileInkIsLow) {
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        CTipView& tips = detail.GetView().m_Tips;
        size_t nTips = 0;
        UINT uLast = 0;
        // Feeds one status on the window's thread and copies the results into locals there, so the
        // checks never touch the tip list from the test's thread. uLast is 0 for an empty list.
        auto feed = [&](const char* fields, DWORD dwJob) {
            d.OnUiThread([&] {
                auto status = StatusOf(fields);
                tips.SetViewStatus(status.get(), ProgressOf(dwJob, 1, 4, FALSE, 0));
                nTips = tips.Tips().size();
                uLast = nTips ? tips.Tips().back().uTipId : 0;
            });
        };
        d.OnUiThread([&] { nTips = tips.Tips().size(); });
        EXPECT_EQ(4u, nTips);  // "5" less the low-ink tip
        feed(kInkLow, 7);
        EXPECT_EQ(5u, nTips);
        EXPECT_EQ(static_cast<UINT>(IDS_LOWINK_TIP), uLast);
        // The third ink is at 00 and there is no warning field, so the level alone keeps the tip.
        feed("ST:04;IQ:4E4400;", 7);  // ink out only: the tip stays
        EXPECT_EQ(5u, nTips);
        feed(kReady, 7);
        EXPECT_EQ(4u, nTips);
        // Stepping wraps at the end of the list.
        int iIndex = 0;
        // Four steps through four tips would reach index 4 from index 0 if the index did not wrap.
        d.OnUiThread([&] {
            for (int i = 0; i < 4; ++i) tips.ChangeNextTip();
            iIndex = tips.GetNowIndex();
        });
        EXPECT_GE(iIndex, 0);
        EXPECT_LT(iIndex, 4);
        klvtest::DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(StatusWindowTest, ProgressLayoutShowsTimeBarPauseAndTheMinimisedPercent) {
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
            CDialogView& view = detail.GetView();
            // Feeds the progress pane alone, with the status the window holds at that moment.
            auto feed = [&](const CProgressInfo& progress) {
                d.OnUiThread([&] { view.m_Progress.SetViewStatus(detail.GetPrinterStatus(), progress); });
            };
            d.OnUiThread([&] { view.ChangeDialogType(KLV_DLGTYPE_PROGRESS); });
            // 125 seconds are shown as whole minutes: 125 / 60 gives 2, and the other 5 seconds
            // are dropped.
            feed(ProgressOf(9, 10, 40, TRUE, 125));
            EXPECT_EQ(L"About 2 min left", klvtest::DialogDriver::ItemText(hDlg, IDC_PRN_TIME));
            EXPECT_EQ(L"Page 2 of 5", klvtest::DialogDriver::ItemText(hDlg, IDC_PRN_SHEETS));
            EXPECT_EQ(10, view.m_Progress.ProgressBar().m_iValue);
            EXPECT_EQ(40, view.m_Progress.ProgressBar().m_iMaximum);
            EXPECT_EQ(L"Pause", klvtest::DialogDriver::ItemText(hDlg, IDC_PRNPAUSE_BTN));
            klvtest::SaveScreenshot(L"statuswindow_progress.png", hDlg);
            // 59 seconds is below a minute and is shown in seconds. The job status 0x10 is what
            // turns the button to Resume and sets the overlay.
            feed(ProgressOf(9, static_cast<DWORD>(-1), 40, TRUE, 59, 0x10));
            EXPECT_EQ(L"About 59 s left", klvtest::DialogDriver::ItemText(hDlg, IDC_PRN_TIME));
            EXPECT_EQ(10, view.m_Progress.ProgressBar().m_iValue);  // a negative done keeps the bar
            EXPECT_EQ(L"Resume", klvtest::DialogDriver::ItemText(hDlg, IDC_PRNPAUSE_BTN));
            EXPECT_EQ(static_cast<int>(IDI_PAUSED), view.m_Progress.Animation().m_overlay.iIconId);
            // With a total of 0 the bar falls back to 0 of 100, and the job status 0 takes the
            // overlay away again.
            feed(ProgressOf(9, 0, 0, FALSE, 0));
            EXPECT_EQ(L"", klvtest::DialogDriver::ItemText(hDlg, IDC_PRN_TIME));
            EXPECT_EQ(0, view.m_Progress.ProgressBar().m_iValue);
            EXPECT_EQ(100, view.m_Progress.ProgressBar().m_iMaximum);
            EXPECT_EQ(L"Pause", klvtest::DialogDriver::ItemText(hDlg, IDC_PRNPAUSE_BTN));
            EXPECT_EQ(0, view.m_Progress.Animation().m_overlay.iIconId);
            // Minimised, the caption leads with the job's percent; restored, it loses it. Each step
            // runs in one go on the window's thread, so no status report changes the layout between.
            std::wstring minimised, restored;
            d.OnUiThread([&] {
                // Chosen again, as a status report since the first call may have changed the
                // layout.
                view.ChangeDialogType(KLV_DLGTYPE_PROGRESS);
                ShowWindow(hDlg, SW_MINIMIZE);
                // Goes through the whole view, not just the pane, while the window is minimised:
                // 35 of 70 gives the 50% in the caption.
                view.SetViewStatus(detail.GetPrinterStatus(), ProgressOf(9, 35, 70, FALSE, 0));
                minimised = klvtest::DialogDriver::Text(hDlg);
                ShowWindow(hDlg, SW_RESTORE);
                restored = klvtest::DialogDriver::Text(hDlg);
            });
            const std::wstring caption = std::wstring(kPrinter) + L" - " + std::wstring(pBaseInfo->PortName);
            EXPECT_EQ(L"(50%) " + caption, minimised);
            EXPECT_EQ(caption, restored);
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        {}, Quiet());
}

}  // namespace
}  // namespace swtest
