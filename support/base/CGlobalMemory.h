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
