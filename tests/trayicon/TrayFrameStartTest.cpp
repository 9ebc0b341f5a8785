// The tray program's start from a command line or a command file, and its end: a masked,
// deleted or unknown printer ends it, an unavailable one is asked for again.
#include "TrayFrameFixture.h"

#include <winspool.h>

#include <string>

#include "CMainFrame.h"
#include "CTrayCmdInfo.h"
#include "ImportCounter.h"
#include "PrinterPresence.h"

using namespace traytest;
using namespace trayframe;

TEST_F(TrayFrame, StartsFromTheCommandLineWithTheSpoolersNames) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    const CTrayCmdInfo& options = m_app.Options();
    EXPECT_EQ(std::wstring(options.m_szDriverName), klvprinters::kSampleDriver);
    EXPECT_EQ(std::wstring(options.m_szPortName), m_port);
    EXPECT_EQ(std::wstring(options.m_szModelID), L"KSI-100");

    HWND hWnd = m_app.Frame()->Window();
    EXPECT_EQ(FindWindowW(L"TrayIconWClass", L"KLV3 TrayIcon"), hWnd);
    EXPECT_FALSE(IsWindowVisible(hWnd));
    EXPECT_EQ(TraySlot(kPrinter), hWnd) << "the map's tray slot holds the window";
    EXPECT_FALSE(MonitoringKey().empty()) << "the key is made and filled by the model's library";

    m_app.Close();
    EXPECT_EQ(TraySlot(kPrinter), nullptr) << "the slot is released at the end";
}

TEST_F(TrayFrame, ReadsACommandFileAndDeletesItUnlessItBelongsToTheLogonEntry) {
    for (const wchar_t* origin : {L"", L" /EF \"HKCU\""}) {
        SCOPED_TRACE(origin);
        CTrayCmdInfo writer;
        ASSERT_TRUE(writer.Build(kPrinter, L"", L"KSI-100"));
        const std::wstring file = std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName);
        ASSERT_TRUE(Start(L"/FU \"" + std::wstring(writer.m_szFileName) + L"\"" + origin));
        EXPECT_EQ(std::wstring(m_app.Options().m_szPrinterName), kPrinter);
        EXPECT_EQ(std::wstring(m_app.Options().m_szPortName), m_port);
        EXPECT_EQ(klvtest::FileExists(file), *origin != 0);
        EXPECT_EQ(m_app.Options().m_IconFrom, *origin ? 1 : 0);
        m_app.Close();
        DeleteFileW(file.c_str());
    }
}

TEST_F(TrayFrame, EndsQuietlyWithoutAModelOrAKnownPrinter) {
    const auto variant = TrayDriverVariant(L"KLV Tray No Model", {{"ModelID", ""}});
    ASSERT_TRUE(variant->Ok());
    klvprinters::ScopedTestPrinter noModel(L"KLV Tray No Model Printer", L"KLV Tray No Model");
    ASSERT_TRUE(noModel.Ok());
    EXPECT_FALSE(Start(L"/P \"KLV Tray No Model Printer\""));
    EXPECT_EQ(m_app.Frame(), nullptr);
    EXPECT_FALSE(Start(L"/P \"KLV Tray Nowhere\" /M \"KSI-100\""));
    EXPECT_EQ(FindWindowW(L"TrayIconWClass", L"KLV3 TrayIcon"), nullptr);
}

TEST_F(TrayFrame, AMaskedPrinterRemovesItsLogonEntryFileAndIcon) {
    const std::wstring port = m_port;
    // A logon entry as the library writes it, and the printer's key with the icon on.
    CTrayCmdInfo writer;
    ASSERT_TRUE(writer.Build(kPrinter, port.c_str(), L"KSI-100"));
    const std::wstring file = std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName);
    SetRunValue(kPrinter, L"\"C:\\klvpanel.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"");
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    m_app.Close();
    const std::wstring key = MonitoringKey();
    ASSERT_FALSE(key.empty());

    HANDLE hPrinter = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &hPrinter, nullptr));
    DWORD one = 1;
    SetPrinterDataW(hPrinter, const_cast<LPWSTR>(L"KLVSetting"), REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    ClosePrinter(hPrinter);

    EXPECT_FALSE(Start(L"/FU \"" + file + L"\" /EF \"HKCU\""));
    EXPECT_EQ(RunValue(kPrinter), L"<absent>");
    EXPECT_FALSE(klvtest::FileExists(file));
    DWORD enable = 1, size = sizeof enable;
    EXPECT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconEnable", RRF_RT_REG_DWORD, nullptr, &enable, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(enable, 0u);
}

