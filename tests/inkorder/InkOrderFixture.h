// A printer of the sample driver as the printer information's printer, a throw-away key as its
// monitoring key, and the program recorder's records of what was started.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CModuleOwner.h"
#include "PrinterFixture.h"
#include "PrinterStatusData.h"
#include "ProgramRecords.h"
#include "TestSupport.h"

namespace inktest {

inline constexpr wchar_t kDriver[] = L"KLV Sample Inkjet";
inline constexpr wchar_t kModel[] = L"KSI-100";

// The driver's IO_URL key below HKEY_LOCAL_MACHINE, for one test.
class ScopedIoUrlKey : public klvtest::ScopedTestKey {
public:
    explicit ScopedIoUrlKey(const std::wstring& driver = kDriver)
        : klvtest::ScopedTestKey(L"Software\\Zorva\\" + driver + L" IO_URL", HKEY_LOCAL_MACHINE) {}
};

// A status record with the inks given as {remaining ink, cartridge code}.
PrinterStatusData StatusWithInks(const std::vector<std::pair<BYTE, WORD>>& inks);

// One started program's command line split at its command file: the program path (between the
// first quotes) and the command file's path (between the quotes after " /FU ").
struct CommandLineParts {
    std::wstring program;
    std::wstring file;
};
CommandLineParts SplitCommandLine(const std::wstring& commandLine);

// The ink-order test libraries klvinkv1.dll and klvinkv3.dll, loaded as data files.
class InkOrderTestLibraries {
public:
    InkOrderTestLibraries();
    bool Ok() const { return m_library[1].IsLoaded() && m_library[3].IsLoaded(); }
    // The library of version 1 or 3.
    HMODULE Get(int version) const { return m_library[version].Get(); }

private:
    CModuleOwner m_library[4];
};

class InkOrderPrinter : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static const std::wstring& Printer() { return s_printer; }
    static const std::wstring& Port() { return s_port; }
    // The sample install folder's copy of a file.
    static std::wstring InstallFile(const std::wstring& name);
    // Makes another printer (with its own monitoring key) the printer information's printer.
    void UsePrinter(const std::wstring& printer, const std::wstring& driver, const std::wstring& port);
    // The last part of the monitoring key's path.
    std::wstring KeyTail() const;
    // Checks that a start of the program happened with the command file's exact text and that
    // the file was handed over in the temporary folder (and deleted by the program).
    void ExpectStarted(const klvtest::ProgramRecord& record, const std::wstring& program,
                       const std::wstring& text) const;

    klvtest::ScopedTestKey m_monitorKey;
    klvtest::ProgramRecords m_records;

private:
    static std::wstring s_printer, s_port;
    static std::unique_ptr<klvprinters::ScopedTestPrinter> s_scoped;
};

using klvtest::UrlRecorder;

// Z_K*.tmp files in the temporary folder (command files not handed over).
size_t CountCommandFiles();

}  // namespace inktest
