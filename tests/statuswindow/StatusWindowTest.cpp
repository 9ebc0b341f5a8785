// The status window's life and status flow against the simulated printer: the detail layout,
// made-up statuses, the first-status rule, the watchdog's call, the ends of the window and the
// nested-loop end.
#include "StatusWindowFixture.h"

#include <algorithm>
#include <atomic>

#include "CBaseDlg.h"
#include "CModelSettings.h"
#include "ImportCounter.h"
#include "ModuleState.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"

namespace swtest {
namespace {

BOOL MenuItemEnabled(HWND hDlg, UINT uCommand) {
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    GetMenuItemInfoW(GetSystemMenu(hDlg, FALSE), uCommand, FALSE, &mii);
    return !(mii.fState & (MFS_GRAYED | MFS_DISABLED));
}

int ClientHeight(HWND hWnd) {
    RECT rc{};
    GetClientRect(hWnd, &rc);
    return rc.bottom;
}

TEST_F(StatusWindowTest, DetailLayoutShowsTheReadyPrinterAndClosesWithTheMainButton) {
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        EXPECT_TRUE(IsWindowVisible(hDlg));
        EXPECT_EQ(L"KLV Status Monitor : " + std::wstring(kPrinter), klvtest::DialogDriver::Text(hDlg));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_PRN_DOCUMENT)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_TIP_BTN)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, IDC_INK_METER_FIRST)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, IDC_DRAKINFO_BTN)));
        EXPECT_EQ(L"Close", klvtest::DialogDriver::ItemText(hDlg, IDOK));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_SUB_BTN)));
        EXPECT_TRUE(MenuItemEnabled(hDlg, SC_CLOSE));
        EXPECT_FALSE(GetWindowLongPtrW(hDlg, GWL_STYLE) & WS_MINIMIZEBOX);
        // The window is as high as its visible bands: status message, support, ink tank
        // (detail part), buttons.
        int iBands = 0;
        d.OnUiThread([&] {
            CDialogView& view = detail.GetView();
            for (CBaseView* pane :
                 {static_cast<CBaseView*>(&view.m_StatusMessage), static_cast<CBaseView*>(&view.m_Support),
                  static_cast<CBaseView*>(&view.m_InkTank), static_cast<CBaseView*>(&view.m_Buttons)}) {
                int cy = 0;
                pane->GetSize(nullptr, &cy);
                iBands += cy;
            }
        });
        EXPECT_EQ(iBands, ClientHeight(hDlg));
        RECT rc{};
        GetWindowRect(hDlg, &rc);
        EXPECT_EQ(detail.GetView().GetHeight(), rc.bottom - rc.top);
        klvtest::SaveScreenshot(L"statuswindow_detail.png", hDlg);
        klvtest::DialogDriver::PressButton(hDlg, IDOK);
    });
    EXPECT_EQ(1, iResult);
}

