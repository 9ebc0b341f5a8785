/*
 * Holds ANSI text in blocks that copies share by reference count through TStrBlock. A wide text is
 * measured, converted into a fresh block and then given its length by ReleaseBuffer.
 */
#include "CAStr.h"

#include <cwchar>

#include "CWStr.h"
#include "StrBlock.h"

using Block = TStrBlock<char>;

CAStr::CAStr() : m_pchData(Block::EmptyText()) {}

CAStr::CAStr(const CAStr& src) : m_pchData(src.m_pchData) { Block::AddRef(m_pchData); }

CAStr::CAStr(LPCWSTR lpsz) : m_pchData(Block::EmptyText()) {
    if (!lpsz || !*lpsz) return;
    // The conversion's own size query: a double-byte name needs more bytes than characters.
    int cbNeeded = WideToAnsi(nullptr, lpsz, 0);
    // The size counts the NUL, so 1 means no text.
    if (cbNeeded <= 1 || !AllocBuffer(cbNeeded - 1)) return;
    WideToAnsi(m_pchData, lpsz, cbNeeded);
    ReleaseBuffer();
}

CAStr::~CAStr() { Release(); }

CAStr& CAStr::operator=(const CAStr& src) {
    // The source gains its reference first, so self-assignment cannot free the block.
    Block::AddRef(src.m_pchData);
    Block::Release(m_pchData);
    m_pchData = src.m_pchData;
    return *this;
}

int CAStr::GetLength() const { return Block::Length(m_pchData); }

bool CAStr::AllocBuffer(int nLength) { return Block::AllocInto(m_pchData, nLength); }

void CAStr::Release() { Block::ReleaseInto(m_pchData); }

bool CAStr::CopyBeforeWrite() { return Block::CopyBeforeWrite(m_pchData); }

void CAStr::ReleaseBuffer() {
    if (Block::IsLocked(m_pchData) || !CopyBeforeWrite()) return;
    Block::SetLength(m_pchData, static_cast<LONG64>(strnlen(m_pchData, Block::Capacity(m_pchData))));
}

int WideToAnsi(LPSTR lpBuffer, LPCWSTR lpszWide, int cbBuffer) {
    if (!lpszWide || cbBuffer < 0 || (lpBuffer && cbBuffer == 0)) return 0;
    int n = WideCharToMultiByte(CP_ACP, 0, lpszWide, -1, lpBuffer, cbBuffer, nullptr, nullptr);
    // On success n - 1 is the NUL's place; on failure the text is cut to empty.
    if (lpBuffer) lpBuffer[n > 0 ? n - 1 : 0] = 0;
    return n;
}

int CompareAnsiNoCase(LPCSTR lpszA, LPCSTR lpszB, int nCount) {
    if (nCount <= 0) return 0;
    // Both texts are widened first, so nCount counts UTF-16 units, not bytes of double-byte
    // characters.
    CWStr strA(lpszA), strB(lpszB);
    return _wcsnicmp(strA, strB, nCount);
}
