#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "FileVersion.h"
#include "GuardedAllocations.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Text(const std::wstring& text) {
    return Bytes(reinterpret_cast<const BYTE*>(text.data()), reinterpret_cast<const BYTE*>(text.data() + text.size()));
}

void PadTo4(Bytes& bytes) {
    while (bytes.size() % 4) bytes.push_back(0);
}

// One node of a version block: length, value length and type words, the key with its NUL, the
// value after padding to 4 bytes, then the children, each padded to 4. The last child (or the
// value when there are none) ends the node without padding, so a block can end inside a value.
Bytes Node(const std::wstring& key, WORD wValueLength, WORD wType, const Bytes& value,
           std::initializer_list<Bytes> children = {}) {
    Bytes node(6, 0);
    const Bytes keyBytes = Text(key + L'\0');
    node.insert(node.end(), keyBytes.begin(), keyBytes.end());
    if (!value.empty() || children.size() > 0) PadTo4(node);
    node.insert(node.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        PadTo4(node);
        node.insert(node.end(), child.begin(), child.end());
    }
    const WORD header[3] = {static_cast<WORD>(node.size()), wValueLength, wType};
    CopyMemory(node.data(), header, sizeof header);
    return node;
}

Bytes FixedInfo() {
    VS_FIXEDFILEINFO info = {};
    info.dwSignature = 0xFEEF04BD;
    info.dwStrucVersion = 0x10000;
    return Bytes(reinterpret_cast<const BYTE*>(&info), reinterpret_cast<const BYTE*>(&info + 1));
}

const Bytes kTranslation = {0x09, 0x04, 0xB0, 0x04};  // 0409, code page 04B0

Bytes Translations(const Bytes& value, WORD wValueLength) {
    return Node(L"VarFileInfo", 0, 1, {}, {Node(L"Translation", wValueLength, 0, value)});
}

Bytes Strings(const std::wstring& table, const Bytes& version, WORD cchVersion) {
    return Node(L"StringFileInfo", 0, 1, {},
                {Node(table, 0, 1, {}, {Node(L"ProductVersion", cchVersion, 1, version)})});
}

Bytes Block(std::initializer_list<Bytes> children) {
    return Node(L"VS_VERSION_INFO", sizeof(VS_FIXEDFILEINFO), 0, FixedInfo(), children);
}

// The block with the length of the node whose key comes first in it raised by cbMore bytes (the
// node's three header words stand before its key).
Bytes StatedLonger(Bytes block, const std::wstring& key, WORD cbMore) {
    const Bytes keyBytes = Text(key + L'\0');
    const size_t at = std::search(block.begin(), block.end(), keyBytes.begin(), keyBytes.end()) - block.begin() - 6;
    const WORD wLength = static_cast<WORD>(block[at] | block[at + 1] << 8) + cbMore;
    block[at] = static_cast<BYTE>(wLength);
    block[at + 1] = static_cast<BYTE>(wLength >> 8);
    return block;
}

Bytes Joined(Bytes first, const Bytes& second) {
    PadTo4(first);
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A block whose only string table is not the translation's, followed by one that is: its list
// of tables is stated to reach over the second, so a walk that leaves the root finds it.
Bytes TableListOverStrayTexts() {
    const Bytes block = Block({Translations(kTranslation, 4), Strings(L"040704B0", Text(L"9\0"), 2)});
    const Bytes joined = Joined(block, Node(L"040904B0", 0, 1, {}, {Node(L"ProductVersion", 6, 1, Text(L"6.6.6\0"))}));
    return StatedLonger(joined, L"StringFileInfo", static_cast<WORD>(joined.size() - block.size()));
}

struct VersionCase {
    const char* label;
    Bytes block;
    DWORD cchOut;
    BOOL bResult;
    std::wstring expected;
};

const VersionCase kVersionCases[] = {
    {"sound block", Block({Strings(L"040904B0", Text(L"1.2.3\0"), 6), Translations(kTranslation, 4)}), MAX_PATH, TRUE,
     L"1.2.3"},
    {"cut to the output", Block({Strings(L"040904B0", Text(L"1.2.3\0"), 6), Translations(kTranslation, 4)}), 4, TRUE,
     L"1.2"},
    {"translation missing at the block's end", Block({Strings(L"040904B0", Text(L"1.2.3\0"), 6), Translations({}, 4)}),
     MAX_PATH, FALSE, L""},
    {"translation of two bytes at the block's end",
     Block({Strings(L"040904B0", Text(L"1.2.3\0"), 6), Translations({0x09, 0x04}, 4)}), MAX_PATH, FALSE, L""},
    {"version without NUL at the block's end, stated far longer",
     Block({Translations(kTranslation, 4), Strings(L"040904B0", Text(L"1.2.3"), 0x7FF0)}), MAX_PATH, TRUE, L"1.2.3"},
    {"version of the stated length, more after it",
     Block({Translations(kTranslation, 4), Strings(L"040904B0", Text(L"1.2.3.4"), 3)}), MAX_PATH, TRUE, L"1.2"},
    {"no table of the translation", Block({Translations(kTranslation, 4), Strings(L"040704B0", Text(L"9\0"), 2)}),
     MAX_PATH, FALSE, L""},
    {"root stated 0x200 bytes beyond the block, translation missing",
     StatedLonger(Block({Strings(L"040904B0", Text(L"1.2.3\0"), 6)}), L"VS_VERSION_INFO", 0x200), MAX_PATH, FALSE, L""},
    {"root stated beyond the block",
     StatedLonger(Block({Strings(L"040904B0", Text(L"1.2.3\0"), 6), Translations(kTranslation, 4)}), L"VS_VERSION_INFO",
                  4),
     MAX_PATH, FALSE, L""},
    {"string table list stated beyond the block, table missing",
     StatedLonger(Block({Translations(kTranslation, 4), Strings(L"040704B0", Text(L"9\0"), 2)}), L"StringFileInfo",
                  0x100),
     MAX_PATH, FALSE, L""},
    {"string table list stated beyond the root, onto texts behind it", TableListOverStrayTexts(), MAX_PATH, FALSE, L""},
    {"version stated beyond its table",
     StatedLonger(Block({Translations(kTranslation, 4), Strings(L"040904B0", Text(L"1.2.3\0"), 6)}), L"ProductVersion",
                  8),
     MAX_PATH, FALSE, L""},
    {"translation stated shorter than its key",
     StatedLonger(Block({Strings(L"040904B0", Text(L"1.2.3\0"), 6), Translations(kTranslation, 4)}), L"Translation",
                  static_cast<WORD>(-28)),
     MAX_PATH, FALSE, L""},
};

}  // namespace

// A version block read from a file is outside input: its translation and text are taken only
// from inside the block, which here ends at an inaccessible page.
TEST(FileVersion, VersionBlockIsReadOnlyInsideItsBytes) {
    for (const VersionCase& c : kVersionCases) {
        SCOPED_TRACE(c.label);
        klvtest::GuardedAllocations guard;
        const Bytes block(c.block);
        std::vector<WCHAR> out(c.cchOut, L'#');
        EXPECT_EQ(GetVersionBlockString(block.data(), block.size(), out.data(), c.cchOut), c.bResult);
        EXPECT_EQ(std::wstring(out.data()), c.expected);
    }
}

TEST(FileVersion, FileWithoutVersionGivesEmptyText) {
    WCHAR out[8] = L"#######";
    EXPECT_FALSE(GetFileVersionString(L"C:\\no such folder\\none.dll", out, 8));
    EXPECT_EQ(std::wstring(out), L"");
    EXPECT_FALSE(GetVersionBlockString(nullptr, 0, out, 8));
}
