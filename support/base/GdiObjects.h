// Owners of GDI objects and of device contexts made by this code, each freeing its handle once
// (COwnedHandle, Owners.h); scopes of a context borrowed from a window; and a scoped selection
// that puts the previous object back.
#pragma once
#include <windows.h>

#include "Owners.h"

// An owner that passes as its handle where a GDI call takes one.
template <typename T, typename Traits>
class CGdiOwner : public COwnedHandle<T, Traits> {
public:
    using COwnedHandle<T, Traits>::COwnedHandle;
    operator T() const { return this->Get(); }
};

// A pen, brush, font, bitmap, region or palette: DeleteObject.
template <typename T>
using CGdiObject = CGdiOwner<T, FreeTraits<T, &DeleteObject>>;

using CPen = CGdiObject<HPEN>;
using CBrush = CGdiObject<HBRUSH>;
using CFont = CGdiObject<HFONT>;
using CBitmap = CGdiObject<HBITMAP>;
using CRegion = CGdiObject<HRGN>;
using CPalette = CGdiObject<HPALETTE>;

// A brush of an 8 x 8 monochrome pattern, one row per element in the low byte; drawn with the
// context's text colour for 0 bits and its background colour for 1 bits.
inline HBRUSH CreateMonoPatternBrush(const WORD (&awRows)[8]) {
    CBitmap pattern(CreateBitmap(8, 8, 1, 1, awRows));
    return CreatePatternBrush(pattern);
}

// Selects an object into a context for one scope.
class CSelectObject {
public:
    CSelectObject(HDC hdc, HGDIOBJ hObject) : m_hdc(hdc), m_hOld(hObject ? SelectObject(hdc, hObject) : nullptr) {}
    ~CSelectObject() {
        if (m_hOld) SelectObject(m_hdc, m_hOld);
    }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_hOld;
};

// A context made by CreateCompatibleDC (a memory context), CreateDCW or CreateICW: DeleteDC.
using CCreatedDC = CGdiOwner<HDC, FreeTraits<HDC, &DeleteDC>>;

// GetDC of a window (null: the screen), released at the end.
class CWindowDC {
public:
    explicit CWindowDC(HWND hWnd) : m_hWnd(hWnd), m_hdc(GetDC(hWnd)) {}
    ~CWindowDC() {
        if (m_hdc) ReleaseDC(m_hWnd, m_hdc);
    }
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;
    HDC Get() const { return m_hdc; }
    operator HDC() const { return m_hdc; }

private:
    HWND m_hWnd;
    HDC m_hdc;
};

// BeginPaint/EndPaint for one WM_PAINT.
class CPaintDC {
public:
    explicit CPaintDC(HWND hWnd) : m_hWnd(hWnd) { BeginPaint(hWnd, &m_ps); }
    ~CPaintDC() { EndPaint(m_hWnd, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC Get() const { return m_ps.hdc; }
    operator HDC() const { return m_ps.hdc; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
};
