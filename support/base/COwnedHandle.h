// Owner of one handle that a single call gives back (a kernel handle, an icon, a GDI object, a
// global memory block): freed once when the owner ends; move-only. The traits name the call
// and which values hold nothing:
//     struct Traits { static bool IsValid(H h); static BOOL Free(H h); };
#pragma once
#include <windows.h>

#include <utility>

template <typename H, typename Traits>
class COwnedHandle {
public:
    COwnedHandle() = default;
    explicit COwnedHandle(H h) : m_h(h) {}
    ~COwnedHandle() { Close(); }
    COwnedHandle(const COwnedHandle&) = delete;
    COwnedHandle& operator=(const COwnedHandle&) = delete;
    COwnedHandle(COwnedHandle&& other) noexcept : m_h(other.Detach()) {}
    COwnedHandle& operator=(COwnedHandle&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    H Get() const { return m_h; }
    bool IsValid() const { return Traits::IsValid(m_h); }
    explicit operator bool() const { return IsValid(); }
    H Detach() { return std::exchange(m_h, H{}); }
    void Reset(H h = H{}) {
        Close();
        m_h = h;
    }
    // Where a callee hands a handle back through a pointer: the one held is freed first.
    H* Receive() {
        Close();
        return &m_h;
    }
    // FALSE when the free call fails; the handle is given up either way.
    BOOL Close() {
        const H h = Detach();
        return Traits::IsValid(h) ? Traits::Free(h) : TRUE;
    }

private:
    H m_h{};
};
