// The one subclass of a control (CControlSubclass): what reaches the owner and the control's own
// procedure, that subclasses of one control stack and end each on its own, that the control keeps
// its own user data throughout, and gets its own procedure back when the subclasses end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CControlSubclass.h"
#include "CLevelBar.h"
#include "COwnerDrawButton.h"
#include "CPictureCtrl.h"

namespace {

constexpr UINT kAsk = WM_APP + 1;  // the control's own procedure answers it with kOwnAnswer
constexpr LRESULT kOwnAnswer = 42;
constexpr LONG_PTR kControlData = 0x5EED;  // the control's own user data, set as it is created

// What the control's own procedure saw: each message, and at WM_NCDESTROY the user data the
// control had then.
struct OwnProcedureLog {
    std::vector<UINT> messages;
    LONG_PTR dataAtEnd = -1;
};
OwnProcedureLog g_ownLog;

LRESULT CALLBACK OwnControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    g_ownLog.messages.push_back(uMsg);
    if (uMsg == WM_NCCREATE) SetWindowLongPtrW(hWnd, GWLP_USERDATA, kControlData);
    if (uMsg == WM_NCDESTROY) g_ownLog.dataAtEnd = GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    if (uMsg == kAsk) return kOwnAnswer;
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

struct SubclassOwner;
std::vector<const SubclassOwner*> g_askedOwners;  // the owners that saw kAsk, in order

// An owner that counts what its handler sees and passes everything on.
struct SubclassOwner {
    CControlSubclass subclass;
    std::vector<UINT> messages;

    LRESULT Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        messages.push_back(uMsg);
        if (uMsg == kAsk) g_askedOwners.push_back(this);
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
    void SetUp() override {
        g_ownLog = {};
        g_askedOwners.clear();
    }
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

TEST_F(ControlSubclass, ControlEndsByItsOwnProcedureWithItsOwnData) {
    HWND hControl = NewControl();
    SubclassOwner owner;
    ASSERT_TRUE(owner.subclass.Attach(hControl, &owner, &SubclassOwner::Proc));
    EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_USERDATA), kControlData);
    DestroyWindow(hControl);
    EXPECT_TRUE(Saw(owner.messages, WM_DESTROY));
    EXPECT_FALSE(Saw(owner.messages, WM_NCDESTROY));
    ASSERT_TRUE(Saw(g_ownLog.messages, WM_NCDESTROY));
    EXPECT_EQ(g_ownLog.dataAtEnd, kControlData);
    EXPECT_EQ(owner.subclass.Control(), nullptr);
}

TEST_F(ControlSubclass, SubclassThatEndsFirstGivesTheControlBack) {
    HWND hControl = NewControl();
    {
        SubclassOwner owner;
        ASSERT_TRUE(owner.subclass.Attach(hControl, &owner, &SubclassOwner::Proc));
    }
    EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_WNDPROC), OwnProcedure());
    EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_USERDATA), kControlData);
    EXPECT_EQ(SendMessageW(hControl, kAsk, 0, 0), kOwnAnswer);
}

// Two subclasses of one control: the later one sees a message first, and each ends on its own,
// the earlier or the later first, or both after the control has ended.
TEST_F(ControlSubclass, TwoSubclassesOfOneControlStackAndEndEachOnItsOwn) {
    enum class Ending { EarlierFirst, LaterFirst, ControlFirst };
    for (Ending ending : {Ending::EarlierFirst, Ending::LaterFirst, Ending::ControlFirst}) {
        SCOPED_TRACE(static_cast<int>(ending));
        g_ownLog = {};
        g_askedOwners.clear();
        HWND hControl = NewControl();
        auto earlier = std::make_unique<SubclassOwner>();
        auto later = std::make_unique<SubclassOwner>();
        ASSERT_TRUE(earlier->subclass.Attach(hControl, earlier.get(), &SubclassOwner::Proc));
        ASSERT_TRUE(later->subclass.Attach(hControl, later.get(), &SubclassOwner::Proc));
        EXPECT_EQ(SendMessageW(hControl, kAsk, 0, 0), kOwnAnswer);
        EXPECT_EQ(g_askedOwners, (std::vector<const SubclassOwner*>{later.get(), earlier.get()}));
        EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_USERDATA), kControlData);

        if (ending == Ending::ControlFirst) {
            DestroyWindow(hControl);
            for (const SubclassOwner* pOwner : {earlier.get(), later.get()}) {
                EXPECT_TRUE(Saw(pOwner->messages, WM_DESTROY));
                EXPECT_FALSE(Saw(pOwner->messages, WM_NCDESTROY));
                EXPECT_EQ(pOwner->subclass.Control(), nullptr);
            }
            ASSERT_TRUE(Saw(g_ownLog.messages, WM_NCDESTROY));
            EXPECT_EQ(g_ownLog.dataAtEnd, kControlData);
            continue;  // the owners end after their control
        }
        std::unique_ptr<SubclassOwner>& first = ending == Ending::EarlierFirst ? earlier : later;
        std::unique_ptr<SubclassOwner>& second = ending == Ending::EarlierFirst ? later : earlier;
        first.reset();
        g_askedOwners.clear();
        EXPECT_EQ(SendMessageW(hControl, kAsk, 0, 0), kOwnAnswer);
        EXPECT_EQ(g_askedOwners, std::vector<const SubclassOwner*>{second.get()});
        second.reset();
        EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_WNDPROC), OwnProcedure());
        EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_USERDATA), kControlData);
        g_ownLog = {};
        EXPECT_EQ(SendMessageW(hControl, kAsk, 0, 0), kOwnAnswer);
        EXPECT_EQ(g_ownLog.messages, std::vector<UINT>{kAsk});
    }
}

TEST_F(ControlSubclass, AttachToAnotherControlEndsTheFirstSubclass) {
    HWND hFirst = NewControl();
    HWND hSecond = NewControl();
    SubclassOwner owner;
    ASSERT_TRUE(owner.subclass.Attach(hFirst, &owner, &SubclassOwner::Proc));
    ASSERT_TRUE(owner.subclass.Attach(hSecond, &owner, &SubclassOwner::Proc));
    EXPECT_EQ(GetWindowLongPtrW(hFirst, GWLP_WNDPROC), OwnProcedure());
    EXPECT_EQ(GetWindowLongPtrW(hFirst, GWLP_USERDATA), kControlData);
    owner.messages.clear();
    SendMessageW(hFirst, kAsk, 0, 0);
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(SendMessageW(hSecond, kAsk, 0, 0), kOwnAnswer);
    EXPECT_EQ(owner.messages, std::vector<UINT>{kAsk});
}

// The controls of support/controls leave the control its own data, and its own procedure when the
// object ends first; the control's own procedure ends it when the control ends first.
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
    if (!bObjectEndsFirst) return;
    EXPECT_EQ(GetWindowLongPtrW(hControl, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OwnControlProc));
    DestroyWindow(hControl);
}

class ControlsSubclass : public ControlSubclass, public ::testing::WithParamInterface<SubclassingControl> {};

TEST_P(ControlsSubclass, ControlEndsWithItsOwnProcedure) {
    for (bool bObjectEndsFirst : {false, true}) {
        SCOPED_TRACE(bObjectEndsFirst ? "object ends first" : "control ends first");
        g_ownLog = {};
        GetParam().attachAndEnd(NewControl(), bObjectEndsFirst);
        ASSERT_TRUE(Saw(g_ownLog.messages, WM_NCDESTROY));
        EXPECT_EQ(g_ownLog.dataAtEnd, kControlData);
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
