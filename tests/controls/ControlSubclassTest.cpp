// The one subclass of a control (CControlSubclass): what reaches the owner and the control's own
// procedure, and that the control gets its own procedure back when it ends or the subclass does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CControlSubclass.h"
#include "CLevelBar.h"
#include "COwnerDrawButton.h"
#include "CPictureCtrl.h"

namespace {

constexpr UINT kAsk = WM_APP + 1;  // the control's own procedure answers it with kOwnAnswer
constexpr LRESULT kOwnAnswer = 42;

// What the control's own procedure saw: each message, and at WM_NCDESTROY the procedure and the
// link the control had then.
struct OwnProcedureLog {
    std::vector<UINT> messages;
    LONG_PTR procedureAtEnd = 0;
    LONG_PTR linkAtEnd = -1;
};
OwnProcedureLog g_ownLog;

LRESULT CALLBACK OwnControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    g_ownLog.messages.push_back(uMsg);
    if (uMsg == WM_NCDESTROY) {
        g_ownLog.procedureAtEnd = GetWindowLongPtrW(hWnd, GWLP_WNDPROC);
        g_ownLog.linkAtEnd = GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    }
    if (uMsg == kAsk) return kOwnAnswer;
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// An owner that counts what its handler sees and passes everything on.
struct SubclassOwner {
    CControlSubclass subclass;
    std::vector<UINT> messages;

    LRESULT Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        messages.push_back(uMsg);
        return subclass.Forward(hWnd, uMsg, wParam, lParam);
    }
};

bool Saw(const std::vector<UINT>& messages, UINT uMsg) {
    return std::find(messages.begin(), messages.end(), uMsg) != messages.end();
}

class ControlSubclass : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnControlProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KlvSubclassTarget";
        RegisterClassW(&wc);
    }
    void SetUp() override { g_ownLog = {}; }
    void TearDown() override {
        for (HWND hWnd : m_controls) DestroyWindow(hWnd);
    }
    HWND NewControl() {
        HWND hWnd = CreateWindowExW(0, L"KlvSubclassTarget", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        m_controls.push_back(hWnd);
        return hWnd;
    }
    static LONG_PTR OwnProcedure() { return reinterpret_cast<LONG_PTR>(OwnControlProc); }

    std::vector<HWND> m_controls;
};

TEST_F(ControlSubclass, OwnerSeesEachMessageAndTheControlAnswersIt) {
    HWND hControl = NewControl();
    SubclassOwner owner;
    ASSERT_TRUE(owner.subclass.Attach(hControl, &owner, &SubclassOwner::Proc));
    EXPECT_EQ(owner.subclass.Control(), hControl);
    g_ownLog = {};
    EXPECT_EQ(SendMessageW(hControl, kAsk, 0, 0), kOwnAnswer);
    EXPECT_EQ(owner.messages, std::vector<UINT>{kAsk});
    EXPECT_EQ(g_ownLog.messages, std::vector<UINT>{kAsk});
}

TEST_F(ControlSubclass, ControlEndsWithItsOwnProcedureAndNoLink) {
    HWND hControl = NewControl();
    SubclassOwner owner;
    ASSERT_TRUE(owner.subclass.Attach(hControl, &owner, &SubclassOwner::Proc));
    DestroyWindow(hControl);
    EXPECT_TRUE(Saw(owner.messages, WM_DESTROY));
    EXPECT_FALSE(Saw(owner.messages, WM_NCDESTROY));
    ASSERT_TRUE(Saw(g_ownLog.messages, WM_NCDESTROY));
    EXPECT_EQ(g_ownLog.procedureAtEnd, OwnProcedure());
    EXPECT_EQ(g_ownLog.linkAtEnd, 0);
    EXPECT_EQ(owner.subclass.Control(), nullptr);
}

TEST_F(ControlSubclass, SubclassThatEndsFirstGivesTheControlBack) {
    HWND hControl = NewControl();
    {
        SubclassOwner owner;
        ASSERT_TRUE(owner.subclass.Attach(hControl, &owner, &SubclassOwner::Proc));
    }
    EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_WNDPROC), OwnProcedure());
    EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_USERDATA), 0);
    EXPECT_EQ(SendMessageW(hControl, kAsk, 0, 0), kOwnAnswer);
}

TEST_F(ControlSubclass, AttachToAnotherControlEndsTheFirstSubclass) {
    HWND hFirst = NewControl();
    HWND hSecond = NewControl();
    SubclassOwner owner;
    ASSERT_TRUE(owner.subclass.Attach(hFirst, &owner, &SubclassOwner::Proc));
    ASSERT_TRUE(owner.subclass.Attach(hSecond, &owner, &SubclassOwner::Proc));
    EXPECT_EQ(GetWindowLongPtrW(hFirst, GWLP_WNDPROC), OwnProcedure());
    EXPECT_EQ(GetWindowLongPtrW(hFirst, GWLP_USERDATA), 0);
    owner.messages.clear();
    SendMessageW(hFirst, kAsk, 0, 0);
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(SendMessageW(hSecond, kAsk, 0, 0), kOwnAnswer);
    EXPECT_EQ(owner.messages, std::vector<UINT>{kAsk});
}

// The controls of support/controls end with the control's own procedure, whether the control or
// the object ends first.
struct SubclassingControl {
    const char* name;
    void (*attachAndEnd)(HWND hControl, bool bObjectEndsFirst);
};

template <class T, class... Args>
void AttachAndEnd(HWND hControl, bool bObjectEndsFirst, Args... args) {
    {
        T control;
        control.Attach(hControl, args...);
        if (!bObjectEndsFirst) DestroyWindow(hControl);
    }
    if (bObjectEndsFirst) DestroyWindow(hControl);
}

class ControlsSubclass : public ControlSubclass, public ::testing::WithParamInterface<SubclassingControl> {};

TEST_P(ControlsSubclass, ControlEndsWithItsOwnProcedure) {
    for (bool bObjectEndsFirst : {false, true}) {
        SCOPED_TRACE(bObjectEndsFirst ? "object ends first" : "control ends first");
        g_ownLog = {};
        GetParam().attachAndEnd(NewControl(), bObjectEndsFirst);
        ASSERT_TRUE(Saw(g_ownLog.messages, WM_NCDESTROY));
        EXPECT_EQ(g_ownLog.procedureAtEnd, OwnProcedure());
        EXPECT_EQ(g_ownLog.linkAtEnd, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlsSubclass,
    ::testing::Values(
        SubclassingControl{"LevelBar", [](HWND h, bool b) { AttachAndEnd<CLevelBar>(h, b); }},
        SubclassingControl{"PictureCtrl", [](HWND h, bool b) { AttachAndEnd<CPictureCtrl>(h, b, FALSE); }},
        SubclassingControl{"OwnerDrawButton", [](HWND h, bool b) { AttachAndEnd<COwnerDrawButton>(h, b); }}),
    [](const ::testing::TestParamInfo<SubclassingControl>& info) { return std::string(info.param.name); });

TEST_F(ControlSubclass, NoControlNoSubclass) {
    SubclassOwner owner;
    EXPECT_FALSE(owner.subclass.Attach(nullptr, &owner, &SubclassOwner::Proc));
    EXPECT_EQ(owner.subclass.Control(), nullptr);
}

}  // namespace
