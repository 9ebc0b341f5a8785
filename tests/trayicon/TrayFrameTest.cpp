// The tray program's start-up, window, icon, menu and launches, run in this process: the
// application object reads a command line and creates its frame here, and the test drives the
// window by posting its messages (menu commands, the notification-area callback).
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include "CMainFrame.h"
#include "CTrayCmdInfo.h"
#include "CTrayIconApp.h"
#include "DialogDriver.h"
#include "DriverRegistrySwitch.h"
#include "GdiObjects.h"
#include "CIconOwner.h"
#include "CModuleOwner.h"
#include "MonitorTargetKey.h"
#include "PrinterFixture.h"
#include "Screenshot.h"
#include "SharedPrinterMap.h"
#include "SupportHost.h"
#include "TempCommandFile.h"
#include "TrayDefs.h"
#include "TrayTestSupport.h"
#include "CUtyCall.h"
#include "CScopedHandle.h"

using namespace traytest;

namespace {

// Fifteen characters long: the launcher test spells this count out as /P15, and many command lines
// repeat the name as literal text, so a new name here has to be carried over to those places.
constexpr wchar_t kPrinter[] = L"KLV Tray Office";
// TraySlot opens the driver's map by this name and answers null when no such map exists. A wrong
// name would therefore look like a released slot, and only the checks that expect a window would
// notice.
constexpr wchar_t kSampleMap[] = L"KLVSampleMap";

// The waits at the start are set to zero, and the mask check comes every 100 ms, so a deleted
// printer is noticed well within PumpUntil's 10 seconds. The other timings keep their defaults;
// tests that need different ones change a copy of this value.
TrayTimings ShortTimings() {
    TrayTimings t;
    t.dwMaskCheckMs = 100;
    t.dwHklmStartWaitMs = 0;
    t.dwStartWaitMs = 0;
    t.dwOtherTrayWaitMs = 0;
    return t;
}

// Handles this thread's messages until the condition holds (or WM_QUIT came, or time is up).
bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs = 10000) {
    // The condition is tested before the first message is handled, so one that already holds
    // returns at once. Time is looked at only when the queue is empty, which means a handler that
    // runs long can stretch the call beyond the timeout.
    const DWORD start = GetTickCount();
    MSG msg;
    while (!condition()) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PM_REMOVE has already taken WM_QUIT off the queue, so it ends this call only and not
            // the next one. The condition is asked once more, because the message handled just
            // before may have fulfilled it.
            if (msg.message == WM_QUIT) return condition();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and
        // a present count of 0x10 give 32 ms.
        if (GetTickCount() - start > dwTimeoutMs) return condition();
        Sleep(10);
    }
    return true;
}

// Handles what is queued (posted commands run their handlers).
void Pump() {
    // A condition that never holds keeps the loop going for the full 200 ms unless WM_QUIT comes,
    // so messages that arrive during this time are handled too, not only those queued at the call.
    PumpUntil([] { return false; }, 200);
}

// The window stored in the printer's tray slot of the sample driver's map; null when none.
HWND TraySlot(const std::wstring& printer) {
    // Opening, unlike creating, does not bring the map into being. When nobody holds it the answer
    // is null, which callers cannot tell from a slot that is empty.
    HANDLE hMap = OpenFileMappingW(FILE_MAP_READ, FALSE, kSampleMap);
    if (!hMap) return nullptr;
    HWND hWnd = nullptr;
    if (auto* rec = static_cast<const PrinterMapRecord*>(MapViewOfFile(hMap, FILE_MAP_READ, 0, 0, 0))) {
        // The scan ends at the end mark or at the map's capacity, whichever comes first. A record
        // with an empty name is passed over and does not end the scan, since used records may
        // follow it.
        for (DWORD i = 0; i < kPrinterMapRecords && rec[i].szName[0] != kPrinterMapEndMark; ++i) {
            if (rec[i].szName[0] && lstrcmpiW(rec[i].szName, printer.c_str()) == 0) {
                uint64_t slot = 0;
                // The slot is copied as eight bytes from the field's offset, which asks nothing of
                // the record's alignment. The cast through INT_PTR then brings the value to the
                // pointer size of this process.
                memcpy(&slot, reinterpret_cast<const BYTE*>(&rec[i]) + offsetof(PrinterMapRecord, hTrayWindow),
                       sizeof slot);
                hWnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(slot));
                break;
            }
        }
        UnmapViewOfFile(rec);
    }
    CloseHandle(hMap);
    return hWnd;
}

// The defaulted comparison covers id and text, so comparing two vectors of entries checks the
// order, the ids, the texts and the places of the separators in one go.
struct MenuEntry {
    UINT uId;  // 0 for a separator
    std::wstring text;
    bool operator==(const MenuEntry&) const = default;
};

// Reads the items by position, because separators have no id of their own to ask by. Texts are
// copied into the entries, which therefore stay usable after the frame and its menu are gone; the
// ink order test relies on that.
std::vector<MenuEntry> MenuEntries(HMENU hMenu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        MENUITEMINFOW mii{};
        wchar_t text[260] = {};
        mii.cbSize = sizeof mii;
        // Both places where a text may be are asked for at once: MIIM_STRING fills the buffer for
        // a plain item, and MIIM_DATA gives the item data in which an owner-drawn item keeps its
        // text.
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = 260;
        GetMenuItemInfoW(hMenu, i, TRUE, &mii);
        if (mii.fType & MFT_SEPARATOR) {
            entries.push_back({0, L""});
        } else if (mii.fType & MFT_OWNERDRAW) {
            // An owner-drawn item has no string the system could return. Its item data is taken as
            // a pointer to the text, and zero there gives an empty text.
            entries.push_back({mii.wID, mii.dwItemData ? reinterpret_cast<const wchar_t*>(mii.dwItemData) : L""});
        } else {
            entries.push_back({mii.wID, text});
        }
    }
    return entries;
}

