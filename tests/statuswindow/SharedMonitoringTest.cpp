// Shared-printer monitoring: when the shared box is offered, the status service installed,
// replaced and removed in the service manager, and the agent switched on OK.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>

#include "AgentFixture.h"
#include "CSharedPrinterMonitoring.h"
#include "DialogDriver.h"
#include "Owners.h"
#include "ProgramRecords.h"
#include "TestSupport.h"
#include "UserAdmin.h"

using klvagent::AgentDriverSpec;
using klvagent::ScopedAgentPrinter;
using klvtest::DialogDriver;

namespace {

constexpr wchar_t kModel[] = L"KSI-100";
constexpr wchar_t kServiceProgram[] = L"klvsrv1.EXE";
constexpr wchar_t kRouterKey[] = L"Software\\Zorva\\TQPrinter\\TQRequestRouter";
constexpr wchar_t kShare4Key[] = L"Software\\Zorva\\TQPrinter4\\SHARE4";
constexpr wchar_t kNwLinkKey[] = L"Enum\\Network\\NWLINK";
constexpr int kShared = CSharedPrinterMonitoring::IDC_SHARED;

// Path of the installed copy under the fixture's folder. It does not hold for a driver without a
// service name, whose program goes into the system directory.
std::wstring Destination() { return klvagent::ScopedStatusService::DestinationFolder() + L"\\" + kServiceProgram; }

FILETIME LastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// Moves a file's last-write time by whole days (negative: earlier).
void ShiftLastWrite(const std::wstring& path, int nDays) {
    ULARGE_INTEGER time;
    const FILETIME ft = LastWrite(path);
    time.LowPart = ft.dwLowDateTime;
    time.HighPart = ft.dwHighDateTime;
    // A FILETIME counts units of 100 ns, so one day is 24 * 3600 * 10000000 = 864000000000 units.
    // The cast comes first because that product does not fit an int. A negative product wraps when
    // it is added to the unsigned QuadPart, which gives the subtraction: -1 moves the time back by
    // exactly one day.
    time.QuadPart += static_cast<LONGLONG>(nDays) * 24 * 3600 * 10000000LL;
    const FILETIME shifted{time.LowPart, time.HighPart};
    // SetFileTime needs no more than the right to write attributes, so the contents are not opened
    // for writing.
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The two null arguments leave the creation and last-access times as they were.
    SetFileTime(h, nullptr, nullptr, &shifted);
    CloseHandle(h);
}

// A window with the shared box, as the preferences dialog has it.
class BoxWindow {
public:
    BoxWindow() {
        // The popup has no WS_VISIBLE, so nothing appears on the screen during a test; the box can
        // still be found and its enabled state read.
        m_hWnd =
            CreateWindowExW(0, L"STATIC", L"Preferences", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        // For a child window the menu argument carries the control id, which is how GetDlgItem
        // finds the box. The box starts enabled, so a disabled box in a test was disabled by the
        // code under test.
        CreateWindowExW(0, L"BUTTON", L"Shared", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 4, 4, 150, 20, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kShared)), nullptr, nullptr);
    }
    // Destroying the parent takes the box with it. DestroyWindow works only on the thread that
    // created the window, so a BoxWindow must end on the thread that made it.
    ~BoxWindow() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }
    bool BoxEnabled() const { return IsWindowEnabled(GetDlgItem(m_hWnd, kShared)) != FALSE; }

private:
    HWND m_hWnd;
};

// The members are built anew for each test. Printers and windows are locals of the test bodies, so
// they are gone before the service, store and records of the fixture end.
class SharedMonitoringTest : public ::testing::Test {
protected:
    // The wait dialog's first tick leaves the driver time to see the dialog.
    CSharedPrinterMonitoring Monitoring(const ScopedAgentPrinter& printer, LPCWSTR lpszService = L"KLVSRV1",
                                        DWORD dwPlatform = VER_PLATFORM_WIN32_NT) {
        // The object is built in place for the caller, either as a named local or as a temporary
        // that lives for a single call. Tests that need another model or longer polling construct
        // the class directly.
        return CSharedPrinterMonitoring(
            printer.Driver().c_str(), kModel, printer.Printer().c_str(), lpszService, dwPlatform,
            {.wait = {.uFirstTickMs = 300, .uAnswerLimitMs = 60000}, .dwServicePollMs = 20});
    }
    // The service program's starts so far, as switches (" /IS", " /R").
    std::vector<std::wstring> Switches(size_t count) {
        // Cuts the quoted program path off each recorded command line, so what remains starts with
        // a blank, as in " /IS". The records add up over a test, so each later call passes the
        // total so far: 1 after the install, 2 after the removal that follows.
        std::vector<std::wstring> switches;
        const std::wstring quoted = L"\"" + Destination() + L"\"";
        for (const auto& record : records.WaitFor(kServiceProgram, count)) {
            // Position 0 shows that the installed copy was started, by its full quoted path, and
            // not the source program in the driver's folder.
            EXPECT_EQ(0u, record.commandLine.find(quoted)) << record.commandLine;
            switches.push_back(record.commandLine.substr(quoted.size()));
        }
        return switches;
    }

    klvagent::ScopedStatusService service;
    klvagent::ScopedAgentStore store;
    klvtest::ProgramRecords records;
};

