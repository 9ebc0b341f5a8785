#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "CLabelFont.h"
#include "CTextStyle.h"
#include "ControlsTestSupport.h"
#include "RtlMessageBox.h"
#include "Screenshot.h"
#include "TestResIds.h"
#include "WindowText.h"

using klvtest::DialogDriver;

TEST_F(BaseDlg, ModelessLoopReturnsQuitCodeAndReenablesParent) {
    ParentWindow parent;
    TestDialog dlg(IDD_MODELESS, false, parent.Get());
    bool bParentDisabledWhileOpen = false;
    const int iResult = RunDriven(dlg, [&](DialogDriver&, HWND hDlg) {
        bParentDisabledWhileOpen = !IsWindowEnabled(parent.Get());
        EXPECT_EQ(DialogDriver::ItemText(hDlg, IDC_LABEL), L"Label");
        DialogDriver::PressButton(hDlg, IDOK);  // EndDialog (2), and the loop quits with 2
    });
    EXPECT_EQ(iResult, 2);
    EXPECT_TRUE(bParentDisabledWhileOpen);
    EXPECT_TRUE(IsWindowEnabled(parent.Get()));
    EXPECT_EQ(dlg.iAttachCalls, 1);
    EXPECT_EQ(dlg.hAttachWindow, dlg.GetSafeHwnd());
    EXPECT_FALSE(IsWindow(dlg.GetSafeHwnd()));
}

TEST_F(BaseDlg, DisabledParentStaysDisabled) {
    ParentWindow parent;
    EnableWindow(parent.Get(), FALSE);
    TestDialog dlg(IDD_MODELESS, false, parent.Get());
    EXPECT_EQ(RunDriven(dlg, [](DialogDriver&, HWND hDlg) { DialogDriver::PressButton(hDlg, IDOK); }), 2);
    EXPECT_FALSE(IsWindowEnabled(parent.Get()));
}

TEST_F(BaseDlg, CannotStartGivesMinusOneAndLeavesParentEnabled) {
    ParentWindow parent;
    TestDialog noTemplate(0, false, parent.Get());
    EXPECT_EQ(noTemplate.Run(), -1);
    TestDialog missingTemplate(999, false, parent.Get());
    EXPECT_EQ(missingTemplate.Run(), -1);
    EXPECT_TRUE(IsWindowEnabled(parent.Get()));
    TestDialog modalNoTemplate(0, true);
    EXPECT_EQ(modalNoTemplate.Run(), -1);
}

TEST_F(BaseDlg, DialogIsCentredOnTheScreen) {
    for (bool bModal : {false, true}) {
        TestDialog dlg(IDD_MODELESS, bModal);
        RECT rc{};
        RunDriven(dlg, [&](DialogDriver&, HWND hDlg) {
            GetWindowRect(hDlg, &rc);
            DialogDriver::PressButton(hDlg, IDOK);
        });
        const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
        EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - cx) / 2) << "modal " << bModal;
        EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - cy) / 2) << "modal " << bModal;
    }
}

TEST_F(BaseDlg, DialogThatKeepsItsTemplatePlaceIsNotMoved) {
    for (bool bModal : {false, true}) {
        TestDialog dlg(IDD_MODELESS, bModal);
        dlg.KeepTemplatePlace();
        RECT rc{};
        RunDriven(dlg, [&](DialogDriver&, HWND hDlg) {
            GetWindowRect(hDlg, &rc);
            DialogDriver::PressButton(hDlg, IDOK);
        });
        EXPECT_EQ(rc.left, 0) << "the template's place, modal " << bModal;
        EXPECT_EQ(rc.top, 0) << "modal " << bModal;
    }
}

TEST_F(BaseDlg, ModalDialogReturnsEndDialogCode) {
    TestDialog dlg(IDD_MODELESS, true);
    EXPECT_EQ(RunDriven(dlg, [](DialogDriver&, HWND hDlg) { DialogDriver::PressButton(hDlg, IDCANCEL); }), 3);
}