// The file is read anew at each call, so a WaitFor condition built on it sees the lines that a
// utility call has added since the last look. The bytes are taken over without conversion, which
// is why the tests search with narrow strings.
std::string ReadLog(const std::wstring& path) {
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets its own printer and an application object that has not started yet. A test may
// start the object, close it and start it again, which is how changed settings are read afresh.
// The Run value and the monitoring key live in the registry and outlast the process, so the
// fixture removes them for its own printer; a test that makes another printer has to remove what
// that one leaves.
class TrayFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The host setting holds for the whole process, so it is chosen before the first test and
        // put back to Library after the last one, for suites that run later in the same program.
        SetSupportHost(SupportHost::TrayProgram);
        ASSERT_TRUE(klvprinters::InstallSampleDriver());
    }
    static void TearDownTestSuite() {
        DisableDriverRegistry();
        SetSupportHost(SupportHost::Library);
    }
    void SetUp() override {
        // The printer is a member and was created before this runs; here its success is only
        // checked. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(m_printer.Ok());
        m_port = klvprinters::PrinterPort(kPrinter);
        // A key left behind by a run that broke off would bring its old icon choice and enable
        // flag into this test.
        RemoveMonitoringKey(kPrinter);
    }
    void TearDown() override {
        // The application closes first and its remaining messages are handled before the key and
        // the Run value go, so that the frame is finished by the time its registry data is
        // removed. Tests that closed the application themselves come through here as well, so a
        // repeated Close has to be harmless.
        m_app.Close();
        Pump();
        RemoveMonitoringKey(kPrinter);
        DeleteRunValue(kPrinter);
    }
    static void RemoveMonitoringKey(const std::wstring& name) {
        wchar_t key[MAX_PATH];
        while (GetTargetPrnKey(name.c_str(), 0, key, MAX_PATH) == 0) DeleteRegTree(key);
    }
    std::wstring MonitoringKey() const {
        // The lookup answers 0 when it finds a key. The path returned is relative to
        // HKEY_CURRENT_USER, as the registry calls in the tests use it, and an empty string means
        // that the printer has no key.
        wchar_t key[MAX_PATH] = {};
        return GetTargetPrnKey(kPrinter, 0, key, MAX_PATH) == 0 ? key : L"";
    }
    BOOL Start(const std::wstring& commandLine) {
        return m_app.InitInstance(commandLine.c_str(), GetModuleHandleW(nullptr));
    }
    void Command(UINT uId) {
        // Needs a frame, so the start must have succeeded. The command is posted and its handler
        // runs on this thread inside Pump. Work that the handler gives to a worker thread or to
        // another program may still be going on at the return, so tests wait for its log line or
        // its record.
        PostMessageW(m_app.Frame()->Window(), WM_COMMAND, uId, 0);
        Pump();
    }

    // The printer is declared before the application, so it is created earlier and destroyed
    // later: the application object never outlives the printer it was started for.
    klvprinters::ScopedTestPrinter m_printer{kPrinter};
    std::wstring m_port;
    CTrayIconApp m_app{ShortTimings()};
    klvtest::ProgramRecords m_records;
};

}  // namespace

TEST_F(TrayFrame, StartsFromTheCommandLineWithTheSpoolersNames) {
    // Only the printer is named on the command line. The driver, port and model compared below
    // must therefore have been looked up by the start itself.
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    const CTrayCmdInfo& options = m_app.Options();
    EXPECT_EQ(std::wstring(options.m_szDriverName), klvprinters::kSampleDriver);
    EXPECT_EQ(std::wstring(options.m_szPortName), m_port);
    EXPECT_EQ(std::wstring(options.m_szModelID), L"KSI-100");

    HWND hWnd = m_app.Frame()->Window();
    // FindWindowW does not find message-only windows, so this also shows that the window is a
    // top-level one. That matters because broadcasts such as TaskbarCreated reach top-level
    // windows only; the next check makes sure that it stays hidden.
    EXPECT_EQ(FindWindowW(L"TrayIconWClass", L"KLV3 TrayIcon"), hWnd);
    EXPECT_FALSE(IsWindowVisible(hWnd));
    EXPECT_EQ(TraySlot(kPrinter), hWnd) << "the map's tray slot holds the window";
    EXPECT_FALSE(MonitoringKey().empty()) << "the key is made and filled by the model's library";

    m_app.Close();
    EXPECT_EQ(TraySlot(kPrinter), nullptr) << "the slot is released at the end";
}

TEST_F(TrayFrame, ReadsACommandFileAndDeletesItUnlessItBelongsToTheLogonEntry) {
    // With no origin the file serves a single start: it is deleted and m_IconFrom is 0. With /EF
    // "HKCU" it belongs to the logon entry, which needs it again at the next logon, so it stays
    // and m_IconFrom is 1.
    for (const wchar_t* origin : {L"", L" /EF \"HKCU\""}) {
        SCOPED_TRACE(origin);
        CTrayCmdInfo writer;
        // The port is left empty in the file, so the port compared after the start can only have
        // come from the spooler.
        ASSERT_TRUE(writer.Build(kPrinter, L"", L"KSI-100"));
        const std::wstring file = std::wstring(writer.m_szTempFolder) + std::wstring(writer.m_szFileName);
        // Only the bare file name is passed, and the program has to find it in the temporary
        // folder. The full path built above is for this test's own look at the file.
        ASSERT_TRUE(Start(L"/FU \"" + std::wstring(writer.m_szFileName) + L"\"" + origin));
        EXPECT_EQ(std::wstring(m_app.Options().m_szPrinterName), kPrinter);
        EXPECT_EQ(std::wstring(m_app.Options().m_szPortName), m_port);
        EXPECT_EQ(klvtest::FileExists(file), *origin != 0);
        EXPECT_EQ(m_app.Options().m_IconFrom, *origin ? 1 : 0);
        m_app.Close();
        // Removes the file that the logon case keeps. In the first round it is gone already, and
        // the failed deletion does not matter.
        DeleteFileW(file.c_str());
    }
}

