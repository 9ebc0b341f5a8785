// Owners of the handles that a single call gives back and a single call frees: each frees its
// handle once when it ends and is move-only. Each kind of handle has one owner, built on
// COwnedHandle with the traits of its kind:
//     kernel handle CScopedHandle, search CFindHandle, service CServiceHandle, icon CIconOwner,
//     menu CMenuOwner, image list CImageListOwner, hook CHookOwner, memory block CGlobalMemory,
//     CLocalMemory or CCoTaskMemory, view of a file mapping CMapView (below);
//     printer CPrinterHandle (CPrinterHandle.h, which opens printers by name);
//     library CModuleOwner (CModuleOwner.h, which loads without the current folder);
//     GDI object and device context made by this code CGdiObject and CCreatedDC (GdiObjects.h).
// Registry keys have theirs in CRegistryKey.h, as a key may be closed through a stand-in library.
// Header-only, so that the stand-ins and test fixtures use them too.
#pragma once
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <type_traits>
#include <utility>

// The traits of a handle: which values hold nothing (IsValid) and the call that frees it (Free).
// Every owner's traits are, or derive from, FreeTraits<H, &Call>, written on one line:
// scripts/release-check reads these to know the calls that only owners make.
template <typename H, auto FreeCall>
struct FreeTraits {
    static bool IsValid(H h) { return h != nullptr; }
    static constexpr auto Free = FreeCall;
};

// Limits: only for a handle that nothing else frees (not a shared icon, a window's own menu, a
// handle a system call keeps): the owner frees it again, and may then close a handle reused since.
template <typename H, typename Traits>
class COwnedHandle {
    static_assert(std::is_base_of_v<FreeTraits<H, Traits::Free>, Traits>, "an owner's traits derive from FreeTraits");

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
    // FALSE when the free call fails; the handle is given up either way. A call that returns
    // nothing succeeds; one that returns a handle (GlobalFree, LocalFree) gives null on success.
    BOOL Close() {
        const H h = Detach();
        if (!Traits::IsValid(h)) return TRUE;
        using Result = decltype(Traits::Free(h));
        if constexpr (std::is_void_v<Result>) {
            Traits::Free(h);
            return TRUE;
        } else if constexpr (std::is_pointer_v<Result>) {
            return Traits::Free(h) == nullptr;
        } else {
            static_assert(std::is_same_v<Result, BOOL>, "a free call returns BOOL, a handle or nothing");
            return Traits::Free(h);
        }
    }

private:
    H m_h{};
};

// A kernel handle (file, process, thread, event, mutex, mapping): CloseHandle. Both null and
// INVALID_HANDLE_VALUE count as no handle.
struct KernelHandleTraits : FreeTraits<HANDLE, &CloseHandle> {
    static bool IsValid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
};
using CScopedHandle = COwnedHandle<HANDLE, KernelHandleTraits>;

// A search of FindFirstFileW: FindClose.
struct FindHandleTraits : FreeTraits<HANDLE, &FindClose> {
    static bool IsValid(HANDLE h) { return KernelHandleTraits::IsValid(h); }
};
using CFindHandle = COwnedHandle<HANDLE, FindHandleTraits>;

// A service-manager handle (OpenSCManagerW, OpenServiceW, CreateServiceW): CloseServiceHandle.
using CServiceHandle = COwnedHandle<SC_HANDLE, FreeTraits<SC_HANDLE, &CloseServiceHandle>>;

// An icon made by LoadImage, CreateIconIndirect or a shell call: DestroyIcon.
using CIconOwner = COwnedHandle<HICON, FreeTraits<HICON, &DestroyIcon>>;

// A menu: DestroyMenu.
using CMenuOwner = COwnedHandle<HMENU, FreeTraits<HMENU, &DestroyMenu>>;

// An image list: ImageList_Destroy. A list view given the image list must have
// LVS_SHAREIMAGELISTS, so that it leaves the list to this owner.
using CImageListOwner = COwnedHandle<HIMAGELIST, FreeTraits<HIMAGELIST, &ImageList_Destroy>>;

// A hook of SetWindowsHookEx: UnhookWindowsHookEx.
using CHookOwner = COwnedHandle<HHOOK, FreeTraits<HHOOK, &UnhookWindowsHookEx>>;

// A global memory block (GlobalAlloc, or one handed over by a callee): GlobalFree; Close() is
// FALSE when GlobalFree fails.
using CGlobalMemory = COwnedHandle<HGLOBAL, FreeTraits<HGLOBAL, &GlobalFree>>;

// A block the system allocated for the caller with LocalAlloc (a security descriptor, a SID
// string): LocalFree.
template <typename T>
using CLocalMemory = COwnedHandle<T, FreeTraits<T, &LocalFree>>;

// A block the shell or COM allocated for the caller (an item id list): CoTaskMemFree.
template <typename T>
using CCoTaskMemory = COwnedHandle<T, FreeTraits<T, &CoTaskMemFree>>;

// One view of a file mapping (MapViewOfFile from its start): UnmapViewOfFile.
class CMapView : public COwnedHandle<void*, FreeTraits<void*, &UnmapViewOfFile>> {
public:
    // cbBytes 0 maps the whole mapping; a null mapping gives no view.
    CMapView(HANDLE hMapping, DWORD dwAccess, SIZE_T cbBytes)
        : COwnedHandle(hMapping ? MapViewOfFile(hMapping, dwAccess, 0, 0, cbBytes) : nullptr) {}
    template <typename T>
    T* As() const {
        return static_cast<T*>(Get());
    }
    // Bytes that can be read from the view's start (whole pages); 0 without a view.
    SIZE_T ReadableBytes() const {
        MEMORY_BASIC_INFORMATION mbi;
        return Get() && VirtualQuery(Get(), &mbi, sizeof mbi) ? mbi.RegionSize : 0;
    }
};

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