// A window at rest, whose printer answers the same status at every poll, changes nothing on the
// screen when it refreshes: no text set again, no control enabled again, no meter painted.
TEST_F(StatusWindowTest, RefreshesOfAnUnchangedStatusPaintNothing) {
    // Each status poll ends with one read of the reply.
    auto reads = [&] {
        const std::vector<tqsim::SimCall> calls = m_sim->Calls("TQGetStatus");
        return std::count_if(calls.begin(), calls.end(),
                             [](const tqsim::SimCall& c) { return c.Field("phase") == "read"; });
    };
    auto waitForPolls = [&](long nPolls) {
        const long nFrom = reads();
        return PumpUntil([&] { return reads() >= nFrom + nPolls; }, 30000);
    };
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail&) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        // The first status's layout and painting are over once a later refresh was handled.
        ASSERT_TRUE(waitForPolls(2));
        d.Flush();
        struct BitBltTag;
        struct SetTextTag;
        struct EnableTag;
        const HMODULE hSelf = GetModuleHandleW(nullptr);
        klvtest::ImportCounter<BitBltTag, decltype(::BitBlt)> blits(hSelf, "gdi32.dll", "BitBlt");
        klvtest::ImportCounter<SetTextTag, decltype(::SetWindowTextW)> texts(hSelf, "user32.dll", "SetWindowTextW");
        klvtest::ImportCounter<EnableTag, decltype(::EnableWindow)> enables(hSelf, "user32.dll", "EnableWindow");
        ASSERT_TRUE(blits.Ok() && texts.Ok() && enables.Ok());
        // Two polls later at least one refresh has run inside the counted time: the first poll's
        // result was posted before the second poll began.
        ASSERT_TRUE(waitForPolls(2));
        d.Flush();
        EXPECT_EQ(blits.Calls(), 0);
        EXPECT_EQ(texts.Calls(), 0);
        EXPECT_EQ(enables.Calls(), 0);
        EXPECT_EQ(L"Ready", klvtest::DialogDriver::ItemText(hDlg, IDC_MAIN_MESSAGE));
        klvtest::SaveScreenshot(L"statuswindow_at_rest.png", hDlg);
        klvtest::DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(StatusWindowTest, ErrorStatusThenCommunicationFailureWhenThePrinterStopsAnswering) {
    Answer(kPaperOut);
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
        EXPECT_TRUE(detail.IsFirstStatus());
        klvtest::SaveScreenshot(L"statuswindow_paperout.png", hDlg);
        // The same status in the popup layout (as while a job prints): no cartridge details.
        d.OnUiThread([&] { detail.GetView().ChangeDialogType(KLV_DLGTYPE_POPUP); });
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, IDC_DRAKINFO_BTN)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, IDC_INK_METER_FIRST)));
        klvtest::SaveScreenshot(L"statuswindow_popup.png", hDlg);
        Answer("");
        EXPECT_TRUE(WaitForStatus(d, detail, STATUS_COMM_FAILURE));
        klvtest::DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(StatusWindowTest, FailuresShowSearchingUntilTheFirstStatusPeriodIsOver) {
    Answer("");
    pModelSettings->CommErrDisableTime = 60000;
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hDlg) != FALSE; }));
            EXPECT_EQ(STATUS_SEARCHING, StatusNo(d, detail));
            EXPECT_EQ(L"Searching for the printer", klvtest::DialogDriver::ItemText(hDlg, IDC_MAIN_MESSAGE));
            EXPECT_FALSE(detail.IsFirstStatus());
            // The status thread reports a failure in each poll; the window still searches.
            ASSERT_TRUE(WaitForStatusRounds(d, 3));
            EXPECT_EQ(STATUS_SEARCHING, StatusNo(d, detail));
            EXPECT_FALSE(detail.IsFirstStatus());
            klvtest::DialogDriver::PressButton(hDlg, IDOK);
        },
        {}, Polling());
    pModelSettings->CommErrDisableTime = 0;
}

TEST_F(StatusWindowTest, WatchdogCallWithoutTheStatusServiceShowsSearchingAndKeepsTheWindow) {
    // A watchdog second of 10 ms: the 45-second period passes between two status polls.
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            EXPECT_TRUE(WaitForStatus(d, detail, STATUS_SEARCHING, 4000));
            EXPECT_TRUE(IsWindowVisible(hDlg));
            klvtest::DialogDriver::PressButton(hDlg, IDOK);
        },
        {}, DetailTimings{10, 3000});
}

TEST_F(StatusWindowTest, SuspendAndEndOfSessionEndTheWindowButACancelledShutdownDoesNot) {
    int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver&, HWND hDlg, CDetail&) {
        SendMessageW(hDlg, WM_ENDSESSION, FALSE, 0);
        EXPECT_TRUE(IsWindowVisible(hDlg));
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
    EXPECT_EQ(2, iResult);
    iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver&, HWND hDlg, CDetail&) {
        PostMessageW(hDlg, WM_ENDSESSION, TRUE, 0);
    });
    EXPECT_EQ(2, iResult);
}

std::atomic<HWND> g_hNestedDialog{nullptr};

// A modeless dialog that never ends by itself, run nested inside the status window's loop.
class NestedDialog : public CBaseDlg {
public:
    explicit NestedDialog(HMODULE hModule) {
        m_hModule = hModule;
        m_wTemplateId = IDD_STATUS_WINDOW;
    }
    int Run() override { return RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM, LPARAM) override {
        if (uMsg != WM_INITDIALOG) return FALSE;
        g_hNestedDialog = hWnd;
        return TRUE;
    }
};

HMODULE g_hNestedModule = nullptr;
int g_iNestedResult = 0;