TEST_F(TrayFrame, EndsQuietlyWithoutAModelOrAKnownPrinter) {
    // The variant's ModelID is empty, so the first start finds the printer but no model. The
    // second start is the reverse: /M supplies a model for a printer that does not exist. Neither
    // may leave a window behind.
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
    // An ordinary start comes first because it makes the monitoring key. Without it there would be
    // no key in which the masked start could switch the icon off.
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    m_app.Close();
    const std::wstring key = MonitoringKey();
    ASSERT_FALSE(key.empty());

    HANDLE hPrinter = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &hPrinter, nullptr));
    // A KLVSetting of 1 in the printer's data is what masks the printer. It is written only after
    // the first start, which would otherwise have been refused too.
    DWORD one = 1;
    SetPrinterDataW(hPrinter, const_cast<LPWSTR>(L"KLVSetting"), REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    ClosePrinter(hPrinter);

    EXPECT_FALSE(Start(L"/FU \"" + file + L"\" /EF \"HKCU\""));
    EXPECT_EQ(RunValue(kPrinter), L"<absent>");
    EXPECT_FALSE(klvtest::FileExists(file));
    // Starts at 1, so the 0 expected below must have been read from the registry. The key itself
    // stays for a masked printer, with its icon switched off; for a deleted printer the whole key
    // goes, as the next test shows.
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
    // The frame object outlives its window, so its handle can still be asked for after the
    // window's end. No message is posted here: the check that comes every 100 ms has to find the
    // printer gone by itself.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(m_app.Frame()->Window()); })) << "the mask check ends it";
    EXPECT_EQ(RunValue(L"KLV Tray Doomed"), L"<absent>");
    EXPECT_FALSE(klvtest::FileExists(file));
    EXPECT_NE(GetTargetPrnKey(L"KLV Tray Doomed", 0, key, MAX_PATH), 0);
}

TEST_F(TrayFrame, ShowsTheChosenIconWithinTheThreeIcons) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    // The first start is there to create the key. The application is closed again because each
    // round below sets the choice first and lets a new start read it.
    const std::wstring key = MonitoringKey();
    m_app.Close();
    for (DWORD choice : {1u, 2u, 7u}) {
        SCOPED_TRACE(choice);
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconSelected", REG_DWORD, &choice, sizeof choice);
        ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
        const CMainFrame& frame = *m_app.Frame();
        // Choices 1 and 2 select the icon of that index. The value 7 lies beyond the three icons
        // and falls back to icon 0.
        EXPECT_EQ(frame.ShownIcon(), frame.Icon(choice < 3 ? choice : 0));
        EXPECT_NE(frame.ShownIcon(), nullptr);
        m_app.Close();
    }
    // A second start for the printer makes the running one read its choice again.
    DWORD zero = 0;
    // The running program begins with icon 0, so that the later change to 2 is a visible one.
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconSelected", REG_DWORD, &zero, sizeof zero);
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    DWORD two = 2;
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconSelected", REG_DWORD, &two, sizeof two);
    // This message is posted here in place of a second program; the test with a real second
    // process is at the end.
    PostMessageW(m_app.Frame()->Window(), WM_TRAYICON_CHANGE, 0, 0);
    Pump();
    EXPECT_EQ(m_app.Frame()->ShownIcon(), m_app.Frame()->Icon(2));
}

