// The status window's end while the user has one of its message boxes open, moves it or has its
// system menu open: a suspend or an end of session, posted or sent, once or twice, ends the
// window's run, frees the printer's status window slot and closes the box (the service-call
// message, the buy-ink question), and an answer the user did not give is not acted on.
#include <string>

#include "DriverRegistrySwitch.h"
#include "PrinterMapRecords.h"
#include "ProgramRecords.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"
#include "TestSupport.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

// A message box of the window: the command that shows it and its caption.
struct WindowBox {
    int iCommand;
    const wchar_t* caption;
};
constexpr WindowBox kServiceCallBox{IDC_SERVICE_CALL_ERROR, L"Service Call Error!"};
constexpr WindowBox kBuyInkQuestion{IDC_BUYINK_LINK, L"Online Ink Purchase Utility"};

// What the user does with the box when the end request comes.
enum class BoxUse { Open, Move, Menu };

struct BoxEndCase {
    const char* name;
    WindowBox box;
    BoxUse use;
    UINT uMsg;
    WPARAM wParam;
    bool bSent;     // as the system sends it, else posted
    int iRequests;  // one after the other
};

void RequestEnd(HWND hDlg, const BoxEndCase& c) {
    if (!c.bSent) {
        PostMessageW(hDlg, c.uMsg, c.wParam, 0);
        return;
    }
    DWORD_PTR dwResult = 0;
    SendMessageTimeoutW(hDlg, c.uMsg, c.wParam, 0, SMTO_NORMAL, 5000, &dwResult);
}

// The service-call text and the buy-ink shop are there; the program recorder is the browser.
class WindowBoxAtTheEnd : public StatusWindowTest, public testing::WithParamInterface<BoxEndCase> {
protected:
    WindowBoxAtTheEnd() {
        DisableDriverRegistry();
        m_serviceCall.SetString(L"Service call E-1234: contact the service centre.");
        m_shop.SetString(L"INK_OrderURL", L"https://shop.zorva.example/ink/KSI-100");
    }

    klvtest::ScopedRegValue m_serviceCall{HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\KLVData", kPrinter};
    klvtest::ScopedTestKey m_shop{std::wstring(L"software\\Zorva\\") + klvprinters::kSampleDriver + L" IO_URL",
                                  HKEY_LOCAL_MACHINE};
    klvtest::UrlRecorder m_browser;
};

TEST_P(WindowBoxAtTheEnd, TheWindowEndsAndTheBoxClosesWithoutAnAnswer) {
    const BoxEndCase& c = GetParam();
    klvtest::ProgramRecords records;
    HWND hBox = nullptr;
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail&) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        ASSERT_NE(0u, klvtest::StatusWindowSlot(kPrinter)) << "the window holds no slot";
        PostMessageW(hDlg, WM_COMMAND, c.box.iCommand, 0);
        hBox = d.WaitForDialog(c.box.caption, 8000);
        ASSERT_NE(nullptr, hBox);
        if (c.use != BoxUse::Open) {
            const auto loop = c.use == BoxUse::Move ? DialogDriver::SystemLoop::Move : DialogDriver::SystemLoop::Menu;
            ASSERT_TRUE(d.EnterSystemLoop(hBox, loop));
        }
        for (int i = 0; i < c.iRequests; ++i) RequestEnd(hDlg, c);
    });
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
    EXPECT_FALSE(IsWindow(hBox)) << "the box is still open";
    EXPECT_EQ(0u, klvtest::StatusWindowSlot(kPrinter));
    // Every start the window made has its record.
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvrecord.exe"));
    EXPECT_TRUE(records.Read(L"klvrecord.exe").empty()) << "the shop was opened";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WindowBoxAtTheEnd,
    testing::Values(
        BoxEndCase{"PostedSuspendDuringAMove", kServiceCallBox, BoxUse::Move, WM_POWERBROADCAST, PBT_APMSUSPEND, false,
                   1},
        BoxEndCase{"SentSuspendDuringAMove", kServiceCallBox, BoxUse::Move, WM_POWERBROADCAST, PBT_APMSUSPEND, true, 1},
        BoxEndCase{"PostedEndOfSessionDuringAMove", kServiceCallBox, BoxUse::Move, WM_ENDSESSION, TRUE, false, 1},
        BoxEndCase{"SentEndOfSessionDuringAMove", kServiceCallBox, BoxUse::Move, WM_ENDSESSION, TRUE, true, 1},
        BoxEndCase{"TwoSentSuspendsDuringAMove", kServiceCallBox, BoxUse::Move, WM_POWERBROADCAST, PBT_APMSUSPEND, true,
                   2},
        BoxEndCase{"BuyInkPostedSuspendWhileOpen", kBuyInkQuestion, BoxUse::Open, WM_POWERBROADCAST, PBT_APMSUSPEND,
                   false, 1},
        BoxEndCase{"BuyInkSentEndOfSessionInItsMenu", kBuyInkQuestion, BoxUse::Menu, WM_ENDSESSION, TRUE, true, 1},
        BoxEndCase{"BuyInkTwoPostedSuspendsDuringAMove", kBuyInkQuestion, BoxUse::Move, WM_POWERBROADCAST,
                   PBT_APMSUSPEND, false, 2}),
    [](const testing::TestParamInfo<BoxEndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
