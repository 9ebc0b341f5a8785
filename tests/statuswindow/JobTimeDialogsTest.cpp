// The dialogs shown while a job waits for the user, run against a progress meter that follows
// a job of the job simulation: the double-sided prompt (105) and the paper-saving alert (125),
// their results, the cancel reasons at the simulation, the right-to-left text control, and the
// meter's own notices among forged ones.
#include <gtest/gtest.h>

#include <richedit.h>

#include <functional>
#include <string>
#include <vector>

#include "CDoubleSidesDlg.h"
#include "CModuleOwner.h"
#include "CProgressMeter.h"
#include "CScrapeDlg.h"
#include "DialogDriver.h"
#include "ModuleState.h"
#include "Owners.h"
#include "ProgressTestSupport.h"
#include "SampleResources.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;
using progresstest::NoticeWindow;
using progresstest::Simulation;

constexpr DWORD kJob = 42;

// Paints the dialog, lets its thread's loop hand the pixels to the display, and saves what the
// display shows.
void SaveShownDialog(DialogDriver& d, const std::wstring& name, HWND hDlg) {
    d.OnUiThread([&] { RedrawWindow(hDlg, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); });
    d.Flush();
    klvtest::SaveScreenshot(name, hDlg);
}

// A meter that follows job 42 of the script until the job waits with the given flags.
class WaitingJob {
public:
    explicit WaitingJob(const std::string& waits)
        : m_sim("id=42;doc=Report;steps=3;waits=" + waits + "\n"), m_meter(progresstest::kShortPauses) {
        m_meter.Initialize(progresstest::kUnknownPrinter, progresstest::kPort);
        m_meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_notice.Get()));
        m_meter.AddPMJob(kJob, 1);
    }
    ~WaitingJob() { m_meter.Destroy(); }

    bool WaitsFor(DWORD dwReason) {
        return PumpUntil(
            [&] {
                DWORD r = 0;
                return m_meter.GetWaitReason(&r) && r == dwReason;
            },
            8000);
    }
    CProgressMeter& Meter() { return m_meter; }
    HWND StatusWindow() const { return m_notice.Get(); }
    const Simulation& Sim() const { return m_sim; }
    NoticeWindow& Notices() { return m_notice; }

private:
    Simulation m_sim;
    NoticeWindow m_notice;
    CProgressMeter m_meter;
};

// A test resource library of the testbed's status window folder, lent to the module as its
// resource and string module for a scope (the bitmap module stays).
class LentTestLibrary {
public:
    explicit LentTestLibrary(const wchar_t* name)
        : m_library(LoadLibraryExW((klvtest::TestbedDir() + L"\\statuswindow\\" + name).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
        if (m_library.IsLoaded()) LendResourceModules(m_library.Get(), GetBitmapModuleHandle());
    }
    ~LentTestLibrary() {
        if (m_library.IsLoaded()) RestoreResourceModules();
    }
    LentTestLibrary(const LentTestLibrary&) = delete;
    LentTestLibrary& operator=(const LentTestLibrary&) = delete;
    bool Ok() const { return m_library.IsLoaded(); }

private:
    CModuleOwner m_library;
};

// The jobs of the wait notices the window received (messages posted to the test's thread are
// handled first).
std::vector<LPARAM> WaitNoticesOf(NoticeWindow& window) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::vector<LPARAM> jobs;
    for (const auto& m : window.messages)
        if (m.uMsg == WM_PROGRESSIF_WAIT) jobs.push_back(m.lParam);
    return jobs;
}

std::wstring RichText(HWND hEdit) {
    WCHAR text[512] = {};
    GETTEXTEX get{sizeof text, GT_DEFAULT, 1200, nullptr, nullptr};
    SendMessageW(hEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text));
    return text;
}

