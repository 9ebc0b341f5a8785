/*
 * Measures, copies and allocates text on the process heap; blocks from HeapWideDup and
 * HeapAllocZero are given back through HeapFreeBlock.
 */
#include "HeapText.h"

#include <strsafe.h>

void HeapFreeBlock(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

size_t BoundedWideLength(LPCWSTR text) {
    size_t length = 0;
    if (!text || FAILED(StringCchLengthW(text, STRSAFE_MAX_CCH, &length))) return 0;
    return length;
}

LPWSTR HeapWideDup(LPCWSTR text) {
    size_t length = BoundedWideLength(text);
    if (length < 2) return nullptr;
    // The one extra zero-filled character terminates the copy, since only the text's own
    // characters are copied.
    auto* copy = static_cast<LPWSTR>(HeapAllocZero((length + 1) * sizeof(WCHAR)));
    if (copy) CopyMemory(copy, text, length * sizeof(WCHAR));
    return copy;
}

void* HeapAllocZero(size_t bytes) { return bytes ? HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes) : nullptr; }
