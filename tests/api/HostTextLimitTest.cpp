// Texts that a host hands the exports, at, just past and far past the size that the calls they
// reach take: one too long gets the export's failure result before it reaches any of them (a
// 600-character profile path once crashed the host in the system's profile code).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "CCheckGenuineCartridge.h"
#include "CGetPrinterStatus.h"
#include "DialogDriver.h"
#include "KlvCoreFixture.h"
#include "MonitorTargetKey.h"
#include "TestSupport.h"

namespace apitest {
namespace {

// The limits count characters without the terminating null. MAX_PATH is 260, so a path or name of
// 259 characters plus its null exactly fills a MAX_PATH buffer, and 260 is the first length
// refused. Printer names have the tighter limit: 220 passes and 221 does not.
constexpr size_t kPrinterLimit = 220;
constexpr size_t kPathLimit = MAX_PATH - 1;
// Applies to the driver, port and model names; the printer name is held to kPrinterLimit instead.
constexpr size_t kNameLimit = MAX_PATH - 1;
// Must stay above each of the limits, since the tests expect a refusal at this length for paths
// and names alike.
constexpr size_t kFarPast = 600;

// A copy of the file at a path of exactly the length given (in a folder of the temporary
// folder's tree, whose file name takes up what the folder leaves); empty when it cannot be made.
std::wstring CopyAtPathLength(const klvtest::ScopedTempDir& temp, const std::wstring& source, size_t chars,
                              const std::wstring& extension) {
    // The result of creating the folder is not checked: a second call finds it already there, and
    // a folder that could not be made shows up as a failed copy below.
    const std::wstring folder = temp.File(std::wstring(40, L'd'));
    CreateDirectoryW(folder.c_str(), nullptr);
    // Everything but the file name's stem: folder, backslash and extension. With a folder path of
    // 80 characters and ".PRF" this is 85, so a path of 259 characters gets a stem of 174.
    const size_t used = folder.size() + 1 + extension.size();
    // The lengths are unsigned, so without this check a folder path that is too long would wrap
    // the subtraction below to a huge count. Equality is refused too, as it would leave the stem
    // empty.
    if (chars <= used) return L"";
    const std::wstring path = folder + L"\\" + std::wstring(chars - used, L'f') + extension;
    return CopyFileW(source.c_str(), path.c_str(), FALSE) && path.size() == chars ? path : L"";
}

// A path of the length given that names nothing.
std::wstring PathOfLength(size_t chars) { return L"C:\\" + std::wstring(chars - 3, L'p'); }

// Gives each test a printer with a simulated status reply, the loaded library, and a real profile
// and resource library. With those good values in place, a test can make one argument too long at
// a time and put the refusal down to that argument.
class HostTextLimits : public ::testing::Test {
protected:
    void SetUp() override {
        // The script below is keyed by this printer's name, so the set-up stops here if the
        // printer could not be made.
        ASSERT_TRUE(printer.Ok());
        tqsim::PrinterSimulatorScript script;
        script.Printer(printer.Name()).DeviceId(kDeviceId).Channel(kChannelLocal, 7).Status(TextReply("ST:04;"));
        ASSERT_TRUE(sim.Apply(script));
        ASSERT_NE(core.Module(), nullptr);
        profile = klvprinters::SampleInstallDir() + L"\\KLVSMPL.PRF";
        resource = klvprinters::SampleResourceLibrary();
    }
    // Starts monitoring with the fixture's printer and returns the start's result. The session is
    // ended whatever that result was, so that one row of a table leaves no session open for the
    // next.
    int MonitoringStart(const std::wstring& profilePath, const std::wstring& resourcePath) {
        const int iResult =
            core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                   L"KSI-100", profilePath.c_str(), resourcePath.c_str(), nullptr);
        core.PrMonitoringEnd();
        return iResult;
    }