TEST_F(TrayFrame, DeletingThePrinterWhileItRunsRemovesEntryFileAndKey) {
    klvprinters::ScopedTestPrinter doomed(L"KLV Tray Doomed");
    ASSERT_TRUE(doomed.Ok());
    const std::wstring port = klvprinters::PrinterPort(L"KLV Tray Doomed");
    CTrayCmdInfo writer;
    ASSERT_TRUE(writer.Build(L"KLV Tray Doomed", port.c_str(), L"KSI-100"));
    const std::wstring file = std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName);
    SetRunValue(L"KLV Tray Doomed", L"\"C:\\klvpanel.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"");
    ASSERT_TRUE(Start(L"/P \"KLV Tray Doomed\""));
    wchar_t key[MAX_PATH] = {};
    ASSERT_EQ(GetTargetPrnKey(L"KLV Tray Doomed", 0, key, MAX_PATH), 0);

    ASSERT_TRUE(klvprinters::RemoveTestPrinter(L"KLV Tray Doomed"));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(m_app.Frame()->Window()); }, 10000)) << "the mask check ends it";
    EXPECT_EQ(RunValue(L"KLV Tray Doomed"), L"<absent>");
    EXPECT_FALSE(klvtest::FileExists(file));
    EXPECT_NE(GetTargetPrnKey(L"KLV Tray Doomed", 0, key, MAX_PATH), 0);
}

namespace {

// The presence answers of a printer that is unavailable for a number of questions, then
// answers as the spooler does.
struct UnavailableFor {
    static inline int s_unavailable = 0;
    static inline int s_questions = 0;
    static PrinterPresence Ask(LPCWSTR lpszPrinter) {
        ++s_questions;
        return s_questions <= s_unavailable ? PrinterPresence::Unavailable : GetPrinterPresence(lpszPrinter);
    }
};

}  // namespace

TEST_F(TrayFrame, AnUnavailablePrinterIsAskedForAgainABoundedNumberOfTimes) {
    SetRunValue(kPrinter, L"\"C:\\klvpanel.EXE\" /FU \"C:\\keep.tmp\" /EF \"HKCU\"");
    struct Case {
        int unavailable;  // questions answered "unavailable"
        int retries;      // questions after the first
        bool runs;        // the icon shows in the end
    };
    for (const Case& c : {Case{3, 5, true}, Case{100, 4, false}}) {
        SCOPED_TRACE(c.unavailable);
        UnavailableFor::s_unavailable = c.unavailable;
        UnavailableFor::s_questions = 0;
        TrayTimings timings = ShortTimings();
        timings.dwStartRetryMs = 20;
        timings.nStartRetries = c.retries;
        {
            CMainFrame frame(timings);
            frame.SetPresenceProbe(UnavailableFor::Ask);
            ASSERT_TRUE(frame.Create(GetModuleHandleW(nullptr)));
            ASSERT_TRUE(frame.SetNames(L"KSI-100", kPrinter, m_port.c_str(), klvprinters::kSampleDriver));
            HWND hWnd = frame.Window();
            EXPECT_EQ(frame.StartUp(), 1) << "it waits for the printer";
            EXPECT_EQ(frame.PopupMenu(), nullptr);
            if (c.runs) {
                EXPECT_TRUE(PumpUntil([&] { return frame.PopupMenu() != nullptr; }, 10000));
                EXPECT_EQ(UnavailableFor::s_questions, c.unavailable + 1);
                EXPECT_TRUE(IconShown(hWnd));
                EXPECT_EQ(TraySlot(kPrinter), hWnd);
                DestroyWindow(hWnd);
            } else {
                EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hWnd); }, 10000)) << "it gives up and ends";
                EXPECT_EQ(UnavailableFor::s_questions, 1 + c.retries);
                EXPECT_EQ(frame.PopupMenu(), nullptr);
            }
        }
        Pump();
        EXPECT_EQ(TraySlot(kPrinter), nullptr);
        EXPECT_EQ(RunValue(kPrinter), L"\"C:\\klvpanel.EXE\" /FU \"C:\\keep.tmp\" /EF \"HKCU\"")
            << "a printer that was only unavailable keeps its logon entry";
    }
}

