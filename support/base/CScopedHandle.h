// Owns a kernel handle (file, process, thread, event, mutex, mapping) and closes it once.
// Both null and INVALID_HANDLE_VALUE count as no handle.
#pragma once
#include <windows.h>

#include "COwnedHandle.h"

struct KernelHandleTraits {
    static bool IsValid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    static BOOL Free(HANDLE h) { return CloseHandle(h); }
};

using CScopedHandle = COwnedHandle<HANDLE, KernelHandleTraits>;
