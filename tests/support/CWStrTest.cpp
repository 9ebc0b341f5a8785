/*
 * Exercises the counted wide string, its narrow counterpart and two helpers for ANSI text.
 * Sharing, copy on write and the reuse of a block do not show in the text, so many checks compare
 * text pointers or read the block header instead. Copies hold one block together until one of them
 * changes, while the empty value is a common block outside the counting. Later tests cover buffer
 * access, substrings, formatting, and conversion and comparison of narrow text.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CAStr.h"
#include "CWStr.h"
#include "StrBlock.h"

namespace {

// Reads the header of the block the string uses at this moment, so a result is out of date after a
// change. A negative number marks the shared empty value.
LONG64 RefCount(const CWStr& s) { return TStrBlock<wchar_t>::Header(s)->nRefs; }
LONG64 Capacity(const CWStr& s) { return TStrBlock<wchar_t>::Header(s)->nCapacity; }

// Runs FormatV on a fresh string, so each table row owns its result. The compiler does not check
// the variable arguments: they must match the conversions in type and order.
CWStr Formatted(LPCWSTR lpszFormat, ...) {
    CWStr s;
    va_list args;
    va_start(args, lpszFormat);
    s.FormatV(lpszFormat, args);
    va_end(args);
    return s;
}

}  // namespace

TEST(CWStr, CopiesShareOneBlockUntilAChange) {
    CWStr a(L"printer");
    CWStr b(a);
    EXPECT_EQ(static_cast<LPCWSTR>(a), static_cast<LPCWSTR>(b));
    EXPECT_EQ(RefCount(a), 2);

    // Asking for a writable buffer must first part b from the block it shares with a; otherwise
    // the wcscpy below would change a too.
    LPWSTR p = b.GetBuffer(20);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<LPCWSTR>(a), static_cast<LPCWSTR>(b));
    wcscpy(p, L"port");
    // Without a length the text is counted again up to its NUL, here 4 characters.
    b.ReleaseBuffer();
    EXPECT_STREQ(a, L"printer");
    EXPECT_STREQ(b, L"port");
    EXPECT_EQ(RefCount(a), 1);
    EXPECT_EQ(RefCount(b), 1);

    CWStr c;
    c = a;
    EXPECT_EQ(RefCount(a), 2);
    c += L"!";  // copy on write by append
    EXPECT_STREQ(a, L"printer");
    EXPECT_STREQ(c, L"printer!");
    EXPECT_EQ(RefCount(a), 1);
}

TEST(CWStr, SharedCountsStayExactUnderSeveralThreads) {
    // Threads copy one shared block, change their copies and drop them all at once: a count
    // changed without a lock would end wrong, free the block early or never.
    const CWStr shared(L"KLV Shared Printer");
    const CAStr sharedA(L"KLV Shared Printer");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The lambda captures by reference, so both shared strings must outlive the threads.
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CWStr copy(shared);
                CWStr other;
                other = copy;
                if (i % 7 == 0) other += L"!";  // copy on write leaves the shared block
                CAStr copyA(sharedA);
                CAStr otherA;
                otherA = copyA;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Only after the joins are all copies gone, which leaves the one count of the string itself.
    EXPECT_EQ(RefCount(shared), 1);
    EXPECT_EQ(TStrBlock<char>::Header(sharedA)->nRefs, 1);
    EXPECT_STREQ(shared, L"KLV Shared Printer");
    EXPECT_STREQ(sharedA, "KLV Shared Printer");
}

TEST(CWStr, EmptyValueIsSharedAndNeverCounted) {
    // The casts choose between the wide and the narrow constructor, which a bare nullptr would
    // leave ambiguous.
    CWStr a, b(L""), c(static_cast<LPCWSTR>(nullptr)), d(static_cast<LPCSTR>(nullptr));
    EXPECT_EQ(static_cast<LPCWSTR>(a), static_cast<LPCWSTR>(b));
    EXPECT_EQ(static_cast<LPCWSTR>(a), static_cast<LPCWSTR>(c));
    EXPECT_EQ(static_cast<LPCWSTR>(a), static_cast<LPCWSTR>(d));
    EXPECT_LT(RefCount(a), 0);
    CWStr e(a);
    EXPECT_LT(RefCount(e), 0);
    e.ReleaseBuffer();  // must not write the shared empty value
    e.TrimLeft();
    e.TrimRight();
    EXPECT_EQ(e.GetLength(), 0);
    CWStr f(L"x");
    // Unlike assignment of an empty string, Empty() gives up the string's own block and returns to
    // the shared one.
    f.Empty();
    EXPECT_EQ(static_cast<LPCWSTR>(f), static_cast<LPCWSTR>(a));
}

TEST(CWStr, SelfAssignmentAndAssignmentFromEmptyKeepTheBlock) {
    CWStr a(L"abc");
    LPCWSTR before = a;
    a = a;
    EXPECT_EQ(static_cast<LPCWSTR>(a), before);
    EXPECT_STREQ(a, L"abc");
    a = CWStr();  // an unshared block stays in use for the empty text
    EXPECT_EQ(static_cast<LPCWSTR>(a), before);
    EXPECT_EQ(a.GetLength(), 0);
    // Two characters fit the block made for three, so no new one is needed.
    a = L"xy";
    EXPECT_EQ(static_cast<LPCWSTR>(a), before);
    EXPECT_STREQ(a, L"xy");
    // The source lies inside the destination's own block, so the text must not be released or
    // overwritten before it is copied.
    a = static_cast<LPCWSTR>(a) + 1;  // assignment from its own text
    EXPECT_STREQ(a, L"y");
}

TEST(CWStr, ExactBlockSizesAndGrowingAppend) {
    CWStr a(L"abcd");
    // Capacity counts characters without the terminator and has no spare room: 4 for "abcd", then
    // 6 after two more.
    EXPECT_EQ(Capacity(a), 4);
    a += L"ef";
    EXPECT_STREQ(a, L"abcdef");
    EXPECT_EQ(Capacity(a), 6);
    // The old block has to live until its text is copied twice into the new one, 6 + 6 = 12
    // characters.
    a += a;  // append of itself through a new block
    EXPECT_STREQ(a, L"abcdefabcdef");
    a += static_cast<LPCWSTR>(nullptr);
    EXPECT_EQ(a.GetLength(), 12);
    CWStr b = CWStr(L"C:\\dir") + L"\\file";
    EXPECT_STREQ(b, L"C:\\dir\\file");
    EXPECT_STREQ(CWStr(L"x") + CWStr(L"y"), L"xy");
    EXPECT_EQ((CWStr() + static_cast<LPCWSTR>(nullptr)).GetLength(), 0);
}

TEST(CWStr, GetBufferAndReleaseBufferRecount) {
    CWStr a;
    LPWSTR p = a.GetBuffer(260);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(Capacity(a), 260);
    p[0] = L'a';
    p[1] = L'b';
    p[2] = 0;
    a.ReleaseBuffer();
    EXPECT_EQ(a.GetLength(), 2);
    EXPECT_STREQ(a, L"ab");
}

// A length given to ReleaseBuffer keeps a NUL inside the text and is held within the buffer's room.
TEST(CWStr, ReleaseBufferWithALengthKeepsInnerNuls) {
    CWStr a;
    LPWSTR p = a.GetBuffer(4);
    ASSERT_NE(p, nullptr);
    // Copies four characters and no terminator; ReleaseBuffer(4) must write the NUL at index 4,
    // which the five-character comparison reads.
    wmemcpy(p, L"ab\0c", 4);
    a.ReleaseBuffer(4);
    EXPECT_EQ(a.GetLength(), 4);
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(a), 5), std::wstring(L"ab\0c\0", 5));
    const int nRoom = static_cast<int>(Capacity(a));
    ASSERT_NE(a.GetBuffer(0), nullptr);
    // A length beyond the capacity is cut to it, and a negative one below becomes 0.
    a.ReleaseBuffer(nRoom + 10);
    EXPECT_EQ(a.GetLength(), nRoom);
    ASSERT_NE(a.GetBuffer(0), nullptr);
    a.ReleaseBuffer(-3);
    EXPECT_EQ(a.GetLength(), 0);
    CWStr e;
    e.ReleaseBuffer(5);  // must not write the shared empty value
    EXPECT_EQ(e.GetLength(), 0);
}

TEST(CWStr, MidLeftRightReverseFind) {
    CWStr s(L"abcdefg");
    // Only 2 characters remain from index 5, so the count of 10 is cut. A start past the end or
    // below zero gives an empty text.
    EXPECT_STREQ(s.Mid(5, 10), L"fg");
    EXPECT_STREQ(s.Mid(9, 1), L"");
    EXPECT_STREQ(s.Mid(2), L"cdefg");
    EXPECT_STREQ(s.Mid(7), L"");
    EXPECT_STREQ(s.Mid(-1, 3), L"");
    EXPECT_STREQ(s.Left(3), L"abc");
    EXPECT_STREQ(s.Left(30), L"abcdefg");
    EXPECT_STREQ(s.Left(-2), L"");
    EXPECT_STREQ(CWStr(L"C:\\dir\\").Right(), L"\\");
    EXPECT_STREQ(CWStr().Right(), L"");
    // Without an argument the search is for the last backslash, here at index 4 after "C:\a"; -1
    // means there is none.
    EXPECT_EQ(CWStr(L"C:\\a\\b").ReverseFind(), 4);
    EXPECT_EQ(s.ReverseFind(), -1);
}

TEST(CWStr, TrimBothEndsWithoutTouchingSharers) {
    CWStr a(L" \t text \r\n");
    CWStr b(a);
    b.TrimLeft();
    b.TrimRight();
    EXPECT_STREQ(b, L"text");
    EXPECT_STREQ(a, L" \t text \r\n");
}

TEST(CWStr, NarrowTextsConvertFromTheAnsiCodePage) {
    CWStr a("Printer 1");
    EXPECT_STREQ(a, L"Printer 1");
    a = "x";
    EXPECT_STREQ(a, L"x");
    a = static_cast<LPCSTR>(nullptr);
    EXPECT_EQ(a.GetLength(), 0);
}

struct FormatCase {
    const wchar_t* expected;
    CWStr actual;
};

TEST(CWStrFormat, WindowsMeaningOfStringConversionsWidthsAndPrecisions) {
    // In a wide format %s takes wide text and %S narrow text. Precision cuts before width pads:
    // %10.3s turns "abcdef" into 7 blanks and "abc".
    const FormatCase cases[] = {
        {L"[wide]", Formatted(L"[%s]", L"wide")},
        {L"[narrow]", Formatted(L"[%S]", "narrow")},
        {L"[long]", Formatted(L"[%ls]", L"long")},
        {L"[short]", Formatted(L"[%hs]", "short")},
        {L"[    ab]", Formatted(L"[%6s]", L"ab")},
        {L"[ab    ]", Formatted(L"[%-6s]", L"ab")},
        {L"[abc]", Formatted(L"[%.3s]", L"abcdef")},
        {L"[       abc]", Formatted(L"[%10.3s]", L"abcdef")},
        {L"[  abc]", Formatted(L"[%*.*s]", 5, 3, L"abcdef")},
        {L"[(null)]", Formatted(L"[%s]", static_cast<LPCWSTR>(nullptr))},
        {L"00FF;-12;  7", Formatted(L"%04X;%d;%3u", 255u, -12, 7u)},
        {L"100% x", Formatted(L"100%% %c", L'x')},
        {L"1.50", Formatted(L"%.2f", 1.5)},
        {L"0x1f", Formatted(L"%#x", 0x1f)},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.actual, c.expected);
}

TEST(CWStrFormat, NullFormatLeavesTheStringAndOverlongOutputEmptiesIt) {
    CWStr s(L"kept");
    s.Format(static_cast<LPCWSTR>(nullptr));
    EXPECT_STREQ(s, L"kept");
    // With the point and six decimals the output has 208 characters. The string ends up empty, not
    // cut short, and can be formatted again.
    s.Format(L"%f", 1e200);  // 200 digits do not fit the estimate of 128
    EXPECT_STREQ(s, L"");
    s.Format(L"%e", 1e200);
    EXPECT_STREQ(s, L"1.000000e+200");
    int n = 0;
    s.Format(L"ab%n", &n);  // never writes through an argument
    EXPECT_STREQ(s, L"");
    EXPECT_EQ(n, 0);
}

TEST(CWStrFormat, MayFormatItsOwnText) {
    CWStr s(L"abc");
    // Both arguments point into the block of s, so the result must be complete before that block
    // is replaced.
    s.Format(L"%s-%s", static_cast<LPCWSTR>(s), static_cast<LPCWSTR>(s));
    EXPECT_STREQ(s, L"abc-abc");
}

TEST(CAStr, ConvertsTheWholeTextInTheAnsiCodePage) {
    EXPECT_STREQ(CAStr(L""), "");
    EXPECT_STREQ(CAStr(static_cast<LPCWSTR>(nullptr)), "");
    CAStr a(L"Printer 1");
    EXPECT_STREQ(a, "Printer 1");
    EXPECT_EQ(a.GetLength(), 9);
    CAStr b(a), c;
    c = b;
    EXPECT_STREQ(c, "Printer 1");
}

TEST(WideToAnsi, SizesBuffersAndTerminates) {
    // A size of 0 with no buffer asks for the room needed, 3 characters plus the terminator. With
    // a buffer, size 0 writes nothing and returns 0.
    EXPECT_EQ(WideToAnsi(nullptr, L"abc", 0), 4);
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(WideToAnsi(buf, L"abc", 0), 0);
    EXPECT_EQ(buf[0], 'z');
    EXPECT_EQ(WideToAnsi(buf, L"abc", 8), 4);
    EXPECT_STREQ(buf, "abc");
    // Eleven characters and a terminator need 12 bytes, but the buffer has 8; the earlier "abc"
    // must not survive the failure.
    EXPECT_EQ(WideToAnsi(buf, L"abcdefghijk", 8), 0);  // too small: fails with an empty text
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(WideToAnsi(buf, nullptr, 8), 0);
}

TEST(CompareAnsiNoCase, ComparesAPrefixWithoutCase) {
    // The limit of 6 ends the comparison after "PE:01:", before the texts differ.
    EXPECT_EQ(CompareAnsiNoCase("PE:01:abc", "pe:01:xyz", 6), 0);
    EXPECT_NE(CompareAnsiNoCase("PE:02", "pe:01", 5), 0);
    EXPECT_LT(CompareAnsiNoCase("abc", "abd", 3), 0);
    EXPECT_EQ(CompareAnsiNoCase(nullptr, "", 3), 0);
}