// Runs one whole cycle: not installed, running, stopped, removed. SetSRP returns kStarted for the
// install and for the removal alike, because it reports that the service program was started; the
// state of the service itself comes from ChkSRP.
TEST_F(SharedMonitoringTest, ServiceIsInstalledInTheServiceManagerAndRemoved) {
    ScopedAgentPrinter printer(L"Service Printer", {});
    ASSERT_TRUE(printer.Ok());
    CSharedPrinterMonitoring shared = Monitoring(printer);
    EXPECT_EQ(klvagent::ScopedStatusService::DestinationFolder(), std::wstring(shared.GetDestinationFolder()));
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, shared.ChkSRP());
    // The folder must be missing here, so that the program found in it later proves that SetSRP
    // made the folder too.
    ASSERT_FALSE(klvtest::FileExists(klvagent::ScopedStatusService::DestinationFolder()));

    EXPECT_EQ(CSharedPrinterMonitoring::kStarted, shared.SetSRP(TRUE));
    EXPECT_EQ(std::vector<std::wstring>{L" /IS"}, Switches(1));
    EXPECT_TRUE(klvtest::FileExists(Destination()));
    // The service manager starts the program with /SVC, while the install itself started it with
    // /IS.
    EXPECT_EQ(L"\"" + Destination() + L"\" /SVC", service.BinaryPath());
    EXPECT_EQ(CSharedPrinterMonitoring::kRunning, shared.ChkSRP());
    // Stopping the service separates kStopped from kRunning, and it makes the removal below start
    // from a stopped service.
    ASSERT_TRUE(service.Stop());
    EXPECT_EQ(CSharedPrinterMonitoring::kStopped, shared.ChkSRP());

    EXPECT_EQ(CSharedPrinterMonitoring::kStarted, shared.SetSRP(FALSE));
    EXPECT_EQ((std::vector<std::wstring>{L" /IS", L" /R"}), Switches(2));
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, shared.ChkSRP());
}

// Both the driver's definition and the argument leave the name empty. The class then falls back to
// its built-in name, and the destination becomes the system directory instead of a folder of its
// own.
TEST_F(SharedMonitoringTest, ServiceNameAndFolderWithoutADriverDefinition) {
    ScopedAgentPrinter printer(L"Service Default", {.serviceName = ""});
    ASSERT_TRUE(printer.Ok());
    CSharedPrinterMonitoring shared = Monitoring(printer, L"");
    EXPECT_STREQ(L"ZORVA_PM_RPCV2_01", shared.GetServiceName());
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(std::wstring(system), std::wstring(shared.GetDestinationFolder()));
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, shared.ChkSRP());
}

TEST_F(SharedMonitoringTest, InstallReportsEachFailure) {
    const std::wstring folder = klvagent::ScopedStatusService::DestinationFolder();
    struct Case {
        const char* label;
        std::string program;
        std::function<void()> prepare;
        int nResult;
    };
    // Each row spoils a different stage: reading the source, making the folder, copying, starting.
    // In the last row the copy succeeds, but the copied file is a profile and no program, so only
    // the start can fail.
    const Case cases[] = {
        {"missing program", "missing.EXE", [] {}, CSharedPrinterMonitoring::kSourceUnreadable},
        {"folder is a file", "", [&] { klvtest::WriteFileText(folder, "x"); }, CSharedPrinterMonitoring::kFolderFailed},
        {"destination is a folder", "", [&] { SHCreateDirectoryExW(nullptr, Destination().c_str(), nullptr); },
         CSharedPrinterMonitoring::kCopyFailed},
        {"program does not start", "KLVSMPL.PRF", [] {}, CSharedPrinterMonitoring::kStartFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The row before may have left a folder or a plain file under this name. DeleteTree clears
        // the one and DeleteFileW the other, and the call that does not apply may fail without
        // harm.
        klvtest::DeleteTree(folder);
        DeleteFileW(folder.c_str());
        // CreateDirectoryW makes a single level, here the parent, so that the row can put a file
        // where the folder belongs. It fails harmlessly when the parent is already there.
        CreateDirectoryW((folder.substr(0, folder.find_last_of(L'\\'))).c_str(), nullptr);
        c.prepare();
        ScopedAgentPrinter printer(L"Service Failure", {.serviceProgram = c.program});
        ASSERT_TRUE(printer.Ok());
        EXPECT_EQ(c.nResult, Monitoring(printer).SetSRP(TRUE));
        // Whichever stage failed, no service may be left registered.
        EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, service.State());
    }
    DeleteFileW(folder.c_str());
    ScopedAgentPrinter printer(L"Service Failure", {});
    // An empty model gives no source path at all, which is reported apart from a path that cannot
    // be read. The helper above passes kModel, hence the direct construction.
    EXPECT_EQ(CSharedPrinterMonitoring::kNoPath,
              CSharedPrinterMonitoring(printer.Driver().c_str(), L"", printer.Printer().c_str(), L"KLVSRV1",
                                       VER_PLATFORM_WIN32_NT)
                  .SetSRP(TRUE));
    // Reads what has been recorded without waiting for a number of starts: none of the failures
    // got as far as running the service program.
    EXPECT_TRUE(records.Read(kServiceProgram).empty());
}

