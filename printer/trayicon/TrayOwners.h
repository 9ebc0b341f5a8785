// Owners of the tray program's menu and icons (the icon owner is the shared one).
#pragma once
#include <windows.h>

#include <memory>
#include <type_traits>

#include "CIconOwner.h"

struct DestroyMenuDeleter {
    void operator()(HMENU hMenu) const { DestroyMenu(hMenu); }
};

template <typename H, typename D>
class CHandleOwner {
public:
    CHandleOwner() = default;
    explicit CHandleOwner(H h) : m_p(h) {}
    H Get() const { return m_p.get(); }
    void Reset(H h = nullptr) { m_p.reset(h); }
    explicit operator bool() const { return m_p != nullptr; }

private:
    std::unique_ptr<std::remove_pointer_t<H>, D> m_p;
};

using CMenuOwner = CHandleOwner<HMENU, DestroyMenuDeleter>;
