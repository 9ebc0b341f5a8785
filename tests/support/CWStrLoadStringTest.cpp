#include <gtest/gtest.h>

#include <string>

#include "CWStr.h"
#include "ModuleState.h"
#include "TestSupport.h"

namespace {

const std::wstring kDigits600 = [] {
    std::wstring s;
    for (int i = 0; i < 60; ++i) s += L"0123456789";
    return s;
}();

// klvteststr.dll, lent as the current string module for each test.
class LoadStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hModule = LoadLibraryW((klvtest::TestbedDir() + L"\\klvteststr.dll").c_str());
        ASSERT_NE(m_hModule, nullptr);
        LendResourceModules(m_hModule, nullptr);
    }
    void TearDown() override {
        RestoreResourceModules();
        if (m_hModule) FreeLibrary(m_hModule);
    }
    HMODULE m_hModule = nullptr;
};

}  // namespace

TEST_F(LoadStringTest, LoadsLongStringsWhole) {
    CWStr s;
    EXPECT_TRUE(s.LoadString(100, m_hModule));
    EXPECT_EQ(s.GetLength(), 600);
    EXPECT_STREQ(s, kDigits600.c_str());
    // Around the first read's limit: 510 fits it, 511 needs the second read.
    EXPECT_TRUE(s.LoadString(103));
    EXPECT_STREQ(s, kDigits600.substr(0, 510).c_str());
    EXPECT_TRUE(s.LoadString(104));
    EXPECT_STREQ(s, kDigits600.substr(0, 511).c_str());
}

TEST_F(LoadStringTest, SmallPointerValuesAreResourceIdentifiers) {
    CWStr s(MAKEINTRESOURCEW(101));
    EXPECT_STREQ(s, L"Hello from the resource library");
    CWStr missing(MAKEINTRESOURCEW(999));
    EXPECT_EQ(missing.GetLength(), 0);
    EXPECT_FALSE(missing.LoadString(999));
}

TEST_F(LoadStringTest, FormatFromAResource) {
    CWStr s;
    s.Format(102u, L"level", 42);
    EXPECT_STREQ(s, L"level=42");
    s.Format(999u, L"x");  // no format: empty
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(ModuleState, DefaultsAndLending) {
    HMODULE hOwn = GetOwnModuleHandle();
    EXPECT_EQ(hOwn, GetModuleHandleW(nullptr));  // the test program holds this code
    EXPECT_EQ(GetResourceModuleHandle(), hOwn);
    EXPECT_EQ(GetStringModuleHandle(), nullptr);
    EXPECT_EQ(GetBitmapModuleHandle(), nullptr);
    HMODULE hKernel = GetModuleHandleW(L"kernel32.dll"), hUser = GetModuleHandleW(L"user32.dll");
    LendResourceModules(hKernel, hUser);
    EXPECT_EQ(GetResourceModuleHandle(), hKernel);
    EXPECT_EQ(GetStringModuleHandle(), hKernel);
    EXPECT_EQ(GetBitmapModuleHandle(), hUser);
    RestoreResourceModules();
    EXPECT_EQ(GetResourceModuleHandle(), hOwn);
    EXPECT_EQ(GetStringModuleHandle(), nullptr);
    EXPECT_EQ(GetBitmapModuleHandle(), nullptr);
}
