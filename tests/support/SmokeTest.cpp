/*
 * Checks the test helpers themselves: a temporary file reads back with its three bytes, and a
 * DWORD set through ScopedTestKey is found in the registry.
 */
#include <gtest/gtest.h>
#include "TestSupport.h"

TEST(Smoke, TempDirAndKey) {
    klvtest::ScopedTempDir dir;
    ASSERT_TRUE(klvtest::WriteFileText(dir.File(L"a.txt"), "abc"));
    EXPECT_EQ(klvtest::ReadFileBytes(dir.File(L"a.txt")).size(), 3u);
    klvtest::ScopedTestKey key;
    key.SetDword(L"x", 5);
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"x", RRF_RT_REG_DWORD, nullptr, &v, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(v, 5u);
}
