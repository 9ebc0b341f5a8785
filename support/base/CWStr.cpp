/*
 * Implements a reference-counted wide string that copies its text only when it must. m_pchData
 * points straight at the characters of a TStrBlock, whose header holds the length, and a new
 * string starts at Block::EmptyText(). Copies share a block; a member that changes text first
 * makes sure, by IsShared, CopyBeforeWrite or a new block, that no other string sees the change.
 * Formatting takes two passes: EstimateFormat walks the format and its arguments to size a buffer,
 * then _vsnwprintf fills it. Code that writes through GetBuffer must call ReleaseBuffer afterwards
 * to set the length.
 */
#include "CWStr.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "ModuleFlags.h"
#include "StrBlock.h"

using Block = TStrBlock<wchar_t>;

namespace {

int SafeLength(LPCWSTR lpsz) { return lpsz ? lstrlenW(lpsz) : 0; }

enum class ArgSize { Default, Narrow, Wide };

// One conversion of a format: its width, precision and argument size.
struct FormatField {
    LONG64 nWidth = 0;
    LONG64 nPrecision = 0;
    ArgSize size = ArgSize::Default;
};

// Reads a conversion's flags, width and precision ('*' takes them from the arguments) and
// returns where its size prefix or type begins. The '#' flag adds 2 to nMaxLen.
LPCWSTR ReadFieldBounds(LPCWSTR p, va_list& argList, FormatField& field, LONG64& nMaxLen) {
    // Arguments must be taken in the order printf takes them, width, then precision, then value,
    // or the later ones are misread. For "%-08.3d" this loop passes '-' and '0', the next reads
    // width 8, and the precision becomes 3.
    for (; *p; ++p) {
        if (*p == L'#') {
            nMaxLen += 2;
        } else if (*p == L'*') {
            field.nWidth = va_arg(argList, int);
            // A negative width means left alignment, so only its size counts here; LONG64 lets
            // even INT_MIN be negated.
            if (field.nWidth < 0) field.nWidth = -field.nWidth;
        } else if (*p != L'-' && *p != L'+' && *p != L'0' && *p != L' ') {
            break;
        }
    }
    if (field.nWidth == 0) {
        for (; *p >= L'0' && *p <= L'9'; ++p) field.nWidth = std::min<LONG64>(field.nWidth * 10 + (*p - L'0'), INT_MAX);
    }
    if (*p != L'.') return p;
    ++p;
    if (*p == L'*') {
        field.nPrecision = std::max(va_arg(argList, int), 0);
        return p + 1;
    }
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        field.nPrecision = std::min<LONG64>(field.nPrecision * 10 + (*p - L'0'), INT_MAX);
    }
    return p;
}

// Reads a conversion's size prefix and returns where its type is.
LPCWSTR ReadArgSize(LPCWSTR p, ArgSize& size) {
    // These prefixes leave size alone, since FieldLength looks at it only for strings.
    if (wcsncmp(p, L"I64", 3) == 0 || wcsncmp(p, L"I32", 3) == 0) return p + 3;
    if (wcsncmp(p, L"ll", 2) == 0) return p + 2;
    switch (*p) {
    case L'h': size = ArgSize::Narrow; return p + 1;
    case L'l': size = ArgSize::Wide; return p + 1;
    case L'F':
    case L'L':
    case L'N':
    case L'I':
    case L'z':
    case L't':
    case L'j': return p + 1;
    default: return p;
    }
}