TEST_F(BaseDlg, PreTranslateMessageKeepsMessagesFromTheDialog) {
    TestDialog dlg(IDD_MODELESS, false);
    int iSwallowed = 0;
    dlg.onPreTranslate = [&](MSG* pMsg) {
        if (pMsg->message == WM_COMMAND && LOWORD(pMsg->wParam) == IDCANCEL) {
            ++iSwallowed;
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EQ(RunDriven(dlg,
                        [](DialogDriver& d, HWND hDlg) {
                            DialogDriver::PressButton(hDlg, IDCANCEL);  // swallowed: the dialog stays
                            d.Flush();
                            EXPECT_TRUE(IsWindowVisible(hDlg));
                            DialogDriver::PressButton(hDlg, IDOK);
                        }),
              2);
    EXPECT_EQ(iSwallowed, 1);
}

TEST_F(BaseDlg, HungDialogFailsAtTheDeadline) {
    // The driver never closes the dialog: the harness ends it at the deadline and reports it.
    TestDialog dlg(IDD_MODELESS, false);
    DialogDriver driver(500);
    int iResult = 0;
    EXPECT_NONFATAL_FAILURE(iResult = driver.Run([&] { return dlg.Run(); }, [](DialogDriver&) {}),
                            "did not end within");
    EXPECT_EQ(iResult, -2);
    EXPECT_TRUE(driver.TimedOut());
}

// ---- modeless loops nested on one thread ----

// An inner dialog that the outer dialog's loop runs when it takes a message posted to the outer
// dialog, and its result.
class InnerRun {
public:
    InnerRun(TestDialog& outer, TestDialog& inner) : m_inner(inner) {
        outer.onPreTranslate = [this](MSG* pMsg) {
            if (pMsg->message != kRunInner) return FALSE;
            m_iResult = m_inner.Run();
            m_bEnded = true;
            return TRUE;
        };
    }
    // Posts the message that runs the inner dialog (driver thread).
    static void Post(HWND hOuter) { PostMessageW(hOuter, kRunInner, 0, 0); }
    // The inner dialog's window once it shows; null when it does not in time.
    HWND WaitForWindow(DialogDriver& d) const {
        HWND hInner = nullptr;
        const bool bShown = PumpUntil([&] {
            d.OnUiThread([&] { hInner = m_inner.GetSafeHwnd(); });
            return hInner && IsWindowVisible(hInner);
        });
        return bShown ? hInner : nullptr;
    }
    bool WaitForEnd() const {
        return PumpUntil([&] { return m_bEnded.load(); });
    }
    int Result() const { return m_iResult; }

private:
    static constexpr UINT kRunInner = WM_APP + 1;
    TestDialog& m_inner;
    std::atomic<int> m_iResult{0};
    std::atomic<bool> m_bEnded{false};
};

// How the inner dialog, run from a message of the outer dialog's loop, comes to an end: by
// itself, by the outer dialog's end, or both ends asked in one go, one before the other.
enum class InnerEnd { Button, InitDialog, OuterEnds, InnerThenOuter, OuterThenInner };

struct NestedCase {
    const char* name;
    const wchar_t* shot;  // the inner dialog's picture, when it shows
    InnerEnd how;
    int iInnerResult;
    int iOuterResult;
};

class NestedModeless : public ControlsTest, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedModeless, EachLoopEndsOnItsOwnQuit) {
    const NestedCase& c = GetParam();
    TestDialog outer(IDD_MODELESS, false);
    TestDialog inner(IDD_MODELESS, false);
    if (c.how == InnerEnd::InitDialog) inner.onInit = [&](HWND) { inner.End(5); };
    InnerRun run(outer, inner);
    const int iOuterResult = RunDriven(outer, [&](DialogDriver& d, HWND hOuter) {
        InnerRun::Post(hOuter);
        if (c.how != InnerEnd::InitDialog) {
            HWND hInner = run.WaitForWindow(d);
            ASSERT_NE(nullptr, hInner);
            if (c.shot) klvtest::SaveScreenshot(c.shot, hInner);
            switch (c.how) {
            case InnerEnd::Button: DialogDriver::PressButton(hInner, IDOK); break;
            case InnerEnd::OuterEnds: d.OnUiThread([&] { outer.End(3); }); break;
            case InnerEnd::InnerThenOuter:
                d.OnUiThread([&] {
                    inner.End(2);
                    outer.End(3);
                });
                break;
            case InnerEnd::OuterThenInner:
                d.OnUiThread([&] {
                    outer.End(3);
                    inner.End(2);
                });
                break;
            default: break;
            }
        }
        ASSERT_TRUE(run.WaitForEnd());
        if (c.iOuterResult == 3) return;
        // The outer loop still runs: it handles what is posted to it after the inner one ended.
        ASSERT_TRUE(d.Flush());
        EXPECT_TRUE(IsWindowVisible(hOuter));
        DialogDriver::PressButton(hOuter, IDOK);
    });
    EXPECT_EQ(run.Result(), c.iInnerResult);
    EXPECT_EQ(iOuterResult, c.iOuterResult);
}

INSTANTIATE_TEST_SUITE_P(Ends, NestedModeless,
                         ::testing::Values(NestedCase{"Button", L"basedlg_nested_button.png", InnerEnd::Button, 2, 2},
                                           NestedCase{"InitDialog", nullptr, InnerEnd::InitDialog, 5, 2},
                                           NestedCase{"OuterEnds", L"basedlg_nested_outer_ends.png",
                                                      InnerEnd::OuterEnds, CBaseDlg::kEndedFromOutside, 3},
                                           // The inner end came first: it counts, and the outer
                                           // loop still gets its own end.
                                           NestedCase{"InnerThenOuter", nullptr, InnerEnd::InnerThenOuter, 2, 3},
                                           // The outer loop was ending: the inner end counts for nothing.
                                           NestedCase{"OuterThenInner", nullptr, InnerEnd::OuterThenInner,
                                                      CBaseDlg::kEndedFromOutside, 3}),
                         [](const ::testing::TestParamInfo<NestedCase>& info) { return info.param.name; });

// ---- system loops (a move, the system menu) inside loops that end ----

// Where the system loop runs: on the outer dialog, on an inner one (modeless or modal) run from a
// message of the outer dialog's loop, or on a window of the thread that is no dialog.
enum class LoopWindow { Outer, Inner, InnerModal, Plain };

struct SystemLoopCase {
    const char* name;
    LoopWindow where;
    DialogDriver::SystemLoop loop;
    bool bOuterEnds;   // the outer dialog's end is asked, else the dialog in the system loop ends itself
    int iInnerResult;  // when there is an inner dialog
    int iOuterResult;
};

class SystemLoopInside : public ControlsTest, public ::testing::WithParamInterface<SystemLoopCase> {};

TEST_P(SystemLoopInside, AnEndAskedDuringItEndsTheLoopAndALaterEndWorks) {
    const SystemLoopCase& c = GetParam();
    TestDialog outer(IDD_MODELESS, false);
    TestDialog inner(IDD_MODELESS, c.where == LoopWindow::InnerModal);
    std::optional<ParentWindow> plain;
    if (c.where == LoopWindow::Plain) plain.emplace(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    const bool bInner = c.where == LoopWindow::Inner || c.where == LoopWindow::InnerModal;
    InnerRun run(outer, inner);
    const int iOuterResult = RunDriven(outer, [&](DialogDriver& d, HWND hOuter) {
        HWND hLoop = plain ? plain->Get() : hOuter;
        if (bInner) {
            InnerRun::Post(hOuter);
            hLoop = run.WaitForWindow(d);
            ASSERT_NE(nullptr, hLoop);
        }
        ASSERT_TRUE(d.EnterSystemLoop(hLoop, c.loop));
        // Sent: handled inside the system loop.
        d.OnUiThread([&] {
            if (c.bOuterEnds) {
                outer.End(3);
            } else {
                (c.where == LoopWindow::Outer ? outer : inner).End(2);
            }
        });
        if (bInner) ASSERT_TRUE(run.WaitForEnd());
        if (c.bOuterEnds || !bInner) return;
        // The outer loop runs on, and its own end later still ends it.
        ASSERT_TRUE(d.Flush());
        EXPECT_TRUE(IsWindowVisible(hOuter));
        DialogDriver::PressButton(hOuter, IDOK);
    });
    if (bInner) EXPECT_EQ(run.Result(), c.iInnerResult);
    EXPECT_EQ(iOuterResult, c.iOuterResult);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SystemLoopInside,
    ::testing::Values(
        SystemLoopCase{"OwnMove", LoopWindow::Outer, DialogDriver::SystemLoop::Move, false, 0, 2},
        SystemLoopCase{"OwnMenu", LoopWindow::Outer, DialogDriver::SystemLoop::Menu, false, 0, 2},
        SystemLoopCase{"InnerEndsDuringItsMove", LoopWindow::Inner, DialogDriver::SystemLoop::Move, false, 2, 2},
        SystemLoopCase{"InnerEndsInItsMenu", LoopWindow::Inner, DialogDriver::SystemLoop::Menu, false, 2, 2},
        SystemLoopCase{"OuterEndsDuringTheInnerMove", LoopWindow::Inner, DialogDriver::SystemLoop::Move, true,
                       CBaseDlg::kEndedFromOutside, 3},
        // The move loop took the quit and returns into the outer loop, which ends on its records.
        SystemLoopCase{"OuterEndsDuringAPlainWindowsMove", LoopWindow::Plain, DialogDriver::SystemLoop::Move, true, 0,
                       3},
        // A modal loop between: the quit that the move loop took is posted again.
        SystemLoopCase{"OuterEndsDuringTheModalMove", LoopWindow::InnerModal, DialogDriver::SystemLoop::Move, true,
                       CBaseDlg::kEndedFromOutside, 3},
        SystemLoopCase{"OuterEndsInTheModalMenu", LoopWindow::InnerModal, DialogDriver::SystemLoop::Menu, true,
                       CBaseDlg::kEndedFromOutside, 3}),
    [](const ::testing::TestParamInfo<SystemLoopCase>& info) { return info.param.name; });

// ---- message boxes inside loops that end ----

// A message box that the outer dialog's loop shows when it takes a message posted to the outer
// dialog (owned by it), or that a modal dialog run there shows from a timer (owned by that
// dialog); the box's answer and the modal dialog's result.
class BoxRun {
public:
    static constexpr wchar_t kCaption[] = L"Box inside the loop";

    BoxRun(TestDialog& outer, TestDialog* pModal) {
        s_pRun = this;
        outer.onPreTranslate = [this, &outer, pModal](MSG* pMsg) {
            if (pMsg->message != kShowBox) return FALSE;
            if (pModal) {
                pModal->onInit = [](HWND hModal) { SetTimer(hModal, 1, 0, ShowFromTimer); };
                m_iModalResult = pModal->Run();
            } else {
                Show(outer.GetSafeHwnd());
            }
            return TRUE;
        };
    }
    ~BoxRun() { s_pRun = nullptr; }
    BoxRun(const BoxRun&) = delete;
    BoxRun& operator=(const BoxRun&) = delete;

    static void Post(HWND hOuter) { PostMessageW(hOuter, kShowBox, 0, 0); }
    bool WaitForEnd() const {
        return PumpUntil([&] { return m_bEnded.load(); });
    }
    int Answer() const { return m_iAnswer; }
    int ModalResult() const { return m_iModalResult; }

private:
    static constexpr UINT kShowBox = WM_APP + 2;
    static inline BoxRun* s_pRun = nullptr;

    static void CALLBACK ShowFromTimer(HWND hWnd, UINT, UINT_PTR uId, DWORD) {
        KillTimer(hWnd, uId);
        s_pRun->Show(hWnd);
    }
    void Show(HWND hOwner) {
        m_iAnswer = RtlMessageBox(hOwner, L"Text", kCaption, MB_OKCANCEL);
        m_bEnded = true;
    }

    std::atomic<int> m_iAnswer{0};
    std::atomic<int> m_iModalResult{0};
    std::atomic<bool> m_bEnded{false};
};

enum class BoxLoop { None, Move, Menu };

struct BoxEndCase {
    const char* name;
    BoxLoop loop;  // the system loop the user runs on the box when the end comes
    bool bInModal;
};

class MessageBoxInside : public ControlsTest, public ::testing::WithParamInterface<BoxEndCase> {};

// The outer dialog's end, asked inside the box's loops, closes the box: its answer does not
// count, a modal dialog around it ends as well, and the outer loop ends with its own code.
TEST_P(MessageBoxInside, TheEndOfTheLoopClosesTheBox) {
    const BoxEndCase& c = GetParam();
    TestDialog outer(IDD_MODELESS, false);
    TestDialog modal(IDD_MODELESS, true);
    BoxRun run(outer, c.bInModal ? &modal : nullptr);
    const int iOuterResult = RunDriven(outer, [&](DialogDriver& d, HWND hOuter) {
        BoxRun::Post(hOuter);
        HWND hBox = d.WaitForDialog(BoxRun::kCaption);
        ASSERT_NE(nullptr, hBox);
        if (c.loop != BoxLoop::None) {
            ASSERT_TRUE(d.EnterSystemLoop(
                hBox, c.loop == BoxLoop::Move ? DialogDriver::SystemLoop::Move : DialogDriver::SystemLoop::Menu));
        }
        d.OnUiThread([&] { outer.End(3); });
        EXPECT_TRUE(run.WaitForEnd()) << "the box is still open";
    });
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, run.Answer());
    if (c.bInModal) {
        EXPECT_EQ(CBaseDlg::kEndedFromOutside, run.ModalResult());
    }
    EXPECT_EQ(3, iOuterResult);
}

INSTANTIATE_TEST_SUITE_P(Ends, MessageBoxInside,
                         ::testing::Values(BoxEndCase{"NoSystemLoop", BoxLoop::None, false},
                                           BoxEndCase{"DuringItsMove", BoxLoop::Move, false},
                                           BoxEndCase{"InItsMenu", BoxLoop::Menu, false},
                                           BoxEndCase{"DuringItsMoveInAModalDialog", BoxLoop::Move, true}),
                         [](const ::testing::TestParamInfo<BoxEndCase>& info) { return info.param.name; });

// A box asked for after the end of the loop it would run inside was asked is not shown.
TEST_F(BaseDlg, MessageBoxAskedWhileTheLoopEndsIsNotShown) {
    TestDialog outer(IDD_MODELESS, false);
    int iAnswer = 0;
    const int iOuterResult = RunDriven(outer, [&](DialogDriver& d, HWND hOuter) {
        d.OnUiThread([&] {
            outer.End(3);
            iAnswer = RtlMessageBox(hOuter, L"Text", BoxRun::kCaption, MB_OKCANCEL);
        });
    });
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, iAnswer);
    EXPECT_EQ(3, iOuterResult);
}

