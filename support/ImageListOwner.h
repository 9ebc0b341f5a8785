// Owner of an image list: ImageList_Destroy once at the end. A list view given the image list
// must have LVS_SHAREIMAGELISTS, so that it leaves the list to this owner.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <utility>

class CImageListOwner {
public:
    CImageListOwner() = default;
    explicit CImageListOwner(HIMAGELIST h) : m_h(h) {}
    ~CImageListOwner() { Reset(); }
    CImageListOwner(const CImageListOwner&) = delete;
    CImageListOwner& operator=(const CImageListOwner&) = delete;
    CImageListOwner(CImageListOwner&& other) noexcept : m_h(std::exchange(other.m_h, nullptr)) {}
    CImageListOwner& operator=(CImageListOwner&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_h, nullptr));
        return *this;
    }

    HIMAGELIST Get() const { return m_h; }
    void Reset(HIMAGELIST h = nullptr) {
        if (m_h) ImageList_Destroy(m_h);
        m_h = h;
    }

private:
    HIMAGELIST m_h = nullptr;
};
