/*
 * Exercises small Windows helpers against the real system: .chm path recognition, detection of
 * right-to-left text and the message box style that depends on it, temporary files, and starting
 * programs. The successful start tests run cmdrecord.exe with an output path as its first
 * argument, wait for that file and compare its text with the whole command line. The message box
 * is real as well, so a second thread has to answer it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "CTempFile.h"
#include "MessagePump.h"
#include "ProgramStart.h"
#include "RtlMessageBox.h"
#include "SystemHelpers.h"
#include "TestSupport.h"

namespace {

// Waits up to five seconds for a file that a child program writes.
bool WaitForFile(const std::wstring& path) {
    return PumpUntil([&] { return klvtest::FileExists(path); }, 5000);
}

std::wstring CmdRecord() { return L"\"" + klvtest::TestbedDir() + L"\\cmdrecord.exe\""; }

}  // namespace

TEST(SystemHelpers, IsChmFileLooksAtTheLastExtension) {
    // The three letters after the last dot decide: guide.chmx still counts, guide.chm.txt does
    // not, and .ch is too short to match.
    const struct {
        LPCWSTR path;
        BOOL expected;
    } cases[] = {
        {L"C:\\help\\guide.chm", TRUE},
        {L"GUIDE.CHM", TRUE},
        {L"guide.chmx", TRUE},
        {L"guide.hlp", FALSE},
        {L"guide", FALSE},
        {L"guide.chm.txt", FALSE},
        {L"", FALSE},
        {nullptr, FALSE},
        {L".ch", FALSE},
    };
    for (const auto& c : cases) EXPECT_EQ(IsChmFile(c.path), c.expected) << (c.path ? c.path : L"(null)");
}

TEST(SystemHelpers, IsWindowsNT) { EXPECT_TRUE(IsWindowsNT()); }

TEST(SystemHelpers, HasRightToLeftChars) {
    EXPECT_TRUE(HasRightToLeftChars(L"\x05E9\x05DC\x05D5\x05DD"));                  // Hebrew
    EXPECT_TRUE(HasRightToLeftChars(L"Printer \x0645\x0631\x062D\x0628\x0627 1"));  // Arabic inside English
    EXPECT_FALSE(HasRightToLeftChars(L"Printer is out of paper"));
    EXPECT_FALSE(HasRightToLeftChars(L""));
    EXPECT_FALSE(HasRightToLeftChars(nullptr));
}

TEST(SystemHelpers, RtlMessageBoxAddsRightToLeftReadingOnlyWhenNeeded) {
    const UINT kRtl = MB_RTLREADING | MB_RIGHT;
    // MB_RTLREADING is 0x100000 and MB_RIGHT is 0x80000, which together give 0x180000.
    EXPECT_EQ(kRtl, 0x180000u);
    // Right-to-left letters in one of the two strings are enough: the second one here, the first
    // one in the next check.
    EXPECT_EQ(RtlMessageBoxType(L"Paper out", L"\x05D4\x05D5\x05D3\x05E2\x05D4", MB_OK), MB_OK | kRtl);
    EXPECT_EQ(RtlMessageBoxType(L"\x0645\x0631\x062D\x0628\x0627", L"Notice", MB_ICONSTOP), MB_ICONSTOP | kRtl);
    EXPECT_EQ(RtlMessageBoxType(L"Paper out", L"Notice", MB_YESNO), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(RtlMessageBoxType(nullptr, nullptr, MB_OK), static_cast<UINT>(MB_OK));
}

TEST(SystemHelpers, RtlMessageBoxShowsTheBoxAndReturnsItsAnswer) {
    const wchar_t kCaption[] = L"\x05D4\x05D5\x05D3\x05E2\x05D4 klv";
    // A watcher finds the box and answers it; it gives up after five seconds.
    std::thread watcher([&] {
        // 200 tries with 25 ms between them make up the five seconds. The search needs its own
        // thread, because RtlMessageBox blocks until the box is answered.
        for (int n = 0; n < 200; ++n) {
            // #32770 is the window class of system dialogs, message boxes included; the caption
            // picks out this one.
            if (HWND hBox = FindWindowW(L"#32770", kCaption)) {
                // A WM_COMMAND with a button's identifier acts like a click on that button, so the
                // box closes and returns IDNO.
                PostMessageW(hBox, WM_COMMAND, IDNO, 0);
                return;
            }
            Sleep(25);
        }
    });
    int result = RtlMessageBox(nullptr, L"Paper out", kCaption, MB_YESNO);
    watcher.join();
    EXPECT_EQ(result, IDNO);
}

TEST(CTempFile, WritesACommandFileWithThePrefixInTheTempFolder) {
    CWStr strCommand(L"/P1 \"abc\"\n");
    // /P1 has 3 characters, the space 1, the quoted abc 5 and the newline 1. With the terminating
    // null that makes 11 characters of two bytes each, the 22 bytes written below.
    ASSERT_EQ(strCommand.GetLength(), 10);
    CWStr strPath;
    {
        CTempFile file;
        DWORD cbWritten = 0;
        ASSERT_TRUE(file.Write(static_cast<LPCWSTR>(strCommand), 22, &cbWritten));
        EXPECT_EQ(cbWritten, 22u);
        strPath = file.GetPath();
        EXPECT_EQ(file.GetPathLength(), strPath.GetLength());
    }
    // The file outlives the object.
    std::wstring path(strPath);
    std::wstring folder = klvtest::TempFolder() + L"\\";
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0) << path;
    EXPECT_EQ(path.compare(folder.size(), 3, L"Z_K"), 0) << path;
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 22u);
    // Eleven characters include the terminating null, so this also proves that the null is in the
    // file.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), 11),
              std::wstring(strCommand.operator LPCWSTR(), 11));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

TEST(CTempFile, NamesDeletesAndRefusesBadArguments) {
    CTempFile a, b;
    ASSERT_TRUE(a.CreateName());
    ASSERT_TRUE(b.CreateName());
    EXPECT_STRNE(a.GetPath(), b.GetPath());
    // CreateName has already made the file on disk, not just chosen a name.
    EXPECT_TRUE(klvtest::FileExists(a.GetPath()));
    EXPECT_TRUE(a.Delete());
    EXPECT_FALSE(klvtest::FileExists(a.GetPath()));
    EXPECT_TRUE(a.Delete());  // nothing left to delete
    EXPECT_TRUE(b.Delete());
    // After Free the path is empty, and Delete and Close still report success with nothing to act
    // on.
    b.Free();
    EXPECT_EQ(b.GetPathLength(), 0);
    EXPECT_TRUE(b.Delete());
    EXPECT_TRUE(b.Close());

    DWORD cb = 0;
    EXPECT_FALSE(a.Write("x", 0, &cb));
    EXPECT_FALSE(a.Write("x", 1, nullptr));
}

TEST(CTempFile, AFailedWriteRemovesTheFile) {
    // Data that cannot be read makes WriteFile fail after the file was created.
    void* pNoAccess = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(pNoAccess, nullptr);
    CTempFile file;
    DWORD cb = 0;
    EXPECT_FALSE(file.Write(pNoAccess, 4096, &cb));
    // The object keeps the path after the failed write, which lets the next line look for the
    // file.
    ASSERT_GT(file.GetPathLength(), 0);
    EXPECT_FALSE(klvtest::FileExists(file.GetPath()));
    EXPECT_TRUE(file.Close());
    VirtualFree(pNoAccess, 0, MEM_RELEASE);
}

TEST(ProgramStart, RunProgramStartsAChildWithTheCommandLine) {
    klvtest::ScopedTempDir dir;
    std::wstring out = dir.File(L"run.txt");
    std::wstring commandLine = CmdRecord() + L" \"" + out + L"\" /FU \"C:\\a b\\Z_K1.tmp\"";
    // RunProgram is given a writable buffer, so it gets a copy and commandLine stays as the
    // expected text.
    std::wstring buffer = commandLine;
    ASSERT_TRUE(RunProgram(buffer.data()));
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(klvtest::ReadFileUtf16(out), commandLine);
}

TEST(ProgramStart, ExecuteTakesAConstantCommandLine) {
    klvtest::ScopedTempDir dir;
    std::wstring out = dir.File(L"exec.txt");
    const std::wstring commandLine = CmdRecord() + L" \"" + out + L"\" /ASMRT /T 1";
    ASSERT_TRUE(Execute(commandLine.c_str()));
    ASSERT_TRUE(WaitForFile(out));
    EXPECT_EQ(klvtest::ReadFileUtf16(out), commandLine);
}

TEST(ProgramStart, AMissingProgramDoesNotStart) {
    std::wstring commandLine = L"\"" + klvtest::TestbedDir() + L"\\no-such-program.exe\" /X";
    EXPECT_FALSE(RunProgram(commandLine.data()));
    EXPECT_FALSE(Execute(commandLine.c_str()));
    EXPECT_FALSE(Execute(L""));
    EXPECT_FALSE(RunProgram(nullptr));
}
