/*
 * Exercises CRegistryKey and CHklmRegistryKey on the live registry: opening, creating, typed reads
 * with defaults, writes and subtree deletion. Most tests store data through ScopedTestKey or the
 * Windows functions and read it back through the class, so that a mistake in its own writing
 * cannot hide one in its reading. Some tests switch the support host to the tray program and must
 * set it back to Library, since later tests rely on that. The HKEY_LOCAL_MACHINE tests need the
 * right to write there.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "CHklmRegistryKey.h"
#include "CRegistryKey.h"
#include "GuardedAllocations.h"
#include "StartupRunValue.h"
#include "SupportHost.h"
#include "TestSupport.h"

using klvtest::ScopedTestKey;

TEST(CRegistryKey, CreateOpensExistingWithFullAccess) {
    ScopedTestKey key;
    // With the create flag the key is opened for full access although no access was asked for;
    // without it, as for reader below, the access is KEY_READ.
    CRegistryKey created(HKEY_CURRENT_USER, (key.Path() + L"\\New").c_str(), TRUE);
    EXPECT_TRUE(created.IsOpen());
    EXPECT_EQ(created.GetAccess(), static_cast<REGSAM>(KEY_ALL_ACCESS));

    CRegistryKey again;
    // Create returns whether the key is new, not whether the call worked. For an existing key it
    // returns FALSE and the key is open all the same, so success has to be asked of IsOpen.
    EXPECT_FALSE(again.Create(HKEY_CURRENT_USER, key.Path().c_str(), KEY_ALL_ACCESS));
    EXPECT_TRUE(again.IsOpen());
    CRegistryKey fresh;
    EXPECT_TRUE(fresh.Create(HKEY_CURRENT_USER, (key.Path() + L"\\Fresh").c_str(), KEY_ALL_ACCESS));

    CRegistryKey reader(HKEY_CURRENT_USER, key.Path().c_str());
    EXPECT_EQ(reader.GetAccess(), static_cast<REGSAM>(KEY_READ));
    CRegistryKey missing(HKEY_CURRENT_USER, (key.Path() + L"\\Missing").c_str());
    EXPECT_FALSE(missing.IsOpen());
    // A key that failed to open can still be read and gives the defaults. ReadDWORD takes no
    // default and answers 0xFFFFFFFF, so a stored value of that size looks the same as a missing
    // one.
    EXPECT_EQ(std::wstring(missing.QueryString(L"x", L"def")), L"def");
    EXPECT_EQ(missing.ReadDWORD(L"x"), 0xFFFFFFFFu);
    EXPECT_EQ(std::wstring(missing.EnumKey(0)), L"");
}

// An empty path (a printer without a key path) opens and creates nothing: a write through it
// would otherwise land in the root of the hive.
TEST(CRegistryKey, EmptyPathNeverOpensTheRoot) {
    for (BOOL bCreate : {FALSE, TRUE}) {
        SCOPED_TRACE(bCreate);
        CRegistryKey key(HKEY_CURRENT_USER, L"", bCreate);
        EXPECT_FALSE(key.IsOpen());
        EXPECT_FALSE(key.SetDWORD(L"KlvEmptyPathProbe", 1));
    }
    CRegistryKey created;
    EXPECT_FALSE(created.Create(HKEY_CURRENT_USER, L"", KEY_ALL_ACCESS));
    EXPECT_FALSE(created.IsOpen());
    EXPECT_FALSE(created.SetDWORD(L"KlvEmptyPathProbe", 1));
    // Looks into the root of the hive past the class, to prove that the refused writes really left
    // nothing there.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, nullptr, L"KlvEmptyPathProbe", RRF_RT_ANY, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
}

TEST(CRegistryKey, StringsAndSizeHints) {
    ScopedTestKey key;
    std::wstring longText(300, L'x');
    key.SetString(L"Long", longText);
    // 4 characters without a terminating NUL.
    key.SetBinary(L"Unterminated", L"abcd", 8, REG_SZ);
    CRegistryKey reg(HKEY_CURRENT_USER, key.Path().c_str(), FALSE, KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.IsOpen());
    EXPECT_EQ(std::wstring(reg.QueryString(L"Long", L"def")), longText);
    // The hint is a size in bytes. The text needs 301 * 2 = 602 with its terminator, so a hint of
    // 260 yields the default rather than a cut text. Without a hint the whole text is read.
    EXPECT_EQ(std::wstring(reg.QueryString(L"Long", L"def", 260)), L"def");
    EXPECT_EQ(std::wstring(reg.QueryString(L"Unterminated", L"def")), L"abcd");
    EXPECT_EQ(std::wstring(reg.QueryString(L"Absent", L"def")), L"def");
    EXPECT_TRUE(reg.SetString(L"Written", L"text"));
    EXPECT_EQ(std::wstring(reg.QueryString(L"Written")), L"text");
    // The order in which the registry lists values is not fixed, so only the presence of a name is
    // checked.
    EXPECT_EQ(std::wstring(reg.EnumValue(0)).empty(), false);
    EXPECT_EQ(std::wstring(reg.EnumValue(99)), L"");
}

TEST(CRegistryKey, TrayProgramReadsWithFixedHint) {
    ScopedTestKey key;
    key.SetString(L"Long", std::wstring(300, L'x'));
    key.SetString(L"Short", L"short");
    CRegistryKey reg(HKEY_CURRENT_USER, key.Path().c_str());
    // In the tray program the caller's hint has no effect: "short" needs 12 bytes and is read
    // despite a hint of 4, while the 602 bytes of Long exceed the fixed size and give the default.
    // The host is set back before the results are checked.
    SetSupportHost(SupportHost::TrayProgram);
    std::wstring longRead = static_cast<LPCWSTR>(reg.QueryString(L"Long", L"def"));
    std::wstring shortRead = static_cast<LPCWSTR>(reg.QueryString(L"Short", L"def", 4));
    SetSupportHost(SupportHost::Library);
    EXPECT_EQ(longRead, L"def");
    EXPECT_EQ(shortRead, L"short");
}

TEST(CRegistryKey, DoubleWords) {
    ScopedTestKey key;
    key.SetDword(L"Number", 0x12345678);
    // The low byte comes first, so these two bytes read as 0x1234.
    BYTE two[2] = {0x34, 0x12};
    key.SetBinary(L"TwoBytes", two, sizeof two);
    BYTE eight[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    key.SetBinary(L"EightBytes", eight, sizeof eight);
    CRegistryKey reg(HKEY_CURRENT_USER, key.Path().c_str(), FALSE, KEY_ALL_ACCESS);
    EXPECT_EQ(reg.QueryDWORD(L"Number", 7), 0x12345678u);
    // A short value is zero-extended, never mixed with other bytes.
    EXPECT_EQ(reg.QueryDWORD(L"TwoBytes", 7), 0x1234u);
    // Only the first four bytes count: 1, 0, 0, 0 is 1, and the 2 in the upper half is ignored.
    // The default of 7 differs from every expected result, so falling back to it would show.
    EXPECT_EQ(reg.QueryDWORD(L"EightBytes", 7), 1u);
    EXPECT_EQ(reg.ReadDWORD(L"Absent"), 0xFFFFFFFFu);
    EXPECT_TRUE(reg.SetDWORD(L"Set", 5));
    EXPECT_EQ(reg.QueryDWORD(L"Set", 0), 5u);
}

TEST(CRegistryKey, StatusValue) {
    ScopedTestKey key;
    CRegistryKey reg(HKEY_CURRENT_USER, key.Path().c_str(), FALSE, KEY_ALL_ACCESS);
    // Without a Status value the size is 0 and the pointer is null, so a caller has to test the
    // pointer before using it.
    EXPECT_EQ(reg.QueryStatusSize(), 0u);
    EXPECT_EQ(reg.QueryStatus(), nullptr);
    BYTE status[5] = {1, 2, 3, 4, 5};
    key.SetBinary(L"Status", status, sizeof status);
    ASSERT_EQ(reg.QueryStatusSize(), 5u);
    auto copy = reg.QueryStatus();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy.get(), status, sizeof status), 0);
}

TEST(CRegistryKey, DeleteKeyRemovesSubtree) {
    ScopedTestKey key;
    // These temporaries serve only to create the keys and are gone before the delete. Missing
    // levels are created on the way. A has levels below it and A2 is its sibling, so the delete
    // has to handle both depth and several children.
    CRegistryKey(HKEY_CURRENT_USER, (key.Path() + L"\\Tree\\A\\B\\C").c_str(), TRUE);
    CRegistryKey(HKEY_CURRENT_USER, (key.Path() + L"\\Tree\\A2").c_str(), TRUE);
    CRegistryKey parent(HKEY_CURRENT_USER, key.Path().c_str(), FALSE, KEY_ALL_ACCESS);
    EXPECT_TRUE(parent.DeleteKey(L"Tree"));
    EXPECT_FALSE(CRegistryKey(HKEY_CURRENT_USER, (key.Path() + L"\\Tree").c_str()).IsOpen());
    EXPECT_FALSE(parent.DeleteKey(L"Tree"));
}

TEST(CHklmRegistryKey, ReadsSystemRegistryWhileNotRedirected) {
    ScopedTestKey key(L"Software\\KLVTest\\HklmDirect", HKEY_LOCAL_MACHINE);
    key.SetString(L"Text", L"direct");
    key.SetDword(L"Number", 9);
    // The root, the create flag and the access given here do not decide the outcome: the key is
    // found under HKEY_LOCAL_MACHINE and opened with KEY_READ.
    CHklmRegistryKey reg(HKEY_CURRENT_USER, key.Path().c_str(), TRUE, 0);
    ASSERT_TRUE(reg.IsOpen());
    EXPECT_EQ(reg.GetAccess(), static_cast<REGSAM>(KEY_READ));
    EXPECT_EQ(std::wstring(reg.QueryString(L"Text")), L"direct");
    EXPECT_EQ(reg.QueryDWORD(L"Number"), 9u);
    // The default for a missing number is 0 here, unlike the 0xFFFFFFFF of
    // CRegistryKey::ReadDWORD.
    EXPECT_EQ(reg.QueryDWORD(L"Absent"), 0u);
    CHklmRegistryKey missing(L"Software\\KLVTest\\NoSuchKey");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(std::wstring(missing.QueryString(L"Text", L"def")), L"def");
}

TEST(CHklmRegistryKey, TrayProgramOpensForReading) {
    ScopedTestKey key(L"Software\\KLVTest\\HklmTray", HKEY_LOCAL_MACHINE);
    SetSupportHost(SupportHost::TrayProgram);
    // Both keys are opened with the same arguments; only the host at the time of construction
    // differs. The access is settled then, so tray still reports KEY_READ after the host is set
    // back.
    CHklmRegistryKey tray(HKEY_LOCAL_MACHINE, key.Path().c_str(), FALSE, KEY_ALL_ACCESS);
    SetSupportHost(SupportHost::Library);
    CHklmRegistryKey library(HKEY_LOCAL_MACHINE, key.Path().c_str(), FALSE, KEY_ALL_ACCESS);
    EXPECT_EQ(tray.GetAccess(), static_cast<REGSAM>(KEY_READ));
    EXPECT_EQ(library.GetAccess(), static_cast<REGSAM>(KEY_ALL_ACCESS));
}

TEST(CRegistryKey, OpenHklm32ReadsThe32BitView) {
    const wchar_t* path = L"Software\\KLVTest\\View32";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // Six bytes are two characters and the terminator.
    RegSetValueExW(key, L"View", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"32"), 6);
    RegCloseKey(key);
    CRegistryKey reg;
    EXPECT_TRUE(reg.OpenHklm32(path));
    EXPECT_EQ(reg.GetAccess(), static_cast<REGSAM>(KEY_READ | KEY_WOW64_32KEY));
    EXPECT_EQ(std::wstring(reg.QueryString(L"View")), L"32");
    // The delete has to name the same view as the creation, or it would look for the key in the
    // 64-bit one.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY, 0);
}

namespace {

// Raw text data as another program may store it: odd sizes and no terminator.
struct RawText {
    const char* label;
    std::vector<BYTE> bytes;
    DWORD type;
    std::wstring expected;
};

// The tail adds single bytes after whole characters: "abc" is 6 bytes, and a tail of one makes 7.
// The length comes from the string object, so embedded NULs are kept.
std::vector<BYTE> Utf16Bytes(const std::wstring& text, std::initializer_list<BYTE> tail = {}) {
    std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(text.data()),
                            reinterpret_cast<const BYTE*>(text.data() + text.size()));
    bytes.insert(bytes.end(), tail);
    return bytes;
}

// An odd last byte counts as a character whose high byte is zero, so 7 bytes give four characters.
// Texts with a NUL inside pass their length explicitly, as the string would otherwise end there.
// The lone percent sign encloses no variable name, so the expected text is the stored one.
const RawText kRawTexts[] = {
    {"one byte", {'x'}, REG_SZ, L"x"},
    {"seven bytes", Utf16Bytes(L"abc", {'d'}), REG_SZ, L"abcd"},
    {"nine bytes", Utf16Bytes(L"abcd", {'e'}), REG_SZ, L"abcde"},
    {"nine bytes, expandable", Utf16Bytes(L"%ab", {'c'}), REG_EXPAND_SZ, L"%abc"},
    {"eight bytes without terminator", Utf16Bytes(L"abcd"), REG_SZ, L"abcd"},
    {"terminator inside, more after it", Utf16Bytes(std::wstring(L"ab\0yz", 5)), REG_SZ, L"ab"},
    {"terminated", Utf16Bytes(std::wstring(L"text\0", 5)), REG_SZ, L"text"},
};

}  // namespace

// Every text read (sized, hinted, typed, the tray program's and the Run key's) takes odd-sized
// and unterminated values whole and never writes or reads past its buffer, which here ends at
// an inaccessible page.
TEST(CRegistryKey, TextValuesOfOddSizeAndWithoutTerminator) {
    ScopedTestKey key;
    const std::wstring runValue = L"KLVTest raw text";
    klvtest::ScopedRegValue run(HKEY_CURRENT_USER, kRunKeyPath, runValue);
    for (const RawText& raw : kRawTexts) {
        SCOPED_TRACE(raw.label);
        const DWORD cbRaw = static_cast<DWORD>(raw.bytes.size());
        key.SetBinary(L"Raw", raw.bytes.data(), cbRaw, raw.type);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, runValue.c_str(), raw.type, raw.bytes.data(), cbRaw),
                  ERROR_SUCCESS);
        CRegistryKey reg(HKEY_CURRENT_USER, key.Path().c_str());
        ASSERT_TRUE(reg.IsOpen());
        // The guard starts after the data is written and the key is open, so it covers the reads
        // and ends with each pass.
        klvtest::GuardedAllocations guard;
        EXPECT_EQ(std::wstring(reg.QueryString(L"Raw", L"def")), raw.expected);
        // The hint equals the data size exactly, so it leaves no spare room for a terminator.
        EXPECT_EQ(std::wstring(reg.QueryString(L"Raw", L"def", cbRaw)), raw.expected);
        // Both types are allowed because the table also holds an expandable text.
        const std::optional<CWStr> typed = reg.GetString(L"Raw", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ);
        ASSERT_TRUE(typed.has_value());
        EXPECT_EQ(std::wstring(*typed), raw.expected);
        EXPECT_EQ(ReadStartupRunValue(runValue.c_str()), raw.expected);
        SetSupportHost(SupportHost::TrayProgram);
        // The text is copied and the host set back before the check, so the next pass starts as
        // Library again.
        const std::wstring trayRead = static_cast<LPCWSTR>(reg.QueryString(L"Raw", L"def"));
        SetSupportHost(SupportHost::Library);
        EXPECT_EQ(trayRead, raw.expected);
    }
}