class JobTimeDialogsTest : public ::testing::Test {
protected:
    // Runs the dialog for the job's wait reason; drive works on its window. The status window
    // is the job's notice window unless another is given.
    static int RunDialog(CProgressIFDlg& dialog, WaitingJob& job, DWORD dwReason,
                         const std::function<void(DialogDriver&, HWND)>& drive, HWND hStatusWindow = nullptr) {
        dialog.SetStatusWindow(hStatusWindow ? hStatusWindow : job.StatusWindow());
        DialogDriver driver(20000);
        return driver.Run([&] { return dialog.DoModal(dwReason, &job.Meter(), 1, L"KLV Printer", kJob); },
                          [&](DialogDriver& d) {
                              HWND hDlg = d.WaitForDialog(nullptr, dwReason == 2 ? 500 : 5000);
                              if (dwReason != 2) {
                                  ASSERT_NE(nullptr, hDlg);
                              }
                              drive(d, hDlg);
                          });
    }

    SampleResources m_resources;
};

TEST_F(JobTimeDialogsTest, DoubleSidedPromptContinuesWithOne) {
    ASSERT_TRUE(m_resources.Ok());
    WaitingJob job("4");
    ASSERT_TRUE(job.WaitsFor(4));
    CDoubleSidesDlg dialog;
    const int iResult = RunDialog(dialog, job, 4, [&](DialogDriver& d, HWND hDlg) {
        HWND hNotice = nullptr;
        job.Meter().GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &hNotice);
        EXPECT_EQ(hDlg, hNotice);  // the prompt takes the notices
        EXPECT_FALSE(dialog.IsRightToLeft());
        EXPECT_EQ(GetDlgItem(hDlg, CDoubleSidesDlg::IDC_TEXT), dialog.GetTextControl());
        EXPECT_EQ(0u, DialogDriver::Text(dialog.GetTextControl()).find(L"Printing of the first side"));
        SaveShownDialog(d, L"jobtime_doublesided_105.png", hDlg);
        DialogDriver::PressButton(hDlg, CDoubleSidesDlg::IDC_CONTINUE);
    });
    EXPECT_EQ(1, iResult);
    HWND hNotice = nullptr;
    job.Meter().GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &hNotice);
    EXPECT_EQ(job.StatusWindow(), hNotice);  // given back at the end
}

using WindowTraits = FreeTraits<HWND, &DestroyWindow>;

struct PlacementCase {
    const wchar_t* name;
    POINT ptStatus;  // the status window's top-left corner, from the screen's right and bottom when negative
    bool bMovedLeft, bMovedUp;
};

TEST_F(JobTimeDialogsTest, DoubleSidedPromptOpensAtTheStatusWindowInsideTheScreen) {
    ASSERT_TRUE(m_resources.Ok());
    // The full-screen client area with the caption above it: the work area on Windows (Wine 8
    // reports a full-screen height that goes past the bottom of its screen).
    const int cxScreen = GetSystemMetrics(SM_CXFULLSCREEN);
    const int cyScreen = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const PlacementCase cases[] = {
        {L"inside", {30, 40}, false, false},
        {L"right_edge", {-60, 40}, true, false},
        {L"bottom_edge", {30, -50}, false, true},
        {L"bottom_right", {-60, -50}, true, true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT pt{c.ptStatus.x < 0 ? cxScreen + c.ptStatus.x : c.ptStatus.x,
                       c.ptStatus.y < 0 ? cyScreen + c.ptStatus.y : c.ptStatus.y};
        COwnedHandle<HWND, WindowTraits> status(
            CreateWindowExW(0, L"Static", L"", WS_POPUP, pt.x, pt.y, 200, 120, nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(status.IsValid());
        WaitingJob job("4");
        ASSERT_TRUE(job.WaitsFor(4));
        CDoubleSidesDlg dialog;
        RunDialog(
            dialog, job, 4,
            [&](DialogDriver& d, HWND hDlg) {
                RECT rc{};
                GetWindowRect(hDlg, &rc);
                EXPECT_EQ(c.bMovedLeft ? cxScreen : pt.x + (rc.right - rc.left), rc.right);
                EXPECT_EQ(c.bMovedUp ? cyScreen : pt.y + (rc.bottom - rc.top), rc.bottom);
                EXPECT_GE(rc.left, 0);
                EXPECT_GE(rc.top, 0);
                EXPECT_LE(rc.right, GetSystemMetrics(SM_CXSCREEN));
                d.Flush();
                klvtest::SaveScreenshot(L"jobtime_doublesided_105_at_" + std::wstring(c.name) + L".png", hDlg);
                DialogDriver::PressButton(hDlg, CDoubleSidesDlg::IDC_CONTINUE);
            },
            status.Get());
    }
}

TEST_F(JobTimeDialogsTest, DoubleSidedStopCancelsTheJobAndEndsWithTheNextProgressNotice) {
    ASSERT_TRUE(m_resources.Ok());
    WaitingJob job("4");
    ASSERT_TRUE(job.WaitsFor(4));
    CDoubleSidesDlg dialog;
    const int iResult = RunDialog(dialog, job, 4, [&](DialogDriver& d, HWND hDlg) {
        DialogDriver::PressButton(hDlg, CDoubleSidesDlg::IDC_STOP);
        d.Flush();
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, CDoubleSidesDlg::IDC_STOP)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, CDoubleSidesDlg::IDC_CONTINUE)));
    });
    EXPECT_EQ(2, iResult);
    EXPECT_TRUE(job.Sim().Has({"Command job=100 cancel reason=0xFFFF0000"}));
}

