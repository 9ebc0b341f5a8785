// A job-time dialog that asks for a status channel: the channel is opened for the printer
// before the dialog shows, its thread reads the status once while the dialog waits, and only
// that thread's reports reach the dialog; without a channel there is no dialog.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CProgressIFDlg.h"
#include "CProgressMeter.h"
#include "CScrapeDlg.h"
#include "ChannelTestSupport.h"
#include "DialogDriver.h"
#include "PrinterSimulatorScript.h"
#include "ProgressTestSupport.h"
#include "SampleResources.h"
#include "Screenshot.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

// The same id stands in the m_job script, in the meter's list and in the DoModal call, so the
// dialog belongs to the job that is waiting.
constexpr DWORD kChannelJob = 42;
constexpr wchar_t kChannelPrinter[] = L"Job Channel Printer";
// Both differ from 1, which DoModal returns when no channel could be opened, so a result tells a
// dialog that ended on a report from one that was not shown.
constexpr int kReplyRead = 3, kNoReply = 4;  // the test dialog's own results

// The paper-saving template with a status channel: it ends with the reply's verdict.
class StatusReadingDlg : public CProgressIFDlg {
public:
    StatusReadingDlg() : CProgressIFDlg(CScrapeDlg::IDD, nullptr, TRUE, {50, 50}) {}
    using CProgressIFDlg::StatusChannel;

    // Counted because the result alone cannot show that a report came twice or came from
    // elsewhere.
    int nReports = 0;
    std::vector<BYTE> reply;

protected:
    BOOL OnInitDialog() override {
        if (!CProgressIFDlg::OnInitDialog()) return FALSE;
        ShowWindow(m_hWnd, SW_SHOW);
        return TRUE;
    }
    // A wParam of 1 means the read succeeded; other values end the dialog with kNoReply. The reply
    // is copied here because StatusChannel() is null again once DoModal has returned.
    void OnResultTQStatus(WPARAM wParam) override {
        ++nReports;
        if (wParam == 1 && StatusChannel()) reply = StatusChannel()->GetResult();
        End(wParam == 1 ? kReplyRead : kNoReply);
    }
};

class ProgressIFChannelTest : public channeltest::SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        m_resources.emplace();  // lent after the module state was made fresh
        ASSERT_TRUE(m_resources->Ok());
        m_meter.Initialize(progresstest::kUnknownPrinter, progresstest::kPort);
        m_meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_notice.Get()));
        m_meter.AddPMJob(kChannelJob, 1);
        // The dialog is for a job that waits, so no test starts before the meter has seen the
        // wait. If 8 seconds pass without it, the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(PumpUntil([&] { return m_meter.GetWaitReason(nullptr) != FALSE; }, 8000));
    }
    // Reverse order of SetUp: the meter stops before the resources and the simulator go.
    void TearDown() override {
        m_meter.Destroy();
        m_resources.reset();
        SimulatorTest::TearDown();
    }
    // The printer's status reply, delayed by the milliseconds given (0: at once).
    bool Printer(const std::string& reply, int iDelayMs) {
        tqsim::PrinterSimulatorScript script;
        auto& printer = script.Printer(kChannelPrinter)
                            .DeviceId("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;")
                            .Channel(0x10000005, 0x0007)
                            .Status(tqsim::TextBytes(reply));
        if (iDelayMs) printer.Rule("TQGetStatus", "delay " + std::to_string(iDelayMs));
        return sim.Apply(script);
    }
    // Returns DoModal's result. The drive callback gets the first dialog found within 5 seconds,
    // and has to check the handle itself.
    int Run(StatusReadingDlg& dialog, LPCWSTR lpszName, const std::function<void(DialogDriver&, HWND)>& drive) {
        dialog.SetStatusWindow(m_notice.Get());
        DialogDriver driver(20000);
        return driver.Run([&] { return dialog.DoModal(256, &m_meter, 1, lpszName, kChannelJob); },
                          [&](DialogDriver& d) { drive(d, d.WaitForDialog(nullptr, 5000)); });
    }

    std::optional<SampleResources> m_resources;
    progresstest::Simulation m_job{"id=42;doc=Report;steps=3;waits=100\n"};
    // Declared before m_meter, so it is destroyed after it and the meter does not outlive the
    // window it notifies.
    progresstest::NoticeWindow m_notice;
    CProgressMeter m_meter{progresstest::kShortPauses};
};