// CompareSRPFile answers 0 when the installed copy is current, 1 when it has to be copied, and a
// negative value when the source cannot be compared. It also hands back the destination path, even
// when no file is there yet.
TEST_F(SharedMonitoringTest, InstalledCopyIsCurrentByItsLastWriteTime) {
    ScopedAgentPrinter printer(L"Service Compare", {});
    ASSERT_TRUE(printer.Ok());
    CSharedPrinterMonitoring shared = Monitoring(printer);
    const CWStr source = shared.GetSourcePath();
    ASSERT_FALSE(source.IsEmpty());
    CWStr destination;
    EXPECT_EQ(1, shared.CompareSRPFile(source, destination));  // missing
    EXPECT_EQ(Destination(), std::wstring(destination));
    SHCreateDirectoryExW(nullptr, klvagent::ScopedStatusService::DestinationFolder().c_str(), nullptr);
    // CopyFileW keeps the last-write time of the source, so a fresh copy compares as equal.
    ASSERT_TRUE(CopyFileW(source, Destination().c_str(), FALSE));
    EXPECT_EQ(0, shared.CompareSRPFile(source, destination));
    ShiftLastWrite(Destination(), -1);
    EXPECT_EQ(1, shared.CompareSRPFile(source, destination));
    // The copy was one day older, so two days forward make it one day newer than the source (-1 +
    // 2 = +1). A newer copy counts as current; only an older one is replaced.
    ShiftLastWrite(Destination(), 2);
    EXPECT_EQ(0, shared.CompareSRPFile(source, destination));
    // A copy that is open elsewhere is still compared by its times.
    HANDLE hOpen =
        CreateFileW(Destination().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(0, shared.CompareSRPFile(source, destination));
    CloseHandle(hOpen);
    // A source that is missing and a source path that is empty give different errors, -3 and -1.
    EXPECT_EQ(-3, shared.CompareSRPFile((klvprinters::SampleInstallDir() + L"\\missing.EXE").c_str(), destination));
    EXPECT_EQ(-1, shared.CompareSRPFile(L"", destination));
}

// UpdateSRP returns 0 when the copy is current and nothing was started. For an older copy it
// removes the service, replaces the program and installs again, and then returns the result of a
// start, kStarted.
TEST_F(SharedMonitoringTest, UpdateReplacesAnOlderCopyAndLeavesACurrentOne) {
    ScopedAgentPrinter printer(L"Service Update", {});
    ASSERT_TRUE(printer.Ok());
    CSharedPrinterMonitoring shared = Monitoring(printer);
    ASSERT_EQ(CSharedPrinterMonitoring::kStarted, shared.SetSRP(TRUE));
    // The list is not needed here; the call waits for the record of the install, so that the
    // starts of the update are counted after it.
    Switches(1);
    EXPECT_EQ(0, shared.UpdateSRP());
    ShiftLastWrite(Destination(), -1);
    EXPECT_EQ(CSharedPrinterMonitoring::kStarted, shared.UpdateSRP());
    EXPECT_EQ((std::vector<std::wstring>{L" /IS", L" /R", L" /IS"}), Switches(3));
    // The replaced program carries the time of the source again. That is why the next UpdateSRP
    // finds it current and returns 0.
    const FILETIME source = LastWrite(std::wstring(shared.GetSourcePath())), copy = LastWrite(Destination());
    EXPECT_EQ(0, CompareFileTime(&source, &copy));
    EXPECT_EQ(CSharedPrinterMonitoring::kRunning, shared.ChkSRP());
    EXPECT_EQ(0, shared.UpdateSRP());
    // Still three starts, so the last update ran nothing.
    EXPECT_EQ(3u, records.Read(kServiceProgram).size());
}

// Rights that let a holder put a file into a folder or change the folder.
constexpr ACCESS_MASK kWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA |
                                     FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The accounts of the item's access list whose allowing entries carry any of the rights, as SID
// strings; "unreadable" when the list cannot be read.
std::vector<std::wstring> AccountsOf(const std::wstring& path, ACCESS_MASK rights) {
    // pDacl points into the memory that sd owns, so sd has to live until the loop is done.
    PACL pDacl = nullptr;
    CLocalMemory<PSECURITY_DESCRIPTOR> sd;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl,
                              nullptr, sd.Receive()) != ERROR_SUCCESS)
        return {L"unreadable"};
    std::vector<std::wstring> accounts;
    // An item without a list leaves the result empty. The folder test therefore checks for an
    // empty result first, since a loop over no accounts would pass.
    for (DWORD i = 0; pDacl && i < pDacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* pAce = nullptr;
        // Only plain allowing entries are read, and they have the layout that the SidStart access
        // below relies on. Denying entries are skipped, so an account is listed even if another
        // entry denies it the same right.
        if (!GetAce(pDacl, i, reinterpret_cast<void**>(&pAce)) || pAce->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // One common bit is enough. The generic rights are part of the mask because an entry that
        // is only passed on to children can still hold them unmapped.
        if (!(pAce->Mask & rights)) continue;
        CLocalMemory<LPWSTR> sid;
        // The SID is stored inside the entry and begins at SidStart, so the address of that field
        // is the SID. An account with two matching entries appears twice.
        if (ConvertSidToStringSidW(&pAce->SidStart, sid.Receive())) accounts.push_back(sid.Get());
    }
    return accounts;
}

std::vector<std::wstring> WritersOf(const std::wstring& path) { return AccountsOf(path, kWriteRights); }

constexpr wchar_t kEveryone[] = L"S-1-1-0";

