/*
 * Reads an install-data text held wholly in memory as wide characters and walks it with a single
 * position. Load passes the file's bytes to LoadText, and ReadLine moves the position on for both
 * searches. FindSection must come before FindKey, which searches from wherever the position
 * stands. A value found this way can then be split by GetCsvField and stripped of its quotes by
 * Unquote.
 */
#include "CIniFileReader.h"

#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "HeapText.h"
#include "OrdinalText.h"
#include "Owners.h"

namespace {

// Install-data files are small; anything larger is not one.
constexpr LONGLONG kMaxFileBytes = 16 * 1024 * 1024;

bool IsSectionHeader(const CWStr& strLine) {
    int length = strLine.GetLength();
    return length >= 2 && strLine.GetAt(0) == L'[' && strLine.GetAt(length - 1) == L']';
}

}  // namespace

CIniFileReader::~CIniFileReader() { HeapFreeBlock(m_pszText); }

BOOL CIniFileReader::Load(LPCWSTR lpszPath) {
    if (!lpszPath || !*lpszPath) return FALSE;
    CScopedHandle file(CreateFileW(lpszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return FALSE;
    LARGE_INTEGER size{};
    // The limit is checked before the size is narrowed to DWORD and int, so those casts lose
    // nothing.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFileBytes) return FALSE;
    // A zero-filled block one byte larger than the file.
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart) + 1, '\0');
    DWORD cbRead = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(size.QuadPart), &cbRead, nullptr) ||
        cbRead != static_cast<DWORD>(size.QuadPart)) {
        return FALSE;
    }
    return LoadText(bytes.data(), cbRead);
}

BOOL CIniFileReader::LoadText(const char* pText, DWORD cbText) {
    // The old text goes first, so a refused new one leaves the reader empty.
    HeapFreeBlock(m_pszText);
    m_pszText = nullptr;
    m_nLength = m_nPosition = 0;
    if (!pText || cbText == 0 || cbText > kMaxFileBytes) return FALSE;
    int chars = MultiByteToWideChar(CP_ACP, 0, pText, static_cast<int>(cbText), nullptr, 0);
    if (chars <= 0) return FALSE;
    // The extra zeroed character ends the text, since the conversion gets a byte count and writes
    // no NUL of its own.
    m_pszText = static_cast<LPWSTR>(HeapAllocZero((static_cast<size_t>(chars) + 1) * sizeof(WCHAR)));
    if (!m_pszText) return FALSE;
    m_nLength = MultiByteToWideChar(CP_ACP, 0, pText, static_cast<int>(cbText), m_pszText, chars);
    return m_nLength > 0;
}

BOOL CIniFileReader::ReadLine(CWStr& strLine) {
    while (m_pszText && m_nPosition < m_nLength) {
        int start = m_nPosition;
        int end = start;
        while (end < m_nLength && m_pszText[end] != L'\n') ++end;
        // The position passes the whole line before the comment is cut off, so the comment's rest
        // is never read as a line.
        m_nPosition = end < m_nLength ? end + 1 : end;
        int stop = start;
        while (stop < end && m_pszText[stop] != L';' && m_pszText[stop] != L'\0') ++stop;
        CWStr line;
        LPWSTR buffer = line.GetBuffer(stop - start);
        if (!buffer) return FALSE;
        CopyMemory(buffer, m_pszText + start, (stop - start) * sizeof(WCHAR));
        buffer[stop - start] = L'\0';
        line.ReleaseBuffer();
        line = Trim(line);
        if (!line.IsEmpty()) {
            strLine = line;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CIniFileReader::FindSection(LPCWSTR lpszSection) {
    if (!lpszSection) return FALSE;
    CWStr header;
    header.Format(L"[%s]", lpszSection);
    // Each search starts at the top, so sections can be asked for in any order.
    m_nPosition = 0;
    CWStr line;
    while (ReadLine(line)) {
        if (IsSameTextNoCase(line, header)) return TRUE;
    }
    return FALSE;
}

BOOL CIniFileReader::FindKey(LPCWSTR lpszKey, CWStr& strValue) {
    CWStr line;
    // Keeps the position from before each read so that a header can be put back. After a match the
    // position is past that line, so asking again for the same key gives its next occurrence.
    // After a miss it stands at the section's end, and finding an earlier key needs FindSection
    // again.
    for (int before = m_nPosition; ReadLine(line); before = m_nPosition) {
        if (IsSectionHeader(line)) {
            m_nPosition = before;  // the header stays for no one: the section has ended
            return FALSE;
        }
        LPCWSTR equals = wcschr(line, L'=');
        if (!equals) continue;
        int at = static_cast<int>(equals - static_cast<LPCWSTR>(line));
        CWStr key = Trim(line.Left(at));
        CWStr value = Trim(line.Mid(at + 1));
        if (key.IsEmpty() || value.IsEmpty() || !IsSameTextNoCase(key, lpszKey)) continue;
        strValue = value;
        return TRUE;
    }
    return FALSE;
}

// Walks the fields from the left, skipping commas between a field's opening quote and the next
// quote. In "a,b",c the quote closes at index 4 and the comma search starts at 5, so field 0 is
// "a,b" with its quotes and field 1 is c. A field that does not exist gives an empty text.
CWStr CIniFileReader::GetCsvField(LPCWSTR lpszValue, int nField) {
    if (!lpszValue || nField < 0) return CWStr();
    std::wstring_view text(lpszValue);
    size_t position = 0;
    for (int index = 0;; ++index) {
        size_t start = position;
        while (start < text.size() && iswspace(text[start])) ++start;
        size_t comma;
        bool unclosed = false;
        if (start < text.size() && text[start] == L'"') {
            size_t close = text.find(L'"', start + 1);
            unclosed = close == std::wstring_view::npos;
            comma = unclosed ? std::wstring_view::npos : text.find(L',', close + 1);
        } else {
            comma = text.find(L',', start);
        }
        if (index == nField) {
            if (unclosed) return CWStr();
            size_t end = comma == std::wstring_view::npos ? text.size() : comma;
            std::wstring field(text.substr(position, end - position));
            // One quote of the pair is erased and the search goes on behind the one kept, so four
            // quotes in a row become two, not one.
            for (size_t pair = field.find(L"\"\""); pair != std::wstring::npos; pair = field.find(L"\"\"", pair + 1)) {
                field.erase(pair, 1);
            }
            return CWStr(field.c_str());
        }
        if (comma == std::wstring_view::npos) return CWStr();
        position = comma + 1;
    }
}

CWStr CIniFileReader::Unquote(LPCWSTR lpszText) {
    CWStr text(lpszText);
    int length = text.GetLength();
    // The length test stops a lone quote from counting as both the leading and the trailing one.
    if (length < 2 || text.GetAt(0) != L'"' || text.GetAt(length - 1) != L'"') return CWStr();
    return text.Mid(1, length - 2);
}

CWStr CIniFileReader::Trim(const CWStr& strText) {
    CWStr text(strText);
    text.TrimLeft();
    text.TrimRight();
    return text;
}