// A system loop on a window that is no dialog of the base, inside a modal dialog, takes the quit
// of the outer dialog's end, and nothing posts it again when that loop is over: a second end
// request posts it again and ends the modal dialog and the outer loop.
TEST_F(BaseDlg, ASecondEndPostsAgainTheQuitThatASystemLoopTook) {
    TestDialog outer(IDD_MODELESS, false);
    TestDialog inner(IDD_MODELESS, true);
    ParentWindow plain(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    InnerRun run(outer, inner);
    const int iOuterResult = RunDriven(outer, [&](DialogDriver& d, HWND hOuter) {
        InnerRun::Post(hOuter);
        ASSERT_NE(nullptr, run.WaitForWindow(d));
        ASSERT_TRUE(d.EnterSystemLoop(plain.Get(), DialogDriver::SystemLoop::Move));
        d.OnUiThread([&] { outer.End(3); });
        // Messages come before a WM_QUIT: a request that the move loop takes still merges with
        // the quit that it drops.
        ASSERT_TRUE(PumpUntil([&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetGUIThreadInfo(GetWindowThreadProcessId(hOuter, nullptr), &info) && !(info.flags & GUI_INMOVESIZE);
        })) << "the move goes on";
        ASSERT_TRUE(d.Flush()) << "the modal dialog's loop does not run";
        d.OnUiThread([&] { outer.End(3); });
        EXPECT_TRUE(run.WaitForEnd()) << "the modal dialog is still open";
    });
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, run.Result());
    EXPECT_EQ(3, iOuterResult);
}