// Accounts of users who are no administrators: everyone, users, authenticated and interactive
// users, the creator-owner placeholder.
bool IsUserAccount(const std::wstring& sid) {
    // These are well-known group SIDs compared as whole strings; the SID of an individual account
    // gives false.
    for (LPCWSTR lpszUser : {kEveryone, L"S-1-5-32-545", L"S-1-5-11", L"S-1-5-4", L"S-1-3-0"}) {
        if (sid == lpszUser) return true;
    }
    return false;
}

// Gives the item an access list of its own, that of the descriptor string.
DWORD SetRights(const std::wstring& path, LPCWSTR lpszSddl) {
    // The descriptor owns the list that pDacl points to, so it must stay alive until the list has
    // been set. Errors come back as Win32 codes, which callers compare with ERROR_SUCCESS.
    CLocalMemory<PSECURITY_DESCRIPTOR> sd;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(lpszSddl, SDDL_REVISION_1, sd.Receive(), nullptr))
        return GetLastError();
    BOOL bPresent = FALSE, bDefaulted = FALSE;
    PACL pDacl = nullptr;
    GetSecurityDescriptorDacl(sd.Get(), &bPresent, &pDacl, &bDefaulted);
    return SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, pDacl, nullptr);
}

// The item's access list as a descriptor string; empty when it cannot be read.
std::wstring RightsOf(const std::wstring& path) {
    CLocalMemory<PSECURITY_DESCRIPTOR> sd;
    // The text form lets a test compare two lists as strings and hand a saved one back to
    // SetRights.
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, sd.Receive()) != ERROR_SUCCESS)
        return L"";
    CLocalMemory<LPWSTR> text;
    return ConvertSecurityDescriptorToStringSecurityDescriptorW(sd.Get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                text.Receive(), nullptr)
               ? std::wstring(text.Get())
               : L"";
}

bool Grants(const std::vector<std::wstring>& accounts, const std::wstring& sid) {
    return std::find(accounts.begin(), accounts.end(), sid) != accounts.end();
}

// The folder, everything in it and its parent: only administrators and the system may write.
// A folder or parent made by the install has the rights it was made with, which give everyone
// nothing (a folder made with default rights gives everyone reading); what was there before gets
// the rights, and what lies in it only what it inherits from them, none of its own.
TEST_F(SharedMonitoringTest, ServiceFolderIsWritableOnlyByAdministratorsAndTheSystem) {
    const std::wstring folder = klvagent::ScopedStatusService::DestinationFolder();
    const std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));
    // The order matters: the subfolder at index 1 must be made before the file at index 2, which
    // lies in it.
    const std::vector<std::wstring> contents = {folder + L"\\old.dat", folder + L"\\sub", folder + L"\\sub\\inner.dat"};
    struct Case {
        const char* label;
        bool bNewParent;
        const wchar_t* existingRights;  // a folder that is there before, with these rights and contents
    };
    // In "D:(A;OICI;FA;;;WD)" the single entry allows (A) everyone (WD) full file access (FA), and
    // files and folders below inherit it (OICI).
    const Case cases[] = {
        {"new folder and parent", true, nullptr},
        {"new folder", false, nullptr},
        {"folder and its contents open to everyone", false, L"D:(A;OICI;FA;;;WD)"},
    };
    {
        // A folder made with default rights gives everyone reading: the checks below can tell.
        const std::wstring plain = parent + L"-default";
        ASSERT_TRUE(SHCreateDirectoryExW(nullptr, plain.c_str(), nullptr) == ERROR_SUCCESS);
        // With this mask any file right counts, reading included, unlike WritersOf, which looks
        // for writing only.
        EXPECT_TRUE(Grants(AccountsOf(plain, GENERIC_ALL | FILE_ALL_ACCESS), kEveryone));
        klvtest::DeleteTree(plain);
    }
    // Starts are counted across the rows because the records are not cleared between them: the
    // first row uses 1 and 2, the second 3 and 4, the third 5 and 6.
    size_t nStarts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Deleting the parent takes the folder with it. For the other rows only the folder goes,
        // and the next line makes sure that the parent exists.
        klvtest::DeleteTree(c.bNewParent ? parent : folder);
        if (!c.bNewParent) SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
        if (c.existingRights) {
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
            ASSERT_TRUE(CreateDirectoryW(contents[1].c_str(), nullptr));
            ASSERT_TRUE(klvtest::WriteFileText(contents[0], "old") && klvtest::WriteFileText(contents[2], "inner"));
            // Every item gets the open entry itself, not just the folder. Changing the folder
            // alone would leave the files and the subfolder open through entries of their own.
            for (const std::wstring& item : {folder, contents[0], contents[1], contents[2]}) {
                EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetRights(item, c.existingRights)) << item;
                const std::vector<std::wstring> before = WritersOf(item);
                // Without an open item at the start, the checks after the install would pass even
                // if it changed nothing.
                ASSERT_TRUE(std::any_of(before.begin(), before.end(), IsUserAccount)) << "the fixture's item is open";
            }
        }
        ScopedAgentPrinter printer(L"Service Folder", {});
        ASSERT_TRUE(printer.Ok());
        ASSERT_EQ(CSharedPrinterMonitoring::kStarted, Monitoring(printer).SetSRP(TRUE));
        Switches(++nStarts);
        const std::vector<std::wstring> writers = WritersOf(folder);
        EXPECT_FALSE(writers.empty()) << "no access list read back";
        for (const std::wstring& sid : writers) EXPECT_FALSE(IsUserAccount(sid)) << "users may write: " << sid;
        // Exactly one entry is expected, so a list that names the system twice fails as well.
        EXPECT_EQ(1, std::count(writers.begin(), writers.end(), L"S-1-5-18")) << "the system keeps its rights";
        for (const std::wstring& item : c.existingRights ? contents : std::vector<std::wstring>{}) {
            for (const std::wstring& sid : WritersOf(item)) {
                EXPECT_FALSE(IsUserAccount(sid)) << "users may write " << item << ": " << sid;
            }
        }
        // A folder that the install made must not even let everyone read. This is stricter than
        // the check on writers, and it tells a folder created with its rights from one created
        // with the defaults.
        if (!c.existingRights) {
            EXPECT_FALSE(Grants(AccountsOf(folder, GENERIC_ALL | FILE_ALL_ACCESS), kEveryone))
                << "the folder was not made with its rights";
        }
        if (c.bNewParent) {
            EXPECT_FALSE(Grants(AccountsOf(parent, GENERIC_ALL | FILE_ALL_ACCESS), kEveryone))
                << "the parent was not made with the folder's rights";
        }
        // Removing the service returns the service manager to its starting state for the next row.
        ASSERT_EQ(CSharedPrinterMonitoring::kStarted, Monitoring(printer).SetSRP(FALSE));
        Switches(++nStarts);
    }
}