TEST_F(JobTimeDialogsTest, DoubleSidedReasonTwoIsOnlyAcknowledged) {
    ASSERT_TRUE(m_resources.Ok());
    WaitingJob job("2");
    ASSERT_TRUE(job.WaitsFor(2));
    CDoubleSidesDlg dialog;
    bool bShown = true;
    EXPECT_EQ(1, RunDialog(dialog, job, 2, [&](DialogDriver&, HWND hDlg) { bShown = hDlg != nullptr; }));
    EXPECT_FALSE(bShown);
}

TEST_F(JobTimeDialogsTest, MissingMeterOrJobGivesOneWithoutADialog) {
    CDoubleSidesDlg sides;
    EXPECT_EQ(1, sides.DoModal(4, nullptr, 1, L"P", kJob));
    CProgressMeter meter;
    EXPECT_EQ(1, sides.DoModal(4, &meter, 1, L"P", 0));
    CScrapeDlg scrape;
    EXPECT_EQ(1, scrape.DoModal(256, &meter, 1, nullptr, kJob));
}

TEST_F(JobTimeDialogsTest, RightToLeftTextGetsTheReplacementRichEdit) {
    LentTestLibrary rtl(L"klvjobtimertl.dll");
    ASSERT_TRUE(rtl.Ok());
    WaitingJob job("4");
    ASSERT_TRUE(job.WaitsFor(4));
    CDoubleSidesDlg dialog;
    RunDialog(dialog, job, 4, [&](DialogDriver& d, HWND hDlg) {
        EXPECT_TRUE(dialog.IsRightToLeft());
        HWND hText = dialog.GetTextControl();
        EXPECT_EQ(GetDlgItem(hDlg, CDoubleSidesDlg::IDC_RTL_TEXT), hText);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, CDoubleSidesDlg::IDC_TEXT)));
        EXPECT_TRUE(GetWindowLongPtrW(hText, GWL_EXSTYLE) & WS_EX_RTLREADING);
        std::wstring text;
        d.OnUiThread([&] { text = RichText(hText); });
        EXPECT_EQ(0u, text.find(L"\x05D4\x05D3\x05E4\x05E1\x05EA"));
        SaveShownDialog(d, L"jobtime_doublesided_105_rtl.png", hDlg);
        DialogDriver::PressButton(hDlg, CDoubleSidesDlg::IDC_CONTINUE);
    });
}

