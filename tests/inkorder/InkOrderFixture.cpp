/*
 * Gives the ink-order tests a working printer and the means to check what was started. The suite
 * setup installs the sample driver, adds one printer that the suite's tests share and reads its
 * port. Each test's setup then resets the module state and points pBaseInfo at that printer and at
 * the test's own monitoring key. The free helpers build status records, take recorded command
 * lines apart and count the command files in the temporary folder.
 */
#include "InkOrderFixture.h"

#include "DriverRegistrySwitch.h"
#include "ModuleState.h"
#include "TempCommandFile.h"

namespace inktest {

std::wstring InkOrderPrinter::s_printer = L"KLV Ink Order Printer";
std::wstring InkOrderPrinter::s_port;
std::unique_ptr<klvprinters::ScopedTestPrinter> InkOrderPrinter::s_scoped;

PrinterStatusData StatusWithInks(const std::vector<std::pair<BYTE, WORD>>& inks) {
    PrinterStatusData status;
    status.Reset();
    status.bInkCount = static_cast<BYTE>(inks.size());
    // Entries from index kMaxInks on are not copied, while bInkCount holds the size of the whole
    // list.
    for (size_t i = 0; i < inks.size() && i < kMaxInks; ++i) {
        status.bRemainingInk[i] = inks[i].first;
        status.wCodeSlots[i] = inks[i].second;
    }
    return status;
}

// Without a quoted program at the start both parts stay empty; with another separator or no final
// quote only the program is filled. For "C:\a.exe" /FU "C:\t.tmp" the closing quote is at 9, the
// separator has 7 characters, and the file is the 8 characters from 16.
CommandLineParts SplitCommandLine(const std::wstring& commandLine) {
    CommandLineParts parts;
    if (commandLine.empty() || commandLine[0] != L'"') return parts;
    size_t close = commandLine.find(L'"', 1);
    if (close == std::wstring::npos) return parts;
    parts.program = commandLine.substr(1, close - 1);
    const std::wstring middle = L"\" /FU \"";
    if (commandLine.compare(close, middle.size(), middle) != 0 || commandLine.back() != L'"') return parts;
    size_t start = close + middle.size();
    parts.file = commandLine.substr(start, commandLine.size() - 1 - start);
    return parts;
}

size_t CountCommandFiles() {
    size_t count = 0;
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW((GetTempFolderPath() + L"Z_K*.tmp").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE) return 0;
    // FindFirstFileW has already delivered the first match, so it is counted before the next one
    // is asked for.
    do {
        ++count;
    } while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
    return count;
}

// A failed ASSERT leaves this function at once, so the port is only read from a printer that was
// created.
void InkOrderPrinter::SetUpTestSuite() {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    s_scoped = std::make_unique<klvprinters::ScopedTestPrinter>(s_printer);
    ASSERT_TRUE(s_scoped->Ok());
    s_port = klvprinters::PrinterPort(s_printer);
    ASSERT_FALSE(s_port.empty());
}

void InkOrderPrinter::TearDownTestSuite() { s_scoped.reset(); }

std::wstring InkOrderPrinter::InstallFile(const std::wstring& name) {
    return klvprinters::SampleInstallDir() + L"\\" + name;
}

void InkOrderPrinter::SetUp() {
    // Tests start with the registry library switched off; one that needs it enables it itself.
    DisableDriverRegistry();
    UsePrinter(s_printer, kDriver, s_port);
}

void InkOrderPrinter::UsePrinter(const std::wstring& printer, const std::wstring& driver, const std::wstring& port) {
    ResetModuleState();
    CurrentDriverKey() = (L"software\\Zorva\\KLV3\\Driver\\" + driver).c_str();
    pBaseInfo->PrinterName = printer.c_str();
    pBaseInfo->DriverName = driver.c_str();
    pBaseInfo->PortName = port.c_str();
    pBaseInfo->ModelID = kModel;
    pBaseInfo->ProfileName = InstallFile(L"KLVSMPL.PRF").c_str();
    pBaseInfo->CurrentUserKey = m_monitorKey.Path().c_str();
}

void InkOrderPrinter::TearDown() {
    RestoreResourceModules();
    ResetModuleState();
}

std::wstring InkOrderPrinter::KeyTail() const {
    const std::wstring& path = m_monitorKey.Path();
    // Without a backslash find_last_of gives npos, which plus 1 wraps to 0, so the whole path is
    // returned.
    return path.substr(path.find_last_of(L'\\') + 1);
}

void InkOrderPrinter::ExpectStarted(const klvtest::ProgramRecord& record, const std::wstring& program,
                                    const std::wstring& text) const {
    CommandLineParts parts = SplitCommandLine(record.commandLine);
    EXPECT_EQ(parts.program, program) << record.commandLine;
    EXPECT_EQ(parts.file.rfind(GetTempFolderPath() + L"Z_K", 0), 0u) << record.commandLine;
    ASSERT_TRUE(record.hadCommandFile);
    EXPECT_EQ(klvtest::CommandFileText(record.commandFile), text);
    // Two bytes for each character and two more: a text of 10 characters makes a file of 22 bytes.
    EXPECT_EQ(record.commandFile.size(), 2 * text.size() + 2);
    EXPECT_FALSE(klvtest::FileExists(parts.file)) << "the program deleted its command file";
}

InkOrderTestLibraries::InkOrderTestLibraries() {
    // The version is the array index, so slots 0 and 2 stay unused. A failed load shows only
    // through Ok(), which a test has to check before it uses Get().
    for (int v : {1, 3}) {
        const std::wstring path = klvtest::TestbedDir() + L"\\inkorder\\klvinkv" + std::to_wstring(v) + L".dll";
        m_library[v] = CModuleOwner(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    }
}

}  // namespace inktest
