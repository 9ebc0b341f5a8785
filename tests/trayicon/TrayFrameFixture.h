// The tray program run in this process for the tray frame suites: the application object reads
// a command line and creates its frame here, and the tests drive the window by posting its
// messages (menu commands, the notification-area callback).
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "CTrayIconApp.h"
#include "DriverRegistrySwitch.h"
#include "MessagePump.h"
#include "MonitorTargetKey.h"
#include "PrinterFixture.h"
#include "SupportHost.h"
#include "TrayDefs.h"
#include "TrayTestSupport.h"

namespace trayframe {

inline constexpr wchar_t kPrinter[] = L"KLV Tray Office";

// Short pauses of the frame's start and checks.
TrayTimings ShortTimings();

// Handles what is queued (posted commands run their handlers).
void Pump();

// The window stored in the printer's tray slot of the sample driver's map; null when none.
HWND TraySlot(const std::wstring& printer);

// The bytes of a log file as text.
std::string ReadLog(const std::wstring& path);

// A text of ASCII characters, narrowed.
std::string Narrow(const std::wstring& text);

class TrayFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetSupportHost(SupportHost::TrayProgram);
        ASSERT_TRUE(klvprinters::InstallSampleDriver());
    }
    static void TearDownTestSuite() {
        DisableDriverRegistry();
        SetSupportHost(SupportHost::Library);
    }
    void SetUp() override {
        ASSERT_TRUE(m_printer.Ok());
        m_port = klvprinters::PrinterPort(kPrinter);
        RemoveMonitoringKey(kPrinter);
    }
    void TearDown() override {
        m_app.Close();
        Pump();
        RemoveMonitoringKey(kPrinter);
        traytest::DeleteRunValue(kPrinter);
    }
    static void RemoveMonitoringKey(const std::wstring& name) {
        wchar_t key[MAX_PATH];
        while (GetTargetPrnKey(name.c_str(), 0, key, MAX_PATH) == 0) DeleteRegTree(key);
    }
    std::wstring MonitoringKey() const {
        wchar_t key[MAX_PATH] = {};
        return GetTargetPrnKey(kPrinter, 0, key, MAX_PATH) == 0 ? key : L"";
    }
    BOOL Start(const std::wstring& commandLine) {
        return m_app.InitInstance(commandLine.c_str(), GetModuleHandleW(nullptr));
    }
    void Command(UINT uId) {
        PostMessageW(m_app.Frame()->Window(), WM_COMMAND, uId, 0);
        Pump();
    }

    klvprinters::ScopedTestPrinter m_printer{kPrinter};
    std::wstring m_port;
    CTrayIconApp m_app{ShortTimings()};
    klvtest::ProgramRecords m_records;
};

}  // namespace trayframe
