#include "FileVersion.h"

#include <strsafe.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct Translation {
    WORD wLanguage;
    WORD wCodePage;
};

// A version block is a tree of nodes: length, value length and type words, the key with its NUL,
// the value and then the children, value and children each starting on a 4-byte boundary of the
// node.
constexpr size_t kNodeHeader = 3 * sizeof(WORD);

size_t Align4(size_t cb) { return (cb + 3) & ~size_t{3}; }

WORD WordAt(const BYTE* pInfo, size_t at) {
    WORD w;
    CopyMemory(&w, pInfo + at, sizeof w);
    return w;
}

// Where a node ends by its length, and where its children begin.
struct NodeSpan {
    size_t end;
    size_t children;
};

// The node at `at` of a parent that ends at `limit` (at < limit): none when its header, its key
// with the NUL or its stated length leave the parent.
std::optional<NodeSpan> ReadNode(const BYTE* pInfo, size_t at, size_t limit) {
    if (limit - at < kNodeHeader) return std::nullopt;
    const size_t end = at + WordAt(pInfo, at);
    if (end > limit) return std::nullopt;
    size_t key = at + kNodeHeader;
    while (key + sizeof(WCHAR) <= end && WordAt(pInfo, key) != 0) key += sizeof(WCHAR);
    if (key + sizeof(WCHAR) > end) return std::nullopt;
    const size_t value = at + Align4(key + sizeof(WCHAR) - at);
    const size_t cbValue = size_t{WordAt(pInfo, at + 2)} * (WordAt(pInfo, at + 4) != 0 ? sizeof(WCHAR) : 1);
    return NodeSpan{end, value + Align4(cbValue)};
}

// The queries below reach three levels below the root ("\StringFileInfo\<table>\ProductVersion").
constexpr int kQueryDepth = 3;

// VerQueryValueW walks the children of each node it descends into by their own lengths before it
// returns, so every node it may read, down to the queries' depth, must lie inside its parent, and
// the root inside the block, before the first query. The text nodes at the bottom are not walked:
// their value lengths are often wrong in real files. A root whose type is neither 0 nor 1 would
// be taken for the 16-bit layout, which the system reads (and writes to) in another way.
bool NodesInside(const BYTE* pInfo, size_t cbInfo) {
    if (cbInfo < kNodeHeader || WordAt(pInfo, 4) > 1) return false;
    const std::optional<NodeSpan> root = ReadNode(pInfo, 0, cbInfo);
    if (!root) return false;
    std::vector<std::pair<NodeSpan, int>> parents{{*root, 0}};
    while (!parents.empty()) {
        const auto [parent, depth] = parents.back();
        parents.pop_back();
        for (size_t at = parent.children; at < parent.end;) {
            const std::optional<NodeSpan> child = ReadNode(pInfo, at, parent.end);
            if (!child) return false;
            if (depth + 1 < kQueryDepth) parents.push_back({*child, depth + 1});
            at += Align4(child->end - at);
        }
    }
    return true;
}

// VerQueryValueW of the block; the value's address and the bytes from it to the block's end,
// or null when the query fails or the address lies outside the block.
const BYTE* QueryInside(const BYTE* pInfo, size_t cbInfo, LPCWSTR lpszQuery, UINT* puLength, size_t* pcbLeft) {
    void* pValue = nullptr;
    if (!VerQueryValueW(pInfo, lpszQuery, &pValue, puLength) || !pValue) return nullptr;
    const BYTE* pBytes = static_cast<const BYTE*>(pValue);
    if (pBytes < pInfo || pBytes >= pInfo + cbInfo) return nullptr;
    *pcbLeft = static_cast<size_t>(pInfo + cbInfo - pBytes);
    return pBytes;
}

}  // namespace

BOOL GetVersionBlockString(const BYTE* pInfo, size_t cbInfo, LPWSTR lpszOut, DWORD cchOut) {
    if (!lpszOut || cchOut == 0) return FALSE;
    lpszOut[0] = L'\0';
    if (!pInfo || !NodesInside(pInfo, cbInfo)) return FALSE;
    UINT cbTranslation = 0;
    size_t cbLeft = 0;
    const BYTE* pTranslation = QueryInside(pInfo, cbInfo, L"\\VarFileInfo\\Translation", &cbTranslation, &cbLeft);
    if (!pTranslation || cbTranslation < sizeof(Translation) || cbLeft < sizeof(Translation)) return FALSE;
    Translation first;
    CopyMemory(&first, pTranslation, sizeof first);
    WCHAR query[80];
    if (FAILED(StringCchPrintfW(query, 80, L"\\StringFileInfo\\%04X%04X\\ProductVersion", first.wLanguage,
                                first.wCodePage))) {
        return FALSE;
    }
    UINT cchValue = 0;
    const BYTE* pValue = QueryInside(pInfo, cbInfo, query, &cchValue, &cbLeft);
    if (!pValue) return FALSE;
    // The copy ends at the value's NUL, its stated length, the block's end or the output's room.
    const size_t cchCopy = std::min({static_cast<size_t>(cchValue), cbLeft / sizeof(WCHAR), size_t{cchOut} - 1});
    StringCchCopyNW(lpszOut, cchOut, reinterpret_cast<LPCWSTR>(pValue), cchCopy);
    return TRUE;
}

BOOL GetFileVersionString(LPCWSTR lpszPath, LPWSTR lpszOut, DWORD cchOut) {
    if (!lpszOut || cchOut == 0) return FALSE;
    lpszOut[0] = L'\0';
    DWORD dwHandle = 0;
    const DWORD cbInfo = lpszPath ? GetFileVersionInfoSizeW(lpszPath, &dwHandle) : 0;
    if (cbInfo == 0) return FALSE;
    std::vector<BYTE> info(cbInfo);
    if (!GetFileVersionInfoW(lpszPath, 0, cbInfo, info.data())) return FALSE;
    return GetVersionBlockString(info.data(), info.size(), lpszOut, cchOut);
}
