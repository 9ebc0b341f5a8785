#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include <windows.h>
#include <shellapi.h>

#include "Owners.h"
#include "ProgramEnd.h"
#include "SharedPrinterMap.h"
#include "TestSupport.h"

// A second process: the test program started again with "--map-child". It opens the named
// map, checks a name for a kind with a window of its own and ends with the result of the
// check plus 10 when the other window it was given back equals the expected one. With
namespace {

constexpr wchar_t kChildSwitch[] = L"--map-child";

class CTestMap {
public:
    CTestMap() : m_name(L"KlvTestMap_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(s_count++)) {
        m_handle.Reset(CreatePrinterMap(m_name.c_str()));
    }
    HANDLE Get() const { return m_handle.Get(); }
    const std::wstring& Name() const { return m_name; }
    PrinterMapRecord* View() {
        if (!m_view) m_view = static_cast<PrinterMapRecord*>(MapViewOfFile(Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
        return m_view;
    }
    ~CTestMap() {
        if (m_view) UnmapViewOfFile(m_view);
    }

private:
    static inline int s_count = 0;
    std::wstring m_name;
    CScopedHandle m_handle;
    PrinterMapRecord* m_view = nullptr;
};

// A window of the class the system registers for the kind's slot.
class CSlotWindow {
public:
    explicit CSlotWindow(const wchar_t* className = kDialogWindowClass) {
        if (className == std::wstring(kTrayWindowClass)) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kTrayWindowClass;
            RegisterClassW(&wc);
        }
        m_hWnd = CreateWindowExW(0, className, L"map test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    ~CSlotWindow() { Destroy(); }
    void Destroy() {
        if (m_hWnd) DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};

uint64_t Value(HWND hWnd) { return reinterpret_cast<UINT_PTR>(hWnd); }

// Runs the child check and returns its exit code (98 when it did not run to its end in time).
DWORD RunChild(const std::wstring& mapName, const std::wstring& name, int appSel, HWND expected) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" " + kChildSwitch + L" " + mapName + L" \"" + name + L"\" " +
                       std::to_wstring(appSel) + L" " + std::to_wstring(Value(expected));
    return klvtest::RunProgram(cmd, 20000).value_or(98);
}

int ChildMain(int argc, wchar_t** argv) {
    if (argc < 6) return 90;
    CScopedHandle map(CreatePrinterMap(argv[2]));
    if (!map.IsValid()) return 91;
    const int appSel = _wtoi(argv[4]);
    CSlotWindow own(appSel == APPSEL_TRAYICON ? kTrayWindowClass : kDialogWindowClass);
    HWND other = nullptr;
    int result = CheckMapPrinter(map.Get(), argv[3], appSel, own.Get(), &other);
    const uint64_t expected = _wcstoui64(argv[5], nullptr, 10);
    return result + (Value(other) == expected ? 10 : 0);
}

}  // namespace

TEST(SharedPrinterMap, NewMapCarriesTheEndMarkAndTheFirstCheckTakesRecordZero) {
    CTestMap map;
    ASSERT_TRUE(map.Get());
    EXPECT_EQ(map.View()[0].szName[0], kPrinterMapEndMark);
    CSlotWindow wnd;
    HWND other = reinterpret_cast<HWND>(1);
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"Printer A", APPSEL_STATUS, wnd.Get(), &other), 0);
    EXPECT_EQ(other, nullptr);
    EXPECT_STREQ(map.View()[0].szName, L"Printer A");
    EXPECT_EQ(map.View()[0].hStatusWindow, Value(wnd.Get()));
    EXPECT_EQ(map.View()[0].hPreferencesWindow, 0u);
    EXPECT_EQ(map.View()[1].szName[0], kPrinterMapEndMark);

    // The same printer in other letter case finds the live window.
    CSlotWindow second;
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"PRINTER a", APPSEL_STATUS, second.Get(), &other), 1);
    EXPECT_EQ(other, wnd.Get());
    // Kind 2 uses the status window's slot; a kind without a slot answers 1 with no window.
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"Printer A", APPSEL_STATUS_ALT, second.Get(), &other), 1);
    EXPECT_EQ(other, wnd.Get());
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"Printer A", 7, second.Get(), &other), 1);
    EXPECT_EQ(other, nullptr);
}

