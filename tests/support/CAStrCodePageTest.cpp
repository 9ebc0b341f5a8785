// Runs with LANG=ja_JP (see CMakeLists.txt): the ANSI code page is 932, where a Japanese
// character takes two bytes.
#include <gtest/gtest.h>

#include <string>

#include "CAStr.h"
#include "CWStr.h"

TEST(CAStrCodePage932, ConvertsADoubleByteNameWhole) {
    ASSERT_EQ(GetACP(), 932u);
    const wchar_t kName[] = L"\x30D7\x30EA\x30F3\x30BF Z-100";  // "purinta Z-100"
    char szExpected[64] = {};
    int cb = WideCharToMultiByte(CP_ACP, 0, kName, -1, szExpected, sizeof szExpected, nullptr, nullptr);
    ASSERT_EQ(cb, 4 * 2 + 6 + 1);
    CAStr name(kName);
    EXPECT_EQ(name.GetLength(), cb - 1);
    EXPECT_STREQ(name, szExpected);
    // And back: the wide string of the narrow text is the name again.
    EXPECT_STREQ(CWStr(static_cast<LPCSTR>(name)), kName);
}