    // Declared first and therefore destroyed last: the simulation outlasts the printer and the
    // library that use it.
    tqsim::ScopedPrinterSimulator sim;
    SessionPrinter printer{L"KLV Api Text Limits"};
    KlvCore core;
    klvtest::ScopedTempDir temp;
    std::wstring profile, resource;
};

TEST_F(HostTextLimits, PathsLongerThanTheSystemsPathsGetTheFailureResult) {
    // At the limit: a real profile and resource library at paths of exactly 259 characters.
    const std::wstring profileAt = CopyAtPathLength(temp, profile, kPathLimit, L".PRF");
    const std::wstring resourceAt = CopyAtPathLength(temp, resource, kPathLimit, L".dll");
    // An empty path means the copy failed. Passing it on would test an empty argument, not one at
    // the limit.
    ASSERT_FALSE(profileAt.empty());
    ASSERT_FALSE(resourceAt.empty());
    LPCWSTR p = printer.Name().c_str(), d = printer.Driver().c_str(), o = printer.Port().c_str();
    // Each row lengthens one path and keeps the other arguments good. The calls run only in the
    // loop below, and a path built inside a call lives until that export returns.
    const struct {
        const char* what;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"start, profile at the limit", [&] { return MonitoringStart(profileAt, resource); }, 0},
        {"start, profile just past", [&] { return MonitoringStart(PathOfLength(kPathLimit + 1), resource); }, 1},
        {"start, profile far past", [&] { return MonitoringStart(PathOfLength(kFarPast), resource); }, 1},
        {"start, resource at the limit", [&] { return MonitoringStart(profile, resourceAt); }, 0},
        {"start, resource just past", [&] { return MonitoringStart(profile, PathOfLength(kPathLimit + 1)); }, 1},
        {"start, resource far past", [&] { return MonitoringStart(profile, PathOfLength(kFarPast)); }, 1},
        {"defaults, profile at the limit",
         [&] { return core.PrSetRegDefaultValue(p, d, o, L"KSI-100", profileAt.c_str()); }, 0},
        {"defaults, profile just past",
         [&] { return core.PrSetRegDefaultValue(p, d, o, L"KSI-100", PathOfLength(kPathLimit + 1).c_str()); }, 1},
        {"defaults, profile far past",
         [&] { return core.PrSetRegDefaultValue(p, d, o, L"KSI-100", PathOfLength(kFarPast).c_str()); }, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;
}

TEST_F(HostTextLimits, WindowExportsRefuseLongPathsBeforeAnyWindow) {
    LPCWSTR p = printer.Name().c_str(), d = printer.Driver().c_str(), o = printer.Port().c_str();
    // 260 and 600 characters. Neither names an existing file, but the rows at the limit in the
    // test above show that length alone does not cause a refusal.
    const std::wstring justPast = PathOfLength(kPathLimit + 1), farPast = PathOfLength(kFarPast);
    auto view = core.Get<int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT)>(
        "PrStartView");
    ASSERT_NE(view, nullptr);
    // There is no result column because each of these calls must return 1.
    const struct {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"view, profile just past",
         [&] { return view(0, p, d, o, L"KSI-100", justPast.c_str(), resource.c_str(), nullptr, 0); }},
        {"view, resource far past",
         [&] { return view(0, p, d, o, L"KSI-100", profile.c_str(), farPast.c_str(), nullptr, 0); }},
        {"preferences, profile far past",
         [&] { return core.PrStartPreference(p, d, o, L"KSI-100", farPast.c_str(), resource.c_str()); }},
        {"preferences, resource just past",
         [&] { return core.PrStartPreference(p, d, o, L"KSI-100", profile.c_str(), justPast.c_str()); }},
    };
    for (const auto& c : cases) {
        // A window that opens all the same is ended at the deadline, which fails the test.
        klvtest::DialogDriver driver;
        // The empty callback answers nothing, so a result of 1 has to come from the export itself.
        // Each row has its own driver and so its own deadline.
        EXPECT_EQ(driver.Run(c.call, [](klvtest::DialogDriver&) {}), 1) << c.what;
    }
}

