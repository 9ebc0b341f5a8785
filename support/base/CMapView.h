// One view of a file mapping, unmapped when it goes out of scope.
#pragma once
#include <windows.h>

class CMapView {
public:
    // cbBytes 0 maps the whole mapping; a null mapping gives no view.
    CMapView(HANDLE hMapping, DWORD dwAccess, SIZE_T cbBytes)
        : m_pView(hMapping ? MapViewOfFile(hMapping, dwAccess, 0, 0, cbBytes) : nullptr) {}
    ~CMapView() {
        if (m_pView) UnmapViewOfFile(m_pView);
    }
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;
    explicit operator bool() const { return m_pView != nullptr; }
    template <typename T>
    T* As() const {
        return static_cast<T*>(m_pView);
    }
    // Bytes that can be read from the view's start (whole pages); 0 without a view.
    SIZE_T ReadableBytes() const {
        MEMORY_BASIC_INFORMATION mbi;
        return m_pView && VirtualQuery(m_pView, &mbi, sizeof mbi) ? mbi.RegionSize : 0;
    }

private:
    void* m_pView;
};
