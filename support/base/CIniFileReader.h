// Line reader of the driver's install-data file: the whole file in memory (ANSI code page),
// comment-stripped trimmed lines, sections, key lines and comma-separated fields.
#pragma once
#include <windows.h>

#include "CWStr.h"

class CIniFileReader {
public:
    CIniFileReader() = default;
    ~CIniFileReader();
    CIniFileReader(const CIniFileReader&) = delete;
    CIniFileReader& operator=(const CIniFileReader&) = delete;

    // Reads the whole file; FALSE for an empty path, a file that does not open, is empty or
    // too large, or a read that does not deliver every byte.
    BOOL Load(LPCWSTR lpszPath);
    // Takes a text as the file's contents (bytes in the ANSI code page).
    BOOL LoadText(const char* pText, DWORD cbText);

    // The next non-empty line: ";" starts a comment, white space around it is removed.
    BOOL ReadLine(CWStr& strLine);
    // Moves to the line after the first "[name]" line (case does not count).
    BOOL FindSection(LPCWSTR lpszSection);
    // The value of the next line "key=value" of the current section whose key matches (case
    // does not count) and whose value is not empty; stops at the next section header.
    BOOL FindKey(LPCWSTR lpszKey, CWStr& strValue);

    // Field n (from 0) of a comma-separated value; "" pairs become one quote.
    static CWStr GetCsvField(LPCWSTR lpszValue, int nField);
    // The text between a leading and a trailing double quote; empty otherwise.
    static CWStr Unquote(LPCWSTR lpszText);
    static CWStr Trim(const CWStr& strText);

private:
    LPWSTR m_pszText = nullptr;  // process heap
    int m_nLength = 0;
    int m_nPosition = 0;
};
