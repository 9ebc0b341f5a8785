// CWStr: the system's text type. A reference-counted, copy-on-write UTF-16 string whose object
// is one pointer to its characters, so it passes wherever a NUL-terminated wide text is taken.
#pragma once
#include <windows.h>
#include <cstdarg>

class CWStr {
public:
    CWStr();
    CWStr(const CWStr& src);
    CWStr(CWStr&& src) noexcept;
    // A pointer value with no bits above bit 15 set is a string-resource identifier and loads
    // that string from the current string module.
    CWStr(LPCWSTR lpsz);
    CWStr(LPCSTR lpsz);  // converted from the ANSI code page
    ~CWStr();

    CWStr& operator=(const CWStr& src);
    CWStr& operator=(CWStr&& src) noexcept;
    CWStr& operator=(LPCWSTR lpsz);
    CWStr& operator=(LPCSTR lpsz);
    CWStr& operator+=(const CWStr& src);
    CWStr& operator+=(LPCWSTR lpsz);
    friend CWStr operator+(const CWStr& a, const CWStr& b);
    friend CWStr operator+(const CWStr& a, LPCWSTR b);

    operator LPCWSTR() const { return m_pchData; }
    int GetLength() const;
    BOOL IsEmpty() const { return GetLength() == 0; }
    wchar_t GetAt(int nIndex) const;  // 0 outside the text

    // Writable text with room for at least nMinLength characters and the NUL; null when no
    // memory could be had (the string is then unchanged). End with ReleaseBuffer.
    LPWSTR GetBuffer(int nMinLength);
    // Recounts the length up to the first NUL.
    void ReleaseBuffer();
    // Sets the length to nNewLength characters (at most the room GetBuffer gave); NULs inside
    // them are characters of the text.
    void ReleaseBuffer(int nNewLength);
    void Empty();

    CWStr Mid(int nFirst) const;
    CWStr Mid(int nFirst, int nCount) const;
    CWStr Left(int nCount) const;
    CWStr Right() const;                        // the last character
    int ReverseFind(wchar_t ch = L'\\') const;  // index of the last ch, -1 when none

    // printf-style formatting with the Windows meaning of %s (wide) and %S (narrow); pass a
    // CWStr argument as (LPCWSTR)str (the build refuses the object itself). A null
    // format leaves the string unchanged; output that does not fit the estimate empties it.
    void FormatV(LPCWSTR lpszFormat, va_list argList);
    void Format(LPCWSTR lpszFormat, ...);
    void Format(UINT nFormatID, ...);  // format loaded from the current string module

    void TrimRight();
    void TrimLeft();

    // Loads string resource nID from hModule, else from the current string module.
    // TRUE when the loaded text is not empty.
    BOOL LoadString(UINT nID, HINSTANCE hModule = nullptr);

private:
    bool AllocBuffer(int nLength);
    void Release();
    static void ReleaseData(LPWSTR pData);
    bool CopyBeforeWrite();
    void AllocCopy(CWStr& dest, int nCount, int nIndex) const;
    void AssignCopy(int nLength, LPCWSTR lpsz);
    bool ConcatCopy(int nLength1, LPCWSTR lpsz1, int nLength2, LPCWSTR lpsz2);
    void ConcatInPlace(int nLength, LPCWSTR lpsz);
    void AssignAnsi(LPCSTR lpsz);

    LPWSTR m_pchData;
};

// String resource nID of the current string module; empty when it has none.
CWStr LoadText(UINT nID);