void CALLBACK RunNested(HWND, UINT, UINT_PTR uId, DWORD) {
    KillTimer(nullptr, uId);
    NestedDialog nested(g_hNestedModule);
    g_iNestedResult = nested.Run();
}

TEST_F(StatusWindowTest, WindowEndsEvenWhileANestedModelessLoopRuns) {
    g_hNestedModule = m_resource.Get();
    g_iNestedResult = 0;
    g_hNestedDialog = nullptr;
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail&) {
        d.OnUiThread([] { SetTimer(nullptr, 0, 10, RunNested); });
        // Once the nested dialog exists, the thread's messages are dispatched by its loop.
        ASSERT_TRUE(PumpUntil([] { return g_hNestedDialog != nullptr; }));
        ASSERT_TRUE(d.Flush());
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
    EXPECT_EQ(2, iResult);
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, g_iNestedResult) << "the nested loop took the window's end as its own";
}

TEST_F(StatusWindowTest, ProgressTypeWithAJobRecordStartsHidden) {
    // The job stays listed, waiting (the simulation has no record of it): without it the first
    // ready status would close the popped-up window while the test reads it.
    ScopedJobs jobs("");
    RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
            EXPECT_EQ(std::vector<DWORD>{4711}, ListedJobs(d, detail));
            int iType = 0;
            BOOL bPopup = FALSE;
            d.OnUiThread([&] {
                iType = detail.GetView().GetDialogType();
                bPopup = detail.IsPopup();
            });
            EXPECT_EQ(KLV_DLGTYPE_HIDEPROGRESS, iType);
            EXPECT_TRUE(bPopup);
            EXPECT_FALSE(IsWindowVisible(hDlg));
            // Layout 4 keeps the window hidden whatever shows it.
            ShowWindow(hDlg, SW_SHOW);
            EXPECT_FALSE(IsWindowVisible(hDlg));
            EXPECT_FALSE(MenuItemEnabled(hDlg, SC_CLOSE));
            EXPECT_TRUE(GetWindowLongPtrW(hDlg, GWL_STYLE) & WS_MINIMIZEBOX);
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        JobRecord(4711, 1));
}

TEST_F(StatusWindowTest, CloseFromTheFrameOnlyWhileTheCloseButtonIsOffered) {
    const int iResult = RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            d.OnUiThread([&] { detail.GetView().ChangeDialogType(KLV_DLGTYPE_PROGRESS); });
            SendMessageW(hDlg, WM_CLOSE, 0, 0);
            EXPECT_TRUE(IsWindow(hDlg) && IsWindowVisible(hDlg));
            d.OnUiThread([&] { detail.GetView().ChangeDialogType(KLV_DLGTYPE_DETAIL); });
            PostMessageW(hDlg, WM_CLOSE, 0, 0);
        },
        {}, Quiet());
    EXPECT_EQ(2, iResult);
}

TEST_F(StatusWindowTest, CartridgeInformationDialogOpensOnceAndClosesOutsideTheDetailLayoutAndAtTheEnd) {
    Answer("ST:04;IQ:50463C28;INK:1101,3202,4304,5408;");  // four cartridge codes
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        CDialogView& view = detail.GetView();
        auto inkInfo = [&] {
            HWND hInkInfo = nullptr;
            d.OnUiThread([&] { hInkInfo = view.GetInkInfoWindow(); });
            return hInkInfo;
        };
        auto waitOpen = [&] { return PumpUntil([&] { return inkInfo() != nullptr; }, 8000); };
        auto layout = [&](int iType) { d.OnUiThread([&] { view.ChangeDialogType(iType); }); };

        klvtest::DialogDriver::PressButton(hDlg, IDC_DRAKINFO_BTN);
        ASSERT_TRUE(waitOpen());
        HWND hFirst = inkInfo();
        EXPECT_EQ(hDlg, GetWindow(hFirst, GW_OWNER));
        EXPECT_FALSE(IsWindowEnabled(hDlg));  // modal to the status window
        // A second request while it is open opens no second dialog and returns at once.
        d.OnUiThread([&] { SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_DRAKINFO_BTN, BN_CLICKED), 0); });
        EXPECT_EQ(hFirst, inkInfo());
        // The next status read hands the cartridge codes over: icons for the four slots only.
        auto icon = [&](int iRow) {
            HWND hIcon = GetDlgItem(hFirst, CInkInfoDlg::kFirstIconId + iRow);
            return reinterpret_cast<HICON>(SendMessageW(hIcon, STM_GETICON, 0, 0));
        };
        // Each row's icon comes in a message of its own: once the last code's row has its icon
        // and the thread's queue is worked off, every row has what it gets.
        EXPECT_TRUE(PumpUntil([&] { return icon(3) != nullptr; }, 9000));
        ASSERT_TRUE(d.Flush());
        for (int iRow : {0, 1, 2, 3}) EXPECT_NE(nullptr, icon(iRow)) << iRow;
        for (int iRow : {4, 5}) EXPECT_EQ(nullptr, icon(iRow)) << iRow;
        // The popup layout closes it.
        layout(KLV_DLGTYPE_POPUP);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hFirst); }));
        EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(hDlg) != FALSE; }));

        // Opened in the progress layout, it stays open when the window returns to the detail layout.
        layout(KLV_DLGTYPE_PROGRESS);
        PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_DRAKINFO_BTN, BN_CLICKED), 0);
        ASSERT_TRUE(waitOpen());
        layout(KLV_DLGTYPE_DETAIL);
        HWND hSecond = inkInfo();
        EXPECT_NE(nullptr, hSecond);
        EXPECT_TRUE(IsWindowVisible(hSecond));

        // The window's end closes it and the window's loop still ends.
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hSecond); }));
    });
    EXPECT_EQ(2, iResult);
}