// Room for one conversion of type wcType, whose argument it takes; -1 for %n.
LONG64 FieldLength(wchar_t wcType, const FormatField& field, va_list& argList) {
    switch (wcType) {
    case L'c':
    case L'C': (void)va_arg(argList, int); return 2;
    case L's':
    case L'S': {
        // A plain s is wide and a plain S narrow; the prefixes h and l override both.
        const bool bWide = field.size == ArgSize::Wide || (field.size == ArgSize::Default && wcType == L's');
        const void* pArg = va_arg(argList, const void*);
        LONG64 nItemLen = 6;
        if (pArg) {
            nItemLen = bWide ? lstrlenW(static_cast<LPCWSTR>(pArg)) : lstrlenA(static_cast<LPCSTR>(pArg));
            nItemLen = std::max<LONG64>(nItemLen, 1);
        }
        // The precision cuts the text first; the width then pads it.
        if (field.nPrecision != 0) nItemLen = std::min(nItemLen, field.nPrecision);
        // For "%10.3s" with "abcdef" the item is cut to 3 and then widened to 10.
        return std::max(nItemLen, field.nWidth);
    }
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
    // One LONG64 read also steps over an int on x64 Windows, where each variadic argument fills an
    // 8-byte slot. The floor of 32 exceeds the 22 octal digits of a 64-bit number.
    case L'p': (void)va_arg(argList, LONG64); return std::max<LONG64>(32, field.nWidth + field.nPrecision);
    case L'e':
    case L'E':
    case L'f':
    case L'g':
    case L'G': (void)va_arg(argList, double); return std::max<LONG64>(128, field.nWidth + field.nPrecision);
    case L'n': return -1;
    default: return 0;
    }
}

// Room the formatted output may need, walked from the format and its arguments. Returns -1 for
// a format that must not be printed (%n writes through an argument).
LONG64 EstimateFormat(LPCWSTR lpszFormat, va_list argList) {
    LONG64 nMaxLen = 0;
    for (LPCWSTR p = lpszFormat; *p; ++p) {
        // The increment steps onto the character after '%', so "%%" counts as literal text and a
        // lone '%' at the end stops the walk.
        if (*p != L'%' || *++p == L'%') {
            nMaxLen += lstrlenW(p);
            continue;
        }
        if (*p == 0) break;
        FormatField field;
        p = ReadFieldBounds(p, argList, field, nMaxLen);
        p = ReadArgSize(p, field.size);
        if (*p == 0) return nMaxLen;
        const LONG64 nItemLen = FieldLength(*p, field, argList);
        if (nItemLen < 0) return -1;
        nMaxLen += nItemLen;
        // Stops early once the size no longer fits an int; FormatV then prints nothing and leaves
        // an empty string.
        if (nMaxLen > INT_MAX) return nMaxLen;
    }
    return nMaxLen;
}

}  // namespace

CWStr::CWStr() : m_pchData(Block::EmptyText()) {}

// Sharing costs one reference; a locked source is not shared and leaves the copy empty.
CWStr::CWStr(const CWStr& src) : m_pchData(Block::EmptyText()) {
    if (!Block::IsLocked(src.m_pchData)) {
        m_pchData = src.m_pchData;
        Block::AddRef(m_pchData);
    }
}

CWStr::CWStr(CWStr&& src) noexcept : m_pchData(src.m_pchData) { src.m_pchData = Block::EmptyText(); }

CWStr::CWStr(LPCWSTR lpsz) : m_pchData(Block::EmptyText()) {
    if (!lpsz) return;
    // A pointer value below 0x10000 is a resource number, as MAKEINTRESOURCE makes it, so the
    // string is loaded rather than copied.
    if (IS_INTRESOURCE(lpsz)) {
        UINT nID = LOWORD(reinterpret_cast<ULONG_PTR>(lpsz));
        if (!LoadString(nID)) {
            wchar_t szWarning[64];
            _snwprintf(szWarning, 64, L"Warning: implicit LoadString(%u) failed\n", nID);
            szWarning[63] = 0;
            OutputDebugStringW(szWarning);
        }
        return;
    }
    int nLength = lstrlenW(lpsz);
    if (nLength > 0 && AllocBuffer(nLength)) wmemcpy(m_pchData, lpsz, nLength);
}

CWStr::CWStr(LPCSTR lpsz) : m_pchData(Block::EmptyText()) { AssignAnsi(lpsz); }

CWStr::~CWStr() { Block::Release(m_pchData); }

int CWStr::GetLength() const { return Block::Length(m_pchData); }

wchar_t CWStr::GetAt(int nIndex) const { return nIndex >= 0 && nIndex < GetLength() ? m_pchData[nIndex] : 0; }

