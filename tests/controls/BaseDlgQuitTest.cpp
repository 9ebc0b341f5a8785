// A WM_QUIT for the thread's own loop (the host's, or a program's) that meets the dialog base's
// modal dialogs, message boxes and modeless loops: it is no answer and reaches the thread's loop.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "ControlsTestSupport.h"
#include "HostQuit.h"
#include "MessagePump.h"
#include "RtlMessageBox.h"
#include "TestResIds.h"

using klvtest::DialogDriver;

using klvtest::HostQuit;

// Where the quit meets the base: a modal dialog or a message box run by the test's own loop, or
// run from a message of a modeless dialog's loop, or a modeless dialog run there.
enum class QuitMeets { Modal, Box, ModalInLoop, BoxInLoop, ModelessInLoop };

struct OutsideQuitCase {
    const char* name;
    QuitMeets meets;
    HostQuit by;
    int iCode;
};

class OutsideQuit : public ControlsTest, public ::testing::WithParamInterface<OutsideQuitCase> {
protected:
    static constexpr wchar_t kCaption[] = L"Box at the quit";
    static constexpr UINT kRunInner = WM_APP + 3;
};

// The quit is no answer: the dialog or box gives kEndedFromOutside, every modeless loop around
// it ends, and the test's own loop then finds the quit once, with its code.
TEST_P(OutsideQuit, IsNoAnswerAndReachesTheThreadsOwnLoop) {
    const OutsideQuitCase& c = GetParam();
    const bool bInLoop = c.meets != QuitMeets::Modal && c.meets != QuitMeets::Box;
    const bool bBox = c.meets == QuitMeets::Box || c.meets == QuitMeets::BoxInLoop;
    TestDialog outer(IDD_MODELESS, false);
    TestDialog inner(IDD_MODELESS, c.meets != QuitMeets::ModelessInLoop);
    std::atomic<int> iInner{0};
    std::atomic<bool> bInnerEnded{false};
    auto runInner = [&] {
        iInner =
            bBox ? RtlMessageBox(bInLoop ? outer.GetSafeHwnd() : nullptr, L"Text", kCaption, MB_OKCANCEL) : inner.Run();
        bInnerEnded = true;
        return iInner.load();
    };
    outer.onPreTranslate = [&](MSG* pMsg) {
        if (pMsg->message != kRunInner) return FALSE;
        runInner();
        return TRUE;
    };
    DialogDriver driver;
    const int iRun = driver.Run([&] { return bInLoop ? outer.Run() : runInner(); },
                                [&](DialogDriver& d) {
                                    if (bInLoop) {
                                        HWND hOuter = d.WaitForDialog();
                                        ASSERT_NE(nullptr, hOuter);
                                        PostMessageW(hOuter, kRunInner, 0, 0);
                                    }
                                    HWND hShown = nullptr;
                                    ASSERT_TRUE(PumpUntil([&] {
                                        d.OnUiThread([&] { hShown = inner.GetSafeHwnd(); });
                                        if (bBox) hShown = FindWindowW(L"#32770", kCaption);
                                        return hShown && IsWindowVisible(hShown);
                                    })) << "the dialog or box did not show";
                                    klvtest::PostHostQuit(d, c.by, c.iCode);
                                    EXPECT_TRUE(PumpUntil([&] { return bInnerEnded.load(); }))
                                        << "the quit did not end the dialog or box";
                                });
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, iInner.load());
    // The modeless loop around ends on the quit and gives its code.
    if (bInLoop) {
        EXPECT_EQ(c.iCode, iRun);
    }
    EXPECT_EQ(std::vector<int>{c.iCode}, klvtest::TakeQuits());
}

