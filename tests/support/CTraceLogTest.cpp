/*
 * Writes through real CTraceLog objects and reads the resulting file back byte by byte. The
 * fixture makes the log folder and removes any old file, the tests set the switch and write, and
 * ReadLines checks the byte order mark and each line's prefix before returning the bare text. The
 * switch is state shared by the whole process, so a test that writes sets it first and TearDown
 * turns it off.
 */
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "CTraceLog.h"
#include "TestSupport.h"

namespace {

std::wstring LogFolder() {
    wchar_t szFolder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, szFolder, CSIDL_COMMON_APPDATA, FALSE);
    return std::wstring(szFolder) + L"\\Zorva\\KLV3";
}

std::wstring LogFile() { return LogFolder() + L"\\KLV4.LOG"; }

// The trace file and the switch belong to this suite alone (LOCKS tracelog); each test starts
// without a file and leaves the switch off.
class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log does not make its folder itself, so it must exist before a test writes. An
        // existing folder is fine, hence the unused result.
        SHCreateDirectoryExW(nullptr, LogFolder().c_str(), nullptr);
        DeleteFileW(LogFile().c_str());
    }
    void TearDown() override {
        CTraceLog::SetSwitch(FALSE);
        DeleteFileW(LogFile().c_str());
    }

    // The file's lines without the line prefix, which is checked on each line.
    std::vector<std::wstring> ReadLines() {
        std::vector<uint8_t> bytes = klvtest::ReadFileBytes(LogFile());
        EXPECT_GE(bytes.size(), 2u);
        // EXPECT_GE does not leave the function, so this return keeps the two reads below within
        // the data.
        if (bytes.size() < 2) return {};
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        EXPECT_EQ(bytes.size() % 2, 0u);
        // Skips the two bytes of the mark and counts in two-byte characters: 10 bytes give 4
        // characters.
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        EXPECT_EQ(text.find(L'\r'), std::wstring::npos);
        EXPECT_EQ(text.back(), L'\n');
        wchar_t szIds[32];
        // %04X sets only a minimum width, so larger ids make the prefix longer. The code below
        // therefore uses ids.size() and no fixed offset.
        _snwprintf(szIds, 32, L"%04X;%04X;", GetCurrentProcessId(), GetCurrentThreadId());
        std::vector<std::wstring> lines;
        size_t start = 0;
        for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
            std::wstring line = text.substr(start, end - start);
            // "PPPP;TTTT;mmmmm:ss.mmm; "
            std::wstring ids(szIds);
            EXPECT_EQ(line.compare(0, ids.size(), ids), 0) << "line: " << testing::PrintToString(line);
            // The 14 characters are five for minutes, a colon at 5, seconds, a point at 8,
            // milliseconds, and "; " at 12.
            std::wstring time = line.substr(ids.size(), 14);
            EXPECT_EQ(time.size(), 14u);
            if (time.size() == 14) {
                EXPECT_EQ(time[5], L':');
                EXPECT_EQ(time[8], L'.');
                EXPECT_EQ(time.substr(12), L"; ");
                EXPECT_TRUE(iswdigit(time[4]) && iswdigit(time[6]) && iswdigit(time[7]) && iswdigit(time[11]));
            }
            // A line too short for the prefix is kept whole, so that it shows up in the
            // comparison.
            lines.push_back(line.size() >= ids.size() + 14 ? line.substr(ids.size() + 14) : line);
        }
        return lines;
    }
};

}  // namespace

TEST_F(TraceLogTest, WritesScopesIndentsAndDumps) {
    CTraceLog::SetSwitch(TRUE);
    {
        CTraceLog outer(L"Outer::Run");
        outer.Print(L"value %d %s\n", 7, L"wide");
        {
            CTraceLog inner(L"Inner()");
            inner.Print(L"in\n");
            const BYTE data[] = {0x0A, 0xFF, 0x00};
            inner.Dump(data, 3, L"Binary_Data:");
            // An empty length, null data or an empty label writes no line at all: only the first
            // dump appears in the expected text.
            inner.Dump(data, 0, L"Binary_Data:");
            inner.Dump(nullptr, 3, L"Binary_Data:");
            inner.Dump(data, 3, L"");
        }
        outer.Print(L"back\n");
    }
    // A scope without a name writes the blank line and the "---" but no name line. It is still
    // alive when the file is read, so its text must already have been written by then.
    CTraceLog after;
    after.Print(L"end\n");
    // Each open scope indents by two blanks, and the header of an inner scope stands at the indent
    // of the outer one.
    const std::vector<std::wstring> expected = {
        L"",      L"---",       L"Outer::Run", L"  value 7 wide",           L"  ",
        L"  ---", L"  Inner()", L"    in",     L"    Binary_Data:0A FF 00", L"  back",
        L"",      L"---",       L"  end"};
    EXPECT_EQ(ReadLines(), expected);
}

TEST_F(TraceLogTest, WritesNothingWhileTheSwitchIsOff) {
    CTraceLog::SetSwitch(FALSE);
    {
        CTraceLog log(L"Off::Scope");
        log.Print(L"text\n");
        const BYTE data[] = {1, 2};
        log.Dump(data, 2, L"send command data:");
    }
    EXPECT_FALSE(klvtest::FileExists(LogFile()));
}

TEST_F(TraceLogTest, NeverCreatesTheLogFolder) {
    CTraceLog::SetSwitch(TRUE);
    // RemoveDirectoryW removes only an empty folder, so files of others in it lead to a skip and
    // are not lost.
    if (!RemoveDirectoryW(LogFolder().c_str())) GTEST_SKIP() << "log folder holds other files";
    {
        CTraceLog log(L"NoFolder");
        log.Print(L"lost\n");
    }
    EXPECT_FALSE(klvtest::FileExists(LogFolder()));
}

TEST_F(TraceLogTest, AppendsToAnExistingFileWithoutASecondMark) {
    CTraceLog::SetSwitch(TRUE);
    CTraceLog(L"first").Print(L"a\n");
    CTraceLog(L"second").Print(L"b\n");
    std::vector<std::wstring> lines = ReadLines();  // checks the one mark at the start
    // Each object writes four lines: a blank one, "---", its name and its text. Two objects make
    // 8, with the names at 2 and 6.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], L"first");
    EXPECT_EQ(lines[6], L"second");
}

// ReadSwitch both returns the setting and stores it for IsSwitchOn. A value of 0, a string or a
// missing value all count as off.
TEST_F(TraceLogTest, SwitchFollowsTheLogValue) {
    klvtest::ScopedRegValue value(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3", L"log");
    value.SetDword(1);
    EXPECT_TRUE(CTraceLog::ReadSwitch());
    EXPECT_TRUE(CTraceLog::IsSwitchOn());
    value.SetDword(0);
    EXPECT_FALSE(CTraceLog::ReadSwitch());
    value.SetString(L"1");  // wrong type
    EXPECT_FALSE(CTraceLog::ReadSwitch());
    value.Delete();
    EXPECT_FALSE(CTraceLog::ReadSwitch());
    EXPECT_FALSE(CTraceLog::IsSwitchOn());
}

TEST_F(TraceLogTest, LogPathIsUnderTheCommonAppDataFolder) { EXPECT_STREQ(CTraceLog::GetLogPath(), LogFile().c_str()); }