// Without a service name the program goes into the system directory, whose rights are the
// system's own: the install leaves them as they are (here opened to everyone, so that a change
// shows).
TEST_F(SharedMonitoringTest, InstallIntoTheSystemDirectoryLeavesItsRights) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    // The rights are saved before they are opened, because the end of the test sets them back from
    // this text.
    const std::wstring original = RightsOf(system);
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetRights(system, L"D:(A;OICI;FA;;;WD)"));
    // The opened list is read back instead of being compared with the string that was set, since
    // the system may write the same list in another form.
    const std::wstring open = RightsOf(system);
    ScopedAgentPrinter printer(L"Service System Folder", {.serviceName = ""});
    ASSERT_TRUE(printer.Ok());
    CSharedPrinterMonitoring shared = Monitoring(printer, L"");
    ASSERT_EQ(std::wstring(system), std::wstring(shared.GetDestinationFolder()));
    EXPECT_EQ(CSharedPrinterMonitoring::kStarted, shared.SetSRP(TRUE));
    EXPECT_EQ(CSharedPrinterMonitoring::kStarted, shared.SetSRP(FALSE));
    // Switches() cannot be used here: it expects the path in the fixture's service folder, and
    // this program was started from the system directory.
    EXPECT_EQ(2u, records.WaitFor(kServiceProgram, 2).size());
    // This comparison has to come before the original rights are set back on the next line.
    EXPECT_EQ(open, RightsOf(system));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetRights(system, original.c_str()));
    DeleteFileW((std::wstring(system) + L"\\" + kServiceProgram).c_str());
}

// The removal program may still run when the new program is copied over it: the update waits
// for it, and when the copy still fails, the old program is put back and installed again, so
// that the service is not left uninstalled.
TEST_F(SharedMonitoringTest, UpdateWhileTheRemovalStillRunsKeepsTheServiceInstalled) {
    ScopedAgentPrinter printer(L"Service Busy Update", {});
    ASSERT_TRUE(printer.Ok());
    // The held removal program removes the service within the wait for the service to go.
    CSharedPrinterMonitoring shared(printer.Driver().c_str(), kModel, printer.Printer().c_str(), L"KLVSRV1",
                                    VER_PLATFORM_WIN32_NT, {.wait = {}, .dwServicePollMs = 50, .nServicePolls = 100});
    // With 100 polls at 50 ms, the wait for the service to go can last about 5 seconds, against
    // the 20 ms polls of the other tests.
    ASSERT_EQ(CSharedPrinterMonitoring::kStarted, shared.SetSRP(TRUE));
    Switches(1);

    // The removal program ends as soon as it has removed the service: the new copy goes in.
    ShiftLastWrite(Destination(), -1);
    // Nothing holds the removal program here, so this is the ordinary course: remove, copy,
    // install. The held removal below is measured against it.
    EXPECT_EQ(CSharedPrinterMonitoring::kStarted, shared.UpdateSRP());
    EXPECT_EQ((std::vector<std::wstring>{L" /IS", L" /R", L" /IS"}), Switches(3));
    FILETIME source = LastWrite(std::wstring(shared.GetSourcePath())), copy = LastWrite(Destination());
    EXPECT_EQ(0, CompareFileTime(&source, &copy));
    EXPECT_EQ(CSharedPrinterMonitoring::kRunning, shared.ChkSRP());

    // The removal program keeps running past the update's wait: the old program is installed again.
    ShiftLastWrite(Destination(), -1);
    // The installed program and the source have the same bytes in this test, so the last-write
    // time is what tells the old program from a new copy. It is read after the shift, one day
    // before that of the source.
    const FILETIME old = LastWrite(Destination());
    // The process id keeps two test runs at the same time from sharing one event.
    const std::wstring holdName = L"klv-service-remove-hold-" + std::to_wstring(GetCurrentProcessId());
    // A manual-reset event stays set once it is signalled, so the removal program is let go even
    // if it starts to wait after SetEvent.
    const CScopedHandle hold(CreateEventW(nullptr, TRUE, FALSE, holdName.c_str()));
    ASSERT_TRUE(hold);
    int nResult = 0;
    {
        // Programs started within this block inherit the variable, and with it the name of the
        // event they wait for. Outside the block, removals run without being held.
        const klvtest::ScopedEnv holdRemoval(L"KLVSRV1_REMOVE_HOLD", holdName);
        nResult = shared.UpdateSRP();
        // The event is set only after UpdateSRP has returned. Set earlier, it would let the
        // removal program end, the copy would succeed, and the way back to the old program would
        // not be tested.
        SetEvent(hold.Get());
    }
    EXPECT_EQ(CSharedPrinterMonitoring::kStarted, nResult);
    const std::vector<std::wstring> switches = Switches(5);
    // The first three starts belong to the update before, so only those from index 3 are looked
    // at. The two new ones are a removal and one install, and their order is not checked.
    EXPECT_EQ(1, std::count(switches.begin() + 3, switches.end(), L" /IS")) << "the old program was started";
    EXPECT_EQ(CSharedPrinterMonitoring::kRunning, shared.ChkSRP());
    copy = LastWrite(Destination());
    EXPECT_EQ(0, CompareFileTime(&old, &copy)) << "the old program is in place";
    // The name with ".old" must be gone once the old program is back in its place.
    EXPECT_FALSE(klvtest::FileExists(Destination() + L".old"));
}

