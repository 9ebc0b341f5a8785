/*
 * Checks the debug log through its return values and the bytes it leaves in the file. SetDebugLog
 * sets a state that outlasts the call and decides whether the three writers add a line and return
 * 1, or do nothing and return 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "DebugLog.h"
#include "TestSupport.h"

TEST(DebugLog, WritesNothingWhileOff) {
    SetDebugLog(FALSE, nullptr);
    EXPECT_EQ(WriteDebugLog(L"text"), 0);
    EXPECT_EQ(WriteDebugLogPair(L"a", L"b"), 0);
    EXPECT_EQ(WriteDebugLogNumber(L"n", 5), 0);
}

TEST(DebugLog, AppendsTimeStampedAnsiLines) {
    klvtest::ScopedTempDir dir;
    std::wstring path = dir.File(L"klvtlog.LOG");
    ASSERT_TRUE(SetDebugLog(TRUE, path.c_str()));
    EXPECT_EQ(WriteDebugLog(L"***** LOG START ******"), 1);
    EXPECT_EQ(WriteDebugLogPair(L"Printer", L"P1"), 1);
    EXPECT_EQ(WriteDebugLogNumber(L"CCheckBid::JudgementBiDirectionalModule : TQAPI Version", -3), 1);
    EXPECT_EQ(WriteDebugLog(nullptr), 0);
    EXPECT_EQ(WriteDebugLogPair(L"a", nullptr), 0);
    SetDebugLog(FALSE, nullptr);

    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(path);
    std::string text(bytes.begin(), bytes.end());
    char szPid[16];
    // The process id has at least four hexadecimal digits and may have more, so the prefix is
    // measured with strlen.
    snprintf(szPid, sizeof szPid, "%04lX;", GetCurrentProcessId());
    const char* const expected[] = {"***** LOG START ******\r\n", "Printer : P1\r\n",
                                    "CCheckBid::JudgementBiDirectionalModule : TQAPI Version : -3\r\n"};
    size_t pos = 0;
    for (const char* line : expected) {
        ASSERT_EQ(text.compare(pos, strlen(szPid), szPid), 0) << text;
        // The time differs on every run, so its 14 characters are skipped, not compared.
        pos += strlen(szPid) + 14;  // "mmmmm:ss.mmm; "
        ASSERT_EQ(text.compare(pos, strlen(line), line), 0) << text;
        pos += strlen(line);
    }
    // Nothing may follow the third line, which shows that the refused null texts left no partial
    // line.
    EXPECT_EQ(pos, text.size());
}

TEST(DebugLog, RefusesAPathThatDoesNotFit) {
    // MAX_PATH characters leave no room for the terminator in a buffer of that size.
    std::wstring longPath(MAX_PATH, L'a');
    EXPECT_FALSE(SetDebugLog(TRUE, longPath.c_str()));
    EXPECT_EQ(WriteDebugLog(L"text"), 0);
}