TEST(SharedPrinterMap, SlotsAreSharedPerPrinterAndFreedWithTheLastWindow) {
    CTestMap map;
    CSlotWindow status, prefs, next;
    HWND other = nullptr;
    ASSERT_EQ(CheckMapPrinter(map.Get(), L"A", APPSEL_STATUS, status.Get(), &other), 0);
    ASSERT_EQ(CheckMapPrinter(map.Get(), L"A", APPSEL_PREFERENCES, prefs.Get(), &other), 0);
    ASSERT_EQ(CheckMapPrinter(map.Get(), L"B", APPSEL_STATUS, status.Get(), &other), 0);
    EXPECT_EQ(map.View()[0].hPreferencesWindow, Value(prefs.Get()));

    ReleaseMapPrinter(map.Get(), L"a", L"", APPSEL_STATUS, status.Get());
    EXPECT_EQ(map.View()[0].szName[0], L'A') << "the preferences still use the record";
    EXPECT_EQ(map.View()[0].hStatusWindow, 0u);
    ReleaseMapPrinter(map.Get(), L"A", L"", APPSEL_PREFERENCES, prefs.Get());
    EXPECT_EQ(map.View()[0].szName[0], L'\0');

    // A freed record is taken by the next new printer before the end mark moves.
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"C", APPSEL_TRAYICON, next.Get(), &other), 0);
    EXPECT_STREQ(map.View()[0].szName, L"C");
    EXPECT_EQ(map.View()[0].hStatusWindow, 0u) << "slots are zeroed when a record is taken";
    EXPECT_EQ(map.View()[0].hTrayWindow, Value(next.Get()));
    EXPECT_EQ(map.View()[2].szName[0], kPrinterMapEndMark);

    // An empty printer name with a port: the record is named by the port.
    ReleaseMapPrinter(map.Get(), L"", L"C", APPSEL_TRAYICON, next.Get());
    EXPECT_EQ(map.View()[0].szName[0], L'\0');
}

// A window that ends after another window took its slot leaves the other's claim, and with it
// the record; the release of the window in the slot frees them.
TEST(SharedPrinterMap, ReleaseClearsOnlyTheReleasersOwnWindow) {
    CTestMap map;
    HWND other = nullptr;
    CSlotWindow first, second;
    ASSERT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, first.Get(), &other), 0);
    const HWND hFirst = first.Get();
    first.Destroy();
    ASSERT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, second.Get(), &other), 0);

    ReleaseMapPrinter(map.Get(), L"P", L"", APPSEL_STATUS, hFirst);
    EXPECT_EQ(map.View()[0].hStatusWindow, Value(second.Get())) << "the other window keeps the slot";
    EXPECT_EQ(map.View()[0].szName[0], L'P') << "the record stays in use";
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, nullptr, &other), 1);
    EXPECT_EQ(other, second.Get());
    ReleaseMapPrinter(map.Get(), L"P", L"", APPSEL_PREFERENCES, second.Get());
    EXPECT_EQ(map.View()[0].hStatusWindow, Value(second.Get())) << "another kind's slot is not the window's";

    ReleaseMapPrinter(map.Get(), L"P", L"", APPSEL_STATUS, second.Get());
    EXPECT_EQ(map.View()[0].hStatusWindow, 0u);
    EXPECT_EQ(map.View()[0].szName[0], L'\0');
}

TEST(SharedPrinterMap, DeadOrForeignWindowInTheSlotIsTakenOver) {
    CTestMap map;
    HWND other = nullptr;
    {
        CSlotWindow gone;
        ASSERT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, gone.Get(), &other), 0);
    }
    CSlotWindow mine;
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, mine.Get(), &other), 0);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(map.View()[0].hStatusWindow, Value(mine.Get()));

    // A live window of another class (not a status window) is never handed back.
    CSlotWindow foreign(L"STATIC");
    map.View()[0].hStatusWindow = Value(foreign.Get());
    EXPECT_FALSE(IsMapSlotWindow(foreign.Get(), APPSEL_STATUS));
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, mine.Get(), &other), 0);
    EXPECT_EQ(other, nullptr);
    // A dialog of any process planted in the slot is not the printer's status window either:
    // only a window that carries the system's mark of the kind is handed back.
    CSlotWindow planted;
    map.View()[0].hStatusWindow = Value(planted.Get());
    EXPECT_FALSE(IsMapSlotWindow(planted.Get(), APPSEL_STATUS));
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, mine.Get(), &other), 0);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(map.View()[0].hStatusWindow, Value(mine.Get())) << "the slot is taken over";
    // The window stored by the check carries the mark: the next check hands it back.
    CSlotWindow second;
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"P", APPSEL_STATUS, second.Get(), &other), 1);
    EXPECT_EQ(other, mine.Get());
    EXPECT_FALSE(IsMapSlotWindow(mine.Get(), APPSEL_PREFERENCES)) << "the mark names the kind";
    // The tray slot wants the tray program's window class and its mark.
    CSlotWindow tray(kTrayWindowClass);
    EXPECT_FALSE(IsMapSlotWindow(tray.Get(), APPSEL_TRAYICON));
    EXPECT_TRUE(MarkMapSlotWindow(tray.Get(), APPSEL_TRAYICON));
    EXPECT_TRUE(IsMapSlotWindow(tray.Get(), APPSEL_TRAYICON));
    EXPECT_FALSE(IsMapSlotWindow(tray.Get(), APPSEL_PREFERENCES));
    EXPECT_FALSE(IsMapSlotWindow(mine.Get(), APPSEL_TRAYICON));
}

