/*
 * Checks the chain from a printer or driver name to its install data, from there to the install
 * folder and profile, and on to the libraries and programs found through them. Most tests use the
 * sample printer; those that need other install data register a driver variant with edited text
 * and a printer on it for the length of the test. Some tests change state of the whole process,
 * such as the support host or the current folder, and put it back before they check results. Two
 * tests count imported calls to hold down the number of spooler and file accesses.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include "CDatReader.h"
#include "CDrvSettingDll.h"
#include "DriverPaths.h"
#include "ImportCounter.h"
#include "PrinterFixture.h"
#include "SamplePrinters.h"
#include "SupportHost.h"
#include "TestSupport.h"

using samples::kPrinter;
using std::wstring;

namespace {

constexpr wchar_t kDriver[] = L"KLV Sample Inkjet";
constexpr wchar_t kModel[] = L"KSI-100";
constexpr wchar_t kKey[] = L"Software\\Zorva\\KLV3\\Driver\\KLV Sample Inkjet";

// A path function's result and buffer.
struct PathResult {
    int result;
    wstring path;
};

// Works for the path functions that share one parameter order: buffer, size, driver, model,
// printer. GetDriverExePath takes two more names and is called directly.
template <typename F>
PathResult Call(F function, LPCWSTR driver, LPCWSTR model, LPCWSTR printer) {
    // The starting text makes a function that fails without clearing its buffer visible: the path
    // would read "untouched" where the tests expect an empty string.
    WCHAR buffer[MAX_PATH] = L"untouched";
    int result = function(buffer, MAX_PATH, driver, model, printer);
    return {result, buffer};
}

// Wine has no DeletePrinterDataW: values are only ever set.
bool SetKlvSetting(const wchar_t* printer, DWORD value) {
    // Writing printer data needs administrative access to the printer, which a handle opened with
    // default rights may lack.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer), &handle, &defaults)) return false;
    DWORD status = SetPrinterDataW(handle, const_cast<LPWSTR>(L"KLVSetting"), REG_DWORD,
                                   reinterpret_cast<LPBYTE>(&value), sizeof value);
    ClosePrinter(handle);
    return status == ERROR_SUCCESS;
}

}  // namespace

TEST(DriverDefinitions, AnsweredFromInstallDataByPrinterAndByDriver) {
    CDatReader reader;
    EXPECT_EQ(wstring(reader.GetPrivateRegString(kPrinter, kKey, L"ModelID")), L"KSI-100");
    EXPECT_EQ(wstring(reader.GetPrivateRegStringByDriver(kDriver, kKey, L"ModelID")), L"KSI-100");
    // Key path and value name are matched without regard to case, unlike the driver name further
    // down.
    EXPECT_EQ(
        wstring(reader.GetPrivateRegString(kPrinter, L"software\\zorva\\klv3\\driver\\klv sample inkjet", L"modelid")),
        L"KSI-100");
    EXPECT_EQ(wstring(reader.GetPrivateRegString(kPrinter, kKey, L"Z_KRUN")),
              samples::DriverDir() + L"\\KLVSMPL\\klvlaunch.EXE");
    EXPECT_EQ(reader.GetPrivateRegNumber(kPrinter, kKey, L"WardelType"), 1);
    EXPECT_EQ(wstring(reader.GetPrivateRegString(kPrinter, (kKey + wstring(L"\\InkOrder")).c_str(), L"InkTankType")),
              L"1");
    // A number that is not defined reads as -1, so it cannot be mistaken for a stored 0.
    EXPECT_EQ(reader.GetPrivateRegNumber(kPrinter, kKey, L"NoSuchValue"), -1);
    // Exact case counts when the driver is looked up by name for the install data.
    EXPECT_EQ(wstring(reader.GetPrivateRegStringByDriver(L"klv sample inkjet", kKey, L"ModelID")), L"");
    EXPECT_EQ(wstring(reader.GetPrivateRegString(L"No Such Printer", kKey, L"ModelID")), L"");
    EXPECT_EQ(wstring(reader.GetPrivateRegString(kPrinter, kKey, L"")), L"");
    EXPECT_EQ(wstring(CDatReader::GetSaDatPath(kPrinter)), samples::DriverDir() + L"\\KLVSMPL.DAT");
    EXPECT_EQ(wstring(CDatReader::GetDriverNameOfPrinter(kPrinter)), kDriver);

    WCHAR text[MAX_PATH];
    EXPECT_EQ(GetDriverRegString(text, MAX_PATH, L"ModelID", kDriver, kModel, kPrinter), 1);
    EXPECT_EQ(wstring(text), L"KSI-100");
    // "KSI-100" needs 8 characters with its terminator. A buffer of 4 gives 0 and an empty string,
    // not the cut text "KSI".
    EXPECT_EQ(GetDriverRegString(text, 4, L"ModelID", kDriver, kModel, kPrinter), 0);
    EXPECT_EQ(wstring(text), L"");
    // An empty model fails the lookup even though driver and printer are both known.
    EXPECT_EQ(GetDriverRegString(text, MAX_PATH, L"ModelID", kDriver, L"", kPrinter), 0);
    // Either name alone is enough to find the version; the other may be null.
    EXPECT_EQ(GetTqApiVersion(kDriver, nullptr), 4u);
    EXPECT_EQ(GetTqApiVersion(nullptr, kPrinter), 4u);
}

// Every lookup reads the install data again, but it asks the spooler for the printer's driver
// (its folder and data file) once.
TEST(DriverDefinitions, ALookupAsksTheSpoolerOnce) {
    // The local tag makes this counter a type of its own, distinct from the OpenPrinterW counter
    // of the next test, which has the same function type.
    struct OpenPrinterTag;
    klvtest::ImportCounter<OpenPrinterTag, decltype(::OpenPrinterW)> opens(GetModuleHandleW(nullptr), "winspool.drv",
                                                                           "OpenPrinterW");
    struct GetPrinterDriverTag;
    klvtest::ImportCounter<GetPrinterDriverTag, decltype(::GetPrinterDriverW)> drivers(
        GetModuleHandleW(nullptr), "winspool.drv", "GetPrinterDriverW");
    ASSERT_TRUE(opens.Ok() && drivers.Ok());
    const wstring inkOrderKey = kKey + wstring(L"\\InkOrder");
    // The reader entries build a new CDatReader for each lookup, so nothing held in an earlier
    // object can lower the counts. Each entry also checks its value, because a lookup that failed
    // early could otherwise pass with few calls.
    const struct {
        const char* name;
        std::function<bool()> lookup;
    } lookups[] = {
        {"string", [&] { return wstring(CDatReader().GetPrivateRegString(kPrinter, kKey, L"DepExe")) != L""; }},
        {"string of another key",
         [&] {
             return wstring(CDatReader().GetPrivateRegString(kPrinter, inkOrderKey.c_str(), L"InkTankType")) == L"1";
         }},
        {"number", [&] { return CDatReader().GetPrivateRegNumber(kPrinter, kKey, L"WardelType") == 1; }},
        {"install-data path",
         [&] { return wstring(CDatReader::GetSaDatPath(kPrinter)) == samples::DriverDir() + L"\\KLVSMPL.DAT"; }},
        {"driver folder", [&] { return wstring(CDatReader::GetDriverDirectory(kPrinter)) == samples::DriverDir(); }},
        {"data file", [&] { return wstring(CDatReader::GetDataFilePath(kPrinter)) != L""; }},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.name);
        // Both counters start from zero for each entry, so the expected 1 is for a single lookup
        // and not a running total.
        opens.Reset();
        drivers.Reset();
        EXPECT_TRUE(l.lookup());
        EXPECT_EQ(opens.Calls(), 1);
        // The driver's record fits the first buffer: its size is not asked first.
        EXPECT_EQ(drivers.Calls(), 1);
    }
}

// Several values from one reading of the install data: each as its own lookup gives it, with
// one question to the spooler and one opening of the file; a value not defined is empty.
TEST(DriverDefinitions, SeveralValuesComeFromOneReading) {
    const wstring inkOrderKey = kKey + wstring(L"\\InkOrder");
    // Four cases by position: a value of the driver's key, one of a subkey, an undefined one and
    // an empty name. The results are checked by the same positions.
    const DriverValueName names[] = {
        {kKey, L"DepExe"}, {inkOrderKey.c_str(), L"InkTankType"}, {kKey, L"NoSuchValue"}, {kKey, L""}};
    // Read before the counters are set up, so this separate lookup does not add to the counts
    // below.
    const wstring depExe(CDatReader().GetPrivateRegString(kPrinter, kKey, L"DepExe"));
    ASSERT_NE(depExe, L"");
    struct OpenPrinterManyTag;
    klvtest::ImportCounter<OpenPrinterManyTag, decltype(::OpenPrinterW)> opens(GetModuleHandleW(nullptr),
                                                                               "winspool.drv", "OpenPrinterW");
    struct CreateFileManyTag;
    klvtest::ImportCounter<CreateFileManyTag, decltype(::CreateFileW)> files(GetModuleHandleW(nullptr), "kernel32.dll",
                                                                             "CreateFileW");
    ASSERT_TRUE(opens.Ok() && files.Ok());
    const std::vector<CWStr> values = CDatReader().GetPrivateRegStrings(kPrinter, names);
    EXPECT_EQ(opens.Calls(), 1);
    EXPECT_EQ(files.Calls(), 1);
    // Asserted before indexing: there is one result for each name asked, and undefined names keep
    // their place as empty strings.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(wstring(values[0]), depExe);
    EXPECT_EQ(wstring(values[1]), L"1");
    EXPECT_EQ(wstring(values[2]), L"");
    EXPECT_EQ(wstring(values[3]), L"");
    // An unknown printer still gives four entries, all empty, so a caller can index the result
    // without checking the printer first.
    const std::vector<CWStr> none = CDatReader().GetPrivateRegStrings(L"No Such Printer", names);
    ASSERT_EQ(none.size(), 4u);
    for (const CWStr& value : none) EXPECT_EQ(wstring(value), L"");
}

TEST(DriverPaths, SampleDriverPaths) {
    wstring install = samples::InstallDir();
    // The install path ends in a backslash, which is why the names below are appended without one.
    EXPECT_EQ(Call(GetInstallPath, kDriver, kModel, kPrinter).path, install);
    EXPECT_EQ(Call(GetInstallPath, kDriver, kModel, nullptr).path, install);
    EXPECT_EQ(Call(GetProfilePath, kDriver, kModel, kPrinter).path, install + L"KLVSMPL.PRF");
    EXPECT_EQ(Call(GetPrnDllPath, kDriver, kModel, kPrinter).path, install + L"klvcore.dll");
    EXPECT_EQ(Call(GetBmpDllPath, kDriver, kModel, kPrinter).path, install + L"klvbmp.dll");
    // This path is expected with two backslashes in a row, one from the install path and one
    // before the name. The comparison is exact, so tidying the join would change the result
    // checked here.
    EXPECT_EQ(Call(GetStatusServicePath, kDriver, kModel, kPrinter).path, install + L"\\klvsrv1.EXE");
    // No profile section for an unknown model: no library.
    PathResult unknownModel = Call(GetPrnDllPath, kDriver, L"KSI-999", kPrinter);
    EXPECT_EQ(unknownModel.result, 0);
    EXPECT_EQ(unknownModel.path, L"");

    WCHAR out[MAX_PATH];
    EXPECT_EQ(GetDriverExePath(out, MAX_PATH, L"Z_KRUN", L"KLVSMPL.PRF", kDriver, kModel, kPrinter), 1);
    EXPECT_EQ(wstring(out), install + L"klvlaunch.EXE");  // the named program exists
    EXPECT_EQ(GetDriverExePath(out, MAX_PATH, L"Z_KENV", L"KLVSMPL.PRF", kDriver, kModel, kPrinter), 1);
    EXPECT_EQ(wstring(out), install + L"\\KLVSMPL.PRF");  // the named program is missing: the default file
    // Neither the named program nor the default file exists, so the result is 0 and the buffer is
    // emptied.
    EXPECT_EQ(GetDriverExePath(out, MAX_PATH, L"Z_KENV", L"missing.exe", kDriver, kModel, kPrinter), 0);
    EXPECT_EQ(wstring(out), L"");
}

TEST(DriverPaths, InstallPathForms) {
    const std::wstring noSlash = L"KLV Paths NoSlash";
    // The edit drops the closing backslash from the install folder in the install data. The path
    // must still come back with it, equal to samples::InstallDir().
    klvprinters::ScopedDriverVariant noSlashVariant(
        noSlash, klvprinters::SampleDataFileText(noSlash),
        samples::Replace(klvprinters::SampleInstallDataText(noSlash), "DRIVERDIR+\"\\KLVSMPL\\\"",
                         "DRIVERDIR+\"\\KLVSMPL\""));
    // Declared after the driver variant it uses and so destroyed before it; Windows refuses to
    // delete a driver while a printer still uses it.
    klvprinters::ScopedTestPrinter noSlashPrinter(L"KLV Paths NoSlash P", noSlash);
    const std::wstring missing = L"KLV Paths Missing";
    // Two separate edits are needed. The inner one matches the folder text only where a quote
    // follows its last backslash, so it leaves the profile entry alone; the outer one then moves
    // that entry to the missing folder too.
    klvprinters::ScopedDriverVariant missingVariant(
        missing, klvprinters::SampleDataFileText(missing),
        samples::Replace(samples::Replace(klvprinters::SampleInstallDataText(missing), "DRIVERDIR+\"\\KLVSMPL\\\"",
                                          "DRIVERDIR+\"\\NoSuchFolder\""),
                         "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\KLVSMPL\\KLVSMPL.PRF\"",
                         "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\NoSuchFolder\\KLVSMPL.PRF\""));
    klvprinters::ScopedTestPrinter missingPrinter(L"KLV Paths Missing P", missing);
    ASSERT_TRUE(noSlashVariant.Ok() && noSlashPrinter.Ok() && missingVariant.Ok() && missingPrinter.Ok());
    EXPECT_EQ(Call(GetInstallPath, L"KLV Paths NoSlash", kModel, L"KLV Paths NoSlash P").path, samples::InstallDir());

    PathResult noFolder = Call(GetInstallPath, L"KLV Paths Missing", kModel, L"KLV Paths Missing P");
    EXPECT_EQ(noFolder.result, 0);
    EXPECT_EQ(noFolder.path, L"");
    // No out buffer: 0 whether the folder exists or not.
    EXPECT_EQ(GetInstallPath(nullptr, MAX_PATH, L"KLV Paths Missing", kModel, L"KLV Paths Missing P"), 0);
    EXPECT_EQ(GetInstallPath(nullptr, MAX_PATH, kDriver, kModel, kPrinter), 0);
    // The profile file is missing: the model's value of the profile key is taken as it is.
    EXPECT_EQ(Call(GetProfilePath, L"KLV Paths Missing", kModel, L"KLV Paths Missing P").path,
              samples::InstallDir() + L"KLVSMPL.PRF");
    // For this model the fallback to the profile key finds no value either, so the call fails
    // where the sample model succeeded.
    PathResult noModelValue = Call(GetProfilePath, L"KLV Paths Missing", L"KSI-300", L"KLV Paths Missing P");
    EXPECT_EQ(noModelValue.result, 0);
    // Without an install folder the libraries have no known place: no path, never ".\name".
    EXPECT_EQ(Call(GetPrnDllPath, L"KLV Paths Missing", kModel, L"KLV Paths Missing P").result, 0);
    EXPECT_EQ(Call(GetStatusServicePath, L"KLV Paths Missing", kModel, L"KLV Paths Missing P").result, 0);
    EXPECT_EQ(wstring(ResolveDriverFilePath(L"utility\\x.dll", L"KLV Paths Missing", kModel, L"KLV Paths Missing P")),
              L"");
}

TEST(DriverPaths, ResourceLibraryFromLmwModuleOrProfile) {
    const std::wstring lmw = L"KLV Paths Lmw";
    // The added line names the German library relative to the driver folder:
    // "KLVSMPL\klvres_de.dll" there is the same file as klvres_de.dll in the install folder, which
    // is the path expected below.
    std::string data = samples::Replace(klvprinters::SampleDataFileText(lmw), "LMWModuleI=klvlmw.dll",
                                        "LMWModuleI=klvlmw.dll\r\nKLV3UIRESModuleI=KLVSMPL\\klvres_de.dll");
    klvprinters::ScopedDriverVariant lmwVariant(lmw, data, klvprinters::SampleInstallDataText(lmw));
    klvprinters::ScopedTestPrinter lmwPrinter(L"KLV Paths Lmw P", lmw);
    ASSERT_TRUE(lmwVariant.Ok() && lmwPrinter.Ok());
    EXPECT_EQ(Call(GetResPath, L"KLV Paths Lmw", kModel, L"KLV Paths Lmw P").path,
              samples::InstallDir() + L"klvres_de.dll");

    // The tray program has no LMW step: the profile's language choice decides.
    SetSupportHost(SupportHost::TrayProgram);
    PathResult tray = Call(GetResPath, L"KLV Paths Lmw", kModel, L"KLV Paths Lmw P");
    // Put back before the checks, because the host setting would otherwise carry over into later
    // calls and tests.
    SetSupportHost(SupportHost::Library);
    EXPECT_EQ(tray.result, 1);
    // Needs a user language that does not itself select the German library, since only then does a
    // different path show that the LMW step was skipped.
    EXPECT_NE(tray.path, samples::InstallDir() + L"klvres_de.dll");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // path begins with this prefix.
    EXPECT_EQ(tray.path.rfind(samples::InstallDir() + L"klvres_", 0), 0u);

    // An LMW answer that does not exist falls back to the profile.
    const std::wstring badLmw = L"KLV Paths BadLmw";
    klvprinters::ScopedDriverVariant badLmwVariant(
        badLmw,
        samples::Replace(klvprinters::SampleDataFileText(badLmw), "LMWModuleI=klvlmw.dll",
                         "LMWModuleI=klvlmw.dll\r\nKLV3UIRESModuleI=missing.dll"),
        klvprinters::SampleInstallDataText(badLmw));
    klvprinters::ScopedTestPrinter badLmwPrinter(L"KLV Paths BadLmw P", badLmw);
    ASSERT_TRUE(badLmwVariant.Ok() && badLmwPrinter.Ok());
    // The tray result serves as the reference, since it came from the profile's choice alone; a
    // missing LMW library must lead to the same path.
    EXPECT_EQ(Call(GetResPath, L"KLV Paths BadLmw", kModel, L"KLV Paths BadLmw P").path, tray.path);
}

// The language choice looks beside the profile; the library is taken from the install folder,
// in the library and in the tray program alike.
TEST(DriverPaths, ResourceLibraryLiesInTheInstallFolder) {
    klvtest::ScopedTempDir profileDir;
    const wstring profile = profileDir.File(L"KLVSMPL.PRF");
    ASSERT_TRUE(CopyFileW((samples::InstallDir() + L"KLVSMPL.PRF").c_str(), profile.c_str(), FALSE));
    for (const wchar_t* name : {L"klvres_en.dll", L"klvres_de.dll", L"klvres_ja.dll"})
        ASSERT_TRUE(klvtest::WriteFileText(profileDir.File(name), "no library"));
    const wstring driver = L"KLV Paths Own Profile";
    const wstring printerName = L"KLV Paths Own Profile P";
    klvprinters::ScopedDriverVariant variant(
        driver, klvprinters::SampleDataFileText(driver),
        samples::Replace(klvprinters::SampleInstallDataText(driver),
                         "REGENTER=DRV,\"Profile\",DRIVERDIR+\"\\KLVSMPL\\KLVSMPL.PRF\"",
                         "REGENTER=DRV,\"Profile\",\"" + std::string(profile.begin(), profile.end()) + "\""));
    klvprinters::ScopedTestPrinter printer(printerName, driver);
    ASSERT_TRUE(variant.Ok() && printer.Ok());
    // Proves that the moved profile is the one in use. If the sample's own profile were still
    // read, the loop below would pass without testing anything.
    ASSERT_EQ(Call(GetProfilePath, driver.c_str(), kModel, printerName.c_str()).path, profile);
    for (SupportHost host : {SupportHost::Library, SupportHost::TrayProgram}) {
        SetSupportHost(host);
        PathResult resource = Call(GetResPath, driver.c_str(), kModel, printerName.c_str());
        SetSupportHost(SupportHost::Library);
        EXPECT_EQ(resource.result, 1);
        EXPECT_EQ(resource.path.rfind(samples::InstallDir() + L"klvres_", 0), 0u) << resource.path;
    }
}

// A relative path the driver gives is taken below the install folder, never the current folder
// nor a folder above it.
TEST(DriverPaths, RelativeFilePathsResolveAgainstTheInstallFolder) {
    const wstring install = samples::InstallDir();
    // Each row pairs a path from the driver with its expected result, where empty means refused.
    // Single dots are dropped, as in "utility\.\x.dll", while "a..b" and ".x" stay because they
    // hold other characters. "..\KLVSMPL\klvbmp.dll" is refused although it would lead back into
    // the install folder: the steps are judged one by one, not by where the path ends.
    struct Case {
        const wchar_t* path;
        wstring expected;
    } cases[] = {
        {L".\\klvbmp.dll", install + L"klvbmp.dll"},
        {L"utility\\x.dll", install + L"utility\\x.dll"},
        {L"utility\\.\\x.dll", install + L"utility\\x.dll"},
        {L"a..b\\.x\\x.dll", install + L"a..b\\.x\\x.dll"},
        // A step made only of dots and blanks other than "." is refused, even where the path
        // would come back below the install folder.
        {L"..\\KLVSMPL\\klvbmp.dll", L""},
        {L"...\\klvbmp.dll", L""},
        {L"KLVSMPL\\...\\klvbmp.dll", L""},
        {L"utility/..../x.dll", L""},
        {L"utility\\. \\x.dll", L""},
        {L"utility\\ ..\\x.dll", L""},
        {L"...", L""},
        // Paths that leave the install folder are refused.
        {L"..\\klvbmp.dll", L""},
        {L"..\\..\\..\\..\\system32\\x.dll", L""},
        {L"utility\\..\\..\\x.dll", L""},
        {L"utility/../../x.dll", L""},
        {L"..\\KLVSMPLX\\klvbmp.dll", L""},
        {L".", L""},
        {L"utility\\..", L""},
        {L"C:\\windows\\system32\\x.dll", L"C:\\windows\\system32\\x.dll"},
        {L"C:\\windows\\...\\x.dll", L"C:\\windows\\...\\x.dll"},
        {L"klvbmp.dll", L"klvbmp.dll"},
        {L"\\x.dll", L"\\x.dll"},
        {L"C:x.dll", L"C:x.dll"},
        {L"", L""},
    };
    // Only paths relative to a folder are resolved. The full, bare, rooted and drive-relative
    // names in the last rows come back as given, so even "C:\windows\...\x.dll" keeps its dots.
    for (const Case& c : cases) {
        EXPECT_EQ(wstring(ResolveDriverFilePath(c.path, kDriver, kModel, kPrinter)), c.expected) << c.path;
    }

    WCHAR szOld[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szOld);
    // From the driver folder, "KLVSMPL\klvbmp.dll" names a real file. Taken below the install
    // folder, the same text would need a second KLVSMPL folder, so a successful load would mean
    // the current folder was searched.
    ASSERT_TRUE(SetCurrentDirectoryW(samples::DriverDir().c_str()));
    const CModuleOwner here = LoadDriverLibrary(L"KLVSMPL\\klvbmp.dll", kDriver, kModel, kPrinter);
    const CModuleOwner below = LoadDriverLibrary(L".\\klvbmp.dll", kDriver, kModel, kPrinter);
    // The old folder is restored before the assertion below, which would leave the test at once on
    // failure and keep the process in the driver folder.
    SetCurrentDirectoryW(szOld);
    EXPECT_FALSE(here.IsLoaded()) << "not taken from the current folder";
    ASSERT_TRUE(below.IsLoaded());
    WCHAR szLoaded[MAX_PATH] = {};
    GetModuleFileNameW(below.Get(), szLoaded, MAX_PATH);
    // Compared without case, because Windows may report a module's path in a different case from
    // the one it was asked for.
    EXPECT_EQ(lstrcmpiW(szLoaded, (install + L"klvbmp.dll").c_str()), 0) << szLoaded;
}

TEST(MonitorMask, KlvSettingValues) {
    klvprinters::ScopedTestPrinter printer(L"KLV Paths Mask");
    ASSERT_TRUE(printer.Ok());
    EXPECT_EQ(IsMonitorMasked(printer.Name().c_str()), 0);  // no value
    // The value 2 shows that only exactly 1 masks the monitor, not any nonzero number. Going from
    // 1 to 0 and back to 1 shows that a changed setting is seen by the next call.
    for (DWORD value : {1, 0, 2, 1}) {
        ASSERT_TRUE(SetKlvSetting(printer.Name().c_str(), value));
        EXPECT_EQ(IsMonitorMasked(printer.Name().c_str()), value == 1 ? 1 : 0) << value;
    }
    // A printer that does not exist counts as masked, while an empty name does not; the two must
    // not be merged into one failure case.
    EXPECT_EQ(IsMonitorMasked(L"No Such Printer"), 1);
    EXPECT_EQ(IsMonitorMasked(L""), 0);
}

TEST(CDrvSettingDll, LibraryAndHelpFile) {
    {
        CDrvSettingDll settings(kDriver, kModel, kPrinter, nullptr);
        EXPECT_TRUE(settings.IsEnabled());
        // The help file is asked for after closing, so GetHelpFile must not depend on the settings
        // library still being open.
        EXPECT_EQ(settings.Close(), 1);
        WCHAR profile[MAX_PATH];
        ASSERT_EQ(GetProfilePath(profile, MAX_PATH, kDriver, kModel, kPrinter), 1);
        wstring help = static_cast<LPCWSTR>(settings.GetHelpFile(profile));
        EXPECT_EQ(help.rfind(samples::InstallDir() + L"klvsmpl_", 0), 0u) << help;
        // Without a profile: the spooler's help file of the driver (Wine keeps it in the driver folder).
        EXPECT_EQ(wstring(settings.GetHelpFile(nullptr)), samples::DriverDir() + L"\\klvsmpl.chm");
    }
    // Without an install folder the library is looked for only in the program and system folders.
    CDrvSettingDll noInstall(L"KLV No Such Driver", kModel, L"No Such Printer", nullptr);
    EXPECT_FALSE(noInstall.IsEnabled());
    // With neither a profile nor a known driver there is no source for a help file, and the answer
    // is an empty string.
    EXPECT_EQ(wstring(noInstall.GetHelpFile(nullptr)), L"");
}
