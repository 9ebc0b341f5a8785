// Starting the tray program and its logon entry: the command line, the command file's bytes,
// the command-line fallback, and the Run value's form, replacement and removal.
#include <gtest/gtest.h>

#include <string>

#include "PrinterFixture.h"
#include "TrayProgramStart.h"
#include "TrayTestSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kDriver[] = L"KLV Tray Start";
constexpr wchar_t kModel[] = L"KSI-100";

// One driver variant serves the whole suite, while the printer, its port text and a clean Run
// value are made anew for each test. The expected texts are built from the same members that the
// tests pass to the calls, so both sides always name the same printer and port.
class TrayStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(klvprinters::InstallSampleDriver());
        // Z_KICN is replaced so that a start made through this driver runs klvtrayrec.EXE, whose
        // command line and command file the tests read back from its records.
        s_driver = TrayDriverVariant(kDriver, {{"Z_KICN", "DRIVERDIR+\"\\KLVSMPL\\klvtrayrec.EXE\""}});
        ASSERT_TRUE(s_driver->Ok());
    }
    void SetUp() override {
        ASSERT_TRUE(m_printer.Ok());
        m_port = klvprinters::PrinterPort(m_printer.Name());
        // A value left by a run that was broken off would otherwise be taken for one this test
        // wrote.
        DeleteRunValue(m_printer.Name());
    }
    void TearDown() override { DeleteRunValue(m_printer.Name()); }

    std::wstring Program() const { return InstallDir() + L"\\klvtrayrec.EXE"; }
    // The order /P, /O, /M is part of what is checked, one option a line with a bare line feed
    // after each; /R comes last and only for a removal.
    std::wstring Expected(bool remove) const {
        return L"/P \"" + m_printer.Name() + L"\"\n/O \"" + m_port + L"\"\n/M \"" + kModel + L"\"\n" +
               (remove ? L"/R\n" : L"");
    }

    // The fixture object of the last test, and with it the printer that uses the driver, is
    // already destroyed here. The driver must outlast its printers, since Windows does not delete
    // a driver that a printer still uses.
    static void TearDownTestSuite() { s_driver.reset(); }

    static inline std::unique_ptr<klvprinters::ScopedDriverVariant> s_driver;
    // The name has 14 characters, the number that the command-line test expects after /P.
    klvprinters::ScopedTestPrinter m_printer{L"KLV Tray Laser", kDriver};
    std::wstring m_port;
};

// Makes the temporary-files folder one that cannot be written for one scope.
struct UnwritableTempFolder {
    // Both variables are set because the system's lookup of the temporary folder takes TMP first
    // and falls back to TEMP.
    klvtest::ScopedEnv tmp{L"TMP", L"C:\\klv-no-such-folder"};
    klvtest::ScopedEnv temp{L"TEMP", L"C:\\klv-no-such-folder"};
};

}  // namespace

TEST_F(TrayStart, StartsTheTrayProgramWithACommandFile) {
    for (int bAdd : {1, 0}) {
        SCOPED_TRACE(bAdd);
        klvtest::ProgramRecords records;
        ASSERT_TRUE(StartTrayIconExe(bAdd, m_printer.Name().c_str(), kDriver, m_port.c_str(), kModel));
        const klvtest::ProgramRecord start = WaitForStart(records, L"klvtrayrec.EXE");
        const std::wstring& line = start.commandLine;
        const std::wstring file = CommandFileOf(line);
        EXPECT_EQ(line, L"\"" + Program() + L"\" /FU \"" + file + L"\"");
        EXPECT_EQ(file.find(L'\\'), std::wstring::npos) << "the bare name; the tray program finds it";
        EXPECT_EQ(file.substr(0, 3), L"Z_K");
        // Compared byte for byte: a byte order mark, a closing NUL or a carriage return in the
        // file would fail here.
        EXPECT_EQ(start.commandFile, Utf16(Expected(bAdd == 0)));
    }
}

