// What the status window costs at rest: a refresh of an unchanged status reads the install data
// once and looks up no control, and the hidden print animation does not wake the window.
#include "StatusWindowFixture.h"

#include <winspool.h>

#include <atomic>

#include "CTqStatChannel.h"
#include "ImportCounter.h"
#include "ModuleState.h"
#include "StatusWindowDefs.h"

namespace swtest {
namespace {

// Counts the ticks of a picture's timer that the window's thread takes from its queue, and the
// ticks of a reference timer of the test with the picture's period on the same thread: once the
// reference has ticked a few times, a running picture timer would have ticked too.
class PictureTimerTicks {
public:
    PictureTimerTicks(klvtest::DialogDriver& d, HWND hPicture, UINT uPeriodMs) : m_driver(d) {
        s_hPicture = hPicture;
        s_ticks = 0;
        s_references = 0;
        m_hHook = SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetWindowThreadProcessId(hPicture, nullptr));
        m_driver.OnUiThread([&] { s_uReference = SetTimer(nullptr, 0, uPeriodMs, NoTick); });
    }
    ~PictureTimerTicks() {
        m_driver.OnUiThread([] { KillTimer(nullptr, s_uReference); });
        if (m_hHook) UnhookWindowsHookEx(m_hHook);
    }
    PictureTimerTicks(const PictureTimerTicks&) = delete;
    PictureTimerTicks& operator=(const PictureTimerTicks&) = delete;

    bool Ok() const { return m_hHook != nullptr && s_uReference != 0; }
    LONG Count() const { return s_ticks.load(); }
    void Reset() { s_ticks = 0; }
    // Waits until the reference timer has ticked iPeriods more times.
    bool WaitPeriods(LONG iPeriods) const {
        const LONG from = s_references.load();
        return PumpUntil([&] { return s_references.load() >= from + iPeriods; }, 10000);
    }

private:
    static void CALLBACK NoTick(HWND, UINT, UINT_PTR, DWORD) {}
    static LRESULT CALLBACK Hook(int iCode, WPARAM wParam, LPARAM lParam) {
        const auto* pMsg = reinterpret_cast<const MSG*>(lParam);
        if (iCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == WM_TIMER) {
            if (pMsg->hwnd == s_hPicture && pMsg->wParam == CPictureCtrl::TIMER_ID) ++s_ticks;
            if (!pMsg->hwnd && pMsg->wParam == s_uReference) ++s_references;
        }
        return CallNextHookEx(nullptr, iCode, wParam, lParam);
    }

    static inline std::atomic<HWND> s_hPicture = nullptr;
    static inline std::atomic<UINT_PTR> s_uReference = 0;
    static inline std::atomic<LONG> s_ticks = 0;
    static inline std::atomic<LONG> s_references = 0;
    klvtest::DialogDriver& m_driver;
    HHOOK m_hHook = nullptr;
};

void ChangeLayout(klvtest::DialogDriver& d, CDetail& detail, int iType) {
    d.OnUiThread([&] { detail.GetView().ChangeDialogType(iType); });
}

}  // namespace

// One refresh of the reply the status thread stored, counted while that thread rests after its
// one round: the ink-order reminder's one reading of the install data (its program and ink tank
// type) asks the spooler once and opens one file; no control is looked up again and nothing is
// written.
TEST_F(StatusWindowTest, AnUnchangedRefreshReadsTheInstallDataOnce) {
    CurrentDriverKey() = pBaseInfo->KlvDriverKey;  // as PrStartView sets it
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail&) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            ASSERT_TRUE(d.Flush());
            const HMODULE hSelf = GetModuleHandleW(nullptr);
            struct OpenPrinterTag;
            struct GetPrinterDriverTag;
            struct CreateFileTag;
            struct GetDlgItemTag;
            struct RegSetValueTag;
            klvtest::ImportCounter<OpenPrinterTag, decltype(::OpenPrinterW)> opens(hSelf, "winspool.drv",
                                                                                   "OpenPrinterW");
            klvtest::ImportCounter<GetPrinterDriverTag, decltype(::GetPrinterDriverW)> drivers(hSelf, "winspool.drv",
                                                                                               "GetPrinterDriverW");
            klvtest::ImportCounter<CreateFileTag, decltype(::CreateFileW)> files(hSelf, "kernel32.dll", "CreateFileW");
            klvtest::ImportCounter<GetDlgItemTag, decltype(::GetDlgItem)> items(hSelf, "user32.dll", "GetDlgItem");
            klvtest::ImportCounter<RegSetValueTag, decltype(::RegSetValueExW)> writes(hSelf, "advapi32.dll",
                                                                                      "RegSetValueExW");
            ASSERT_TRUE(opens.Ok() && drivers.Ok() && files.Ok() && items.Ok() && writes.Ok());
            d.OnUiThread([&] { SendMessageW(hDlg, WM_RESULT_TQSTATUS, 1, 0); });
            EXPECT_EQ(opens.Calls(), 1);
            EXPECT_EQ(drivers.Calls(), 1);
            EXPECT_EQ(files.Calls(), 1);
            EXPECT_EQ(items.Calls(), 0);
            EXPECT_EQ(writes.Calls(), 0);
            EXPECT_EQ(L"Ready", klvtest::DialogDriver::ItemText(hDlg, IDC_MAIN_MESSAGE));
            klvtest::DialogDriver::PressButton(hDlg, IDOK);
        },
        {}, Quiet());
}

// The print animation runs while the progress layout shows it and rests while it is hidden, so
// that a window at rest is not woken twice a second. One status round only: the layouts set here
// stay.
TEST_F(StatusWindowTest, ThePrintAnimationTicksOnlyWhileShown) {
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](klvtest::DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            const HWND hAnimation = GetDlgItem(hDlg, IDC_PRN_ANIMATION);
            ASSERT_TRUE(hAnimation && !IsWindowVisible(hAnimation));
            int iPeriodMs = 0;
            d.OnUiThread([&] { iPeriodMs = detail.GetView().m_Progress.Animation().m_iPeriod; });
            PictureTimerTicks ticks(d, hAnimation, static_cast<UINT>(iPeriodMs));
            ASSERT_TRUE(ticks.Ok());
            ASSERT_TRUE(ticks.WaitPeriods(3));
            EXPECT_EQ(ticks.Count(), 0);
            ChangeLayout(d, detail, KLV_DLGTYPE_PROGRESS);
            EXPECT_TRUE(IsWindowVisible(hAnimation));
            EXPECT_TRUE(PumpUntil([&] { return ticks.Count() >= 2; }, 3000));
            ChangeLayout(d, detail, KLV_DLGTYPE_DETAIL);
            ticks.Reset();
            ASSERT_TRUE(ticks.WaitPeriods(3));
            EXPECT_EQ(ticks.Count(), 0);
            klvtest::DialogDriver::PressButton(hDlg, IDOK);
        },
        {}, Quiet());
}

}  // namespace swtest