// ---- double-byte font fix-up ----

struct FontCase {
    WORD wTemplate;
    const wchar_t* pszFace;
    int iPoints;
    bool bReplaced;  // on a double-byte system
};

class DialogFont : public ControlsTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(DialogFont, ReplacedOnlyOnDoubleByteSystems) {
    const FontCase& c = GetParam();
    const bool bDbcs = GetSystemMetrics(SM_DBCSENABLED) != 0;
    if (std::getenv("KLV_EXPECT_DBCS")) {
        ASSERT_TRUE(bDbcs) << "this run expects a Japanese user (LANG=ja_JP)";
    }
    TestDialog dlg(c.wTemplate, false);
    LOGFONTW lfDialog{}, lfChild{}, lfFixed{};
    HFONT hFixed = nullptr;
    int iLogPixelsY = 96;
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        d.OnUiThread([&] {
            hFixed = dlg.FixedFont();
            if (hFixed) GetObjectW(hFixed, sizeof lfFixed, &lfFixed);
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0)), sizeof lfDialog, &lfDialog);
            GetObjectW(reinterpret_cast<HFONT>(SendDlgItemMessageW(hDlg, IDC_LABEL, WM_GETFONT, 0, 0)), sizeof lfChild,
                       &lfChild);
            HDC hdc = GetDC(hDlg);
            iLogPixelsY = GetDeviceCaps(hdc, LOGPIXELSY);
            ReleaseDC(hDlg, hdc);
        });
        DialogDriver::PressButton(hDlg, IDOK);
    });
    LOGFONTW lfGui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lfGui, &lfGui);
    if (bDbcs && c.bReplaced) {
        // The children carry the replacement (the dialog's own WM_GETFONT keeps the template's).
        ASSERT_NE(hFixed, nullptr);
        EXPECT_STREQ(lfFixed.lfFaceName, lfGui.lfFaceName);
        EXPECT_STREQ(lfChild.lfFaceName, lfGui.lfFaceName);
        const LONG lHeight = c.iPoints == 8 ? lfGui.lfHeight : -MulDiv(c.iPoints, iLogPixelsY, 72);
        EXPECT_EQ(lfFixed.lfHeight, lHeight);
        EXPECT_EQ(lfChild.lfHeight, lHeight);
    } else {
        EXPECT_EQ(hFixed, nullptr);
        EXPECT_STREQ(lfDialog.lfFaceName, c.pszFace);
        EXPECT_STREQ(lfChild.lfFaceName, c.pszFace);
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogFont,
                         ::testing::Values(FontCase{IDD_FONT_MSSANS_9, L"MS Sans Serif", 9, true},
                                           FontCase{IDD_FONT_MSSANS_8, L"MS Sans Serif", 8, true},
                                           FontCase{IDD_FONT_HELV_9, L"Helv", 9, true},
                                           FontCase{IDD_FONT_TAHOMA_9, L"Tahoma", 9, false}));