TEST_F(TrayFrame, MenuHasThePrinterAsDefaultItemAndTheDriversItems) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    HMENU hPopup = m_app.Frame()->PopupMenu();
    ASSERT_NE(hPopup, nullptr);
    // The comparison is exact, so an added, missing or moved item or separator fails the test. The
    // printer's name stands first because it is the default item, whose id is checked after this.
    const std::vector<MenuEntry> expected = {{900, kPrinter},
                                             {901, L"Monitoring Preferences"},
                                             {0, L""},
                                             {920, L"Order Ink"},
                                             {0, L""},
                                             {921, L"Nozzle Check"},
                                             {922, L"Head Cleaning"},
                                             {0, L""},
                                             {923, L"Driver Update"},
                                             {924, L"User Manual"},
                                             {925, L"Automatic Head Cleaning"},
                                             {926, L"Printer Setup"}};
    EXPECT_EQ(MenuEntries(hPopup), expected);
    // With FALSE the default item is returned by its id and not by its position, hence 900 and not
    // 0.
    EXPECT_EQ(GetMenuDefaultItem(hPopup, FALSE, 0), 900u);

    // The opened menu, as the display shows it.
    HWND hWnd = m_app.Frame()->Window();
    SetCursorPos(400, 300);
    // The menu runs a message loop of its own inside Pump, which does not return until the menu
    // closes. The picture and the closing therefore need a second thread, and it starts before the
    // click is posted.
    std::thread closer([&] {
        HWND hMenu = nullptr;
        // The class #32768 is the system's class for menus. Visibility is asked for as well,
        // because the menu's window exists before it is shown and a picture taken then would miss
        // it.
        WaitFor([&] { return (hMenu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(hMenu); });
        // Two trips through the menu's loop: the paint that was pending at the first is done.
        for (int i = 0; i < 2; ++i) SendMessageTimeoutW(hMenu, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
        if (hMenu) klvtest::SaveScreenshot(L"trayicon_menu.png", hMenu, 60000);
        // The menu is closed in two ways, by cancelling the mode at its owner and by Escape at the
        // menu's own window. If it stayed open, Pump would not come back to the join below.
        PostMessageW(hWnd, WM_CANCELMODE, 0, 0);
        PostMessageW(hMenu, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    PostMessageW(hWnd, WM_TRAYICON_NOTIFY, 0, WM_RBUTTONDOWN);
    Pump();
    // The thread uses this function's variables by reference and writes the picture, so it must
    // have ended before the file is looked for.
    closer.join();
    EXPECT_TRUE(klvtest::FileExists(klvtest::ScreenshotDir() + L"\\trayicon_menu.png"));
}

TEST_F(TrayFrame, InkOrderItemOnlyWhenTheInkOrderKeyExists) {
    const auto variant = TrayDriverVariant(L"KLV Tray No Order");
    ASSERT_TRUE(variant->Ok());
    klvprinters::ScopedTestPrinter printer(L"KLV Tray No Order Printer", L"KLV Tray No Order");
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Start(L"/P \"KLV Tray No Order Printer\""));
    std::vector<MenuEntry> entries = MenuEntries(m_app.Frame()->PopupMenu());
    // The variant has a name of its own, for which no ink order key exists yet; id 920 is the
    // "Order Ink" item of the menu test.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.uId == 920; }), 0);
    m_app.Close();

    // The key's name is the driver's name followed by IO_URL. It exists only as long as this
    // object, and the program is started again afterwards so that the menu is built with the key
    // in place.
    klvtest::ScopedTestKey machine(L"Software\\Zorva\\KLV Tray No Order IO_URL", HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(Start(L"/P \"KLV Tray No Order Printer\""));
    entries = MenuEntries(m_app.Frame()->PopupMenu());
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.uId == 920; }), 1);
    m_app.Close();
    RemoveMonitoringKey(L"KLV Tray No Order Printer");
}

TEST_F(TrayFrame, PrinterStatusAndPreferencesStartTheLauncherWithACountedCommandFile) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    const std::wstring launcher = InstallDir() + L"\\klvlaunch.EXE";
    // The number after each switch counts the characters between the quotes, without the quotes:
    // 15 for "KLV Tray Office" and 7 for "KSI-100". The port is not fixed, so its count is worked
    // out.
    const std::wstring names =
        L"/P15 \"KLV Tray Office\"\n/O" + std::to_wstring(m_port.size()) + L" \"" + m_port + L"\"\n/M7 \"KSI-100\"\n";
    for (UINT uId : {IDM_PRINTER_STATUS, IDM_MONITORING_PREFERENCES}) {
        SCOPED_TRACE(uId);
        klvtest::ProgramRecords records;
        Command(uId);
        const klvtest::ProgramRecord start = WaitForStart(records, L"klvlaunch.EXE");
        const std::wstring file = CommandFileOf(start.commandLine);
        EXPECT_EQ(start.commandLine, L"\"" + launcher + L"\" /FU \"" + file + L"\"");
        // Both items write the same three lines. Only the preferences add /E, which is the last
        // switch and has no line end. The contents come from the started program's record, since
        // the file is deleted by the time it is looked for.
        EXPECT_EQ(start.commandFile, Utf16Z(names + (uId == IDM_MONITORING_PREFERENCES ? L"/E" : L"")));
        EXPECT_FALSE(klvtest::FileExists(file)) << "the launcher deleted it";
    }
    // A double click on the icon opens the Printer Status too.
    klvtest::ProgramRecords records;
    PostMessageW(m_app.Frame()->Window(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
    Pump();
    EXPECT_FALSE(WaitForStart(records, L"klvlaunch.EXE").commandLine.empty());
}

TEST_F(TrayFrame, UtilityItemsRunOnAWorkerThreadOneAtATime) {
    klvtest::ScopedTempDir dir;
    const std::wstring log = dir.File(L"utility.log");
    const std::wstring eventName = L"KLV Tray Utility Block " + std::to_wstring(GetCurrentProcessId());
    // A manual-reset event that starts unset: the utility call blocks on it until it is set, and
    // after that every later call in this test passes straight through.
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    klvtest::ScopedEnv logEnv(L"KLV_UTILITY_LOG", log);
    klvtest::ScopedEnv blockEnv(L"KLV_UTILITY_BLOCK", eventName);
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));

    Command(921);
    // The command's handler returns before the worker thread has got as far as the library, so the
    // log is polled until the call's first line is there.
    ASSERT_TRUE(WaitFor([&] { return ReadLog(log).find("UtPrintNozzleTestPatternW|") != std::string::npos; }));
    const std::string first = ReadLog(log);
    EXPECT_NE(first.find("UtPrintNozzleTestPatternW|KLV Tray Office|||"), std::string::npos) << first;
    // The logged line ends with the id of the calling thread. If this thread's id stood there, the
    // call would have run in the window's own thread and blocked its messages.
    EXPECT_EQ(first.find("|" + std::to_string(GetCurrentThreadId()) + "\n"), std::string::npos)
        << "not on the window's thread: " << first;
    Command(922);  // ignored while the first call runs

    // Destroying the window waits for the running call.
    std::thread release([&] {
        // The delay lets DestroyWindow begin while the call is still blocked. The line "returns"
        // in the log right after DestroyWindow then shows that it waited for the call.
        Sleep(300);
        SetEvent(hEvent);
    });
    DestroyWindow(m_app.Frame()->Window());
    EXPECT_NE(ReadLog(log).find("UtPrintNozzleTestPatternW returns"), std::string::npos);
    // The window's end has waited for the last call started: the second item started none.
    EXPECT_EQ(ReadLog(log).find("UtCleanHeadW"), std::string::npos);
    release.join();
    m_app.Close();
    Pump();

    // Id 11 calls the automatic cleaning; id 6 loads the library and calls nothing.
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    // The item that must call nothing goes first. Once the automatic cleaning has returned, both
    // commands have been handled, and a call to UtSetupW would be in the log.
    Command(926);
    Command(925);
    ASSERT_TRUE(WaitFor([&] { return ReadLog(log).find("UtAutoCleanHeadW returns") != std::string::npos; }));
    EXPECT_EQ(ReadLog(log).find("UtSetupW"), std::string::npos);
    CloseHandle(hEvent);
}