bool CWStr::AllocBuffer(int nLength) { return Block::AllocInto(m_pchData, nLength); }

void CWStr::Release() { Block::ReleaseInto(m_pchData); }

// For a block that m_pchData no longer points to: callers replace the pointer first.
void CWStr::ReleaseData(LPWSTR pData) { Block::Release(pData); }

bool CWStr::CopyBeforeWrite() { return Block::CopyBeforeWrite(m_pchData); }

void CWStr::AllocCopy(CWStr& dest, int nCount, int nIndex) const {
    if (nCount > 0 && dest.AllocBuffer(nCount)) wmemcpy(dest.m_pchData, m_pchData + nIndex, nCount);
}

// Copies n characters in; a failed allocation leaves the string empty.
void CWStr::AssignCopy(int nLength, LPCWSTR lpsz) {
    if (!Block::IsLocked(m_pchData) && !Block::IsShared(m_pchData) && Block::Capacity(m_pchData) >= nLength) {
        // lpsz may point into this very text, hence a move that allows overlap here, and below the
        // copy into the new block before Release.
        wmemmove(m_pchData, lpsz, nLength);
        Block::SetLength(m_pchData, nLength);
        return;
    }
    LPWSTR pNew = nLength > 0 ? Block::Allocate(nLength) : nullptr;
    if (pNew) wmemcpy(pNew, lpsz, nLength);
    Release();
    if (pNew) m_pchData = pNew;
}

bool CWStr::ConcatCopy(int nLength1, LPCWSTR lpsz1, int nLength2, LPCWSTR lpsz2) {
    LONG64 nTotal = static_cast<LONG64>(nLength1) + nLength2;
    if (nTotal == 0) return true;
    LPWSTR pNew = Block::Allocate(nTotal);
    if (!pNew) return false;
    wmemcpy(pNew, lpsz1, nLength1);
    wmemcpy(pNew + nLength1, lpsz2, nLength2);
    // The old block is not released here: operator+ starts from an empty result, and ConcatInPlace
    // releases the old block itself.
    m_pchData = pNew;
    return true;
}

// Appends in place when the block is unshared and roomy enough; otherwise copies both texts into
// a new block. A failed allocation leaves the string as it was.
void CWStr::ConcatInPlace(int nLength, LPCWSTR lpsz) {
    if (nLength == 0) return;
    LPWSTR pOld = m_pchData;
    int nOldLength = Block::Length(pOld);
    if (!Block::IsLocked(pOld) && !Block::IsShared(pOld) &&
        static_cast<LONG64>(nOldLength) + nLength <= Block::Capacity(pOld)) {
        // For s += s, lpsz is the old text itself: "ab" copies its 2 characters to positions 2 and
        // 3. The path below likewise reads it into the new block before the old one is released.
        wmemmove(pOld + nOldLength, lpsz, nLength);
        Block::SetLength(pOld, nOldLength + nLength);
        return;
    }
    if (ConcatCopy(nOldLength, pOld, nLength, lpsz)) ReleaseData(pOld);
}

void CWStr::AssignAnsi(LPCSTR lpsz) {
    int nLength = lpsz ? lstrlenA(lpsz) : 0;
    if (nLength == 0) {
        Empty();
        return;
    }
    // A text of n bytes in the ANSI code page gives at most n UTF-16 units, so nLength is room
    // enough.
    LPWSTR p = GetBuffer(nLength);
    if (!p) return;
    int n = MultiByteToWideChar(CP_ACP, 0, lpsz, nLength, p, nLength);
    // With an explicit length MultiByteToWideChar adds no terminator, and ReleaseBuffer needs one
    // to measure the text. A failed conversion gives 0 and so an empty string.
    p[std::max(n, 0)] = 0;
    ReleaseBuffer();
}

CWStr& CWStr::operator=(const CWStr& src) {
    if (m_pchData == src.m_pchData) return *this;
    if (Block::IsLocked(src.m_pchData)) {
        AssignCopy(src.GetLength(), src.m_pchData);
    } else {
        Block::AddRef(src.m_pchData);
        Release();
        m_pchData = src.m_pchData;
    }
    return *this;
}