INSTANTIATE_TEST_SUITE_P(
    Meets, OutsideQuit,
    ::testing::Values(
        OutsideQuitCase{"Modal", QuitMeets::Modal, HostQuit::PostQuitMessage, 7},
        OutsideQuitCase{"ModalThreadMessage", QuitMeets::Modal, HostQuit::PostThreadMessage, 8},
        OutsideQuitCase{"Box", QuitMeets::Box, HostQuit::PostQuitMessage, 9},
        OutsideQuitCase{"BoxThreadMessage", QuitMeets::Box, HostQuit::PostThreadMessage, 10},
        OutsideQuitCase{"ModalInLoop", QuitMeets::ModalInLoop, HostQuit::PostQuitMessage, 11},
        OutsideQuitCase{"ModalInLoopThreadMessage", QuitMeets::ModalInLoop, HostQuit::PostThreadMessage, 12},
        OutsideQuitCase{"BoxInLoop", QuitMeets::BoxInLoop, HostQuit::PostQuitMessage, 13},
        OutsideQuitCase{"BoxInLoopThreadMessage", QuitMeets::BoxInLoop, HostQuit::PostThreadMessage, 14},
        OutsideQuitCase{"ModelessInLoop", QuitMeets::ModelessInLoop, HostQuit::PostQuitMessage, 15},
        OutsideQuitCase{"ModelessInLoopThreadMessage", QuitMeets::ModelessInLoop, HostQuit::PostThreadMessage, 16}),
    [](const ::testing::TestParamInfo<OutsideQuitCase>& info) { return info.param.name; });

// The thread's own loop is ended (EndThreadLoop) from inside the move loop of a message box or
// modal dialog, whose owner ends then: the move loop drops the WM_QUIT, and the box or dialog
// posts it again when it returns.
class DroppedQuit : public ControlsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DroppedQuit, IsPostedAgainForTheThreadsLoop) {
    const bool bBox = GetParam();
    ParentWindow owner;
    static constexpr wchar_t kCaption[] = L"Box of an ending window";
    TestDialog modal(IDD_MODELESS, true, owner.Get());
    DialogDriver driver;
    const int iAnswer =
        driver.Run([&] { return bBox ? RtlMessageBox(owner.Get(), L"Text", kCaption, MB_OKCANCEL) : modal.Run(); },
                   [&](DialogDriver& d) {
                       HWND hShown = d.WaitForDialog(bBox ? kCaption : nullptr);
                       ASSERT_NE(nullptr, hShown);
                       ASSERT_TRUE(d.EnterSystemLoop(hShown, DialogDriver::SystemLoop::Move));
                       d.OnUiThread([&] {
                           DestroyWindow(owner.Get());
                           CBaseDlg::EndThreadLoop(23);
                       });
                   });
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, iAnswer);
    EXPECT_EQ(std::vector<int>{23}, klvtest::TakeQuits());
}

INSTANTIATE_TEST_SUITE_P(In, DroppedQuit, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Box" : "ModalDialog"; });

// A dialog that its own code ends after the quit came (as a check's hidden dialog ends itself
// once its warning returned) still ends as not asked, and the quit keeps its code.
TEST_F(BaseDlg, AnEndAskedAfterAnOutsideQuitKeepsTheQuitsCode) {
    TestDialog outer(IDD_MODELESS, false);
    TestDialog modal(IDD_MODELESS, true);
    std::atomic<int> iModal{0};
    outer.onPreTranslate = [&](MSG* pMsg) {
        if (pMsg->message != WM_APP + 4) return FALSE;
        iModal = modal.Run();
        outer.End(2);
        return TRUE;
    };
    const int iOuter = RunDriven(outer, [&](DialogDriver& d, HWND hOuter) {
        PostMessageW(hOuter, WM_APP + 4, 0, 0);
        HWND hModal = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            d.OnUiThread([&] { hModal = modal.GetSafeHwnd(); });
            return hModal && IsWindowVisible(hModal);
        }));
        d.OnUiThread([] { PostQuitMessage(21); });
    });
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, iModal.load());
    EXPECT_EQ(CBaseDlg::kEndedFromOutside, iOuter);
    EXPECT_EQ(std::vector<int>{21}, klvtest::TakeQuits());
}
