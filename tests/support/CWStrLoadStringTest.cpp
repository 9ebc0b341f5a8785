/*
 * Tests how CWStr takes text from string resources, using klvteststr.dll as the lent string
 * module, and how the module handles behind it are lent and restored. The fixture loads the
 * library and lends it before each test, so calls that name no module find their strings there.
 * Further tests cover the handle defaults and the line between a resource identifier and a real
 * pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "CWStr.h"
#include "CModuleOwner.h"
#include "ModuleState.h"
#include "TestSupport.h"

namespace {

// Sixty times ten digits, 600 characters. String 100 must equal all of it, strings 103 and 104 its
// first 510 and 511 characters.
const std::wstring kDigits600 = [] {
    std::wstring s;
    for (int i = 0; i < 60; ++i) s += L"0123456789";
    return s;
}();

// klvteststr.dll, lent as the current string module for each test.
class LoadStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = CModuleOwner((klvtest::TestbedDir() + L"\\klvteststr.dll").c_str());
        ASSERT_TRUE(m_module.IsLoaded());
        LendResourceModules(m_module.Get(), nullptr);
    }
    void TearDown() override {
        // The handle is taken back before the library is freed, so that no lent handle refers to
        // an unloaded module.
        RestoreResourceModules();
        m_module.Free();
    }
    CModuleOwner m_module;
};

// Collects the debugger output of OutputDebugString while it lives.
class DebugOutputCapture {
public:
    DebugOutputCapture() {
        // OutputDebugString raises an exception that carries its text. The handler is a plain
        // function without a context pointer, so the text is kept in a static and only one capture
        // should live at a time.
        m_hHandler = AddVectoredExceptionHandler(1, Handler);
        s_text.clear();
    }
    ~DebugOutputCapture() { RemoveVectoredExceptionHandler(m_hHandler); }
    static const std::string& Text() { return s_text; }

private:
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* p) {
        const EXCEPTION_RECORD* r = p->ExceptionRecord;
        // The second parameter is the pointer to the text, so there must be at least two and it
        // must not be null.
        if (r->NumberParameters >= 2 && r->ExceptionInformation[1]) {
            if (r->ExceptionCode == DBG_PRINTEXCEPTION_C) {
                s_text.append(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
            } else if (r->ExceptionCode == 0x4001000A) {  // the wide form
                for (auto* w = reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]); *w; ++w) {
                    // Keeps only the low byte, which is enough for ASCII messages.
                    s_text.push_back(static_cast<char>(*w));
                }
            }
        }
        // The exception is only observed; the search goes on to the usual handling of debug
        // output.
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static inline std::string s_text;
    PVOID m_hHandler;
};

}  // namespace

TEST_F(LoadStringTest, LoadsLongStringsWhole) {
    CWStr s;
    EXPECT_TRUE(s.LoadString(100, m_module.Get()));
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
    DebugOutputCapture capture;
    // A failed load in the constructor leaves an empty string and a warning in the debug output,
    // as it has no result to return. LoadString itself reports the failure by its result.
    CWStr missing(MAKEINTRESOURCEW(999));
    EXPECT_EQ(missing.GetLength(), 0);
    EXPECT_NE(DebugOutputCapture::Text().find("Warning: implicit LoadString(999) failed\n"), std::string::npos)
        << DebugOutputCapture::Text();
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
    // Any two different loaded modules would do. The first is lent for resources and strings, the
    // second for bitmaps.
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

TEST(CWStr, APointerWithBitsAbove31IsATextNotAnIdentifier) {
    // Text at an address whose bits 16 to 31 are all zero, as 64-bit pointers can be.
    void* pBlock = nullptr;
    // Steps of 4 GiB keep the low 32 bits of the base zero. Addresses already in use are passed
    // over until one can be allocated.
    for (ULONG_PTR base = 0x200000000; !pBlock && base < 0x4000000000; base += 0x100000000) {
        pBlock = VirtualAlloc(reinterpret_cast<void*>(base), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    ASSERT_NE(pBlock, nullptr);
    // With base 0x200000000 the text lies at 0x200000100. Its low 32 bits alone, 0x100, would look
    // like a resource identifier.
    auto* pText = reinterpret_cast<wchar_t*>(static_cast<BYTE*>(pBlock) + 0x100);
    ASSERT_EQ(reinterpret_cast<ULONG_PTR>(pText) & 0xFFFF0000, 0u);
    wcscpy(pText, L"pointer text");
    CWStr s(static_cast<LPCWSTR>(pText));
    EXPECT_STREQ(s, L"pointer text");
    VirtualFree(pBlock, 0, MEM_RELEASE);
}
