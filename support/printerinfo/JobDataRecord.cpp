/*
 * Takes a private copy of a delivered job record and checks later reads against the size of that
 * copy.
 */
#include "JobDataRecord.h"

#include <cstring>
#include <new>

BOOL DuplicateDataBlock(JobDataHolder& holder, const void* pRecord) {
    FreeDataBlock(holder);
    if (!pRecord || holder.dwSize < sizeof(JobDataRecord)) return FALSE;
    // A local copy, as pRecord need not be aligned.
    JobDataRecord header;
    memcpy(&header, pRecord, sizeof header);
    if (header.dwTotalSize < sizeof(JobDataRecord) || header.dwTotalSize > holder.dwSize) return FALSE;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[header.dwTotalSize]);
    if (!copy) return FALSE;
    memcpy(copy.get(), pRecord, header.dwTotalSize);
    holder.dwSize = header.dwTotalSize;
    holder.dwHeaderSize = header.dwHeaderSize;
    holder.dwEntryTableSize = header.dwEntryTableSize;
    holder.dwReserved = header.dwReserved;
    holder.dwByteArraySize = header.dwByteArraySize;
    holder.dwEntryCount = header.dwEntryCount;
    holder.pRecord = std::move(copy);
    return TRUE;
}

// dwSize stays, since DuplicateDataBlock frees first and then needs the delivered size.
void FreeDataBlock(JobDataHolder& holder) { holder.pRecord.reset(); }

const BYTE* JobDataAt(const JobDataHolder& holder, DWORD dwOffset, DWORD cb) {
    // Subtracting avoids a sum that could wrap: in 100 bytes, offset 96 allows cb up to 4.
    if (!holder.pRecord || dwOffset > holder.dwSize || cb > holder.dwSize - dwOffset) return nullptr;
    return holder.pRecord.get() + dwOffset;
}