TEST_F(TrayStart, PutsTheOptionsOnTheCommandLineWhenNoFileCanBeWritten) {
    for (int bAdd : {1, 0}) {
        SCOPED_TRACE(bAdd);
        klvtest::ProgramRecords records;
        {
            // Only the start runs with the unwritable folder; the environment is restored before
            // the record is waited for.
            UnwritableTempFolder temp;
            ASSERT_TRUE(StartTrayIconExe(bAdd, m_printer.Name().c_str(), kDriver, m_port.c_str(), kModel));
        }
        // Here /P and /O carry the length of the text that follows, while /M has none: a port
        // LPT1: would give /O5 "LPT1:".
        EXPECT_EQ(WaitForStart(records, L"klvtrayrec.EXE").commandLine,
                  L"\"" + Program() + L"\" /P14 \"KLV Tray Laser\" /O" + std::to_wstring(m_port.size()) + L" \"" +
                      m_port + L"\" /M \"KSI-100\"" + (bAdd ? L"" : L" /R"));
    }
}

// The start fails for a driver that does not exist, and the number of Z_K files in the temporary
// folder must be the same before and after it. Files that were there already therefore do no harm,
// but another process adding or removing one in between would change the result.
TEST_F(TrayStart, AProgramThatDoesNotStartLeavesNoCommandFile) {
    const std::wstring before = klvtest::TempFolder();
    WIN32_FIND_DATAW fd;
    auto count = [&] {
        int n = 0;
        HANDLE h = FindFirstFileW((before + L"\\Z_K*").c_str(), &fd);
        // No match gives no search handle, so there is nothing to close and the count is zero.
        if (h == INVALID_HANDLE_VALUE) return 0;
        // FindFirstFileW has already delivered the first match, so it is counted before the next
        // is asked for.
        do ++n;
        while (FindNextFileW(h, &fd));
        FindClose(h);
        return n;
    };
    const int files = count();
    EXPECT_FALSE(StartTrayIconExe(1, L"KLV Tray Nowhere", L"KLV No Such Driver", L"LPT9:", kModel));
    EXPECT_EQ(count(), files);
}

TEST_F(TrayStart, LogonEntryNamesAKeptCommandFile) {
    const std::wstring name = m_printer.Name();
    EXPECT_EQ(RegStartupEntry(1, name.c_str(), kDriver, m_port.c_str(), kModel), 1);
    const std::wstring first = RunValue(name);
    const std::wstring file = CommandFileOf(first);
    // Unlike a direct start, which passes the bare file name, the logon entry holds the full path
    // and ends with /EF.
    EXPECT_EQ(first, L"\"" + Program() + L"\" /FU \"" + file + L"\" /EF \"HKCU\"");
    // rfind with position 0 looks only at the start of the text, so this checks that the path
    // begins with the temporary folder.
    EXPECT_EQ(file.rfind(klvtest::TempFolder(), 0), 0u) << file;
    EXPECT_EQ(klvtest::ReadFileBytes(file), Utf16(Expected(false)));

    // Written again: the first file goes, the value names the new one.
    EXPECT_EQ(RegStartupEntry(1, name.c_str(), kDriver, m_port.c_str(), kModel), 1);
    const std::wstring second = CommandFileOf(RunValue(name));
    EXPECT_NE(second, file);
    EXPECT_FALSE(klvtest::FileExists(file));
    EXPECT_TRUE(klvtest::FileExists(second));

    // Removed: the value and its file go; removing again changes nothing.
    EXPECT_EQ(RegStartupEntry(0, name.c_str(), kDriver, m_port.c_str(), kModel), 1);
    EXPECT_EQ(RunValue(name), L"<absent>");
    EXPECT_FALSE(klvtest::FileExists(second));
    // Removing an entry that is absent still reports 1.
    EXPECT_EQ(RegStartupEntry(0, name.c_str(), kDriver, m_port.c_str(), kModel), 1);
    EXPECT_EQ(RunValue(name), L"<absent>");
}