TEST_F(TrayFrame, DriverUpdateAndMenuProgramItems) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    Command(923);
    EXPECT_NE(WaitForStart(m_records, L"klvdrvup.EXE").commandLine.find(L"/CHECK"), std::wstring::npos);

    Command(924);
    const klvtest::ProgramRecord menu = WaitForStart(m_records, L"klvmenu.EXE");
    const std::wstring file = CommandFileOf(menu.commandLine);
    EXPECT_EQ(menu.commandLine, L"\"" + InstallDir() + L"\\klvmenu.EXE\" /FU \"" + file + L"\"");
    // Unlike the launcher's file, this one begins with the menu entry's own switch, also holds the
    // driver, and writes the values without a count.
    EXPECT_EQ(menu.commandFile,
              Utf16Z(L"/HELP manual\n/P \"KLV Tray Office\"\n/M \"KSI-100\"\n/D \"KLV Sample Inkjet\"\n/O \"" + m_port +
                     L"\""));
}

TEST_F(TrayFrame, MenuProgramFileCountsOnlyAValueThatHoldsAQuote) {
    // The name has 19 characters, counting its two inner quotes. A reader that looked for the
    // closing quote would stop before the Q, so /P19 tells it how far the value goes; the model
    // and driver hold no quote and stay uncounted.
    const std::wstring name = L"KLV Tray \"Q\" Office";
    klvprinters::ScopedTestPrinter quoted(name);
    ASSERT_TRUE(quoted.Ok());
    const std::wstring port = klvprinters::PrinterPort(name);
    ASSERT_TRUE(Start(L"/P" + std::to_wstring(name.size()) + L" \"" + name + L"\""));
    Command(924);
    const klvtest::ProgramRecord menu = WaitForStart(m_records, L"klvmenu.EXE");
    EXPECT_EQ(menu.commandFile, Utf16Z(L"/HELP manual\n/P19 \"" + name +
                                       L"\"\n/M \"KSI-100\"\n/D \"KLV Sample Inkjet\"\n" + ValueSwitch(L"O", port)));
    m_app.Close();
    RemoveMonitoringKey(name);
}

// A utility call that does not end, in this program or in another one holding the printer's
// semaphore, delays the end only for the bounded wait; the end's clean-up follows.
TEST_F(TrayFrame, TheEndWaitsForAHungUtilityCallOnlyForABoundedTime) {
    klvtest::ScopedTempDir dir;
    const std::wstring log = dir.File(L"utility.log");
    const std::wstring eventName = L"KLV Tray Utility Hang " + std::to_wstring(GetCurrentProcessId());
    const CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    klvtest::ScopedEnv logEnv(L"KLV_UTILITY_LOG", log);
    klvtest::ScopedEnv blockEnv(L"KLV_UTILITY_BLOCK", eventName);
    TrayTimings timings = ShortTimings();
    // The end may wait 100 ms for a utility call, a small fraction of the 20 seconds after which
    // the rescuer below steps in. A wait without a bound would thus be told apart clearly.
    timings.dwUtyCallWaitMs = 100;
    const std::wstring semaphoreName = CUtyCall::SemaphoreName(kPrinter);

    for (const bool otherProgram : {true, false}) {
        SCOPED_TRACE(otherProgram ? "another program's call" : "this program's call");
        ResetEvent(release.Get());
        CScopedHandle held;  // the other program's hold of the printer's semaphore
        if (otherProgram) {
            // Created with one place, which is taken at once. The frame's own utility call then
            // has to wait for the semaphore, just as if another program were in the middle of a
            // call for this printer.
            held.Reset(CreateSemaphoreW(nullptr, 1, 1, semaphoreName.c_str()));
            ASSERT_EQ(WaitForSingleObject(held.Get(), 0), WAIT_OBJECT_0);
        }
        CTrayIconApp app(timings);
        ASSERT_TRUE(app.InitInstance(L"/P \"KLV Tray Office\"", GetModuleHandleW(nullptr)));
        HWND hWnd = app.Frame()->Window();
        PostMessageW(hWnd, WM_COMMAND, 921, 0);
        Pump();
        // Only in this case does the call reach the library and write to the log. In the other one
        // it is still waiting for the semaphore, so waiting for a log line would fail.
        if (!otherProgram) {
            ASSERT_TRUE(WaitFor([&] { return ReadLog(log).find("UtPrintNozzleTestPatternW|") != std::string::npos; }));
        }
        // Opened while the frame is alive, so that the semaphore still exists after the frame has
        // closed its handle. One right is for waiting on it, the other for giving it back.
        const CScopedHandle watch(OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, semaphoreName.c_str()));
        ASSERT_TRUE(watch.IsValid());

        // Should the end hang, the call is let go after a deadline and the test fails.
        const CScopedHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        bool rescued = false;
        std::thread rescuer([&] {
            if (WaitForSingleObject(ended.Get(), 20000) == WAIT_OBJECT_0) return;
            rescued = true;
            // Lets go of both things that the end could be waiting for, the blocked library call
            // and the held semaphore. The flag set before this is read only after the join, so the
            // two threads do not touch it at the same time.
            SetEvent(release.Get());
            if (held.IsValid()) ReleaseSemaphore(held.Get(), 1, nullptr);
        });
        DestroyWindow(hWnd);
        SetEvent(ended.Get());
        rescuer.join();
        EXPECT_FALSE(rescued) << "the end waited for the hung call";
        EXPECT_EQ(TraySlot(kPrinter), nullptr) << "the end went on to release the tray slot";
        app.Close();
        Pump();

        // The call that outlived its window still ends and gives the semaphore back.
        SetEvent(release.Get());
        if (held.IsValid()) {
            ReleaseSemaphore(held.Get(), 1, nullptr);
        } else {
            ASSERT_TRUE(WaitFor([&] { return ReadLog(log).find("returns") != std::string::npos; }));
            // Getting the semaphore proves that the worker gave it back, even though its window
            // was gone by then. It is released again right away so that it is left free.
            EXPECT_EQ(WaitForSingleObject(watch.Get(), 15000), WAIT_OBJECT_0);
            ReleaseSemaphore(watch.Get(), 1, nullptr);
        }
    }
}