TEST(SharedPrinterMap, TrayFormClaimsTheSlotWithThePlaceholder) {
    CTestMap map;
    HWND other = nullptr;
    EXPECT_EQ(CheckMapPrinterTray(map.Get(), L"Tray printer", &other), 0);
    EXPECT_EQ(map.View()[0].hTrayWindow, ~uint64_t{0});
    // A second tray start before the first stored its window takes the claim over.
    EXPECT_EQ(CheckMapPrinterTray(map.Get(), L"Tray printer", &other), 0);
    EXPECT_EQ(other, nullptr);
}

// A tray program is looked for in a map without a claim: only a live tray window is found, and
// neither a map nor a record is made.
TEST(SharedPrinterMap, LookingForATrayProgramClaimsNothing) {
    CTestMap map;
    const std::wstring none = map.Name() + L"_none";
    EXPECT_EQ(FindMapPrinterTray(none.c_str(), L"Tray printer"), nullptr);
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, none.c_str()), nullptr) << "no map was made";
    EXPECT_EQ(FindMapPrinterTray(map.Name().c_str(), L"Tray printer"), nullptr);
    EXPECT_EQ(map.View()[0].szName[0], kPrinterMapEndMark) << "no record was taken";

    HWND other = nullptr;
    ASSERT_EQ(CheckMapPrinterTray(map.Get(), L"Tray printer", &other), 0);
    EXPECT_EQ(FindMapPrinterTray(map.Name().c_str(), L"Tray printer"), nullptr) << "the placeholder is no window";
    CSlotWindow tray(kTrayWindowClass);
    ASSERT_TRUE(MarkMapSlotWindow(tray.Get(), APPSEL_TRAYICON));
    map.View()[0].hTrayWindow = Value(tray.Get());
    EXPECT_EQ(FindMapPrinterTray(map.Name().c_str(), L"TRAY PRINTER"), tray.Get());
    tray.Destroy();
    EXPECT_EQ(FindMapPrinterTray(map.Name().c_str(), L"Tray printer"), nullptr) << "the window has ended";
}

TEST(SharedPrinterMap, FullMapRefusesTheNextPrinter) {
    CTestMap map;
    HWND other = nullptr;
    for (int i = 0; i < 499; ++i) {
        ASSERT_EQ(
            CheckMapPrinter(map.Get(), (L"Printer " + std::to_wstring(i)).c_str(), APPSEL_PREFERENCES, nullptr, &other),
            0)
            << i;
    }
    EXPECT_EQ(map.View()[499].szName[0], kPrinterMapEndMark);
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"One too many", APPSEL_PREFERENCES, nullptr, &other), 2);
    // A known printer is still found, and a freed record makes room again.
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"printer 498", APPSEL_PREFERENCES, nullptr, &other), 0);
    ReleaseMapPrinter(map.Get(), L"Printer 10", nullptr, APPSEL_PREFERENCES, nullptr);
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"One too many", APPSEL_PREFERENCES, nullptr, &other), 0);
    EXPECT_STREQ(map.View()[10].szName, L"One too many");
}

TEST(SharedPrinterMap, UnterminatedAndOverlongNamesStayWithinTheirField) {
    CTestMap map;
    PrinterMapRecord* recs = map.View();
    const std::wstring full(520, L'A');
    wmemcpy(recs[0].szName, full.data(), 520);  // no terminator: runs into the unused bytes
    recs[0].wUnused = L'A';
    recs[1].szName[0] = kPrinterMapEndMark;
    HWND other = nullptr;
    EXPECT_EQ(CheckMapPrinter(map.Get(), std::wstring(519, L'A').c_str(), APPSEL_STATUS, nullptr, &other), 0);
    EXPECT_EQ(recs[1].szName[519], L'\0');
    EXPECT_EQ(recs[2].szName[0], kPrinterMapEndMark) << "the 519-character name took a record of its own";
    EXPECT_EQ(CheckMapPrinter(map.Get(), full.c_str(), APPSEL_STATUS, nullptr, &other), 2);
    ReleaseMapPrinter(map.Get(), full.c_str(), nullptr, APPSEL_STATUS, nullptr);
    EXPECT_EQ(recs[0].szName[0], L'A');
}

