// The status window on a print job that waits for the in-job cartridge check, with the check's
// warning due at once: the fixture of the tests of dialogs that run inside the window's loop.
#pragma once
#include <string>

#include "CartridgeTestSupport.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"
#include "TestSupport.h"

namespace swtest {

class NestedDialogTest : public StatusWindowTest {
protected:
    // The status window still runs its loop: a new status reaches its message text.
    void ExpectWindowStillRuns(HWND hDlg) {
        EXPECT_TRUE(IsWindow(hDlg));
        Answer(kPaperOut);
        EXPECT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"))
            << "the status window no longer handles statuses";
    }
};

// The in-job check's warning is due as soon as the job waits for it.
class InJobCheckWindowTest : public NestedDialogTest {
protected:
    void SetUp() override {
        NestedDialogTest::SetUp();
        today.SetString(L"2012,0001,0010");
        nation.SetString(L"246");  // the nation's variant 2 warning
        lastCheck.Delete();
        // Every slot's logo reports a change: the warning is due at once.
        tqsim::PrinterSimulatorScript script;
        cartridgetest::AddChipPrinter(script, kPrinter, cartridgetest::SixInkStatus(0x04, 0x3F),
                                      cartridgetest::GenuineChips());
        ASSERT_TRUE(m_sim->Apply(script));
    }
    std::wstring LastCheck() const {
        wchar_t value[64] = {};
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, MonitoringKey().c_str(), L"DrakLastCheck", RRF_RT_REG_SZ, nullptr, value,
                            &size) == ERROR_SUCCESS
                   ? value
                   : L"";
    }
    // The dialog that the job waits for, once it shows and its thread has handled everything
    // queued so far with the dialog still waiting for its answer, and so the status window; null
    // (and a failure) when it does not.
    static HWND WaitForJobDialog(klvtest::DialogDriver& d, HWND hDlg) {
        HWND hInner = WaitForOtherDialog(hDlg, 15000);
        if (!hInner) ADD_FAILURE() << "the job's dialog did not show";
        if (!hInner || !d.Flush()) return nullptr;
        if (!IsWindowVisible(hInner)) ADD_FAILURE() << "the job's dialog ended without an answer";
        if (!IsWindow(hDlg)) ADD_FAILURE() << "the status window ended";
        return IsWindowVisible(hInner) && IsWindow(hDlg) ? hInner : nullptr;
    }
    static DetailTimings Timings() {
        DetailTimings timings = Quick();
        timings.drak = cartridgetest::ShortPauses();
        return timings;
    }

    klvtest::ScopedRegValue today{HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"DebugSysTimeStr"};
    klvtest::ScopedRegValue nation{HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\Debug", L"Debug_Nation"};
    klvtest::ScopedRegValue lastCheck{HKEY_CURRENT_USER, MonitoringKey(), L"DrakLastCheck"};
};

inline constexpr char kResetCommand[] = "65780600000000001900";
// The stop of the status window's buttons, at job 42 (the simulation's job number 100).
inline constexpr char kStopped[] = "Command job=100 cancel reason=0x00010000";
// The job waits for the check from its start, or once it has reported its first step.
inline constexpr char kWaitAtStart[] = "id=42;doc=Cartridges;steps=100000;waits=1\n";
inline constexpr char kWaitAfterAReport[] = "id=42;doc=Cartridges;steps=100000;waits=1;waitstep=2\n";

inline bool ResetSent(const tqsim::ScopedPrinterSimulator& sim) {
    for (const std::string& command : SentCommands(sim))
        if (command == kResetCommand) return true;
    return false;
}

}  // namespace swtest