TEST_F(SharedMonitoringTest, SharedBoxIsOfferedByGenerationRouterAndAgentType) {
    // Stops the test without administrator rights, so that a disabled box in a row below comes
    // from the settings of that row.
    ASSERT_TRUE(IsUserAdmin());
    struct Case {
        const char* label;
        AgentDriverSpec spec;
        bool bRouterShared, bShare4, bSmart, bEnabled;
    };
    // The rows set the switches against each other, so that using the wrong one shows. Generation
    // 4 follows SHARE4 even when the router says otherwise, generations 1 and 2 follow the router,
    // and generation 3 stays disabled with both set. In the smart case only an agent type of 0
    // disables the box; an unset type does not.
    const Case cases[] = {
        {"4 with SHARE4", {}, false, true, false, true},
        {"4 without SHARE4", {}, true, false, false, false},
        {"3", {.nGeneration = 3}, true, true, false, false},
        {"2 shared router", {.nGeneration = 2}, true, false, false, true},
        {"2 local router", {.nGeneration = 2}, false, true, false, false},
        {"1 shared router", {.nGeneration = 1}, true, false, false, true},
        {"smart without agent", {.wardelType = 0}, false, true, true, false},
        {"smart, agent type unset", {.wardelType = std::nullopt}, false, true, true, true},
        {"not smart without agent", {.wardelType = 0}, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedAgentPrinter printer(L"Box Offer", c.spec);
        ASSERT_TRUE(printer.Ok());
        klvtest::ScopedTestKey router(kRouterKey, HKEY_LOCAL_MACHINE);
        router.SetString(L"TQP01", c.bRouterShared ? L"SHARE" : L"LOCAL");
        // The key has to exist only in the rows that ask for it. The optional stays empty in the
        // others and removes nothing at the end of the row.
        std::optional<klvtest::ScopedTestKey> share4;
        if (c.bShare4) share4.emplace(kShare4Key, HKEY_LOCAL_MACHINE);
        BoxWindow window;
        SharedBoxState box;
        Monitoring(printer).InitSharedCheck(window.Get(), nullptr, c.bSmart, box);
        EXPECT_EQ(c.bEnabled, window.BoxEnabled());
        // A hidden box is left alone.
        BoxWindow hidden;
        SharedBoxState hiddenBox{.bShown = FALSE};
        Monitoring(printer).InitSharedCheck(hidden.Get(), nullptr, c.bSmart, hiddenBox);
        // A new box is enabled, so this check tells most in the rows that disable the shown box:
        // there the hidden one must differ from it.
        EXPECT_TRUE(hidden.BoxEnabled());
    }
    // The agent never allowed monitoring and no service was installed: nothing was started.
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, service.State());
    EXPECT_TRUE(records.Read(kServiceProgram).empty());
}

TEST(UserAdminTest, ThreadAndProcessTokensAreAsked) {
    EXPECT_TRUE(IsUserAdmin());  // the process's token: Wine's user is an administrator
    // ImpersonateSelf gives the thread a copy of the process's token, so the second question is
    // answered from a thread token that the first one did not have.
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    EXPECT_TRUE(IsUserAdmin());  // the thread's own token
    // Ends the impersonation, so that later tests on this thread use the process's token again.
    RevertToSelf();
}

