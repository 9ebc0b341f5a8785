// The tray program's menu: its items, and the programs that the printer, preference, driver
// update and menu program items start.
#include "TrayFrameFixture.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "CMainFrame.h"
#include "Screenshot.h"
#include "TempCommandFile.h"

using namespace traytest;
using namespace trayframe;

namespace {

// A menu item reduced to what the tests compare, its id and its text. The defaulted equality lets
// whole vectors be compared at once, so a wrong order, a missing separator or an extra item fails
// the test too.
struct MenuEntry {
    UINT uId;  // 0 for a separator
    std::wstring text;
    bool operator==(const MenuEntry&) const = default;
};

// Reads the items by position, from top to bottom. The texts are copied into the entries, so the
// result does not depend on the menu staying open. For an invalid handle GetMenuItemCount gives
// -1, the loop does not run and the list is empty.
std::vector<MenuEntry> MenuEntries(HMENU hMenu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        // GetMenuItemInfoW overwrites cch with the length of the text it found, so the structure
        // is set up afresh for each item.
        MENUITEMINFOW mii{};
        wchar_t text[260] = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = 260;
        GetMenuItemInfoW(hMenu, i, TRUE, &mii);
        // Tested first, so a separator that is also owner-drawn still counts as a separator, and
        // its id is dropped.
        if (mii.fType & MFT_SEPARATOR) {
            entries.push_back({0, L""});
        } else if (mii.fType & MFT_OWNERDRAW) {
            // An owner-drawn item has no menu string to ask for. Its item data is taken as a
            // pointer to a zero-terminated wide string, and a null pointer gives an empty text.
            entries.push_back({mii.wID, mii.dwItemData ? reinterpret_cast<const wchar_t*>(mii.dwItemData) : L""});
        } else {
            entries.push_back({mii.wID, text});
        }
    }
    return entries;
}

}  // namespace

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
    // FALSE asks for the default item's id instead of its position.
    EXPECT_EQ(GetMenuDefaultItem(hPopup, FALSE, 0), 900u);

    // The opened menu, as the display shows it.
    HWND hWnd = m_app.Frame()->Window();
    SetCursorPos(400, 300);
    // An open popup menu runs its own message loop on the thread that opened it, so Pump below
    // does not return until the menu closes. A second thread therefore has to find the menu, take
    // the picture and close it.
    std::thread closer([&] {
        HWND hMenu = nullptr;
        // #32768 is the window class of Windows menus. The condition stores the handle as it tests
        // it, so hMenu holds the result of the last look when the wait ends.
        PumpUntil([&] { return (hMenu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(hMenu); },
                  15000);
        // Two trips through the menu's loop: the paint that was pending at the first is done.
        for (int i = 0; i < 2; ++i) SendMessageTimeoutW(hMenu, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
        if (hMenu) klvtest::SaveScreenshot(L"trayicon_menu.png", hMenu);
        // The menu is asked to close in two ways, through its owner window and by an Escape key.
        // If it stayed open, the test's thread would remain in the menu's loop.
        PostMessageW(hWnd, WM_CANCELMODE, 0, 0);
        PostMessageW(hMenu, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    PostMessageW(hWnd, WM_TRAYICON_NOTIFY, 0, WM_RBUTTONDOWN);
    Pump();
    // The picture is written by the other thread, so the file can be looked for only after the
    // join. A thread object destroyed without a join would end the whole test program.
    closer.join();
    EXPECT_TRUE(klvtest::FileExists(klvtest::ScreenshotDir() + L"\\trayicon_menu.png"));
}

TEST_F(TrayFrame, InkOrderItemOnlyWhenTheInkOrderKeyExists) {
    // Declared before the printer that uses this driver, and so destroyed after it.
    const auto variant = TrayDriverVariant(L"KLV Tray No Order");
    ASSERT_TRUE(variant->Ok());
    klvprinters::ScopedTestPrinter printer(L"KLV Tray No Order Printer", L"KLV Tray No Order");
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Start(L"/P \"KLV Tray No Order Printer\""));
    std::vector<MenuEntry> entries = MenuEntries(m_app.Frame()->PopupMenu());
    // The entries are counted, not merely searched, so that the second half also fails if the item
    // appears twice.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.uId == 920; }), 0);
    m_app.Close();

    // The key is named after the driver, "KLV Tray No Order", and not after the printer. It is
    // made between two starts, so the second menu is built with the key in place.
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
    // Each switch carries the length of its value: "KLV Tray Office" has 15 characters and
    // "KSI-100" has 7. The port's length is computed because its name is not fixed here.
    const std::wstring names =
        L"/P15 \"KLV Tray Office\"\n/O" + std::to_wstring(m_port.size()) + L" \"" + m_port + L"\"\n/M7 \"KSI-100\"\n";
    for (UINT uId : {IDM_PRINTER_STATUS, IDM_MONITORING_PREFERENCES}) {
        SCOPED_TRACE(uId);
        klvtest::ProgramRecords records;
        Command(uId);
        const klvtest::ProgramRecord start = WaitForStart(records, L"klvlaunch.EXE");
        // The command file's name is not known beforehand, so it is taken from the command line
        // and put back into the expected text. The comparison then checks the program path, the
        // quotes and the switch around it.
        const std::wstring file = CommandFileOf(start.commandLine);
        EXPECT_EQ(start.commandLine, L"\"" + launcher + L"\" /FU \"" + file + L"\"");
        // Both items write the same names. Only the preferences item adds /E, after the last line
        // break.
        EXPECT_EQ(start.commandFile, Utf16Z(names + (uId == IDM_MONITORING_PREFERENCES ? L"/E" : L"")));
        EXPECT_FALSE(klvtest::FileExists(file)) << "the launcher deleted it";
    }
    // A double click on the icon opens the Printer Status too.
    klvtest::ProgramRecords records;
    PostMessageW(m_app.Frame()->Window(), WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK);
    Pump();
    EXPECT_FALSE(WaitForStart(records, L"klvlaunch.EXE").commandLine.empty());
}

TEST_F(TrayFrame, DriverUpdateAndMenuProgramItems) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    Command(923);
    EXPECT_NE(WaitForStart(m_records, L"klvdrvup.EXE").commandLine.find(L"/CHECK"), std::wstring::npos);

    Command(924);
    const klvtest::ProgramRecord menu = WaitForStart(m_records, L"klvmenu.EXE");
    const std::wstring file = CommandFileOf(menu.commandLine);
    EXPECT_EQ(menu.commandLine, L"\"" + InstallDir() + L"\\klvmenu.EXE\" /FU \"" + file + L"\"");
    // Unlike the launcher's file, this one gives the values without a length, since none of them
    // holds a quote. The item's own arguments come first, and no line break follows the last
    // value.
    EXPECT_EQ(menu.commandFile,
              Utf16Z(L"/HELP manual\n/P \"KLV Tray Office\"\n/M \"KSI-100\"\n/D \"KLV Sample Inkjet\"\n/O \"" + m_port +
                     L"\""));
}

TEST_F(TrayFrame, MenuProgramFileCountsOnlyAValueThatHoldsAQuote) {
    const std::wstring name = L"KLV Tray \"Q\" Office";
    klvprinters::ScopedTestPrinter quoted(name);
    ASSERT_TRUE(quoted.Ok());
    const std::wstring port = klvprinters::PrinterPort(name);
    // The start needs the counted form as well: with quotes inside the name, a closing quote alone
    // would not show where it ends.
    ASSERT_TRUE(Start(L"/P" + std::to_wstring(name.size()) + L" \"" + name + L"\""));
    Command(924);
    const klvtest::ProgramRecord menu = WaitForStart(m_records, L"klvmenu.EXE");
    // The name is 19 characters long, its two inner quotes included. The model and the driver hold
    // no quote and stay uncounted.
    EXPECT_EQ(menu.commandFile, Utf16Z(L"/HELP manual\n/P19 \"" + name +
                                       L"\"\n/M \"KSI-100\"\n/D \"KLV Sample Inkjet\"\n" + ValueSwitch(L"O", port)));
    m_app.Close();
    RemoveMonitoringKey(name);
}

// A menu program in a folder with blanks is started as that program, its path quoted; a
// program that does not start leaves no command file.
TEST_F(TrayFrame, MenuProgramInAFolderWithBlanks) {
    klvtest::ScopedTempDir dir;
    const std::wstring folder = dir.File(L"Menu Programs");
    const std::wstring program = folder + L"\\klvmenu.EXE";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((InstallDir() + L"\\klvmenu.EXE").c_str(), program.c_str(), FALSE));
    // The quotes in these values enclose the program and its arguments together, not the path
    // alone. Cutting the first value at its first blank would end the path at "Menu", so the real
    // end of the path has to be found. The second value names a folder that is never created, so
    // its start must fail.
    const auto variant = TrayDriverVariant(
        L"KLV Tray Blank Folder", {{"MNU,924", "\"" + Narrow(program) + " /HELP manual\""},
                                   {"MNU,926", "\"" + Narrow(dir.File(L"No Such Folder")) + "\\klvmenu.EXE /HELP\""}});
    ASSERT_TRUE(variant->Ok());
    const std::wstring printerName = L"KLV Tray Blank Folder P";
    klvprinters::ScopedTestPrinter printer(printerName, L"KLV Tray Blank Folder");
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Start(L"/P \"" + printerName + L"\""));
    m_app.Frame()->OnUniAux(924);
    const klvtest::ProgramRecord menu = WaitForStart(m_records, L"klvmenu.EXE");
    const std::wstring file = CommandFileOf(menu.commandLine);
    EXPECT_EQ(menu.commandLine, L"\"" + program + L"\" /FU \"" + file + L"\"");
    // A reverse search from position 0 can match only at the start, so 0 means that the text
    // begins with these switches.
    EXPECT_EQ(klvtest::CommandFileText(menu.commandFile).rfind(L"/HELP manual\n/P", 0), 0u);

    // The next command file goes to a folder of this test's own.
    klvtest::ScopedTempDir temp;
    // Windows looks at TMP first when it is asked for the temporary folder. The variable is
    // declared after the folder and so is restored before the folder goes.
    klvtest::ScopedEnv tmpEnv(L"TMP", temp.Path());
    // The handler is called directly and not through a posted message, so the failed start is over
    // when the folder is examined.
    m_app.Frame()->OnUniAux(926);
    EXPECT_EQ(klvtest::CommandFilesIn(temp.Path()), std::vector<std::wstring>{})
        << "the failed start's file is deleted";
    m_app.Close();
    RemoveMonitoringKey(printerName);
}

