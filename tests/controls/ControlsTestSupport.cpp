/*
 * Provides the set-up that the controls' tests share and a dialog whose reactions each test
 * supplies as function hooks. Around each test the resource library is lent first and the control
 * classes registered for it second, and the two are undone in reverse order. RunDriven runs the
 * dialog and hands its window to the test's function, while the dialog collects notifications
 * under a mutex so that this function can read them during the run.
 */
#include "ControlsTestSupport.h"

#include <cstdlib>

#include "ControlClasses.h"
#include "ModuleState.h"
#include "TestSupport.h"

HMODULE ControlsTest::s_hRes = nullptr;

// The static handle is shared by every suite built on this class, so one successful load serves
// them all; after a failed load it stays null and the next suite tries again.
void ControlsTest::SetUpTestSuite() {
    if (!s_hRes) s_hRes = LoadLibraryW((klvtest::TestbedDir() + L"\\klvtestres.dll").c_str());
}

void ControlsTest::SetUp() {
    ASSERT_NE(s_hRes, nullptr) << "klvtestres.dll not found in the testbed folder";
    LendResourceModules(s_hRes, nullptr);
    RegisterControlClasses(s_hRes);
}

void ControlsTest::TearDown() {
    UnregisterControlClasses(s_hRes);
    RestoreResourceModules();
}

int ControlsTest::ExpectedDepth() {
    const char* psz = std::getenv("KLV_EXPECT_DEPTH");
    // Unset and non-numeric text both give 0, which InkTank::SetUp takes as no expectation.
    return psz ? std::atoi(psz) : 0;
}

int ControlsTest::ScreenDepth() {
    HDC hdc = GetDC(nullptr);
    const int iBits = GetDeviceCaps(hdc, BITSPIXEL);
    ReleaseDC(nullptr, hdc);
    return iBits;
}

TestDialog::TestDialog(WORD wTemplateId, bool bModal, HWND hParent, HINSTANCE hModule) : m_bModal(bModal) {
    m_hModule = hModule;
    m_hParent = hParent;
    m_wTemplateId = wTemplateId;
}

TestDialog::~TestDialog() {
    if (m_hDialogBrush) DeleteObject(m_hDialogBrush);
}

void TestDialog::AttachControls(HWND hWnd) {
    ++iAttachCalls;
    hAttachWindow = hWnd;
}

BOOL TestDialog::PreTranslateMessage(MSG* pMsg) { return onPreTranslate ? onPreTranslate(pMsg) : FALSE; }

void TestDialog::End(int iCode) {
    // EndDialog only suits a dialog created by the system's modal functions, so a modeless one
    // leaves its loop through EndModeless.
    if (m_bModal) {
        EndDialog(m_hWnd, iCode);
    } else {
        EndModeless(iCode);
    }
}

INT_PTR TestDialog::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        if (onInit) onInit(hWnd);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            End(2);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            End(3);
            return TRUE;
        }
        [[fallthrough]];
    case WM_HSCROLL: {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notifications.push_back({uMsg, wParam, lParam});
        return TRUE;
    }
    case WM_DRAWITEM:
        if (onDrawItem) {
            onDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORDLG:
        if (crDialog == CLR_INVALID) return FALSE;
        // Created once and kept until the destructor, because the system paints with the returned
        // brush after this message; changing crDialog later has no effect.
        if (!m_hDialogBrush) m_hDialogBrush = CreateSolidBrush(crDialog);
        return reinterpret_cast<INT_PTR>(m_hDialogBrush);
    case WM_CTLCOLORSTATIC:
        if (onCtlColorStatic)
            return reinterpret_cast<INT_PTR>(
                onCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        return FALSE;
    default: return FALSE;
    }
}

std::vector<Notification> TestDialog::Notifications() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifications;
}

void TestDialog::ClearNotifications() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notifications.clear();
}

int RunDriven(TestDialog& dlg, const std::function<void(klvtest::DialogDriver&, HWND)>& drive, DWORD dwDeadlineMs) {
    klvtest::DialogDriver driver(dwDeadlineMs);
    return driver.Run([&] { return dlg.Run(); },
                      [&](klvtest::DialogDriver& d) {
                          HWND hDlg = d.WaitForDialog();
                          EXPECT_NE(hDlg, nullptr) << "the dialog did not appear";
                          // EXPECT_NE records the failure but does not leave the function, so null
                          // needs its own return before the window is used.
                          if (!hDlg) return;
                          drive(d, hDlg);
                          // A driver that stopped early leaves the dialog open: close it, so
                          // that the test fails quickly instead of at the deadline.
                          if (!PumpUntil([&] { return !IsWindowVisible(hDlg); }, 2000))
                              PostMessageW(hDlg, WM_COMMAND, IDCANCEL, 0);
                      });
}

COLORREF DialogColor(klvtest::DialogDriver& d, HWND hDlg) { return d.CaptureWindow(hDlg).At(2, 2); }
