/*
 * Tests how the process-wide printer information is refilled, how the per-user printer key is made
 * and completed, and the smaller readers that depend on them. A refill that makes a new key calls
 * the model library, which comes back through the exported PrSetRegDefaultValue and refills the
 * same pBaseInfo a second time before it writes the defaults. Registry keys, pBaseInfo and the
 * module state are shared by the tests, so the fixture clears the keys before and after each test
 * and resets the module state at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "CRegistryKey.h"
#include "CTrayCmdInfo.h"
#include "DriverRegistrySwitch.h"
#include "ImportHook.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "Owners.h"
#include "PrinterFixture.h"
#include "PrinterFunctions.h"
#include "PrinterInfoTestSupport.h"
#include "SupportHost.h"
#include "TestSupport.h"

using namespace klvtest;

// What the status-monitor library's own PrSetRegDefaultValue does when it is the model's
// library: refill this process's printer information, then fill the new key. The
// recording model library hands its calls on to this export of the test program.
extern "C" __declspec(dllexport) int WINAPI PrSetRegDefaultValue(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName,
                                                                 LPCWSTR lpszPortName, LPCWSTR lpszModelID, LPCWSTR) {
    const CWStr profile = ScopedPrnDllModel::ProfilePath().c_str();
    // Only -1 (a name is missing) stops here. A refill that ends with 0 still goes on to the key
    // lookup. The null arguments mean no given resource library and no report of a created key.
    if (pBaseInfo->SetPrinterInformation(lpszPrinterName, lpszDriverName, lpszPortName, lpszModelID, profile, nullptr,
                                         nullptr) == -1)
        return 1;
    wchar_t path[MAX_PATH];
    // The key must exist by now, since it is looked up by the printer's name; a printer without a
    // key gives a non-zero result and no defaults are written.
    if (GetTargetPrnKey(lpszPrinterName, 0, path, MAX_PATH) != 0) return 1;
    return SetRegDefaultValue(profile, lpszModelID, path);
}

namespace {

constexpr wchar_t kPrinter[] = L"KLV Info Printer";
constexpr wchar_t kPort[] = L"C:\\klvinfo.prn";

// The fields are copied into strings of their own, so a snapshot keeps its contents when a later
// refill overwrites pBaseInfo. The result is part of it, so a comparison covers the return value
// too.
struct Snapshot {
    int result;
    std::wstring profile, resource, bitmap, key, install, driverKey, utility;
};

// Reads pBaseInfo as it is at the call, so take the snapshot before the next refill; the caller
// passes in the result of the refill just done.
Snapshot Take(int result) {
    const CBaseInfo& info = *pBaseInfo;
    return {result,
            std::wstring(info.ProfileName),
            std::wstring(info.ResourceName),
            std::wstring(info.BmpResName),
            std::wstring(info.CurrentUserKey),
            std::wstring(info.InstallPath),
            std::wstring(info.KlvDriverKey),
            std::wstring(info.UtilityDllName)};
}

bool operator==(const Snapshot& a, const Snapshot& b) {
    return a.result == b.result && a.profile == b.profile && a.resource == b.resource && a.bitmap == b.bitmap &&
           a.key == b.key && a.install == b.install && a.driverKey == b.driverKey && a.utility == b.utility;
}

// Another process's writer of a monitoring key's ComStatus (1, 2, 3, ...): before every value
// write of the test's thread it writes once and the test's thread waits for that write, so that
// each write of the code under test meets one of its writes. Each time it first checks that the
// value is still the one it wrote last.
class ComStatusRival {
public:
    // Both events reset themselves, so one signal releases one wait and the two threads take
    // strict turns.
    explicit ComStatusRival(const std::wstring& keyPath)
        : m_key(HKEY_CURRENT_USER, keyPath.c_str(), FALSE, KEY_ALL_ACCESS),
          m_writeNow(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          m_written(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        s_pRival = this;
        // The object must be made on the thread whose registry writes are to be met, because the
        // hook compares against this id.
        s_dwTestThread = GetCurrentThreadId();
        m_writer = std::thread([this] { Run(); });
        m_hook.emplace(GetModuleHandleW(nullptr), "advapi32.dll", "RegSetValueExW", &WriteFirst);
    }
    ~ComStatusRival() {
        // The hook goes first, so that no write of the test's thread can wait for a writer that
        // has ended. The stop flag is set before the event, so the wake-up ends the loop instead
        // of causing one more write.
        m_hook.reset();
        m_stop = true;
        SetEvent(m_writeNow.Get());
        m_writer.join();
        s_pRival = nullptr;
    }
    ComStatusRival(const ComStatusRival&) = delete;
    ComStatusRival& operator=(const ComStatusRival&) = delete;

    bool Ok() const { return m_hook->Ok() && m_key.IsOpen() && m_writeNow && m_written; }
    DWORD Writes() const { return m_nWrites; }
    // Times the value was found other than the writer's last one.
    DWORD Overwrites() const { return m_nOverwrites; }

private:
    using Hook = ImportHook<ComStatusRival, decltype(::RegSetValueExW)>;

    static LSTATUS WINAPI WriteFirst(HKEY hKey, LPCWSTR lpszName, DWORD dwReserved, DWORD dwType, const BYTE* pData,
                                     DWORD cbData) {
        // The writer's own SetDWORD may come through this hook as well. The thread check lets it
        // pass; without it the writer would wait for an answer that only it can give.
        if (GetCurrentThreadId() == s_dwTestThread && s_pRival) {
            SetEvent(s_pRival->m_writeNow.Get());
            // The limit of 30 seconds turns a stuck writer into a failed expectation instead of a
            // test that hangs.
            EXPECT_EQ(WaitForSingleObject(s_pRival->m_written.Get(), 30000), WAIT_OBJECT_0) << "the writer answers";
        }
        // The caught write goes out after the rival's, so an outdated ComStatus in it would
        // replace the newer value and be found.
        return Hook::System()(hKey, lpszName, dwReserved, dwType, pData, cbData);
    }

    void Run() {
        DWORD dwLast = 0;
        while (WaitForSingleObject(m_writeNow.Get(), INFINITE) == WAIT_OBJECT_0 && !m_stop) {
            // Example: the writer stored 5 and the code under test puts back a 4 it had read
            // earlier; this round then finds 4 instead of 5 and counts one. A key without
            // ComStatus reads as 0, which equals the starting dwLast, so the first round counts
            // nothing.
            if (m_key.QueryDWORD(L"ComStatus", 0) != dwLast) ++m_nOverwrites;
            m_key.SetDWORD(L"ComStatus", ++dwLast);
            // Stored before the event is set, so the test's thread sees the new count as soon as
            // its own write goes on.
            m_nWrites = dwLast;
            SetEvent(m_written.Get());
        }
    }

    CRegistryKey m_key;
    CScopedHandle m_writeNow, m_written;
    std::atomic<bool> m_stop{false};
    std::atomic<DWORD> m_nWrites{0}, m_nOverwrites{0};
    std::thread m_writer;
    std::optional<Hook> m_hook;  // made once the writer runs, gone before it stops
    // The hook is a plain function without a context argument and finds its object here, so only
    // one rival can exist at a time.
    static inline ComStatusRival* s_pRival = nullptr;
    static inline DWORD s_dwTestThread = 0;
};

// The printer, a model section with defaults in the sample profile, and the printer's key as a
// failed creation leaves it: Name, Setting and Timer only.
struct KeyWithoutDefaults {
    klvprinters::ScopedTestPrinter printer{kPrinter};
    // The bars separate the entries of the model's section. ITEM012=1 ends up as the value 012 = 1
    // in the Notify subkey of the printer's key.
    ScopedPrnDllModel model{L"KSI-REC", L"klvprnrec.dll",
                            L"SoundNotifyEnable=1|TrayIconEnable=1|TrayIconSelected=2|ITEMNUM=1|ITEM012=1"};
    wchar_t path[MAX_PATH] = {};
    // This is more than a check: it makes the key and fills path, so it has to run once before
    // path is used.
    bool Ok() { return printer.Ok() && AddTargetPrnKey(kPrinter, 0, path) == 0; }
};

class PrinterInformation : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }
    void SetUp() override {
        // Keys left by an aborted run would be found instead of made, and the tests of a new
        // printer would then take the wrong path.
        ClearTargetKeys();
        PrnRecorder::Reset();
    }
    void TearDown() override {
        ClearTargetKeys();
        ResetModuleState();
    }

    // With a null dat the refill takes the profile that the driver's definitions name. A null
    // created means that the caller does not ask whether a key was made.
    int Refill(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR model, LPCWSTR dat = nullptr,
               LPCWSTR resource = nullptr, BOOL* created = nullptr) {
        return pBaseInfo->SetPrinterInformation(printer, driver, port, model, dat, resource, created);
    }
};

}  // namespace

TEST_F(PrinterInformation, MissingNamesGiveMinusOne) {
    const wchar_t* d = klvprinters::kSampleDriver;
    EXPECT_EQ(Refill(L"", d, kPort, L"KSI-100"), -1);
    EXPECT_EQ(Refill(kPrinter, nullptr, kPort, L"KSI-100"), -1);
    EXPECT_EQ(Refill(kPrinter, d, L"", L"KSI-100"), -1);
    // IsEnablePrnInfo reports how the last refill ended: -1 here, and 0 in the test whose driver
    // names no profile.
    EXPECT_EQ(pBaseInfo->IsEnablePrnInfo(), -1);
    EXPECT_EQ(Refill(kPrinter, d, kPort, L""), -1);
    // The names are checked before a key is made, so the model library is not reached.
    EXPECT_EQ(PrnRecorder::Calls(), 0u);
}

TEST_F(PrinterInformation, CompleteRefillFindsEveryPath) {
    klvprinters::ScopedTestPrinter printer(kPrinter);
    ASSERT_TRUE(printer.Ok());
    ScopedPrnDllModel model(L"KSI-REC", L"klvprnrec.dll", L"UTILITY=klvuty.dll|BmpDll=klvbmp.dll");
    // InstallPath is kept with its closing backslash, so the expected library paths are just this
    // text followed by the file name.
    const std::wstring install = klvprinters::SampleInstallDir() + L"\\";
    EXPECT_EQ(Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC"), 1);
    const Snapshot s = Take(1);
    EXPECT_EQ(s.profile, ScopedPrnDllModel::ProfilePath());
    EXPECT_EQ(s.resource, install + L"klvres_en.dll");
    EXPECT_EQ(s.bitmap, install + L"klvbmp.dll");
    EXPECT_EQ(s.install, install);
    EXPECT_EQ(s.driverKey, std::wstring(L"Software\\Zorva\\KLV3\\Driver\\") + klvprinters::kSampleDriver);
    EXPECT_EQ(s.utility, install + L"klvuty.dll");
    EXPECT_EQ(ReadUserString(s.key, L"Name"), kPrinter);
    EXPECT_EQ(std::wstring(pBaseInfo->PrinterName), kPrinter);
    EXPECT_EQ(std::wstring(pBaseInfo->PortName), kPort);

    // A given resource library counts as found; a given profile is used as it is.
    EXPECT_EQ(Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC", L"C:\\given.prf", L"C:\\none.dll"), 1);
    EXPECT_EQ(std::wstring(pBaseInfo->ProfileName), L"C:\\given.prf");
    EXPECT_EQ(std::wstring(pBaseInfo->ResourceName), L"C:\\none.dll");
}

TEST_F(PrinterInformation, FirstRefillOfANewPrinterEqualsTheSecond) {
    klvprinters::ScopedTestPrinter printer(kPrinter);
    ASSERT_TRUE(printer.Ok());
    ScopedPrnDllModel model(L"KSI-REC", L"klvprnrec.dll", L"TrayIconEnable=1|TrayIconSelected=2|ITEMNUM=1|ITEM012=1");
    ScopedTempDir dir;
    const std::wstring given = dir.File(L"given.prf");
    // The model's own section has no UTILITY entry and this file has no tray defaults. A utility
    // of given.dll therefore proves that the outer refill kept the given profile, and a
    // TrayIconSelected of 2 proves that the nested one used the driver's.
    WriteFileText(given, "[KSI-REC]\r\nUTILITY=given.dll\r\n");
    BOOL created = FALSE;
    // The nested refill (no resource path, the driver's profile) must not change this one.
    const int first =
        Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC", given.c_str(), L"C:\\given\\res.dll", &created);
    const Snapshot s1 = Take(first);
    EXPECT_TRUE(created);
    EXPECT_EQ(PrnRecorder::Calls(), 1u);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(s1.profile, given);
    EXPECT_EQ(s1.resource, L"C:\\given\\res.dll");
    EXPECT_EQ(s1.utility, klvprinters::SampleInstallDir() + L"\\given.dll");
    // The model library filled the key it was called for.
    EXPECT_EQ(ReadUserDword(s1.key, L"TrayIconSelected"), 2u);
    EXPECT_EQ(ReadUserDword(s1.key + L"\\Notify", L"012"), 1u);

    created = FALSE;
    // The key exists now, so no nested refill takes place. Equal snapshots show that the nested
    // one left no trace in the first result.
    const int second =
        Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC", given.c_str(), L"C:\\given\\res.dll", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(PrnRecorder::Calls(), 1u) << "the second refill calls nothing";
    EXPECT_TRUE(Take(second) == s1);
}

TEST_F(PrinterInformation, MissingProfileGivesZeroAndMakesNoKey) {
    klvprinters::ScopedTestPrinter printer(kPrinter);
    ASSERT_TRUE(printer.Ok());
    ScopedPrnDllModel model(L"KSI-REC", L"klvprnrec.dll");
    ASSERT_EQ(Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC"), 1);

    // A driver whose install data names no profile: the same files otherwise. The driver
    // registry library of the refill above is let go first, as a new refill would.
    DisableDriverRegistry();
    klvprinters::ScopedDriverVariant noProfile(
        L"KLV No Profile", "",
        DriverInstallData(L"KLV No Profile", "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\KLVSMPL\\\"\r\n"));
    klvprinters::ScopedTestPrinter bare(L"KLV Info No Profile", noProfile.Name());
    ASSERT_TRUE(noProfile.Ok() && bare.Ok());
    // The result 0 means that the names were complete but no profile was found. What does not
    // depend on the profile, such as the install path and the driver key, is filled all the same.
    EXPECT_EQ(Refill(L"KLV Info No Profile", L"KLV No Profile", kPort, L"KSI-NONE"), 0);
    EXPECT_EQ(pBaseInfo->IsEnablePrnInfo(), 0);
    EXPECT_TRUE(pBaseInfo->ProfileName.IsEmpty());
    EXPECT_EQ(std::wstring(pBaseInfo->PrinterName), L"KLV Info No Profile");
    EXPECT_EQ(std::wstring(pBaseInfo->InstallPath), klvprinters::SampleInstallDir() + L"\\");
    EXPECT_EQ(std::wstring(pBaseInfo->KlvDriverKey), L"Software\\Zorva\\KLV3\\Driver\\KLV No Profile");
    // A key made now would never get the model's defaults.
    EXPECT_TRUE(pBaseInfo->CurrentUserKey.IsEmpty());
    wchar_t path[MAX_PATH];
    EXPECT_EQ(GetTargetPrnKey(L"KLV Info No Profile", 0, path, MAX_PATH), 1);
    EXPECT_EQ(PrnRecorder::Calls(), 1u) << "only the first printer's key was filled";
    EXPECT_TRUE(pBaseInfo->BmpResName.IsEmpty()) << "nothing of the previous printer stays";
}

// A found key takes another path than a new one: the refill itself adds the missing values from
// the model's section, without calling the model library.
TEST_F(PrinterInformation, KeyWithoutDefaultsIsCompletedAtTheNextRefill) {
    KeyWithoutDefaults bare;
    ASSERT_TRUE(bare.Ok());
    const wchar_t* path = bare.path;
    // 7 is neither TRUE nor FALSE, so a write of either value would show.
    BOOL created = 7;
    EXPECT_EQ(Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC", nullptr, nullptr, &created), 1);
    EXPECT_EQ(created, 7) << "a found key leaves the flag alone";
    EXPECT_EQ(std::wstring(pBaseInfo->CurrentUserKey), path);
    EXPECT_EQ(PrnRecorder::Calls(), 0u) << "the defaults come from the model profile";
    EXPECT_EQ(ReadUserDword(path, L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(ReadUserDword(path, L"TrayIconEnable"), 1u);
    EXPECT_EQ(ReadUserDword(path, L"TrayIconSelected"), 2u);
    EXPECT_EQ(ReadUserDword(std::wstring(path) + L"\\Notify", L"012"), 1u);

    // A key with its three values and its Notify subkey is complete: nothing is added to it.
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, (std::wstring(path) + L"\\Notify").c_str(), L"012"), ERROR_SUCCESS);
    EXPECT_EQ(Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC"), 1);
    // 0xDEADBEEF is what ReadUserDword gives for an absent value. The refill looks at whether the
    // Notify subkey exists, not at what it holds, so the deleted 012 stays away.
    EXPECT_EQ(ReadUserDword(std::wstring(path) + L"\\Notify", L"012"), 0xDEADBEEFu)
        << "a complete key is left as it is";
    EXPECT_EQ(PrnRecorder::Calls(), 0u);

    // The user's own settings in a key that lacks one value: only that value is filled.
    CRegistryKey key(HKEY_CURRENT_USER, path, FALSE, KEY_ALL_ACCESS);
    ASSERT_EQ(RegDeleteValueW(key.GetHandle(), L"TrayIconEnable"), ERROR_SUCCESS);
    // The three settings differ from the section's defaults (0 against 1, 3 against 2, and 0
    // against 1 for 012), so a default written over one of them would be noticed.
    ASSERT_TRUE(key.SetDWORD(L"SoundNotifyEnable", 0));
    ASSERT_TRUE(key.SetDWORD(L"TrayIconSelected", 3));
    ASSERT_TRUE(CRegistryKey(HKEY_CURRENT_USER, (std::wstring(path) + L"\\Notify").c_str(), FALSE, KEY_ALL_ACCESS)
                    .SetDWORD(L"012", 0));
    EXPECT_EQ(Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC"), 1);
    EXPECT_EQ(ReadUserDword(path, L"TrayIconEnable"), 1u);
    EXPECT_EQ(ReadUserDword(path, L"SoundNotifyEnable"), 0u);
    EXPECT_EQ(ReadUserDword(path, L"TrayIconSelected"), 3u);
    EXPECT_EQ(ReadUserDword(std::wstring(path) + L"\\Notify", L"012"), 0u);
}

// A key's completion writes only what is missing: a value that another writer changes meanwhile
// (here ComStatus, as a polling host writes it) never goes back to an older one.
TEST_F(PrinterInformation, CompletionNeverWritesBackAValueAnotherWriterChanged) {
    KeyWithoutDefaults bare;
    ASSERT_TRUE(bare.Ok());
    const wchar_t* path = bare.path;
    CRegistryKey key(HKEY_CURRENT_USER, path, FALSE, KEY_ALL_ACCESS);
    // The key must have been made by Ok() before this line, because the rival opens it in its
    // constructor.
    ComStatusRival rival(path);
    ASSERT_TRUE(rival.Ok());
    constexpr int kCompletions = 60;
    for (int i = 0; i < kCompletions; ++i) {
        SCOPED_TRACE(i);
        // The first round finds a key without any defaults. Each later round makes the key
        // incomplete again by removing one value; a deletion is not a RegSetValueExW call and so
        // does not wake the rival.
        if (i > 0) ASSERT_EQ(RegDeleteValueW(key.GetHandle(), L"TrayIconEnable"), ERROR_SUCCESS);
        // Compared after the refill to prove that the two writers really met. Without that, a
        // count of zero overwrites would say nothing.
        const DWORD dwWrites = rival.Writes();
        EXPECT_EQ(Refill(kPrinter, klvprinters::kSampleDriver, kPort, L"KSI-REC"), 1);
        EXPECT_EQ(ReadUserDword(path, L"TrayIconEnable"), 1u) << "the missing value is filled";
        EXPECT_GT(rival.Writes(), dwWrites) << "the other writer wrote while the key was completed";
    }
    EXPECT_EQ(rival.Overwrites(), 0u);
    // Covers the last write of the run, which no further round of the rival looks at.
    EXPECT_EQ(ReadUserDword(path, L"ComStatus"), rival.Writes());
    EXPECT_EQ(ReadUserDword(path, L"Setting"), 0u);
    EXPECT_EQ(ReadUserDword(std::wstring(path) + L"\\Notify", L"012"), 1u);
}

TEST_F(PrinterInformation, OldLogonCommandFileIsDeletedOnlyWhenItIsACommandFile) {
    // The process id keeps the entry apart from real logon entries and from another run of the
    // tests.
    const std::wstring entry = L"KLV Info Logon " + std::to_wstring(GetCurrentProcessId());
    ScopedRegValue run(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", entry);
    ScopedTempDir dir;
    // The program path comes first in quotes and is longer than 260 bytes.
    const std::wstring program = dir.File(L"Z_K" + std::wstring(150, L'p') + L".EXE");
    WriteFileText(program, "program");
    // Named like a command file too, but it lies in a folder below the temporary folder, and that
    // alone has to protect it.
    const std::wstring other = dir.File(L"Z_Kother.tmp");
    WriteFileText(other, "x");

    // The library and the tray program both read the whole value.
    for (SupportHost host : {SupportHost::Library, SupportHost::TrayProgram}) {
        SetSupportHost(host);
        CTrayCmdInfo cmd;
        ASSERT_TRUE(cmd.Build(L"Printer", L"LPT1:", L"KSI-100"));
        // Build leaves the folder with its closing backslash and the bare file name, so the two
        // joined give the full path.
        const std::wstring commandFile = std::wstring(cmd.m_szTempFolder) + std::wstring(cmd.m_szFileName);
        run.SetString(L"\"" + program + L"\" /FU \"" + commandFile + L"\" /EF \"HKCU\"");
        DelOldIconRegFile(entry.c_str());
        EXPECT_FALSE(FileExists(commandFile));
        EXPECT_TRUE(FileExists(program));

        // A value naming any other file after /FU deletes nothing; nor does one without /F.
        run.SetString(L"\"" + program + L"\" /FU \"" + other + L"\"");
        DelOldIconRegFile(entry.c_str());
        EXPECT_TRUE(FileExists(other));
        ASSERT_TRUE(cmd.Build(L"Printer", L"LPT1:", L"KSI-100"));
        // This is a genuine command file, so only the missing switch keeps it from being deleted;
        // the test removes it itself.
        const std::wstring second = std::wstring(cmd.m_szTempFolder) + std::wstring(cmd.m_szFileName);
        run.SetString(L"\"" + second + L"\" /X");
        DelOldIconRegFile(entry.c_str());
        EXPECT_TRUE(FileExists(second));
        DeleteFileW(second.c_str());
    }
    // The host setting holds for the whole process, so it is put back for the tests that follow.
    SetSupportHost(SupportHost::Library);
}

// Both values are numbers stored as text. A filled debug value wins whatever its number, an empty
// one counts as absent and lets the Geo value through, and without either the result is -1. A
// caller therefore cannot tell a stored -1 from a missing nation.
TEST_F(PrinterInformation, NationPrefersTheDebugValue) {
    ScopedRegValue debug(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\Debug", L"Debug_Nation");
    ScopedRegValue geo(HKEY_CURRENT_USER, L"Control Panel\\International\\Geo", L"Nation");
    geo.SetString(L"94");
    debug.SetString(L"122");
    EXPECT_EQ(GetNation(), 122);
    debug.SetString(L"-1");
    EXPECT_EQ(GetNation(), -1) << "a stored -1 is the debug nation too";
    debug.SetString(L"");
    EXPECT_EQ(GetNation(), 94);
    geo.Delete();
    debug.Delete();
    EXPECT_EQ(GetNation(), -1);
}

TEST_F(PrinterInformation, IcJpKeyIsPreparedFromTheMachineDefaults) {
    ScopedTestKey machine(L"software\\Zorva\\KSI-ICJP IC_JP", HKEY_LOCAL_MACHINE);
    machine.SetDword(L"Initialize", 1);
    machine.SetDword(L"Disable", 3);
    const std::wstring key = L"Software\\KLVTest\\IcJp" + std::to_wstring(GetCurrentProcessId());
    // Set by hand in place of a refill, because the IC_JP key is looked for below the current
    // printer's key.
    pBaseInfo->CurrentUserKey = key.c_str();
    ScopedTestKey owner(key);
    {
        ScopedTestKey existing(key + L"\\IC_JP");
        int envCheck = 0;
        // An IC_JP key without EnvCheck: 1, and EnvCheck counts as 1.
        EXPECT_EQ(CheckIniFlagIC_JP(L"KSI-ICJP", &envCheck), 1);
        EXPECT_EQ(envCheck, 1);
        existing.SetDword(L"EnvCheck", 0);
        EXPECT_EQ(CheckIniFlagIC_JP(L"KSI-ICJP", &envCheck), 1);
        EXPECT_EQ(envCheck, 0);
    }

    int envCheck = 0;
    // The scoped IC_JP key is gone, so this call makes it and returns 0; a key that is already
    // there gives 1, as the repeated call below shows.
    EXPECT_EQ(CheckIniFlagIC_JP(L"KSI-ICJP", &envCheck), 0);
    EXPECT_EQ(envCheck, 1);
    // Initialize is not copied: the machine's 1 becomes 0 for the user, while Disable keeps its 3
    // and EnvCheck starts as 1.
    EXPECT_EQ(ReadUserDword(key + L"\\IC_JP", L"Initialize"), 0u);
    EXPECT_EQ(ReadUserDword(key + L"\\IC_JP", L"Disable"), 3u);
    EXPECT_EQ(ReadUserDword(key + L"\\IC_JP", L"EnvCheck"), 1u);
    EXPECT_EQ(CheckIniFlagIC_JP(L"KSI-ICJP", &envCheck), 1);
    // Without this the next call would find the user's key. With it gone, and no machine key for
    // that model to copy from, the result is -1.
    RegDeleteTreeW(HKEY_CURRENT_USER, (key + L"\\IC_JP").c_str());
    EXPECT_EQ(CheckIniFlagIC_JP(L"KSI-NO-MACHINE-KEY", &envCheck), -1);
}

TEST_F(PrinterInformation, TargetPrinterKeyMatchesTheNameExactly) {
    wchar_t path[MAX_PATH];
    ASSERT_EQ(AddTargetPrnKey(L"Exact Printer", 0, path), 0);
    wchar_t subkey[MAX_PATH] = {};
    EXPECT_TRUE(GetTargetPrinterKey(L"Exact Printer", subkey));
    // The fixture has cleared all target keys, so this printer gets the number zero. Only the name
    // of the subkey is returned, not the whole path that AddTargetPrnKey gives.
    EXPECT_STREQ(subkey, L"P0000000000000000");
    EXPECT_FALSE(GetTargetPrinterKey(L"exact printer", subkey));
}

TEST_F(PrinterInformation, ModelSettingsComeFromTheProfile) {
    ScopedTempDir dir;
    const std::wstring profile = dir.File(L"m.prf");
    WriteFileText(profile, "[M]\r\nINKCOLORNUM=6\r\nCommErrDisableTime=1500\r\n");
    LoadModelSettings(L"M", profile.c_str());
    EXPECT_EQ(pModelSettings->InkColorNum, 6);
    EXPECT_EQ(pModelSettings->SetupUtility, 0);
    EXPECT_EQ(pModelSettings->CommErrDisableTime, 1500);
    // The profile has no such section, so the ink count falls back to 4. The 6 of the model loaded
    // before must not stay.
    LoadModelSettings(L"Other", profile.c_str());
    EXPECT_EQ(pModelSettings->InkColorNum, 4);
    EXPECT_TRUE(pModelSettings->IsWinNT);
}

TEST_F(PrinterInformation, TargetPrinterOfTheInkOrderProgram) {
    // A printer belongs to the running program when its driver's DepExe entry names this very
    // executable, so the test driver is given the test program's own path, in capitals.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring upper(self);
    for (wchar_t& ch : upper) ch = towupper(ch);
    klvprinters::ScopedDriverVariant ownDriver(
        L"KLV Own DepExe", "",
        DriverInstallData(L"KLV Own DepExe", "REGENTER=DRV,\"DepExe\",\"" + std::string(upper.begin(), upper.end()) +
                                                 "\"\r\nREGENTER=DRV,\"ModelID\",\"KSI-100\"\r\n"));
    klvprinters::ScopedTestPrinter own(L"KLV Info Own", ownDriver.Name());
    klvprinters::ScopedTestPrinter sample(kPrinter);
    ASSERT_TRUE(ownDriver.Ok() && own.Ok() && sample.Ok());
    EXPECT_TRUE(IsMyTargetPrinter(L"KLV Info Own")) << "compared without regard to case";
    EXPECT_FALSE(IsMyTargetPrinter(kPrinter)) << "the sample driver names klvorder.EXE";
    EXPECT_FALSE(IsMyTargetPrinter(L"KLV Info Nowhere"));
    wchar_t driver[MAX_PATH] = L"junk";
    EXPECT_TRUE(QueryPrinterDriverName(L"KLV Info Own", driver));
    EXPECT_STREQ(driver, L"KLV Own DepExe");
    // A failed query empties the buffer, so the driver name found by the call before cannot be
    // mistaken for an answer.
    EXPECT_FALSE(QueryPrinterDriverName(L"KLV Info Nowhere", driver));
    EXPECT_STREQ(driver, L"");
}

TEST_F(PrinterInformation, StatusUrlNeedsTheProfileSwitchAndTheString) {
    ScopedTempDir dir;
    const std::wstring profile = dir.File(L"url.prf");
    // A value of 2 counts as switched off, so it is not enough for the entry to be non-zero.
    WriteFileText(profile, "[ON]\r\nEnableStatUrl=1\r\n[OFF]\r\nEnableStatUrl=2\r\n");
    const CModuleOwner strings = LoadInfoStrings();
    ASSERT_TRUE(strings.IsLoaded());
    SetStringModuleHandle(strings.Get());
    pBaseInfo->ProfileName = profile.c_str();
    CWStr url;
    pBaseInfo->ModelID = L"ON";
    EXPECT_TRUE(GetEnableStatUrl(url));
    EXPECT_EQ(std::wstring(url), L"https://status.zorva.example/");
    pBaseInfo->ModelID = L"OFF";
    EXPECT_FALSE(GetEnableStatUrl(url));
    // The handle belongs to strings, which lasts only for this test, so it must not stay set
    // afterwards. The model is switched back to ON so that only the absent module can explain the
    // last result.
    SetStringModuleHandle(nullptr);
    pBaseInfo->ModelID = L"ON";
    EXPECT_FALSE(GetEnableStatUrl(url)) << "no string module: no string";
}
