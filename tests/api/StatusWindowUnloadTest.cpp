// The library loaded, its status window opened and closed, and the library freed again, many
// times in one process, as a host that shows the window now and then does.
#include <windows.h>

#include "DialogDriver.h"
#include "KlvCoreFixture.h"
#include "ProcessResources.h"
#include "TestSupport.h"

namespace apitest {
namespace {

using PFN_PrStartView = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT);

constexpr int kDetailView = 2;

// Loads the library, opens the printer's detail view, closes it with its close button and frees
// the library again.
void ViewRound(const SessionPrinter& printer) {
    KlvCore core;
    const auto pfn = core.Get<PFN_PrStartView>("PrStartView");
    ASSERT_NE(nullptr, pfn);
    const std::wstring profile = klvprinters::SampleInstallDir() + L"\\KLVSMPL.PRF";
    klvtest::DialogDriver driver(30000);
    EXPECT_EQ(0, driver.Run(
                     [&] {
                         return pfn(kDetailView, printer.Name().c_str(), printer.Driver().c_str(),
                                    printer.Port().c_str(), klvprinters::kSampleModelId, profile.c_str(),
                                    klvprinters::SampleResourceLibrary().c_str(), nullptr, 0);
                     },
                     [](klvtest::DialogDriver& d) {
                         HWND hDlg = d.WaitForDialog();
                         ASSERT_NE(nullptr, hDlg);
                         klvtest::DialogDriver::PressButton(hDlg, IDOK);
                     }));
}

// The window's threads and its dialog loops on the host's thread leave nothing of theirs in the
// process once the library is freed.
TEST(StatusWindowUnload, LoadViewAndFreeRoundsLeaveNoHandleBehind) {
    const ViewedPrinter viewed(L"KLV Api View Rounds");
    ASSERT_TRUE(viewed.Ok());
    const SessionPrinter& printer = viewed.Printer();
    klvtest::ExpectFlat([&] { ViewRound(printer); }, 100, 1024 * 1024);
}

}  // namespace
}  // namespace apitest