// The open cartridge information dialog takes its icons from the window's status reads: after a
// status without cartridge data (a reply of an unknown state, status 21), the next reply's codes
// set them again.
TEST_F(StatusWindowTest, CartridgeIconsFollowTheNextCodesAfterAStatusWithout) {
    Answer("ST:04;IQ:50463C28;INK:1101,3202,4304,5408;");
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        klvtest::DialogDriver::PressButton(hDlg, IDC_DRAKINFO_BTN);
        HWND hInkInfo = nullptr;
        ASSERT_TRUE(PumpUntil(
            [&] {
                d.OnUiThread([&] { hInkInfo = detail.GetView().GetInkInfoWindow(); });
                return hInkInfo != nullptr;
            },
            8000));
        auto icon = [&](int iRow) {
            return reinterpret_cast<HICON>(
                SendDlgItemMessageW(hInkInfo, CInkInfoDlg::kFirstIconId + iRow, STM_GETICON, 0, 0));
        };
        ASSERT_TRUE(PumpUntil([&] { return icon(3) != nullptr; }, 9000));
        ASSERT_TRUE(d.Flush());
        const HICON first[3] = {icon(0), icon(1), icon(2)};
        ASSERT_NE(first[0], first[1]);
        ASSERT_NE(first[0], first[2]);

        Answer("ST:05;IQ:50463C28;");
        ASSERT_TRUE(WaitForStatus(d, detail, STATUS_COMM_FAILURE));
        // The cartridges of the first three slots have moved round.
        Answer("ST:04;IQ:50463C28;INK:4304,1101,3202,5408;");
        EXPECT_TRUE(PumpUntil([&] { return icon(0) == first[2]; }, 9000))
            << "the icons kept the codes of the reply before";
        ASSERT_TRUE(d.Flush());
        EXPECT_EQ(first[0], icon(1));
        EXPECT_EQ(first[1], icon(2));
        klvtest::SaveScreenshot(L"statuswindow_cartridge_icons_next_codes.png", hInkInfo);
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

// The model profile's EnableGetStatusErr: a printer that stops answering shows the
// communication error instead of the communication failure.
TEST_F(StatusWindowTest, StatusErrorSwitchTurnsAFailureIntoTheCommunicationError) {
    struct ProfileSwitch {
        ProfileSwitch() { Write(L"1"); }
        ~ProfileSwitch() { Write(nullptr); }
        static void Write(LPCWSTR lpszValue) {
            WritePrivateProfileStringW(klvprinters::kSampleModelId, L"EnableGetStatusErr", lpszValue,
                                       pBaseInfo->ProfileName);
        }
    } statusErrors;
    Answer(kPaperOut);
    RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
        Answer("");
        EXPECT_TRUE(WaitForStatus(d, detail, STATUS_COMM_ERROR));
        klvtest::DialogDriver::PressButton(hDlg, IDOK);
    });
}

}  // namespace
}  // namespace swtest