namespace {

// The icon of the window as the shell holds it: a change that changes nothing succeeds only
// for an icon that the shell shows.
bool IconShown(HWND hWnd) {
    // With uFlags at zero there is nothing to change, and the shell only has to find the icon. It
    // is identified by the window together with the uID 0, so the answer holds for an icon added
    // under this same pair.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hWnd;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// Adds an icon for the window itself, so that the frame's own add is refused.
bool TakeIconPlace(HWND hWnd, BOOL bAdd) {
    // Uses the same window and uID 0 as IconShown. The shell refuses a second NIM_ADD for a pair
    // it already has, which is what makes the frame's add fail.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hWnd;
    return Shell_NotifyIconW(bAdd ? NIM_ADD : NIM_DELETE, &nid) != FALSE;
}

}  // namespace

TEST_F(TrayFrame, ARefusedIconIsAddedAgainLaterAndWhenTheTaskbarIsCreated) {
    enum class Again { ByRetry, ByTaskbar };
    for (const Again again : {Again::ByRetry, Again::ByTaskbar}) {
        SCOPED_TRACE(again == Again::ByRetry ? "retry" : "taskbar created");
        TrayTimings timings = ShortTimings();
        // The taskbar case must not be helped by the retry.
        timings.dwIconRetryMs = again == Again::ByRetry ? 50 : 600000;
        {
            CMainFrame frame(timings);
            ASSERT_TRUE(frame.Create(GetModuleHandleW(nullptr)));
            // The frame is used here without the application object, so the test has to do its
            // steps in order: create the window, give it the names, then start it up.
            ASSERT_TRUE(frame.SetNames(L"KSI-100", kPrinter, m_port.c_str(), klvprinters::kSampleDriver));
            HWND hWnd = frame.Window();
            // The place must be taken before StartUp, which is where the frame tries to add its
            // icon for the first time.
            ASSERT_TRUE(TakeIconPlace(hWnd, TRUE));
            EXPECT_EQ(frame.StartUp(), 1) << "a refused icon does not end the program";
            EXPECT_NE(frame.PopupMenu(), nullptr);
            ASSERT_TRUE(TakeIconPlace(hWnd, FALSE));
            // Makes sure that the icon found later is the frame's own. The test handles no
            // messages between StartUp and this point.
            ASSERT_FALSE(IconShown(hWnd));
            if (again == Again::ByTaskbar) {
                // Sent and not posted, so the frame's handler has finished by the next line and
                // the icon can be checked without pumping.
                SendMessageW(hWnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
                EXPECT_TRUE(IconShown(hWnd));
                // Created again while the icon shows: it stays, and is removed at the end.
                SendMessageW(hWnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
                EXPECT_TRUE(IconShown(hWnd));
            } else {
                EXPECT_TRUE(PumpUntil([&] { return IconShown(hWnd); }));
            }
            EXPECT_EQ(frame.ShownIcon(), frame.Icon(0));
            DestroyWindow(hWnd);
            EXPECT_FALSE(IconShown(hWnd)) << "the icon goes with the window";
        }
        Pump();
    }
}

namespace {

// The presence answers of a printer that is unavailable for a number of questions, then
// answers as the spooler does.
struct UnavailableFor {
    // The frame takes the probe as a plain function, which has no object to keep its counts in, so
    // they are static. The test resets both before each case.
    static inline int s_unavailable = 0;
    static inline int s_questions = 0;
    static PrinterPresence Ask(LPCWSTR lpszPrinter) {
        ++s_questions;
        // The count goes up before the comparison, so with 3 unavailable answers the questions 1
        // to 3 are refused and the fourth is the first to reach the spooler.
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
    // In the first case the fourth question succeeds, within the six that five retries allow. In
    // the second the printer never answers in time: one question and four retries make five, and
    // then the window ends.
    for (const Case& c : {Case{3, 5, true}, Case{100, 4, false}}) {
        SCOPED_TRACE(c.unavailable);
        UnavailableFor::s_unavailable = c.unavailable;
        UnavailableFor::s_questions = 0;
        TrayTimings timings = ShortTimings();
        timings.dwStartRetryMs = 20;
        timings.nStartRetries = c.retries;
        {
            CMainFrame frame(timings);
            // The probe has to be in place before StartUp, which asks the first question.
            frame.SetPresenceProbe(UnavailableFor::Ask);
            ASSERT_TRUE(frame.Create(GetModuleHandleW(nullptr)));
            ASSERT_TRUE(frame.SetNames(L"KSI-100", kPrinter, m_port.c_str(), klvprinters::kSampleDriver));
            HWND hWnd = frame.Window();
            EXPECT_EQ(frame.StartUp(), 1) << "it waits for the printer";
            // A start that is still waiting reports 1 like a finished one. The missing menu is
            // what tells the two apart, so the menu is also what the waiting case below watches
            // for.
            EXPECT_EQ(frame.PopupMenu(), nullptr);
            if (c.runs) {
                EXPECT_TRUE(PumpUntil([&] { return frame.PopupMenu() != nullptr; }));
                EXPECT_EQ(UnavailableFor::s_questions, c.unavailable + 1);
                EXPECT_TRUE(IconShown(hWnd));
                EXPECT_EQ(TraySlot(kPrinter), hWnd);
                DestroyWindow(hWnd);
            } else {
                EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hWnd); })) << "it gives up and ends";
                EXPECT_EQ(UnavailableFor::s_questions, 1 + c.retries);
                EXPECT_EQ(frame.PopupMenu(), nullptr);
            }
        }
        Pump();
        EXPECT_EQ(TraySlot(kPrinter), nullptr);
        // Contrast this with the deleted printer, whose entry is removed: an unavailable printer
        // may come back, so the entry must survive even when the program gives up.
        EXPECT_EQ(RunValue(kPrinter), L"\"C:\\klvpanel.EXE\" /FU \"C:\\keep.tmp\" /EF \"HKCU\"")
            << "a printer that was only unavailable keeps its logon entry";
    }
}

namespace {

// Each character is converted by itself, so this suits plain ASCII text, such as the file and
// folder names made here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

// A profile whose languages name a resource library that is nowhere: the program says so before
// it switches its icon off.
TEST_F(TrayFrame, AMissingResourceLibraryIsReported) {
    klvtest::ScopedTempDir dir;
    const std::wstring profile = dir.File(L"KLVSMPL.PRF");
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(InstallDir() + L"\\KLVSMPL.PRF");
    std::string text(bytes.begin(), bytes.end());
    // Replaces the first mention of each library in a copy of the profile; the installed one is
    // not touched. Should a name be absent, find gives npos and replace throws, so the test cannot
    // go on with a profile that is only partly changed.
    for (const std::string library : {"klvres_en.dll", "klvres_de.dll", "klvres_ja.dll"})
        text.replace(text.find(library), library.size(), "klvres_gone.dll");
    ASSERT_TRUE(klvtest::WriteFileText(profile, text));
    const auto variant = TrayDriverVariant(L"KLV Tray No Resources", {{"Profile", "\"" + Narrow(profile) + "\""}});
    ASSERT_TRUE(variant->Ok());
    const std::wstring printerName = L"KLV Tray No Resources P";
    klvprinters::ScopedTestPrinter printer(printerName, L"KLV Tray No Resources");
    ASSERT_TRUE(printer.Ok());

    klvtest::DialogDriver driver(30000);
    std::wstring message;
    // Start does not return while its message box is open. It therefore runs under the driver,
    // whose second function finds the box, reads it and presses OK so that the start can go on to
    // its end.
    const int iStarted = driver.Run([&] { return Start(L"/P \"" + printerName + L"\""); },
                                    [&](klvtest::DialogDriver& d) {
                                        HWND hBox = d.WaitForDialog(L"Zorva Kelvano 3");
                                        ASSERT_NE(hBox, nullptr);
                                        // A message box gives its text control the id 0xFFFF.
                                        message = klvtest::DialogDriver::ItemText(hBox, 0xFFFF);
                                        klvtest::SaveScreenshot(L"trayicon_no_resource_library.png", hBox);
                                        klvtest::DialogDriver::PressButton(hBox, IDOK);
                                    });
    EXPECT_FALSE(iStarted);
    EXPECT_EQ(message, L"Could not find specified file.");
    wchar_t key[MAX_PATH] = {};
    // The start failed, yet the key exists, since the switched-off state has to be kept somewhere.
    // This printer is not the fixture's, so the test removes the key itself.
    ASSERT_EQ(GetTargetPrnKey(printerName.c_str(), 0, key, MAX_PATH), 0);
    DWORD enable = 1, size = sizeof enable;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key, L"TrayIconEnable", RRF_RT_REG_DWORD, nullptr, &enable, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(enable, 0u) << "the icon is switched off";
    RemoveMonitoringKey(printerName);
}

// Library paths of the driver relative to a folder are taken below the install folder: a
// utility item's library and the resource library.
TEST_F(TrayFrame, RelativeLibraryPathsAreTakenBelowTheInstallFolder) {
    klvtest::ScopedTempDir dir;
    const std::wstring log = dir.File(L"utility.log");
    klvtest::ScopedEnv logEnv(L"KLV_UTILITY_LOG", log);
    // The path begins with a dot, and the log line awaited below can appear only if the library
    // was found and called through it.
    const auto variant = TrayDriverVariant(L"KLV Tray Relative", {{"MNU,925", "\".\\KLVUTIL.DLL /U11\""}});
    ASSERT_TRUE(variant->Ok());
    const std::wstring printerName = L"KLV Tray Relative P";
    klvprinters::ScopedTestPrinter printer(printerName, L"KLV Tray Relative");
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Start(L"/P \"" + printerName + L"\""));
    Command(925);
    EXPECT_TRUE(WaitFor([&] { return ReadLog(log).find("UtAutoCleanHeadW returns") != std::string::npos; }))
        << ReadLog(log);

