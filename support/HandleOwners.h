// Owners of menus and icons: DestroyMenu or DestroyIcon once at the end.
#pragma once
#include <windows.h>

#include <memory>
#include <type_traits>

// Called by unique_ptr for non-null handles only.
struct DestroyMenuDeleter {
    void operator()(HMENU hMenu) const { DestroyMenu(hMenu); }
};
struct DestroyIconDeleter {
    void operator()(HICON hIcon) const { DestroyIcon(hIcon); }
};

template <typename H, typename D>
class CHandleOwner {
public:
    CHandleOwner() = default;
    explicit CHandleOwner(H h) : m_p(h) {}
    H Get() const { return m_p.get(); }
    // Destroys the handle held before, so never pass the one already owned.
    void Reset(H h = nullptr) { m_p.reset(h); }
    explicit operator bool() const { return m_p != nullptr; }

private:
    // Removing the pointer from H makes unique_ptr store H itself again; it also makes the owner
    // movable but not copyable.
    std::unique_ptr<std::remove_pointer_t<H>, D> m_p;
};

using CMenuOwner = CHandleOwner<HMENU, DestroyMenuDeleter>;
using CIconOwner = CHandleOwner<HICON, DestroyIconDeleter>;