TEST_F(JobTimeDialogsTest, PaperSavingAlertResumesOrStopsWithItsReason) {
    ASSERT_TRUE(m_resources.Ok());
    for (int iButton : {CScrapeDlg::IDC_RESUME, CScrapeDlg::IDC_STOP}) {
        WaitingJob job("100");
        ASSERT_TRUE(job.WaitsFor(256));
        CScrapeDlg dialog;
        const int iResult = RunDialog(dialog, job, 256, [&](DialogDriver& d, HWND hDlg) {
            // The driver's alternative text replaces the standard one.
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, CScrapeDlg::IDC_ALT_MESSAGE)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, CScrapeDlg::IDC_MESSAGE_1)));
            EXPECT_EQ(0u, DialogDriver::ItemText(hDlg, CScrapeDlg::IDC_ALT_MESSAGE).find(L"Paper saving is on"));
            if (iButton == CScrapeDlg::IDC_RESUME) {
                SaveShownDialog(d, L"jobtime_papersaving_125.png", hDlg);
            }
            DialogDriver::PressButton(hDlg, iButton);
        });
        EXPECT_EQ(iButton == CScrapeDlg::IDC_RESUME ? 1 : 2, iResult);
        if (iButton == CScrapeDlg::IDC_STOP) {
            EXPECT_TRUE(PumpUntil([&] { return job.Sim().Has({"Command job=100 cancel reason=0x00080000"}); }, 5000));
        }
    }
}

// A job that waits twice for the dialog's reason: once the first wait is dealt with, the meter
// posts the notice of the second to the dialog that shows. On a new wait notice the paper-saving
// alert ends with 1, the double-sided prompt with 2.
struct NoticeCase {
    const char* name;
    const char* waits;
    DWORD dwReason;
    int iExpected;
};

class JobTimeNoticeTest : public JobTimeDialogsTest, public testing::WithParamInterface<NoticeCase> {
protected:
    // Runs the case's dialog for the job, with a status window of its own; drive works on the
    // dialog and has the meter post the notice of the next wait. That notice ends the dialog with
    // the case's result, and the meter's job is the only one that reaches the status window.
    void RunToTheMetersNotice(const std::function<void(DialogDriver&, HWND, WaitingJob&)>& drive) {
        ASSERT_TRUE(m_resources.Ok());
        WaitingJob job(GetParam().waits);
        ASSERT_TRUE(job.WaitsFor(GetParam().dwReason));
        NoticeWindow status;
        RunCaseDialog(job, drive, status.Get());
        EXPECT_EQ(std::vector<LPARAM>{kJob}, WaitNoticesOf(status));
    }
    // Runs the case's dialog for the job with the status window (null: the window that gave the
    // dialog the notices); it ends with the case's result.
    void RunCaseDialog(WaitingJob& job, const std::function<void(DialogDriver&, HWND, WaitingJob&)>& drive,
                       HWND hStatus = nullptr) {
        const NoticeCase& c = GetParam();
        CScrapeDlg scrape;
        CDoubleSidesDlg sides;
        CProgressIFDlg& dialog = c.dwReason == 256 ? static_cast<CProgressIFDlg&>(scrape) : sides;
        const int iResult = RunDialog(
            dialog, job, c.dwReason, [&](DialogDriver& d, HWND hDlg) { drive(d, hDlg, job); }, hStatus);
        EXPECT_EQ(c.iExpected, iResult);
    }
    // The meter's own notice of the job's next wait.
    void NextWait(WaitingJob& job) const { job.Meter().ClearWaitReason(GetParam().dwReason); }
};

constexpr LPARAM kForgedJob = 999;

TEST_P(JobTimeNoticeTest, TheMetersNewWaitNoticeIsHandedToTheStatusWindow) {
    RunToTheMetersNotice([&](DialogDriver&, HWND, WaitingJob& job) { NextWait(job); });
}