// ---- window text and label fonts ----

TEST_F(BaseDlg, WindowTextIsReadWholeAtEveryLength) {
    HWND hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (int iLength : {0, 1, 62, 63, 64, 127, 128, 300}) {
        const std::wstring strText(iLength, L'x');
        SetWindowTextW(hWnd, strText.c_str());
        CWStr str(L"old");
        GetWindowTextString(hWnd, str);
        EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(str)), strText) << iLength;
        EXPECT_EQ(str.GetLength(), iLength);
    }
    DestroyWindow(hWnd);
}

TEST_F(BaseDlg, LabelFontsNeedAWindowAndUseTheirSettings) {
    CLabelFont none;
    EXPECT_FALSE(none.Apply());
    CTextStyle noStyle;
    EXPECT_FALSE(noStyle.ApplyFont());
    EXPECT_EQ(noStyle.m_crText, GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(noStyle.m_crBack, GetSysColor(COLOR_BTNFACE));

    HWND hWnd = CreateWindowExW(0, L"STATIC", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC hdc = GetDC(nullptr);
    const int iDpi = GetDeviceCaps(hdc, LOGPIXELSY);
    ReleaseDC(nullptr, hdc);

    CLabelFont heavy(hWnd, TRUE);
    ASSERT_TRUE(heavy.Apply());
    HFONT hFirst = heavy.m_font.Get();
    ASSERT_TRUE(heavy.Apply());
    EXPECT_EQ(heavy.m_font.Get(), hFirst) << "made once";
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hWnd, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(10, iDpi, 72));
    EXPECT_EQ(lf.lfWeight, 900);
    EXPECT_STREQ(lf.lfFaceName, L"MS Sans Serif");

    CTextStyle style;
    style.m_hWnd = hWnd;
    style.m_iPointSize = 14;
    style.m_bItalic = 1;
    style.m_strFaceName = L"Arial";
    ASSERT_TRUE(style.ApplyFont());
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hWnd, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(14, iDpi, 72));
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_STREQ(lf.lfFaceName, L"Arial");
    style.SetBackColor(10, 20, 30);
    EXPECT_EQ(style.m_crBack, RGB(10, 20, 30));
    LOGBRUSH lb{};
    ASSERT_TRUE(GetObjectW(style.m_backBrush.Get(), sizeof lb, &lb));
    EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
    DestroyWindow(hWnd);
}