TEST_F(ProgressIFChannelTest, StatusReadOnItsOwnChannelEndsTheDialog) {
    const std::string reply = "@BDC ST\r\nST:04;\f";
    ASSERT_TRUE(Printer(reply, 0));
    StatusReadingDlg dialog;
    // Nothing is pressed here: the channel's report alone ends the dialog.
    const int iResult = Run(dialog, kChannelPrinter, [](DialogDriver&, HWND hDlg) { EXPECT_NE(nullptr, hDlg); });
    EXPECT_EQ(kReplyRead, iResult);
    EXPECT_EQ(1, dialog.nReports);
    EXPECT_EQ(std::string(dialog.reply.begin(), dialog.reply.end()), reply);
    EXPECT_EQ(nullptr, dialog.StatusChannel());
    HWND hNotice = nullptr;
    m_meter.GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &hNotice);
    EXPECT_EQ(m_notice.Get(), hNotice) << "the notices are given back";
}

TEST_F(ProgressIFChannelTest, ReportsOfOthersAreIgnoredUntilTheChannelsOwnArrives) {
    const std::string reply = "@BDC ST\r\nST:04;\f";
    // The delay of 1500 ms keeps the real reply back while the foreign messages are posted and
    // handled.
    ASSERT_TRUE(Printer(reply, 1500));
    StatusReadingDlg dialog;
    bool bOpen = false;
    const int iResult = Run(dialog, kChannelPrinter, [&](DialogDriver& d, HWND hDlg) {
        ASSERT_NE(nullptr, hDlg);
        klvtest::SaveScreenshot(L"jobtime_status_channel.png", hDlg);
        // It carries 1, the value for success: if it were let through, the dialog would end at
        // once with kReplyRead. The result alone would not show that, hence the checks of bOpen,
        // the count and the reply.
        PostMessageW(hDlg, WM_RESULT_TQSTATUS, 1, 0);
        PostMessageW(hDlg, WM_RESULT_TQSTCHANNEL, static_cast<WPARAM>(-1), 0);
        // The posted messages must be handled before the window is looked at, and the look must
        // come before the delayed reply closes it.
        d.Flush();
        bOpen = IsWindow(hDlg) != FALSE;
    });
    EXPECT_TRUE(bOpen) << "a foreign report ended the dialog";
    EXPECT_EQ(kReplyRead, iResult);
    EXPECT_EQ(1, dialog.nReports);
    EXPECT_EQ(std::string(dialog.reply.begin(), dialog.reply.end()), reply);
}

TEST_F(ProgressIFChannelTest, FailedReadAndMissingChannel) {
    ASSERT_TRUE(Printer("@BDC ST\r\nST:04;\f", 0));
    {
        tqsim::PrinterSimulatorScript script;
        script.Printer(kChannelPrinter)
            .DeviceId("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;")
            .Channel(0x10000005, 0x0007)
            .Rule("TQGetStatus", "result -10");
        ASSERT_TRUE(sim.Apply(script));
        StatusReadingDlg dialog;
        EXPECT_EQ(kNoReply, Run(dialog, kChannelPrinter, [](DialogDriver&, HWND) {}));
        EXPECT_EQ(1, dialog.nReports);
    }
    // A printer the library does not know: no channel, no dialog.
    StatusReadingDlg dialog;
    DialogDriver driver(20000);
    dialog.SetStatusWindow(m_notice.Get());
    // The driver is used directly because Run would wait for a dialog that does not come.
    EXPECT_EQ(
        1, driver.Run([&] { return dialog.DoModal(256, &m_meter, 1, L"Nobody", kChannelJob); }, [](DialogDriver&) {}));
    EXPECT_EQ(0, dialog.nReports);
    HWND hNotice = nullptr;
    m_meter.GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &hNotice);
    EXPECT_EQ(m_notice.Get(), hNotice) << "the notices were never taken";
}

}  // namespace
}  // namespace swtest
