// The driver's libraries in the tray program: the utility items' calls on a worker thread and
// the bounded wait for them at the end, and the resource library, missing or given relative.
#include "TrayFrameFixture.h"

#include <string>
#include <thread>

#include "CUtyCall.h"
#include "CWorkerThread.h"
#include "DialogDriver.h"
#include "ImportCounter.h"
#include "Owners.h"
#include "Screenshot.h"

using namespace traytest;
using namespace trayframe;

namespace {

// The waits of the window's thread (the tray code is linked into this program).
struct WindowThreadWaitTag {};
using WindowThreadWaits = klvtest::ImportCounter<WindowThreadWaitTag, decltype(::WaitForSingleObject)>;

// Lets a blocked utility call go once the window's thread has begun to wait.
struct ReleaseOnWait {
    const WindowThreadWaits* waits;
    HANDLE hRelease;
};

void ReleaseWhenWaited(void* pContext) {
    const auto* release = static_cast<const ReleaseOnWait*>(pContext);
    PumpUntil([&] { return release->waits->Calls() > 0; }, 10000);
    SetEvent(release->hRelease);
}

// The utility library stand-in of this test: it logs its calls to a file of its own and holds
// each call until the test sets the event.
struct HeldUtilityCalls {
    explicit HeldUtilityCalls(const std::wstring& eventPrefix)
        : eventName(eventPrefix + L" " + std::to_wstring(GetCurrentProcessId())),
          release(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str())),
          logEnv(L"KLV_UTILITY_LOG", log),
          blockEnv(L"KLV_UTILITY_BLOCK", eventName) {}

    klvtest::ScopedTempDir dir;
    const std::wstring log = dir.File(L"utility.log");
    const std::wstring eventName;
    const CScopedHandle release;
    klvtest::ScopedEnv logEnv;
    klvtest::ScopedEnv blockEnv;
};

}  // namespace

TEST_F(TrayFrame, UtilityItemsRunOnAWorkerThreadOneAtATime) {
    const HeldUtilityCalls utility(L"KLV Tray Utility Block");
    const std::wstring& log = utility.log;
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));

    Command(921);
    ASSERT_TRUE(PumpUntil([&] { return ReadLog(log).find("UtPrintNozzleTestPatternW|") != std::string::npos; }, 15000));
    const std::string first = ReadLog(log);
    EXPECT_NE(first.find("UtPrintNozzleTestPatternW|KLV Tray Office|||"), std::string::npos) << first;
    EXPECT_EQ(first.find("|" + std::to_string(GetCurrentThreadId()) + "\n"), std::string::npos)
        << "not on the window's thread: " << first;
    Command(922);  // ignored while the first call runs

    // Destroying the window waits for the running call: the call is let go only once the
    // window's end has begun to wait, so an end that does not wait finds it still running.
    const WindowThreadWaits waits(GetModuleHandleW(nullptr), "kernel32.dll", "WaitForSingleObject",
                                  GetCurrentThreadId());
    ASSERT_TRUE(waits.Ok());
    ReleaseOnWait releaseOnWait{&waits, utility.release.Get()};
    CWorkerThread release;
    ASSERT_TRUE(release.Start(ReleaseWhenWaited, &releaseOnWait));
    DestroyWindow(m_app.Frame()->Window());
    EXPECT_GT(waits.Calls(), 0) << "the window's end did not wait";
    EXPECT_NE(ReadLog(log).find("UtPrintNozzleTestPatternW returns"), std::string::npos);
    // The window's end has waited for the last call started: the second item started none.
    EXPECT_EQ(ReadLog(log).find("UtCleanHeadW"), std::string::npos);
    release.Join();
    m_app.Close();
    Pump();

    // Id 11 calls the automatic cleaning; id 6 loads the library and calls nothing.
    ASSERT_TRUE(Start(L"/P \"KLV Tray Office\""));
    Command(926);
    Command(925);
    ASSERT_TRUE(PumpUntil([&] { return ReadLog(log).find("UtAutoCleanHeadW returns") != std::string::npos; }, 15000));
    EXPECT_EQ(ReadLog(log).find("UtSetupW"), std::string::npos);
}