// Opening the dialog is enough to install or remove the service; no OK is involved. The state that
// the agent store holds for the printer decides which of the two happens.
TEST_F(SharedMonitoringTest, OpeningBringsTheServiceInLineWithTheAgent) {
    ScopedAgentPrinter printer(L"Box Service", {});
    ASSERT_TRUE(printer.Ok());
    klvtest::ScopedTestKey share4(kShare4Key, HKEY_LOCAL_MACHINE);
    BoxWindow window;
    SharedBoxState box;
    store.SetState(printer.Printer(), 1);  // the agent allows monitoring, no service: install
    Monitoring(printer).InitSharedCheck(window.Get(), nullptr, FALSE, box);
    EXPECT_EQ(std::vector<std::wstring>{L" /IS"}, Switches(1));
    EXPECT_EQ(CSharedPrinterMonitoring::kRunning, service.State());
    Monitoring(printer).InitSharedCheck(window.Get(), nullptr, FALSE, box);  // current: nothing
    store.SetState(printer.Printer(), 0);                                    // the agent stopped: remove
    Monitoring(printer).InitSharedCheck(window.Get(), nullptr, FALSE, box);
    // The exact list also covers the second opening above: a needless install there would stand
    // between " /IS" and " /R".
    EXPECT_EQ((std::vector<std::wstring>{L" /IS", L" /R"}), Switches(2));
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, service.State());
    EXPECT_TRUE(window.BoxEnabled());
}

TEST_F(SharedMonitoringTest, OkWithTheBoxUnchangedDoesNothing) {
    ScopedAgentPrinter printer(L"Ok Unchanged", {});
    ASSERT_TRUE(printer.Ok());
    BoxWindow window;
    // Both unchanged cases are tried, unticked and ticked. What counts is that the value equals
    // the one at opening, not the value itself.
    for (BOOL bValue : {FALSE, TRUE}) {
        const SharedBoxState box{.bSharedMonitoring = bValue, .bAllowedAtOpen = bValue};
        EXPECT_FALSE(Monitoring(printer).ApplyOnOK(window.Get(), klvprinters::SampleResourceLibrary().c_str(), box));
    }
    // An empty call list means that the agent was not even asked for its state.
    EXPECT_TRUE(store.Calls().empty());
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, service.State());
    EXPECT_TRUE(records.Read(kServiceProgram).empty());
}

TEST_F(SharedMonitoringTest, TickingSwitchesTheAgentOnAndInstallsTheServiceUntickingRemovesThem) {
    ScopedAgentPrinter printer(L"Ok Toggle", {});
    ASSERT_TRUE(printer.Ok());
    BoxWindow window;
    // Runs the OK step under a dialog driver whose second function expects the wait dialog to
    // appear. The first tick of 300 ms set in Monitoring() keeps that dialog up long enough to be
    // seen.
    auto apply = [&](const SharedBoxState& box) {
        DialogDriver driver(15000);
        return driver.Run(
            [&] {
                return Monitoring(printer).ApplyOnOK(window.Get(), klvprinters::SampleResourceLibrary().c_str(), box);
            },
            [](DialogDriver& d) { EXPECT_TRUE(d.WaitForDialog()); });
    };
    EXPECT_TRUE(apply({.bSharedMonitoring = TRUE, .bAllowedAtOpen = FALSE}));
    EXPECT_EQ(std::optional<DWORD>(1), store.State(printer.Printer()));
    EXPECT_EQ(std::vector<std::wstring>{L" /IS"}, Switches(1));
    EXPECT_EQ(CSharedPrinterMonitoring::kRunning, service.State());

    EXPECT_TRUE(apply({.bSharedMonitoring = FALSE, .bAllowedAtOpen = TRUE}));
    // The state must be an empty optional. A stored 0 would fail here, so unticking removes the
    // printer's entry and does not just clear it.
    EXPECT_FALSE(store.State(printer.Printer()));
    EXPECT_EQ((std::vector<std::wstring>{L" /IS", L" /R"}), Switches(2));
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, service.State());
    // The log covers both calls to apply. Each change to the agent is followed by a check, which
    // confirms it before the next step.
    EXPECT_EQ(L"InstallWardel CheckWardel StartWardel CheckWardel UninstallWardel CheckWardel", store.Entries());
}