TEST(SharedPrinterMap, TwoProcessesSeeEachOthersRecords) {
    CTestMap map;
    CSlotWindow status;
    HWND other = nullptr;
    ASSERT_EQ(CheckMapPrinter(map.Get(), L"Shared printer", APPSEL_STATUS, status.Get(), &other), 0);

    // The child finds this process's live status window for the printer.
    EXPECT_EQ(RunChild(map.Name(), L"SHARED PRINTER", APPSEL_STATUS, status.Get()), 11u);
    // The child takes a record of its own; its window dies with it.
    EXPECT_EQ(RunChild(map.Name(), L"Child printer", APPSEL_TRAYICON, nullptr), 10u);
    EXPECT_STREQ(map.View()[1].szName, L"Child printer");
    EXPECT_NE(map.View()[1].hTrayWindow, 0u);
    CSlotWindow tray(kTrayWindowClass);
    EXPECT_EQ(CheckMapPrinter(map.Get(), L"Child printer", APPSEL_TRAYICON, tray.Get(), &other), 0);
    EXPECT_EQ(map.View()[1].hTrayWindow, Value(tray.Get()));
}

TEST(SharedPrinterMap, MultiExecuteCheckKeepsTheMappingForTheCaller) {
    const std::wstring port = L"KLVTESTPORT_" + std::to_wstring(GetCurrentProcessId());
    CSlotWindow prefs;
    HWND other = nullptr;
    HANDLE mapping = nullptr;
    EXPECT_EQ(MultiExecuteCheck(L"", port.c_str(), APPSEL_PREFERENCES, prefs.Get(), &other, &mapping), 0);
    ASSERT_NE(mapping, nullptr);
    CScopedHandle held(mapping);
    HANDLE second = nullptr;
    EXPECT_EQ(MultiExecuteCheck(nullptr, port.c_str(), APPSEL_PREFERENCES, nullptr, &other, &second), 1);
    CScopedHandle heldSecond(second);
    EXPECT_EQ(other, prefs.Get());
    ReleaseMapPrinter(mapping, L"", port.c_str(), APPSEL_PREFERENCES, prefs.Get());
    EXPECT_EQ(MultiExecuteCheck(L"", port.c_str(), APPSEL_STATUS, nullptr, &other, nullptr), 2);

    wchar_t name[MAX_PATH];
    EXPECT_EQ(GetMapFileName(port.c_str(), name), static_cast<int>(wcslen(kDefaultPrinterMapName)));
    EXPECT_STREQ(name, kDefaultPrinterMapName);
}

TEST(SharedPrinterMap, TrayProgramStoresItsWindowInTheMapOfItsClaim) {
    const std::wstring port = L"KLVTRAYPORT_" + std::to_wstring(GetCurrentProcessId());
    CTestMap map;
    HWND other = nullptr;
    ASSERT_EQ(CheckMapPrinterTray(map.Get(), port.c_str(), &other), 0);
    CSlotWindow tray(kTrayWindowClass);
    EXPECT_EQ(SethWindow(map.Get(), port.c_str(), tray.Get()), 0);
    // A second tray program for the port now finds the first one's window.
    EXPECT_EQ(CheckMapPrinterTray(map.Get(), port.c_str(), &other), 1);
    EXPECT_EQ(other, tray.Get());
    ReleaseMapPrinter(map.Get(), nullptr, port.c_str(), APPSEL_TRAYICON, tray.Get());
    EXPECT_EQ(SethWindow(map.Get(), port.c_str(), tray.Get()), -1) << "the record was freed";
    EXPECT_EQ(SethWindow(map.Get(), L"", tray.Get()), -1);
    EXPECT_EQ(SethWindow(nullptr, port.c_str(), tray.Get()), -1);
}

int main(int argc, char** argv) {
    int wargc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    if (wargv && wargc > 1 && std::wstring(wargv[1]) == kChildSwitch)
        return klvtest::MarkTheEnd(ChildMain(wargc, wargv));
    LocalFree(wargv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
