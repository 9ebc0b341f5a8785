// Owners of the handles that a single call gives back and a single call frees: each frees its
// handle once when it ends and is move-only. GDI objects and device contexts have theirs in
// GdiObjects.h; keys, printers and libraries in CRegistryKey.h, CPrinterHandle.h and
// CModuleOwner.h. Header-only, so that the stand-ins and test fixtures use them too.
#pragma once
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <utility>

// The traits name the call and which values hold nothing:
//     struct Traits { static bool IsValid(H h); static BOOL Free(H h); };
// Limits: only for a handle that nothing else frees (not a shared icon, a window's own menu, a
// handle a system call keeps): the owner frees it again, and may then close a handle reused since.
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

// A handle that only null leaves empty, freed by one call that returns whether it succeeded.
template <typename H, BOOL(WINAPI* FreeCall)(H)>
struct NullableTraits {
    static bool IsValid(H h) { return h != nullptr; }
    static BOOL Free(H h) { return FreeCall(h); }
};

// A kernel handle (file, process, thread, event, mutex, mapping): CloseHandle. Both null and
// INVALID_HANDLE_VALUE count as no handle.
struct KernelHandleTraits {
    static bool IsValid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    static BOOL Free(HANDLE h) { return CloseHandle(h); }
};
using CScopedHandle = COwnedHandle<HANDLE, KernelHandleTraits>;

// A search of FindFirstFileW: FindClose.
struct FindHandleTraits {
    static bool IsValid(HANDLE h) { return KernelHandleTraits::IsValid(h); }
    static BOOL Free(HANDLE h) { return FindClose(h); }
};
using CFindHandle = COwnedHandle<HANDLE, FindHandleTraits>;

// A service-manager handle (OpenSCManagerW, OpenServiceW, CreateServiceW): CloseServiceHandle.
using CServiceHandle = COwnedHandle<SC_HANDLE, NullableTraits<SC_HANDLE, CloseServiceHandle>>;

// An icon made by LoadImage, CreateIconIndirect or a shell call: DestroyIcon.
using CIconOwner = COwnedHandle<HICON, NullableTraits<HICON, DestroyIcon>>;

// A menu: DestroyMenu.
using CMenuOwner = COwnedHandle<HMENU, NullableTraits<HMENU, DestroyMenu>>;

// An image list: ImageList_Destroy. A list view given the image list must have
// LVS_SHAREIMAGELISTS, so that it leaves the list to this owner.
using CImageListOwner = COwnedHandle<HIMAGELIST, NullableTraits<HIMAGELIST, ImageList_Destroy>>;

// A hook of SetWindowsHookEx: UnhookWindowsHookEx.
using CHookOwner = COwnedHandle<HHOOK, NullableTraits<HHOOK, UnhookWindowsHookEx>>;

// A global memory block (GlobalAlloc, or one handed over by a callee): GlobalFree; Close() is
// FALSE when GlobalFree fails.
struct GlobalMemoryTraits {
    static bool IsValid(HGLOBAL h) { return h != nullptr; }
    static BOOL Free(HGLOBAL h) { return GlobalFree(h) == nullptr; }
};
using CGlobalMemory = COwnedHandle<HGLOBAL, GlobalMemoryTraits>;

// A block the system allocated for the caller with LocalAlloc (a security descriptor, a SID
// string): LocalFree.
template <typename T>
struct LocalMemoryTraits {
    static bool IsValid(T p) { return p != nullptr; }
    static BOOL Free(T p) { return LocalFree(p) == nullptr; }
};
template <typename T>
using CLocalMemory = COwnedHandle<T, LocalMemoryTraits<T>>;

// A block the shell or COM allocated for the caller (an item id list): CoTaskMemFree.
template <typename T>
struct CoTaskMemoryTraits {
    static bool IsValid(T p) { return p != nullptr; }
    static BOOL Free(T p) {
        CoTaskMemFree(p);
        return TRUE;
    }
};
template <typename T>
using CCoTaskMemory = COwnedHandle<T, CoTaskMemoryTraits<T>>;

// GlobalLock of a block for one scope, GlobalUnlock at its end; the data is null when the block
// could not be locked.
class CGlobalLock {
public:
    explicit CGlobalLock(HGLOBAL hMem) : m_hMem(hMem), m_pData(hMem ? GlobalLock(hMem) : nullptr) {}
    ~CGlobalLock() {
        if (m_pData) GlobalUnlock(m_hMem);
    }
    CGlobalLock(const CGlobalLock&) = delete;
    CGlobalLock& operator=(const CGlobalLock&) = delete;

    template <class T>
    T* As() const {
        return static_cast<T*>(m_pData);
    }

private:
    HGLOBAL m_hMem;
    void* m_pData;
};