CWStr& CWStr::operator=(CWStr&& src) noexcept {
    if (Block::IsLocked(src.m_pchData)) {
        AssignCopy(0, src.m_pchData);
    } else if (this != &src) {
        Release();
        m_pchData = src.m_pchData;
        src.m_pchData = Block::EmptyText();
    }
    return *this;
}

CWStr& CWStr::operator=(LPCWSTR lpsz) {
    AssignCopy(SafeLength(lpsz), lpsz);
    return *this;
}

CWStr& CWStr::operator=(LPCSTR lpsz) {
    AssignAnsi(lpsz);
    return *this;
}

CWStr& CWStr::operator+=(const CWStr& src) {
    ConcatInPlace(src.GetLength(), src.m_pchData);
    return *this;
}

CWStr& CWStr::operator+=(LPCWSTR lpsz) {
    ConcatInPlace(SafeLength(lpsz), lpsz);
    return *this;
}

CWStr operator+(const CWStr& a, const CWStr& b) {
    CWStr result;
    result.ConcatCopy(a.GetLength(), a.m_pchData, b.GetLength(), b.m_pchData);
    return result;
}

CWStr operator+(const CWStr& a, LPCWSTR b) {
    CWStr result;
    result.ConcatCopy(a.GetLength(), a.m_pchData, SafeLength(b), b);
    return result;
}

LPWSTR CWStr::GetBuffer(int nMinLength) {
    nMinLength = std::max(nMinLength, 0);
    LPWSTR pOld = m_pchData;
    bool bLocked = Block::IsLocked(pOld);
    if (bLocked && nMinLength == 0) return pOld;  // nothing may be written but the NUL already there
    if (bLocked || Block::IsShared(pOld) || Block::Capacity(pOld) < nMinLength) {
        int nOldLength = Block::Length(pOld);
        // The larger of the two sizes is taken so that the old text fits; on failure the string is
        // unchanged and the caller gets null.
        LPWSTR pNew = Block::Allocate(std::max(nMinLength, nOldLength));
        if (!pNew) return nullptr;
        wmemcpy(pNew, pOld, nOldLength + 1);
        Block::Header(pNew)->nLength = nOldLength;
        m_pchData = pNew;
        ReleaseData(pOld);
    }
    return m_pchData;
}

void CWStr::ReleaseBuffer() {
    if (Block::IsLocked(m_pchData) || !CopyBeforeWrite()) return;
    Block::SetLength(m_pchData, static_cast<LONG64>(wcsnlen(m_pchData, Block::Capacity(m_pchData))));
}

void CWStr::ReleaseBuffer(int nNewLength) {
    if (Block::IsLocked(m_pchData) || !CopyBeforeWrite()) return;
    Block::SetLength(m_pchData, std::clamp(nNewLength, 0, Block::Capacity(m_pchData)));
}

void CWStr::Empty() {
    if (GetLength() != 0) Release();
}

CWStr CWStr::Mid(int nFirst) const { return Mid(nFirst, GetLength() - nFirst); }

CWStr CWStr::Mid(int nFirst, int nCount) const {
    ULONG64 uLength = static_cast<ULONG64>(GetLength());
    // The unsigned casts turn negatives into huge values: a negative nFirst gives an empty string,
    // a negative nCount means up to the end. For "abcdef", Mid(2, -1) caps the count at 6 - 2 = 4
    // and returns "cdef".
    ULONG64 uFirst = static_cast<unsigned>(nFirst), uCount = static_cast<unsigned>(nCount);
    CWStr dest;
    if (uFirst > uLength) return dest;
    if (uFirst + uCount > uLength) uCount = uLength - uFirst;
    AllocCopy(dest, static_cast<int>(uCount), static_cast<int>(uFirst));
    return dest;
}

CWStr CWStr::Left(int nCount) const {
    CWStr dest;
    AllocCopy(dest, std::clamp(nCount, 0, GetLength()), 0);
    return dest;
}

CWStr CWStr::Right() const {
    CWStr dest;
    if (GetLength() > 0) AllocCopy(dest, 1, GetLength() - 1);
    return dest;
}

