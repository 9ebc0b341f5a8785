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
#include "DriverRegistrySwitch.h"
#include "MonitorTargetKey.h"
#include "PrinterFixture.h"
#include "Screenshot.h"
#include "SharedPrinterMap.h"
#include "SupportHost.h"
#include "TrayDefs.h"
#include "TrayTestSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kPrinter[] = L"KLV Tray Office";
constexpr wchar_t kSampleMap[] = L"KLVSampleMap";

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
    const DWORD start = GetTickCount();
    MSG msg;
    while (!condition()) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return condition();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (GetTickCount() - start > dwTimeoutMs) return condition();
        Sleep(10);
    }
    return true;
}

// Handles what is queued (posted commands run their handlers).
void Pump() {
    PumpUntil([] { return false; }, 200);
}

// The window stored in the printer's tray slot of the sample driver's map; null when none.
HWND TraySlot(const std::wstring& printer) {
    HANDLE hMap = OpenFileMappingW(FILE_MAP_READ, FALSE, kSampleMap);
    if (!hMap) return nullptr;
    HWND hWnd = nullptr;
    if (auto* rec = static_cast<const PrinterMapRecord*>(MapViewOfFile(hMap, FILE_MAP_READ, 0, 0, 0))) {
        for (DWORD i = 0; i < kPrinterMapRecords && rec[i].szName[0] != kPrinterMapEndMark; ++i) {
            if (rec[i].szName[0] && lstrcmpiW(rec[i].szName, printer.c_str()) == 0) {
                uint64_t slot = 0;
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

struct MenuEntry {
    UINT uId;  // 0 for a separator
    std::wstring text;
    bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> MenuEntries(HMENU hMenu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        MENUITEMINFOW mii{};
        wchar_t text[260] = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = 260;
        GetMenuItemInfoW(hMenu, i, TRUE, &mii);
        if (mii.fType & MFT_SEPARATOR) {
            entries.push_back({0, L""});
        } else if (mii.fType & MFT_OWNERDRAW) {
            entries.push_back({mii.wID, mii.dwItemData ? reinterpret_cast<const wchar_t*>(mii.dwItemData) : L""});
        } else {
            entries.push_back({mii.wID, text});
        }
    }
    return entries;
}

std::string ReadLog(const std::wstring& path) {
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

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
        DeleteRunValue(kPrinter);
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

}  // namespace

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
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(m_app.Frame()->Window()); })) << "the mask check ends it";
    EXPECT_EQ(RunValue(L"KLV Tray Doomed"), L"<absent>");
    EXPECT_FALSE(klvtest::FileExists(file));
    EXPECT_NE(GetTargetPrnKey(L"KLV Tray Doomed", 0, key, MAX_PATH), 0);
}

TEST_F(TrayFrame, ShowsTheChosenIconWithinTheThreeIcons) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    const std::wstring key = MonitoringKey();
    m_app.Close();
    for (DWORD choice : {1u, 2u, 7u}) {
        SCOPED_TRACE(choice);
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconSelected", REG_DWORD, &choice, sizeof choice);
        ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
        const CMainFrame& frame = *m_app.Frame();
        EXPECT_EQ(frame.ShownIcon(), frame.Icon(choice < 3 ? choice : 0));
        EXPECT_NE(frame.ShownIcon(), nullptr);
        m_app.Close();
    }
    // A second start for the printer makes the running one read its choice again.
    DWORD zero = 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconSelected", REG_DWORD, &zero, sizeof zero);
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    DWORD two = 2;
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"TrayIconSelected", REG_DWORD, &two, sizeof two);
    PostMessageW(m_app.Frame()->Window(), WM_TRAYICON_CHANGE, 0, 0);
    Pump();
    EXPECT_EQ(m_app.Frame()->ShownIcon(), m_app.Frame()->Icon(2));
}

TEST_F(TrayFrame, MenuHasThePrinterAsDefaultItemAndTheDriversItems) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    HMENU hPopup = m_app.Frame()->PopupMenu();
    ASSERT_NE(hPopup, nullptr);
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
    EXPECT_EQ(GetMenuDefaultItem(hPopup, FALSE, 0), 900u);

    // The opened menu, as the display shows it.
    HWND hWnd = m_app.Frame()->Window();
    SetCursorPos(400, 300);
    std::thread closer([&] {
        HWND hMenu = nullptr;
        WaitFor([&] { return (hMenu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(hMenu); });
        // Two trips through the menu's loop: the paint that was pending at the first is done.
        for (int i = 0; i < 2; ++i) SendMessageTimeoutW(hMenu, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
        if (hMenu) klvtest::SaveScreenshot(L"trayicon_menu.png", hMenu, 60000);
        PostMessageW(hWnd, WM_CANCELMODE, 0, 0);
        PostMessageW(hMenu, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    PostMessageW(hWnd, WM_TRAYICON_NOTIFY, 0, WM_RBUTTONDOWN);
    Pump();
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
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.uId == 920; }), 0);
    m_app.Close();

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
    const std::wstring names =
        L"/P15 \"KLV Tray Office\"\n/O" + std::to_wstring(m_port.size()) + L" \"" + m_port + L"\"\n/M7 \"KSI-100\"\n";
    for (UINT uId : {IDM_PRINTER_STATUS, IDM_MONITORING_PREFERENCES}) {
        SCOPED_TRACE(uId);
        klvtest::ProgramRecords records;
        Command(uId);
        const klvtest::ProgramRecord start = WaitForStart(records, L"klvlaunch.EXE");
        const std::wstring file = CommandFileOf(start.commandLine);
        EXPECT_EQ(start.commandLine, L"\"" + launcher + L"\" /FU \"" + file + L"\"");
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
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    klvtest::ScopedEnv logEnv(L"KLV_UTILITY_LOG", log);
    klvtest::ScopedEnv blockEnv(L"KLV_UTILITY_BLOCK", eventName);
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));

    Command(921);
    ASSERT_TRUE(WaitFor([&] { return ReadLog(log).find("UtPrintNozzleTestPatternW|") != std::string::npos; }));
    const std::string first = ReadLog(log);
    EXPECT_NE(first.find("UtPrintNozzleTestPatternW|KLV Tray Office|||"), std::string::npos) << first;
    EXPECT_EQ(first.find("|" + std::to_string(GetCurrentThreadId()) + "\n"), std::string::npos)
        << "not on the window's thread: " << first;
    Command(922);  // ignored while the first call runs

    // Destroying the window waits for the running call.
    std::thread release([&] {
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
    EXPECT_EQ(menu.commandLine, InstallDir() + L"\\klvmenu.EXE /FU \"" + file + L"\"");
    EXPECT_EQ(menu.commandFile,
              Utf16Z(L"/HELP manual\n/P15 \"KLV Tray Office\"\n/M7 \"KSI-100\"\n/D17 \"KLV Sample Inkjet\"\n/O" +
                     std::to_wstring(m_port.size()) + L" \"" + m_port + L"\""));
}