TEST_F(HostTextLimits, NamesLongerThanTheirLimitGetTheFailureResultAndMakeNoKey) {
    const std::wstring o = printer.Port(), d = printer.Driver();
    // Takes strings so that a row can build an overlong name in place; the temporaries outlive the
    // call that reads their characters.
    auto release = [&](const std::wstring& name, const std::wstring& driver, const std::wstring& port,
                       const std::wstring& model) {
        return core.PrReleaseRegistry(name.c_str(), driver.c_str(), port.c_str(), model.c_str());
    };
    const std::wstring longPrinter(kPrinterLimit + 1, L'n'), farPrinter(kFarPast, L'n');
    // A printer whose name has as many characters as a printer name may have.
    const klvprinters::ScopedTestPrinter atLimit(std::wstring(kPrinterLimit, L'n'), d);
    // The row with the printer name at the limit expects success, so it needs an installed printer
    // with a name of 220 characters, not just a string of that length.
    ASSERT_TRUE(atLimit.Ok());
    // One name per row breaks its limit. The expected value differs by export, because each
    // reports failure in its own way: 1 for release, defaults and start, -1 for the web link, and
    // a named error code for the genuine check and the status.
    const struct {
        const char* what;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"release, model at the limit", [&] { return release(printer.Name(), d, o, std::wstring(kNameLimit, L'm')); },
         0},
        {"release, model just past", [&] { return release(printer.Name(), d, o, std::wstring(kNameLimit + 1, L'm')); },
         1},
        {"release, port at the limit",
         [&] { return release(printer.Name(), d, std::wstring(kNameLimit, L'o'), L"KSI-100"); }, 0},
        {"release, port far past", [&] { return release(printer.Name(), d, std::wstring(kFarPast, L'o'), L"KSI-100"); },
         1},
        {"release, driver just past",
         [&] { return release(printer.Name(), std::wstring(kNameLimit + 1, L'v'), o, L"KSI-100"); }, 1},
        {"release, printer at the limit", [&] { return release(atLimit.Name(), d, atLimit.Port(), L"KSI-100"); }, 0},
        {"release, printer just past", [&] { return release(longPrinter, d, o, L"KSI-100"); }, 1},
        {"release, printer far past", [&] { return release(farPrinter, d, o, L"KSI-100"); }, 1},
        {"defaults, printer just past",
         [&] { return core.PrSetRegDefaultValue(longPrinter.c_str(), d.c_str(), o.c_str(), L"KSI-100", nullptr); }, 1},
        {"start, printer far past",
         [&] {
             // Called directly because the fixture's MonitoringStart passes the fixture printer's
             // own name.
             return core.PrMonitoringStart(nullptr, farPrinter.c_str(), d.c_str(), o.c_str(), L"KSI-100", L"", L"",
                                           nullptr);
         },
         1},
        {"web link, printer just past",
         [&] {
             int size = 0;
             return core.PrGetGoZorvaUrl(longPrinter.c_str(), d.c_str(), o.c_str(), L"KSI-100", 6, L"", &size, nullptr);
         },
         -1},
        {"genuine check, printer just past",
         [&] {
             ULONGLONG code = 0;
             DWORD size = 0;
             return core.Get<int(WINAPI*)(LPCWSTR, ULONGLONG*, BYTE*, DWORD*)>("PrCheckGenuineCartridgeW")(
                 longPrinter.c_str(), &code, nullptr, &size);
         },
         GENUINE_ERR_NO_PRINTER},
        {"status, printer far past",
         [&] {
             HGLOBAL hStatus = nullptr;
             return core.Get<int(WINAPI*)(LPCWSTR, HGLOBAL*, BYTE*)>("PrGetPrinterStatus2")(farPrinter.c_str(),
                                                                                            &hStatus, nullptr);
         },
         GPS_ERR_NO_PRINTER},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;
    // A refused name never reached the refill, which would have made it a monitoring key.
    wchar_t path[MAX_PATH];
    // Has to follow the loop, since it looks for what those calls may have left behind. A nonzero
    // result is the lookup failing for the name of 221 characters.
    EXPECT_NE(GetTargetPrnKey(longPrinter.c_str(), 0, path, MAX_PATH), 0);
}

}  // namespace
}  // namespace apitest
