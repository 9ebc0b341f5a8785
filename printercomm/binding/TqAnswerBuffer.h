// Buffers for the answers of the bidirectional library's two-call functions: the first call
// reports the answer's size, the second fills a buffer of that size.
#pragma once
#include <windows.h>
#include <new>
#include <vector>
#include "TqApiDefs.h"

// A zeroed buffer of size + 1 bytes (whole elements, rounded up) for an answer the library
// announced; false when the size is 0 or less, beyond TQ_MAX_ANSWER_SIZE, or the memory
// cannot be had.
template <class T>
bool AllocAnswerBuffer(std::vector<T>& buffer, int nSize) {
    if (nSize <= 0 || nSize > TQ_MAX_ANSWER_SIZE) return false;
    try {
        buffer.assign((static_cast<size_t>(nSize) + 1 + sizeof(T) - 1) / sizeof(T), T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// How many whole entries of T the size + 1 bytes of an announced answer hold: a count the
// library returns beyond it is not believed.
template <class T>
int WholeAnswerEntries(int nSize) {
    return nSize < 0 ? 0 : static_cast<int>((static_cast<size_t>(nSize) + 1) / sizeof(T));
}
