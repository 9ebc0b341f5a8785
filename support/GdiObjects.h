// Owners of GDI objects and device contexts that free them once, and a scoped selection that
// puts the previous object back.
#pragma once
#include <windows.h>

// A pen, brush, font, bitmap, region or palette; DeleteObject at the end.
template <typename T>
class CGdiObject {
public:
    CGdiObject() = default;
    explicit CGdiObject(T h) : m_h(h) {}
    ~CGdiObject() { Reset(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept : m_h(other.Detach()) {}
    CGdiObject& operator=(CGdiObject&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    T Get() const { return m_h; }
    operator T() const { return m_h; }
    T Detach() {
        T h = m_h;
        m_h = nullptr;
        return h;
    }
    void Reset(T h = nullptr) {
        if (m_h) DeleteObject(m_h);
        m_h = h;
    }

private:
    T m_h = nullptr;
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
