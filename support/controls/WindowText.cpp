/*
 * Reads a window's text of any length and writes texts back, shortened if need be.
 * SetTextWithEllipsis measures in a buffer and hands the result to SetChangedWindowText, which
 * compares it with what GetWindowTextString reads.
 */
#include "WindowText.h"

#include "CTraceLog.h"
#include "GdiObjects.h"

namespace {
const int TEXT_BLOCK = 64;
const wchar_t ELLIPSIS[] = L"...";
}  // namespace

void GetWindowTextString(HWND hWnd, CWStr& strText) {
    strText.Empty();
    for (int iSize = TEXT_BLOCK;; iSize += TEXT_BLOCK) {
        LPWSTR pBuffer = strText.GetBuffer(iSize);
        if (!pBuffer) {
            strText.Empty();
            return;
        }
        pBuffer[0] = 0;
        const int iCount = GetWindowTextW(hWnd, pBuffer, iSize);
        strText.ReleaseBuffer();
        if (iCount <= 0) {
            strText.Empty();
            return;
        }
        // A text that fills the buffer may have been cut off, so it is read again with 64 more: 62
        // characters in 64 are accepted, 63 lead to a second round with 128.
        if (iCount + 1 < iSize) return;
    }
}

void SetChangedWindowText(HWND hWnd, LPCWSTR lpszText) {
    if (!lpszText) lpszText = L"";
    CWStr strNow;
    GetWindowTextString(hWnd, strNow);
    if (wcscmp(strNow, lpszText) != 0) SetWindowTextW(hWnd, lpszText);
}

void SetTextWithEllipsis(HWND hWnd, LPCWSTR lpszText) {
    CTraceLog log(L"SetTextWithEllipsis()");
    if (!lpszText) lpszText = L"";
    const int iLength = lstrlenW(lpszText);
    CWStr strShown;
    // The longest string written is the text less one character plus three dots, iLength + 2
    // characters and the terminator.
    LPWSTR pBuffer = strShown.GetBuffer(iLength + 3);
    if (!pBuffer) {
        SetWindowTextW(hWnd, lpszText);
        return;
    }
    lstrcpyW(pBuffer, lpszText);
    RECT rc;
    if (!GetClientRect(hWnd, &rc)) {
        strShown.ReleaseBuffer();
        SetWindowTextW(hWnd, lpszText);
        return;
    }
    const int iWidth = rc.right - rc.left;
    CWindowDC dc(hWnd);
    CFont font;
    LOGFONTW lf{};
    HFONT hWindowFont = reinterpret_cast<HFONT>(SendMessageW(hWnd, WM_GETFONT, 0, 0));
    if (hWindowFont && GetObjectW(hWindowFont, sizeof lf, &lf)) font.Reset(CreateFontIndirectW(&lf));
    {
        CSelectObject selFont(dc, font);
        LPCWSTR pEnd = lpszText + iLength;
        for (;;) {
            SIZE size{};
            if (!GetTextExtentPoint32W(dc, pBuffer, lstrlenW(pBuffer), &size)) {
                // Without a measurement the whole text is shown.
                lstrcpyW(pBuffer, lpszText);
                break;
            }
            // The first round measures the full text. Each further one drops a character from the
            // end: "Printer", "Printe...", "Print...". With none left, the dots stand alone, even
            // if they are too wide.
            if (size.cx < iWidth || pEnd == lpszText) break;
            pEnd = CharPrevW(lpszText, pEnd);
            const int iKeep = static_cast<int>(pEnd - lpszText);
            lstrcpyW(pBuffer + iKeep, ELLIPSIS);
        }
    }
    strShown.ReleaseBuffer();
    SetChangedWindowText(hWnd, strShown);
}