// A program is started only from its full path: a relative command line or program would be
// looked for in the current folder, here the folder that holds the install folder.
TEST(TrayLaunch, StartExeStartsOnlyAFullProgramPath) {
    const std::wstring program = InstallDir() + L"\\klvmenu.EXE";
    const struct {
        const wchar_t* label;
        std::wstring commandLine;
        const wchar_t* program;
        BOOL bStarted;
    } cases[] = {
        {L"relative command line", L"KLVSMPL\\klvmenu.EXE /HELP", nullptr, FALSE},
        {L"relative program", L"\"KLVSMPL\\klvmenu.EXE\" /HELP", L"KLVSMPL\\klvmenu.EXE", FALSE},
        {L"bare program name", L"klvmenu.EXE /HELP", L"klvmenu.EXE", FALSE},
        {L"full program path", L"\"" + program + L"\" /HELP", program.c_str(), TRUE},
    };
    WCHAR szOld[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szOld);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        klvtest::ProgramRecords records;
        // From this folder, KLVSMPL\klvmenu.EXE leads to a program that exists. A refusal
        // therefore comes from the path's form and not from a missing file.
        ASSERT_TRUE(SetCurrentDirectoryW((InstallDir() + L"\\..").c_str()));
        const BOOL bStarted = CMainFrame::StartExe(c.commandLine.c_str(), c.program);
        // Restored before the checks, so that they and the next case run in the original folder.
        SetCurrentDirectoryW(szOld);
        EXPECT_EQ(bStarted, c.bStarted);
        // A wrongly started program needs time to leave its record. Waiting for it to end keeps
        // the count of 0 from being read too early.
        EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvmenu.EXE"));
        EXPECT_EQ(records.Read(L"klvmenu.EXE").size(), c.bStarted ? 1u : 0u);
    }
}