    // A message box would stay until the deadline ends it.
    klvtest::DialogDriver driver(15000);
    // The driver's second function does nothing, because no box is expected. If loading failed and
    // opened one, the driver would end it after 15 seconds, and TimedOut would report that.
    EXPECT_TRUE(
        driver.Run([&] { return m_app.Frame()->LoadResDll(L".\\klvres_en.dll"); }, [](klvtest::DialogDriver&) {}));
    EXPECT_FALSE(driver.TimedOut());
    m_app.Close();
    RemoveMonitoringKey(printerName);
}

// A menu program in a folder with blanks is started as that program, its path quoted; a
// program that does not start leaves no command file.
TEST_F(TrayFrame, MenuProgramInAFolderWithBlanks) {
    klvtest::ScopedTempDir dir;
    const std::wstring folder = dir.File(L"Menu Programs");
    const std::wstring program = folder + L"\\klvmenu.EXE";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((InstallDir() + L"\\klvmenu.EXE").c_str(), program.c_str(), FALSE));
    const auto variant = TrayDriverVariant(
        L"KLV Tray Blank Folder", {{"MNU,924", "\"" + Narrow(program) + " /HELP manual\""},
                                   {"MNU,926", "\"" + Narrow(dir.File(L"No Such Folder")) + "\\klvmenu.EXE /HELP\""}});
    ASSERT_TRUE(variant->Ok());
    const std::wstring printerName = L"KLV Tray Blank Folder P";
    klvprinters::ScopedTestPrinter printer(printerName, L"KLV Tray Blank Folder");
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Start(L"/P \"" + printerName + L"\""));
    // The handler is called directly and not through a posted command, so everything it does on
    // this thread is finished when it returns. The check for a leftover file further down depends
    // on that.
    m_app.Frame()->OnUniAux(924);
    const klvtest::ProgramRecord menu = WaitForStart(m_records, L"klvmenu.EXE");
    const std::wstring file = CommandFileOf(menu.commandLine);
    EXPECT_EQ(menu.commandLine, L"\"" + program + L"\" /FU \"" + file + L"\"");
    // Searching backwards from position 0 can match only at the very beginning, so the result 0
    // means that the text starts with these switches.
    EXPECT_EQ(klvtest::CommandFileText(menu.commandFile).rfind(L"/HELP manual\n/P", 0), 0u);

    // The next command file goes to a folder of this test's own.
    klvtest::ScopedTempDir temp;
    // TMP is the first variable that Windows looks at for the temporary folder. With an empty
    // folder in its place, a command file found there could only come from the start that follows.
    klvtest::ScopedEnv tmpEnv(L"TMP", temp.Path());
    m_app.Frame()->OnUniAux(926);
    EXPECT_EQ(klvtest::CommandFilesIn(temp.Path()), std::vector<std::wstring>{})
        << "the failed start's file is deleted";
    m_app.Close();
    RemoveMonitoringKey(printerName);
}