int CWStr::ReverseFind(wchar_t ch) const {
    // Searching for 0 gives the length, since wcsrchr counts the terminator as part of the text.
    LPCWSTR p = wcsrchr(m_pchData, ch);
    return p ? static_cast<int>(p - m_pchData) : -1;
}

void CWStr::FormatV(LPCWSTR lpszFormat, va_list argList) {
    if (!lpszFormat) return;
    va_list argCopy;
    // Estimating uses up a va_list, so it works on a copy and argList stays fresh for the print.
    va_copy(argCopy, argList);
    LONG64 nEstimate = EstimateFormat(lpszFormat, argCopy);
    va_end(argCopy);
    // The output goes into a block of its own, so an argument may be this string itself.
    CWStr result;
    if (nEstimate > 0 && nEstimate < INT_MAX) {
        LPWSTR p = result.GetBuffer(static_cast<int>(nEstimate));
        int n = p ? _vsnwprintf(p, static_cast<size_t>(nEstimate), lpszFormat, argList) : -1;
        // A negative count means the output did not fit or failed; the result is then empty. A
        // count equal to nEstimate is a full fit without terminator, and p[n] lands on the place
        // kept beyond the requested length.
        if (n < 0 || n > nEstimate) n = 0;
        if (p) p[n] = 0;
        result.ReleaseBuffer();
    }
    *this = static_cast<CWStr&&>(result);
}

void CWStr::Format(LPCWSTR lpszFormat, ...) {
    va_list argList;
    va_start(argList, lpszFormat);
    FormatV(lpszFormat, argList);
    va_end(argList);
}

void CWStr::Format(UINT nFormatID, ...) {
    CWStr strFormat;
    strFormat.LoadString(nFormatID);
    va_list argList;
    va_start(argList, nFormatID);
    FormatV(strFormat, argList);
    va_end(argList);
}

void CWStr::TrimRight() {
    // Unsharing first leaves other strings with this block untouched; if the copy fails, nothing
    // is trimmed.
    if (Block::IsLocked(m_pchData) || !CopyBeforeWrite()) return;
    int nLength = GetLength();
    while (nLength > 0 && iswspace(m_pchData[nLength - 1])) --nLength;
    Block::SetLength(m_pchData, nLength);
}

void CWStr::TrimLeft() {
    if (Block::IsLocked(m_pchData) || !CopyBeforeWrite()) return;
    int nLength = GetLength(), nSkip = 0;
    while (nSkip < nLength && iswspace(m_pchData[nSkip])) ++nSkip;
    if (nSkip == 0) return;
    // The ranges can overlap: "  ab" moves 2 characters from position 2 to 0.
    wmemmove(m_pchData, m_pchData + nSkip, nLength - nSkip);
    Block::SetLength(m_pchData, nLength - nSkip);
}

BOOL CWStr::LoadString(UINT nID, HINSTANCE hModule) {
    if (!hModule) hModule = GetStringModuleHandle();
    constexpr int kFirstSize = 512, kStep = 256;
    wchar_t szBuffer[kFirstSize];
    int nLength = ::LoadStringW(hModule, nID, szBuffer, kFirstSize);
    // LoadStringW cuts silently and returns at most 511 for a buffer of 512, so a result of 511
    // may be cut while 510 cannot be.
    if (kFirstSize - nLength > 1) {
        AssignCopy(nLength, szBuffer);
        return nLength > 0;
    }
    // The text may have been cut: read again with more room until two characters are spare.
    int nSize = kFirstSize;
    do {
        nSize += kStep;
        // GetBuffer counts without the terminator, LoadStringW with it. The sizes tried run 768,
        // 1024 and so on.
        LPWSTR p = GetBuffer(nSize - 1);
        if (!p) return FALSE;
        nLength = ::LoadStringW(hModule, nID, p, nSize);
    } while (nSize - nLength <= 1);
    ReleaseBuffer();
    return nLength > 0;
}

CWStr LoadText(UINT nID) {
    CWStr str;
    str.LoadString(nID);
    return str;
}
