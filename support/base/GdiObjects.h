// Owners of GDI objects and device contexts that free them once, and a scoped selection that
// puts the previous object back.
#pragma once
#include <windows.h>

#include "Owners.h"

// A pen, brush, font, bitmap, region or palette; DeleteObject at the end.
template <typename T>
struct GdiObjectTraits {
    static bool IsValid(T h) { return h != nullptr; }
    static BOOL Free(T h) { return DeleteObject(h); }
};

template <typename T>
class CGdiObject : public COwnedHandle<T, GdiObjectTraits<T>> {
public:
    using COwnedHandle<T, GdiObjectTraits<T>>::COwnedHandle;
    operator T() const { return this->Get(); }
};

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

// A context made by CreateDCW or CreateICW; DeleteDC at the end.
struct CreatedDcTraits {
    static bool IsValid(HDC h) { return h != nullptr; }
    static BOOL Free(HDC h) { return DeleteDC(h); }
};
using CCreatedDC = COwnedHandle<HDC, CreatedDcTraits>;

// A memory context compatible with another one; DeleteDC at the end.
class CMemoryDC {
public:
    explicit CMemoryDC(HDC hdcCompatible) : m_hdc(CreateCompatibleDC(hdcCompatible)) {}
    ~CMemoryDC() {
        if (m_hdc) DeleteDC(m_hdc);
    }
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;
    HDC Get() const { return m_hdc; }
    operator HDC() const { return m_hdc; }

private:
    HDC m_hdc;
};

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
