// The tray program's icon: the chosen image of the bitmap library, added again when the shell
// refused it, read again when a twin program hands over.
#include "TrayFrameFixture.h"

#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CModuleOwner.h"
#include "GdiObjects.h"
#include "Owners.h"
#include "TrayProcessSupport.h"

using namespace traytest;
using namespace trayframe;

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

namespace {

// The icon of the window as the shell holds it: a change that changes nothing succeeds only
// for an icon that the shell shows.

// Adds an icon for the window itself, so that the frame's own add is refused.
bool TakeIconPlace(HWND hWnd, BOOL bAdd) {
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
            ASSERT_TRUE(frame.SetNames(L"KSI-100", kPrinter, m_port.c_str(), klvprinters::kSampleDriver));
            HWND hWnd = frame.Window();
            ASSERT_TRUE(TakeIconPlace(hWnd, TRUE));
            EXPECT_EQ(frame.StartUp(), 1) << "a refused icon does not end the program";
            EXPECT_NE(frame.PopupMenu(), nullptr);
            ASSERT_TRUE(TakeIconPlace(hWnd, FALSE));
            ASSERT_FALSE(IconShown(hWnd));
            if (again == Again::ByTaskbar) {
                SendMessageW(hWnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
                EXPECT_TRUE(IconShown(hWnd));
                // Created again while the icon shows: it stays, and is removed at the end.
                SendMessageW(hWnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
                EXPECT_TRUE(IconShown(hWnd));
            } else {
                EXPECT_TRUE(PumpUntil([&] { return IconShown(hWnd); }, 10000));
            }
            EXPECT_EQ(frame.ShownIcon(), frame.Icon(0));
            DestroyWindow(hWnd);
            EXPECT_FALSE(IconShown(hWnd)) << "the icon goes with the window";
        }
        Pump();
    }
}

// Any program can post the icon's retry timer message: more of them than the retry has tries,
// posted while a refused icon waits for its next try, use up none of them, and the timer's own
// tick adds the icon once the shell takes it.
TEST_F(TrayFrame, ForgedIconRetryTimerMessagesLeaveTheRetryItsTries) {
    TrayTimings timings = ShortTimings();
    timings.dwIconRetryMs = 1000;
    timings.nIconRetries = 5;
    {
        CMainFrame frame(timings);
        ASSERT_TRUE(frame.Create(GetModuleHandleW(nullptr)));
        ASSERT_TRUE(frame.SetNames(L"KSI-100", kPrinter, m_port.c_str(), klvprinters::kSampleDriver));
        HWND hWnd = frame.Window();
        ASSERT_TRUE(TakeIconPlace(hWnd, TRUE));
        ASSERT_EQ(frame.StartUp(), 1);
        for (int i = 0; i < 30; ++i) PostMessageW(hWnd, WM_TIMER, TIMER_ICON_RETRY, 0);
        const auto timerMessageQueued = [&] {
            MSG msg;
            return PeekMessageW(&msg, hWnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
        };
        ASSERT_TRUE(PumpUntil([&] { return !timerMessageQueued(); }, 10000)) << "the forged messages are handled";
        ASSERT_TRUE(TakeIconPlace(hWnd, FALSE));
        EXPECT_TRUE(PumpUntil([&] { return IconShown(hWnd); }, 10000));
        DestroyWindow(hWnd);
    }
    Pump();
}

namespace {

// The pixels of an icon drawn at 16 x 16 over white.
std::vector<uint32_t> IconPixels(HICON hIcon) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pBits = nullptr;
    CCreatedDC dc(CreateCompatibleDC(nullptr));
    CBitmap bitmap(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0));
    if (!bitmap.IsValid() || !pBits) return {};
    CSelectObject select(dc, bitmap);
    PatBlt(dc, 0, 0, 16, 16, WHITENESS);
    DrawIconEx(dc, 0, 0, hIcon, 16, 16, 0, nullptr, DI_NORMAL);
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

// A second tray program for the printer, started as a process of its own, hands over to the
// running one: the running one reads the icon choice again and shows it; the second ends.
TEST_F(TrayFrame, ATwinProgramMakesTheRunningOneReadItsIconChoiceAgain) {
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    const CMainFrame& frame = *m_app.Frame();
    ASSERT_EQ(frame.ShownIcon(), frame.Icon(0));
    const DWORD two = 2;
    RegSetKeyValueW(HKEY_CURRENT_USER, MonitoringKey().c_str(), L"TrayIconSelected", REG_DWORD, &two, sizeof two);
    const TrayLog log;
    const TrayProcess twin(L"/P \"KLV Tray Office\"");
    ASSERT_TRUE(twin.Started());
    EXPECT_TRUE(PumpUntil([&] { return frame.ShownIcon() == frame.Icon(2); }, 30000));
    EXPECT_TRUE(twin.EndedCleanly(log, 20000));
    EXPECT_TRUE(IsWindow(frame.Window())) << "the running one stays";
}