// The status window that gave the dialog the notices takes the handed-on notice as the meter's
// own, once.
TEST_P(JobTimeNoticeTest, TheStatusWindowTakesTheHandedOnNoticeAsTheMetersOwn) {
    ASSERT_TRUE(m_resources.Ok());
    WaitingJob job(GetParam().waits);
    ASSERT_TRUE(job.WaitsFor(GetParam().dwReason));
    RunCaseDialog(job, [&](DialogDriver&, HWND, WaitingJob&) { NextWait(job); });
    EXPECT_TRUE(job.Meter().TakeNotice(job.StatusWindow(), WM_PROGRESSIF_WAIT)) << "the hand-on is not the meter's";
    EXPECT_FALSE(job.Meter().TakeNotice(job.StatusWindow(), WM_PROGRESSIF_WAIT));
}

// Any program can post the progress messages to the dialog: notices its meter did not post
// neither end it nor reach the status window.
TEST_P(JobTimeNoticeTest, ForgedNoticesNeitherEndTheDialogNorReachTheStatusWindow) {
    bool bOpen = false;
    RunToTheMetersNotice([&](DialogDriver& d, HWND hDlg, WaitingJob& job) {
        // The driver's thread forges them.
        PostMessageW(hDlg, WM_PROGRESSIF_WAIT, 0, kForgedJob);
        PostMessageW(hDlg, WM_PROGRESSIF_STATUS, 0, kForgedJob);
        ASSERT_TRUE(d.Flush());
        bOpen = IsWindowVisible(hDlg) != FALSE;
        NextWait(job);
    });
    EXPECT_TRUE(bOpen) << "a forged notice ended the dialog";
}

// A forged wait notice queued just ahead of the meter's own is taken in its place: the status
// window gets the meter's job, never the forged one.
TEST_P(JobTimeNoticeTest, AForgedNoticeAheadOfTheMetersOwnHandsOnTheMetersJob) {
    bool bQueued = false;
    RunToTheMetersNotice([&](DialogDriver& d, HWND hDlg, WaitingJob& job) {
        bQueued = d.QueueForgedAhead(hDlg, WM_PROGRESSIF_WAIT, kForgedJob, [&] { NextWait(job); });
    });
    EXPECT_TRUE(bQueued) << "the meter's notice did not come behind the forged one";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, JobTimeNoticeTest,
                         testing::Values(NoticeCase{"PaperSaving", "100,100", 256, 1},
                                         NoticeCase{"DoubleSided", "4,4", 4, 2}),
                         [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// A template without the alternative message's item, or no alternative text: the standard
// message shows.
TEST_F(JobTimeDialogsTest, PaperSavingAlertWithoutItsAlternativeShowsTheStandardMessage) {
    struct Case {
        const wchar_t* library;
        bool bAltItem;
    };
    for (const Case& c : {Case{L"klvscrapenoitem.dll", false}, Case{L"klvscrapenotext.dll", true}}) {
        SCOPED_TRACE(testing::PrintToString(c.library));
        LentTestLibrary library(c.library);
        ASSERT_TRUE(library.Ok());
        WaitingJob job("100");
        ASSERT_TRUE(job.WaitsFor(256));
        CScrapeDlg dialog;
        const int iResult = RunDialog(dialog, job, 256, [&](DialogDriver& d, HWND hDlg) {
            EXPECT_EQ(c.bAltItem, GetDlgItem(hDlg, CScrapeDlg::IDC_ALT_MESSAGE) != nullptr);
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, CScrapeDlg::IDC_ALT_MESSAGE)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, CScrapeDlg::IDC_MESSAGE_1)));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, CScrapeDlg::IDC_MESSAGE_2)));
            EXPECT_EQ(L"Standard message, first line.", DialogDriver::ItemText(hDlg, CScrapeDlg::IDC_MESSAGE_1));
            if (c.bAltItem) {
                EXPECT_EQ(L"Item of the alternative message",
                          DialogDriver::ItemText(hDlg, CScrapeDlg::IDC_ALT_MESSAGE));
            }
            SaveShownDialog(
                d, c.bAltItem ? L"jobtime_papersaving_125_notext.png" : L"jobtime_papersaving_125_noitem.png", hDlg);
            DialogDriver::PressButton(hDlg, CScrapeDlg::IDC_RESUME);
        });
        EXPECT_EQ(1, iResult);
    }
}

}  // namespace
}  // namespace swtest