namespace {

// The pixels of an icon drawn at 16 x 16 over white.
std::vector<uint32_t> IconPixels(HICON hIcon) {
    BITMAPINFO bi{};
    // The negative height puts the top row first. At 32 bits a pixel fills one uint32_t and the
    // rows need no padding, so the picture is exactly 16 * 16 = 256 values.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    CMemoryDC dc(nullptr);
    CBitmap bitmap(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0));
    // An empty result stands for a failed drawing. Two failures would compare equal, and the
    // checks that the three expected images differ would catch that.
    if (!bitmap.IsValid() || !pBits) return {};
    // Declared after the bitmap and so undone before the bitmap is destroyed, since a bitmap
    // should not be deleted while it is selected into a device context.
    CSelectObject select(dc, bitmap);
    // The transparent parts of an icon leave the ground as it is, so the ground has to be the same
    // each time for two drawings to be comparable.
    PatBlt(dc, 0, 0, 16, 16, WHITENESS);
    DrawIconEx(dc, 0, 0, hIcon, 16, 16, 0, nullptr, DI_NORMAL);
    // GDI may hold drawing calls back in a batch. They have to be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(pBits);
    return std::vector<uint32_t>(p, p + 16 * 16);
}

}  // namespace

// The icon shown for each choice is that image of the bitmap library (700, 701, 702), by its
// pixels; the three images differ, so a swap of two would show.
TEST_F(TrayFrame, ShownIconIsTheBitmapLibrarysImageOfTheChoice) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    const std::wstring key = MonitoringKey();
    m_app.Close();
    // Loaded as a data file, which gives access to the images without running the library's code.
    // The owner keeps it loaded while the icons are taken from it.
    const CModuleOwner images(
        LoadLibraryExW((InstallDir() + L"\\klvbmp.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(images.IsLoaded());
    std::vector<std::vector<uint32_t>> expected;
    for (WORD id : {700, 701, 702}) {
        const CIconOwner icon(
            static_cast<HICON>(LoadImageW(images.Get(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
        ASSERT_TRUE(icon.IsValid()) << id;
        expected.push_back(IconPixels(icon.Get()));
    }
    // All three pairs are compared. Were two images alike, the rounds below could pass with the
    // wrong icon shown.
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_NE(expected[1], expected[2]);
    ASSERT_NE(expected[0], expected[2]);
    for (DWORD choice : {0u, 1u, 2u}) {
        SCOPED_TRACE(choice);
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconSelected", REG_DWORD, &choice, sizeof choice);
        ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
        EXPECT_EQ(IconPixels(m_app.Frame()->ShownIcon()), expected[choice]);
        m_app.Close();
    }
}

// A double or right click on the icon of a printer that has been deleted removes the logon
// entry, its command file and the monitoring key, and ends the program. The mask check is
// kept out of the way: only the click can find the printer gone.
TEST_F(TrayFrame, AClickOnTheIconOfADeletedPrinterCleansUpAndEnds) {
    TrayTimings timings = ShortTimings();
    // Ten minutes, so the periodic check cannot be what ends the window within PumpUntil's 10
    // seconds.
    timings.dwMaskCheckMs = 600000;
    const std::wstring name = L"KLV Tray Clicked";
    for (LPARAM click : {WM_LBUTTONDBLCLK, WM_RBUTTONDOWN}) {
        SCOPED_TRACE(click);
        // Made anew in each round, as the round before has deleted the printer. The application is
        // local too, because the fixture's own one runs with the short mask check.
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
        // The mouse message travels in lParam, as the shell delivers it in its notification
        // callback.
        PostMessageW(app.Frame()->Window(), WM_TRAYICON_NOTIFY, 0, click);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(app.Frame()->Window()); }));
        EXPECT_EQ(RunValue(name), L"<absent>");
        EXPECT_FALSE(klvtest::FileExists(file));
        EXPECT_NE(GetTargetPrnKey(name.c_str(), 0, key, MAX_PATH), 0);
        app.Close();
    }
}

// A second tray program for the printer, started as a process of its own, hands over to the
// running one: the running one reads the icon choice again and shows it; the second ends.
TEST_F(TrayFrame, ATwinProgramMakesTheRunningOneReadItsIconChoiceAgain) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    const CMainFrame& frame = *m_app.Frame();
    // The first icon has to be showing, or the later wait for icon 2 could succeed without the
    // second program having done anything.
    ASSERT_EQ(frame.ShownIcon(), frame.Icon(0));
    const DWORD two = 2;
    RegSetKeyValueW(HKEY_CURRENT_USER, MonitoringKey().c_str(), L"TrayIconSelected", REG_DWORD, &two, sizeof two);
    klvtest::StartedProgram twin(L"\"" + InstallDir() + L"\\klvpanel.EXE\" /P \"KLV Tray Office\"");
    ASSERT_TRUE(twin.Started());
    // The running frame belongs to this thread, so what the second program sends it is handled
    // only while messages are pumped. The longer limit allows for the start of a whole process.
    EXPECT_TRUE(PumpUntil([&] { return frame.ShownIcon() == frame.Icon(2); }, 30000));
    EXPECT_EQ(twin.Wait(20000), std::optional<DWORD>(0));
    EXPECT_TRUE(IsWindow(frame.Window())) << "the running one stays";
}