TEST_F(SharedMonitoringTest, TickingThroughTheSetupProgramInstallsTheServiceOnItsAnswer) {
    ScopedAgentPrinter printer(L"Ok Setup", {.nGeneration = 2, .wardelType = 0});
    ASSERT_TRUE(printer.Ok());
    klvtest::ScopedRegValue installDir(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\TQAPIInfo", L"InstallDir");
    installDir.SetString(klvtest::TestbedDir() + L"\\tqapiinfo");
    BoxWindow window;
    DialogDriver driver(15000);
    // The second-generation agent still does not allow monitoring: the requested switch decides.
    EXPECT_TRUE(driver.Run(
        [&] {
            return Monitoring(printer).ApplyOnOK(window.Get(), klvprinters::SampleResourceLibrary().c_str(),
                                                 {.bSharedMonitoring = TRUE, .bAllowedAtOpen = FALSE});
        },
        [](DialogDriver& d) { EXPECT_TRUE(d.WaitForDialog()); }));
    const auto setup = records.WaitFor(L"tqapiset.exe", 1);
    // Stops the test before the first element is read from an empty list.
    ASSERT_EQ(1u, setup.size());
    EXPECT_NE(std::wstring::npos, setup[0].commandLine.find(L"  /Agt=On"));
    // The service is installed although this test never sets an allowing state in the store, so
    // the decision rests on the tick that was asked for.
    EXPECT_EQ(std::vector<std::wstring>{L" /IS"}, Switches(1));
    EXPECT_EQ(CSharedPrinterMonitoring::kRunning, service.State());
}

TEST_F(SharedMonitoringTest, WithoutTheWaitTemplateTheSwitchIsMadeAtOnce) {
    ScopedAgentPrinter printer(L"Ok No Template", {});
    ASSERT_TRUE(printer.Ok());
    BoxWindow window;
    // The bitmap library loads but has no template 111.
    const std::wstring bitmaps = klvprinters::SampleInstallDir() + L"\\klvbmp.dll";
    // No dialog driver is used, because without the template no dialog appears and the call
    // returns by itself.
    EXPECT_TRUE(Monitoring(printer).ApplyOnOK(window.Get(), bitmaps.c_str(),
                                              {.bSharedMonitoring = TRUE, .bAllowedAtOpen = FALSE}));
    // The same thread id shows that the agent was switched directly within the OK call and not by
    // a worker thread.
    for (const auto& call : store.Calls()) EXPECT_EQ(GetCurrentThreadId(), call.dwThreadId);
    EXPECT_EQ(std::optional<DWORD>(1), store.State(printer.Printer()));
    EXPECT_EQ(std::vector<std::wstring>{L" /IS"}, Switches(1));
    // A resource library that does not load switches nothing; the agent no longer allows monitoring,
    // so the service goes.
    store.SetState(printer.Printer(), 0);
    EXPECT_TRUE(Monitoring(printer).ApplyOnOK(window.Get(), L"", {.bSharedMonitoring = TRUE, .bAllowedAtOpen = FALSE}));
    EXPECT_EQ((std::vector<std::wstring>{L" /IS", L" /R"}), Switches(2));
}

// The key for NWLINK together with the Windows 9x platform and a first-generation agent makes up
// the refused case. The test goes through the tick, the opening of the dialog and OK in turn, with
// one object for all of them.
TEST_F(SharedMonitoringTest, Windows9xWithIpxRefusesTheTickAndSwitchesTheAgentOff) {
    ScopedAgentPrinter printer(L"Box 9x", {.nGeneration = 1, .wardelType = 0});
    ASSERT_TRUE(printer.Ok());
    klvtest::ScopedTestKey nwlink(kNwLinkKey, HKEY_LOCAL_MACHINE);
    klvtest::ScopedTestKey router(kRouterKey, HKEY_LOCAL_MACHINE);
    router.SetString(L"TQP01", L"SHARE");
    klvtest::ScopedRegValue installDir(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\TQAPIInfo", L"InstallDir");
    installDir.SetString(klvtest::TestbedDir() + L"\\tqapiinfo");
    CSharedPrinterMonitoring shared = Monitoring(printer, L"KLVSRV1", VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_TRUE(shared.IsNwLinkInstalled());
    CModuleOwner resource(klvprinters::SampleResourceLibrary().c_str());
    BoxWindow window;
    // Confirms the title of the message and presses OK. The function must return nothing, because
    // a failed ASSERT_TRUE leaves it with a plain return.
    auto answerMessage = [](DialogDriver& d) {
        HWND hBox = d.WaitForDialog();
        ASSERT_TRUE(hBox);
        EXPECT_EQ(L"KLV Status Monitor", DialogDriver::Text(hBox));
        DialogDriver::PressButton(hBox, IDOK);
    };
    DialogDriver driver(15000);
    EXPECT_FALSE(driver.Run([&] { return shared.OnSharedCheck(window.Get(), resource.Get(), TRUE); }, answerMessage));
    // Unticking runs without a driver: it shows no message that someone would have to answer.
    EXPECT_FALSE(shared.OnSharedCheck(window.Get(), resource.Get(), FALSE));

    // The box starts as ticked and allowed, so that both values can be seen to change. Opening the
    // dialog clears them together, which leaves an OK afterwards with nothing to switch.
    SharedBoxState box{.bSharedMonitoring = TRUE, .bAllowedAtOpen = TRUE};
    driver.Run(
        [&] {
            shared.InitSharedCheck(window.Get(), resource.Get(), FALSE, box);
            return 0;
        },
        answerMessage);
    EXPECT_FALSE(box.bSharedMonitoring);
    EXPECT_FALSE(box.bAllowedAtOpen);
    const auto setup = records.WaitFor(L"tqapiset.exe", 1);
    ASSERT_EQ(1u, setup.size());
    EXPECT_NE(std::wstring::npos, setup[0].commandLine.find(L"/Ret=WM:0;40a  /Agt=Off"));
    // On OK the agent is switched with the wait dialog, and the status service (an NT service)
    // is left alone.
    EXPECT_TRUE(driver.Run(
        [&] {
            return shared.ApplyOnOK(window.Get(), klvprinters::SampleResourceLibrary().c_str(),
                                    {.bSharedMonitoring = TRUE, .bAllowedAtOpen = FALSE});
        },
        [](DialogDriver& d) { EXPECT_TRUE(d.WaitForDialog()); }));
    // The count is a total: one start switched the agent off at opening, the second came from the
    // OK.
    EXPECT_EQ(2u, records.WaitFor(L"tqapiset.exe", 2).size());
    EXPECT_EQ(CSharedPrinterMonitoring::kNotInstalled, service.State());
    EXPECT_TRUE(records.Read(kServiceProgram).empty());
    // The later generations know nothing of IPX/SPX.
    ScopedAgentPrinter second(L"Box 9x Second", {.nGeneration = 2, .wardelType = 0});
    // The NWLINK key still exists at this point, so the answer turns on the generation and not on
    // the key alone.
    EXPECT_FALSE(Monitoring(second, L"KLVSRV1", VER_PLATFORM_WIN32_WINDOWS).IsNwLinkInstalled());
}

}  // namespace
