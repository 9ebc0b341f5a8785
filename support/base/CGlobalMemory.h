// Owns a global memory block (GlobalAlloc, or one handed over by a callee) and frees it once;
// Close() is FALSE when GlobalFree fails.
#pragma once
#include <windows.h>

#include "COwnedHandle.h"

struct GlobalMemoryTraits {
    static bool IsValid(HGLOBAL h) { return h != nullptr; }
    static BOOL Free(HGLOBAL h) { return GlobalFree(h) == nullptr; }
};

using CGlobalMemory = COwnedHandle<HGLOBAL, GlobalMemoryTraits>;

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