// Each value differs from a written entry in some part: no data, another program with the full
// switches, the right program without /EF, and a plain foreign command. The removal reports 1 yet
// must keep the value and the file that two of them name.
TEST_F(TrayStart, RemovalLeavesValuesThatAreNotTheSystemsOwn) {
    const std::wstring name = m_printer.Name();
    klvtest::ScopedTempDir dir;
    const std::wstring foreign = dir.File(L"Z_Kforeign.tmp");
    klvtest::WriteFileText(foreign, "x");
    for (const std::wstring& data :
         {std::wstring(), L"\"C:\\user\\tool.exe\" /FU \"" + foreign + L"\" /EF \"HKCU\"",
          L"\"" + Program() + L"\" /FU \"" + foreign + L"\"", std::wstring(L"C:\\user\\tool.exe --start")}) {
        SCOPED_TRACE(data);
        SetRunValue(name, data);
        EXPECT_EQ(RegStartupEntry(0, name.c_str(), kDriver, m_port.c_str(), kModel), 1);
        EXPECT_EQ(RunValue(name), data);
        EXPECT_TRUE(klvtest::FileExists(foreign));
    }
}

TEST_F(TrayStart, AnEmptyPrinterNameUsesThePortName) {
    const std::wstring port = L"KLVTRAYPORT:";
    // SetUp cleans only the value under the printer's name, so the one under the port's name is
    // cleared here.
    DeleteRunValue(port);
    EXPECT_EQ(RegStartupEntry(1, L"", kDriver, port.c_str(), kModel), 1);
    const std::wstring file = CommandFileOf(RunValue(port));
    EXPECT_FALSE(file.empty());
    EXPECT_EQ(klvtest::ReadFileBytes(file), Utf16(L"/O \"" + port + L"\"\n/M \"KSI-100\"\n"));
    // The entry was written with an empty name and is removed with a null one; both must lead to
    // the port's name.
    EXPECT_EQ(RegStartupEntry(0, nullptr, kDriver, port.c_str(), kModel), 1);
    EXPECT_EQ(RunValue(port), L"<absent>");
    EXPECT_FALSE(klvtest::FileExists(file));
}

TEST_F(TrayStart, RemovalFindsItsEntryWhateverSpellingOfTheTempFolderAndWhetherItsFileIsThere) {
    klvtest::ScopedTempDir dir;
    const std::wstring longFolder = dir.File(L"KLV Long Temp Folder");
    // The folder must exist, because GetShortPathNameW fails for a path that is not there.
    ASSERT_TRUE(CreateDirectoryW(longFolder.c_str(), nullptr));
    wchar_t szShort[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(longFolder.c_str(), szShort, MAX_PATH), 0u);
    const std::wstring shortFolder = szShort;
    // A volume without short names returns the long path, and then the mixed cases below would
    // test nothing.
    ASSERT_NE(shortFolder, longFolder);

    struct Case {
        const std::wstring* written;  // the temporary-files folder when the entry is written
        const std::wstring* removed;  // ... and when it is removed
        bool fileGone;                // the command file was cleaned away meanwhile
    };
    const std::wstring name = m_printer.Name();
    // Both mixed spellings run with the file gone, when the path in the entry can no longer be
    // resolved through the file itself.
    for (const Case& c : {Case{&shortFolder, &shortFolder, true}, Case{&shortFolder, &shortFolder, false},
                          Case{&shortFolder, &longFolder, true}, Case{&longFolder, &shortFolder, true},
                          Case{&longFolder, &longFolder, true}}) {
        SCOPED_TRACE(*c.written + L" -> " + *c.removed + (c.fileGone ? L", file gone" : L", file kept"));
        {
            klvtest::ScopedEnv tmp(L"TMP", *c.written), temp(L"TEMP", *c.written);
            ASSERT_EQ(RegStartupEntry(1, name.c_str(), kDriver, m_port.c_str(), kModel), 1);
        }
        const std::wstring file = CommandFileOf(RunValue(name));
        // The entry keeps the spelling that was in force when it was written, which is what makes
        // the mixed cases differ.
        ASSERT_EQ(file.rfind(*c.written + L"\\", 0), 0u) << file;
        if (c.fileGone) {
            ASSERT_TRUE(DeleteFileW(file.c_str()));
        }
        {
            klvtest::ScopedEnv tmp(L"TMP", *c.removed), temp(L"TEMP", *c.removed);
            EXPECT_EQ(RegStartupEntry(0, name.c_str(), kDriver, m_port.c_str(), kModel), 1);
        }
        EXPECT_EQ(RunValue(name), L"<absent>");
        EXPECT_FALSE(klvtest::FileExists(file));
        // Clears the value even when the removal check failed, so that the next case does not
        // start with it.
        DeleteRunValue(name);
    }
}