// A double or right click on the icon of a printer that has been deleted removes the logon
// entry, its command file and the monitoring key, and ends the program. The mask check is
// kept out of the way: only the click can find the printer gone.
TEST_F(TrayFrame, AClickOnTheIconOfADeletedPrinterCleansUpAndEnds) {
    TrayTimings timings = ShortTimings();
    timings.dwMaskCheckMs = 600000;
    const std::wstring name = L"KLV Tray Clicked";
    for (LPARAM click : {WM_LBUTTONDBLCLK, WM_RBUTTONDOWN}) {
        SCOPED_TRACE(click);
        klvprinters::ScopedTestPrinter doomed(name);
        ASSERT_TRUE(doomed.Ok());
        CTrayCmdInfo writer;
        ASSERT_TRUE(writer.Build(name.c_str(), klvprinters::PrinterPort(name).c_str(), L"KSI-100"));
        const std::wstring file = std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName);
        SetRunValue(name, L"\"C:\\klvpanel.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"");
        CTrayIconApp app{timings};
        ASSERT_TRUE(app.InitInstance((L"/P \"" + name + L"\"").c_str(), GetModuleHandleW(nullptr)));
        wchar_t key[MAX_PATH] = {};
        ASSERT_EQ(GetTargetPrnKey(name.c_str(), 0, key, MAX_PATH), 0);

        ASSERT_TRUE(klvprinters::RemoveTestPrinter(name));
        PostMessageW(app.Frame()->Window(), WM_TRAYICON_NOTIFY, 0, click);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(app.Frame()->Window()); }, 10000));
        EXPECT_EQ(RunValue(name), L"<absent>");
        EXPECT_FALSE(klvtest::FileExists(file));
        EXPECT_NE(GetTargetPrnKey(name.c_str(), 0, key, MAX_PATH), 0);
        app.Close();
    }
}

namespace {

struct MaskCheckOpenTag {};

}  // namespace

// A connection whose print server does not answer is refused as an unknown printer is. While the
// spooler lists the connection, the mask check keeps the program running and the end keeps its
// logon entry and monitoring key; once the connection is off the list, the printer is gone. (The
// program cannot start its icon while the server does not answer, since the driver's data is
// read through the printer: the frame here runs the mask check's timer as a started one does.)
TEST_F(TrayFrame, AConnectionWhoseServerIsOfflineKeepsItsEntryAndKeyWhileListed) {
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        klvprinters::ScopedOfflineConnection connection(L"h2offline", L"KLV Tray Shared");
        ASSERT_TRUE(connection.Ok());
        const std::wstring name = connection.Name();
        wchar_t key[MAX_PATH] = {};
        ASSERT_EQ(AddTargetPrnKey(name.c_str(), 0, key), 0);
        CTrayCmdInfo writer;
        ASSERT_TRUE(writer.Build(name.c_str(), L"", L"KSI-100"));
        const std::wstring file = std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName);
        SetRunValue(name, L"\"C:\\klvpanel.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"");
        {
            CMainFrame frame(ShortTimings());
            ASSERT_TRUE(frame.Create(GetModuleHandleW(nullptr)));
            ASSERT_TRUE(frame.SetNames(L"KSI-100", name.c_str(), L"", klvprinters::kSampleDriver));
            HWND hWnd = frame.Window();
            if (!listed) connection.Forget();

            // Each round of the mask check opens the printer: three rounds at least.
            klvtest::ImportCounter<MaskCheckOpenTag, decltype(::OpenPrinterW)> opens(
                GetModuleHandleW(nullptr), "winspool.drv", "OpenPrinterW", GetCurrentThreadId());
            ASSERT_TRUE(opens.Ok());
            SetTimer(hWnd, TIMER_MASK_CHECK, ShortTimings().dwMaskCheckMs, nullptr);
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hWnd) || opens.Calls() >= 6; }, 10000));
            EXPECT_EQ(IsWindow(hWnd) != FALSE, listed) << "the mask check ends only the program of a gone printer";
            if (IsWindow(hWnd)) DestroyWindow(hWnd);  // the end asks once more
        }
        Pump();
        EXPECT_EQ(RunValue(name) != L"<absent>", listed);
        EXPECT_EQ(klvtest::FileExists(file), listed);
        EXPECT_EQ(GetTargetPrnKey(name.c_str(), 0, key, MAX_PATH) == 0, listed);
        RemoveMonitoringKey(name);
        DeleteRunValue(name);
        DeleteFileW(file.c_str());
    }
}

