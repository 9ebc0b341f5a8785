// Process-heap blocks and texts used by the driver registry binding.
#pragma once
#include <windows.h>

// Frees a process-heap block; null is ignored.
void HeapFreeBlock(void* block);
// Length of a text counted up to 2,147,483,647 characters; 0 for null, empty or unterminated.
size_t BoundedWideLength(LPCWSTR text);
// Process-heap copy of a text of at least two characters; null otherwise or without memory.
LPWSTR HeapWideDup(LPCWSTR text);
// Zero-filled process-heap block; null for 0 bytes or without memory.
void* HeapAllocZero(size_t bytes);

// Holds one process-heap copy of a text (see HeapWideDup) and frees it on destruction.
class CHeapWideText {
public:
    explicit CHeapWideText(LPCWSTR text) : m_pszText(HeapWideDup(text)) {}
    ~CHeapWideText() { HeapFreeBlock(m_pszText); }
    CHeapWideText(const CHeapWideText&) = delete;
    CHeapWideText& operator=(const CHeapWideText&) = delete;
    LPCWSTR Get() const { return m_pszText; }

private:
    LPWSTR m_pszText;
};