// A utility call that does not end, in this program or in another one holding the printer's
// semaphore, delays the end only for the bounded wait; the end's clean-up follows.
TEST_F(TrayFrame, TheEndWaitsForAHungUtilityCallOnlyForABoundedTime) {
    const HeldUtilityCalls utility(L"KLV Tray Utility Hang");
    const std::wstring& log = utility.log;
    const CScopedHandle& release = utility.release;
    TrayTimings timings = ShortTimings();
    timings.dwUtyCallWaitMs = 100;
    const std::wstring semaphoreName = CUtyCall::SemaphoreName(kPrinter);

    for (const bool otherProgram : {true, false}) {
        SCOPED_TRACE(otherProgram ? "another program's call" : "this program's call");
        ResetEvent(release.Get());
        CScopedHandle held;  // the other program's hold of the printer's semaphore
        if (otherProgram) {
            held.Reset(CreateSemaphoreW(nullptr, 1, 1, semaphoreName.c_str()));
            ASSERT_EQ(WaitForSingleObject(held.Get(), 0), WAIT_OBJECT_0);
        }
        CTrayIconApp app(timings);
        ASSERT_TRUE(app.InitInstance(L"/P \"KLV Tray Office\"", GetModuleHandleW(nullptr)));
        HWND hWnd = app.Frame()->Window();
        PostMessageW(hWnd, WM_COMMAND, 921, 0);
        Pump();
        if (!otherProgram) {
            ASSERT_TRUE(
                PumpUntil([&] { return ReadLog(log).find("UtPrintNozzleTestPatternW|") != std::string::npos; }, 15000));
        }
        const CScopedHandle watch(OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, semaphoreName.c_str()));
        ASSERT_TRUE(watch.IsValid());

        // Should the end hang, the call is let go after a deadline and the test fails.
        const CScopedHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        bool rescued = false;
        std::thread rescuer([&] {
            if (WaitForSingleObject(ended.Get(), 20000) == WAIT_OBJECT_0) return;
            rescued = true;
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
            ASSERT_TRUE(PumpUntil([&] { return ReadLog(log).find("returns") != std::string::npos; }, 15000));
            EXPECT_EQ(WaitForSingleObject(watch.Get(), 15000), WAIT_OBJECT_0);
            ReleaseSemaphore(watch.Get(), 1, nullptr);
        }
    }
}

// A profile whose languages name a resource library that is nowhere: the program says so before
// it switches its icon off.
TEST_F(TrayFrame, AMissingResourceLibraryIsReported) {
    klvtest::ScopedTempDir dir;
    const std::wstring profile = dir.File(L"KLVSMPL.PRF");
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(InstallDir() + L"\\KLVSMPL.PRF");
    std::string text(bytes.begin(), bytes.end());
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
    const int iStarted = driver.Run([&] { return Start(L"/P \"" + printerName + L"\""); },
                                    [&](klvtest::DialogDriver& d) {
                                        HWND hBox = d.WaitForDialog(L"Zorva Kelvano 3");
                                        ASSERT_NE(hBox, nullptr);
                                        message = klvtest::DialogDriver::ItemText(hBox, 0xFFFF);
                                        klvtest::SaveScreenshot(L"trayicon_no_resource_library.png", hBox);
                                        klvtest::DialogDriver::PressButton(hBox, IDOK);
                                    });
    EXPECT_FALSE(iStarted);
    EXPECT_EQ(message, L"Could not find specified file.");
    wchar_t key[MAX_PATH] = {};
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
    const auto variant = TrayDriverVariant(L"KLV Tray Relative", {{"MNU,925", "\".\\KLVUTIL.DLL /U11\""}});
    ASSERT_TRUE(variant->Ok());
    const std::wstring printerName = L"KLV Tray Relative P";
    klvprinters::ScopedTestPrinter printer(printerName, L"KLV Tray Relative");
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Start(L"/P \"" + printerName + L"\""));
    Command(925);
    EXPECT_TRUE(PumpUntil([&] { return ReadLog(log).find("UtAutoCleanHeadW returns") != std::string::npos; }, 15000))
        << ReadLog(log);

    // A message box would stay until the deadline ends it.
    klvtest::DialogDriver driver(15000);
    EXPECT_TRUE(
        driver.Run([&] { return m_app.Frame()->LoadResDll(L".\\klvres_en.dll"); }, [](klvtest::DialogDriver&) {}));
    EXPECT_FALSE(driver.TimedOut());
    m_app.Close();
    RemoveMonitoringKey(printerName);
}
