// CAStr: the 8-bit twin of CWStr in the ANSI code page, used to hand printer names to the
// status-agent library; plus the wide-to-ANSI conversion and a case-blind narrow comparison.
#pragma once
#include <windows.h>

class CAStr {
public:
    CAStr();
    CAStr(const CAStr& src);
    // The whole text in the ANSI code page, however many bytes a character takes.
    CAStr(LPCWSTR lpsz);
    ~CAStr();
    CAStr& operator=(const CAStr& src);

    operator LPCSTR() const { return m_pchData; }
    int GetLength() const;

private:
    bool AllocBuffer(int nLength);
    void Release();
    bool CopyBeforeWrite();
    void ReleaseBuffer();

    LPSTR m_pchData;
};

// Converts a NUL-terminated wide text into lpBuffer (cbBuffer bytes) in the ANSI code page.
// Returns the bytes written including the NUL, 0 on failure (the buffer then holds an empty
// text); with a null buffer and size 0, the bytes needed.
int WideToAnsi(LPSTR lpBuffer, LPCWSTR lpszWide, int cbBuffer);

// Compares the first n characters of two ANSI texts without regard to case; 0 means equal.
int CompareAnsiNoCase(LPCSTR lpszA, LPCSTR lpszB, int nCount);
