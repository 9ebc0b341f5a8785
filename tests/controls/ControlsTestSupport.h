// Shared pieces of the controls' tests: the test resource library lent to the module with the
// control classes registered for it, and a configurable dialog of the dialog base.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "CBaseDlg.h"
#include "DialogDriver.h"

// Loads klvtestres.dll once; each test lends it as the resource module and registers the
// control classes for it.
class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    static HMODULE Res() { return s_hRes; }
    // The colour depth the test run expects (KLV_EXPECT_DEPTH), or 0 when not given.
    static int ExpectedDepth();
    static int ScreenDepth();

private:
    static HMODULE s_hRes;
};

struct Notification {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
};

class TestDialog : public CBaseDlg {
public:
    TestDialog(WORD wTemplateId, bool bModal, HWND hParent = nullptr, HINSTANCE hModule = nullptr);
    ~TestDialog() override;

    int Run() override { return m_bModal ? RunModal() : RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void AttachControls(HWND hWnd) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Ends the dialog with the code (and the loop when modeless). IDOK ends with 2.
    void End(int iCode);
    // WM_HSCROLL and WM_COMMAND (other than IDOK and IDCANCEL) seen by the dialog.
    std::vector<Notification> Notifications();
    void ClearNotifications();
    HFONT FixedFont() const { return m_fixedFont.Get(); }
    // The dialog stays where its template places it.
    void KeepTemplatePlace() { m_bCentreOnScreen = false; }

    std::function<void(HWND)> onInit;          // after the base's WM_INITDIALOG steps
    std::function<BOOL(MSG*)> onPreTranslate;  // the modeless loop's filter
    std::function<void(const DRAWITEMSTRUCT*)> onDrawItem;
    std::function<HBRUSH(HDC, HWND)> onCtlColorStatic;
    COLORREF crDialog = CLR_INVALID;  // WM_CTLCOLORDLG colour when set
    int iAttachCalls = 0;
    HWND hAttachWindow = nullptr;

private:
    bool m_bModal;
    HBRUSH m_hDialogBrush = nullptr;
    std::mutex m_mutex;
    std::vector<Notification> m_notifications;
};

using BaseDlg = ControlsTest;

// A plain top-level window to own the dialogs.
class ParentWindow {
public:
    explicit ParentWindow(DWORD dwStyle = WS_POPUP | WS_VISIBLE)
        : m_hWnd(CreateWindowExW(0, L"STATIC", L"parent", dwStyle, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr)) {}
    ~ParentWindow() { DestroyWindow(m_hWnd); }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd;
};

// Runs the dialog under a driver; the driver's function gets the dialog window (null fails).
int RunDriven(TestDialog& dlg, const std::function<void(klvtest::DialogDriver&, HWND)>& drive,
              DWORD dwDeadlineMs = 15000);

// The dialog's own background colour as the display shows it (a pixel beside the controls).
COLORREF DialogColor(klvtest::DialogDriver& d, HWND hDlg);
