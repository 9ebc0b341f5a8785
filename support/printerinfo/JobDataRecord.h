// The job record that host programs hand over (and status windows pass on in WM_COPYDATA),
// and its copy. Little-endian; offsets in bytes from the start of the record:
//   JobDataRecord header | entry table (JobDataEntry at dwHeaderSize) | byte array of flags
// Values are UTF-16 decimal texts. Everything in a record comes from outside: read it only
// through a JobDataHolder copy and JobDataAt, which keeps every read inside the copy.
#pragma once
#include <windows.h>

#include <memory>

struct JobDataRecord {
    DWORD dwTotalSize;       // 0: no record
    DWORD dwHeaderSize;      // offset of the entry table
    DWORD dwEntryTableSize;  // the byte array follows the entry table
    DWORD dwReserved;
    DWORD dwEntryCount;
    DWORD dwByteArraySize;
};
static_assert(sizeof(JobDataRecord) == 24);

struct JobDataEntry {
    DWORD dwValueOffset;  // from the start of the record; 0: no value
    DWORD dwValueSize;
    DWORD dwType;  // JOBDATA_TYPE_*
    DWORD dwReserved;
};
static_assert(sizeof(JobDataEntry) == 16);

constexpr DWORD JOBDATA_TYPE_JOBID = 10;  // the spooler's job number
constexpr DWORD JOBDATA_TYPE_OPTION = 11;
constexpr BYTE JOBDATA_FLAG_PRINT_TO_FILE = 7;  // in the byte array: the job prints to a file
constexpr BYTE JOBDATA_FLAG_NO_ACTION = 8;      // a status window takes no action on it

// A copy of one record with its header fields.
struct JobDataHolder {
    DWORD dwSize = 0;  // before the copy: the bytes delivered; after it: the bytes copied
    DWORD dwHeaderSize = 0;
    DWORD dwEntryTableSize = 0;
    DWORD dwReserved = 0;
    DWORD dwByteArraySize = 0;
    DWORD dwEntryCount = 0;
    std::unique_ptr<BYTE[]> pRecord;
};

// Copies the record into the holder. The caller first sets holder.dwSize to the bytes that
// were delivered (the WM_COPYDATA size, or the record's own total size for an in-process
// record). Refused (FALSE) when fewer bytes than a header were delivered, when the record's
// total size is below its header or above the delivered size, or when no memory can be had.
BOOL DuplicateDataBlock(JobDataHolder& holder, const void* pRecord);
void FreeDataBlock(JobDataHolder& holder);

// The cb bytes at dwOffset of the copy; null when any of them lies outside it.
const BYTE* JobDataAt(const JobDataHolder& holder, DWORD dwOffset, DWORD cb);