namespace {

// The presence answers of a printer that the spooler cannot answer for yet, as at logon before
// the spooler is ready (Wine's spooler says "deleted" for a printer that it does not have yet),
// until the test adds it; then as the spooler answers.
struct NotReadyUntilAdded {
    static inline bool s_added = false;
    static PrinterPresence Ask(LPCWSTR lpszPrinter) {
        return s_added ? GetPrinterPresence(lpszPrinter) : PrinterPresence::Unavailable;
    }
};

}  // namespace

// The library's command files name no driver: a start for a printer that cannot be opened yet
// waits for it, whatever else the file holds, and learns the driver and binds the driver's
// registry library when the printer can be asked.
TEST_F(TrayFrame, AStartFromTheLibrarysCommandFileWaitsForAPrinterNotReadyAndThenBindsItsDriver) {
    const std::wstring name = L"KLV Tray Later";
    struct Case {
        const char* label;
        int fIconInstall;
        bool bLogon;
        const wchar_t* port;
    };
    for (const Case& c : {Case{"logon entry", 0, true, L"USB001"}, Case{"icon registration", 1, false, L""}}) {
        SCOPED_TRACE(c.label);
        DisableDriverRegistry();
        NotReadyUntilAdded::s_added = false;
        CTrayCmdInfo writer;
        writer.m_fIconInstall = c.fIconInstall;
        ASSERT_TRUE(writer.Build(name.c_str(), c.port, L"KSI-100"));
        TrayTimings timings = ShortTimings();
        timings.dwStartRetryMs = 20;
        timings.nStartRetries = 5;
        CTrayIconApp app{timings, NotReadyUntilAdded::Ask};
        ASSERT_TRUE(app.InitInstance(CommandFileSwitches(writer, c.bLogon).c_str(), GetModuleHandleW(nullptr)))
            << "it waits for the printer";
        HWND hWnd = app.Frame()->Window();
        EXPECT_EQ(app.Frame()->PopupMenu(), nullptr);
        EXPECT_FALSE(IsDriverRegistryEnabled()) << "no driver is known yet";

        klvprinters::ScopedTestPrinter later(name);
        ASSERT_TRUE(later.Ok());
        NotReadyUntilAdded::s_added = true;
        EXPECT_TRUE(PumpUntil([&] { return app.Frame()->PopupMenu() != nullptr || !IsWindow(hWnd); }, 10000));
        EXPECT_NE(app.Frame()->PopupMenu(), nullptr);
        EXPECT_TRUE(IconShown(hWnd));
        EXPECT_TRUE(IsDriverRegistryEnabled()) << "bound once the printer told its driver";
        app.Close();
        Pump();
        RemoveMonitoringKey(name);
        if (c.bLogon) DeleteFileW((std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName)).c_str());
    }
}

// A program that waited for its printer before the driver, and so the map the driver names, was
// known, and then completed its start when the printer answered: a later start for the printer,
// which knows the driver, finds it all the same. A second start hands over and ends, and a start
// with /R ends it.
TEST_F(TrayFrame, AStartWithTheDriverKnownFindsTheProgramThatLearnedItsDriverWhileWaiting) {
    const std::wstring name = L"KLV Tray Later";
    for (const bool bRemove : {false, true}) {
        SCOPED_TRACE(bRemove ? "a remove" : "a second start");
        DisableDriverRegistry();
        NotReadyUntilAdded::s_added = false;
        CTrayCmdInfo logon;
        ASSERT_TRUE(logon.Build(name.c_str(), L"USB001", L"KSI-100"));
        TrayTimings timings = ShortTimings();
        timings.dwStartRetryMs = 20;
        CTrayIconApp app{timings, NotReadyUntilAdded::Ask};
        ASSERT_TRUE(app.InitInstance(CommandFileSwitches(logon, true).c_str(), GetModuleHandleW(nullptr)));
        const HWND hWnd = app.Frame()->Window();

        klvprinters::ScopedTestPrinter later(name);
        ASSERT_TRUE(later.Ok());
        NotReadyUntilAdded::s_added = true;
        ASSERT_TRUE(PumpUntil([&] { return app.Frame()->PopupMenu() != nullptr || !IsWindow(hWnd); }, 10000));
        ASSERT_TRUE(IconShown(hWnd)) << "its start is complete";

        CTrayCmdInfo second;
        second.m_fRemove = bRemove ? 1 : 0;
        ASSERT_TRUE(second.Build(name.c_str(), L"", L"KSI-100"));
        CTrayIconApp secondApp{ShortTimings()};
        EXPECT_FALSE(secondApp.InitInstance(CommandFileSwitches(second, false).c_str(), GetModuleHandleW(nullptr)))
            << "the first program holds the printer";
        if (bRemove) {
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hWnd); }, 10000));
        } else {
            Pump();
            EXPECT_TRUE(IsWindow(hWnd));
        }
        secondApp.Close();
        app.Close();
        Pump();
        RemoveMonitoringKey(name);
        DeleteFileW((std::wstring(logon.m_szTempFolder) + std::wstring(logon.m_szFileName)).c_str());
    }
}