// A menu program whose relative path leaves the install folder is not started, even where a
// program lies at the place it names. Wine reads "..." as ".." when it opens the path.
TEST_F(TrayFrame, MenuProgramThatLeavesTheInstallFolderIsNotStarted) {
    // A real program is put next to the install folder, so a path that got out would start
    // something and leave a record.
    const std::wstring outside = InstallDir() + L"\\..\\klvmenu.EXE";
    ASSERT_TRUE(CopyFileW((InstallDir() + L"\\klvmenu.EXE").c_str(), outside.c_str(), FALSE));
    // Three ways out: a plain parent step, the dotted form described above, and a path that first
    // goes down. In the last one, "utility\.." comes back to the install folder and the second
    // ".." leaves it, so looking only at the beginning of the path would miss it.
    const struct {
        UINT uId;
        const char* command;
    } items[] = {{924, "\"..\\klvmenu.EXE /HELP manual\""},
                 {925, "\"...\\klvmenu.EXE /HELP\""},
                 {926, "\"utility\\..\\..\\klvmenu.EXE\""}};
    std::vector<std::pair<std::string, std::string>> definitions;
    for (const auto& item : items) definitions.push_back({"MNU," + std::to_string(item.uId), item.command});
    const auto variant = TrayDriverVariant(L"KLV Tray Outside", definitions);
    ASSERT_TRUE(variant->Ok());
    const std::wstring printerName = L"KLV Tray Outside P";
    klvprinters::ScopedTestPrinter printer(printerName, L"KLV Tray Outside");
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Start(L"/P \"" + printerName + L"\""));
    for (const auto& item : items) {
        SCOPED_TRACE(item.command);
        klvtest::ProgramRecords records;
        m_app.Frame()->OnUniAux(item.uId);
        EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvmenu.EXE"));
        EXPECT_EQ(records.Read(L"klvmenu.EXE").size(), 0u);
    }
    m_app.Close();
    RemoveMonitoringKey(printerName);
    // The copy lies outside any temporary folder of the test, so it has to be deleted by hand.
    DeleteFileW(outside.c_str());
}