// A logon start for a connection whose print server does not answer waits for it; it ends after
// its last try, or when a start with /R removes it, and keeps its logon entry and command file.
TEST_F(TrayFrame, ALogonStartForAConnectionWhoseServerIsOfflineWaitsUntilItsLastTryOrARemove) {
    for (const bool bRemoved : {false, true}) {
        SCOPED_TRACE(bRemoved);
        klvprinters::ScopedOfflineConnection connection(L"h2offline", L"KLV Tray Remote");
        ASSERT_TRUE(connection.Ok());
        const std::wstring name = connection.Name();
        CTrayCmdInfo writer;
        ASSERT_TRUE(writer.Build(name.c_str(), L"Ne01:", L"KSI-100"));
        const std::wstring file = std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName);
        const std::wstring entry = L"\"C:\\klvpanel.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"";
        SetRunValue(name, entry);
        TrayTimings timings = ShortTimings();
        timings.dwStartRetryMs = 20;
        timings.nStartRetries = bRemoved ? 100000 : 3;
        CTrayIconApp app{timings};
        ASSERT_TRUE(app.InitInstance(CommandFileSwitches(writer, true).c_str(), GetModuleHandleW(nullptr)))
            << "it waits for the printer";
        HWND hWnd = app.Frame()->Window();
        EXPECT_EQ(app.Frame()->PopupMenu(), nullptr);
        if (bRemoved) {
            CTrayCmdInfo remove;
            remove.m_fRemove = 1;
            ASSERT_TRUE(remove.Build(name.c_str(), L"", L"KSI-100"));
            CTrayIconApp second{ShortTimings()};
            EXPECT_FALSE(second.InitInstance(CommandFileSwitches(remove, false).c_str(), GetModuleHandleW(nullptr)));
        }
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hWnd); }, 10000));
        app.Close();
        Pump();
        EXPECT_EQ(RunValue(name), entry) << "a printer that was only unavailable keeps its logon entry";
        EXPECT_TRUE(klvtest::FileExists(file));
        DeleteRunValue(name);
        DeleteFileW(file.c_str());
        RemoveMonitoringKey(name);
    }
}

namespace {

// The spooler's presence answers, counted: each start and each retry of the start asks once.
struct CountedPresence {
    static inline int s_questions = 0;
    static PrinterPresence Ask(LPCWSTR lpszPrinter) {
        ++s_questions;
        return GetPrinterPresence(lpszPrinter);
    }
};

}  // namespace

// Any program can post the start's retry timer message to the window. While no retry is
// pending, such messages start no work, and an end with /R queued behind many of them comes
// as soon as the queue reaches it.
TEST_F(TrayFrame, ForgedRetryTimerMessagesStartNoWorkAndHoldUpNoEnd) {
    CountedPresence::s_questions = 0;
    CTrayIconApp app{ShortTimings(), CountedPresence::Ask};
    ASSERT_TRUE(app.InitInstance(L"/P \"KLV Tray Office\"", GetModuleHandleW(nullptr)));
    ASSERT_NE(app.Frame()->PopupMenu(), nullptr) << "it runs";
    const int iQuestions = CountedPresence::s_questions;
    HWND hWnd = app.Frame()->Window();
    for (int i = 0; i < 70; ++i) PostMessageW(hWnd, WM_TIMER, TIMER_START_RETRY, 0);

    CTrayCmdInfo removal;
    removal.m_fRemove = 1;
    ASSERT_TRUE(removal.Build(kPrinter, m_port.c_str(), L"KSI-100"));
    CTrayIconApp second{ShortTimings()};
    EXPECT_FALSE(second.InitInstance(CommandFileSwitches(removal, false).c_str(), GetModuleHandleW(nullptr)));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hWnd); }, 10000)) << "the /R closes it";
    EXPECT_EQ(CountedPresence::s_questions, iQuestions) << "no forged message ran the start again";
    app.Close();
}
