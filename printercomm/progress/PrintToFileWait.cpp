/*
 * Supports printing to a file in two separate steps. IsPrintingPortFile copies a job data record
 * and searches the copy for the print-to-file mark and the job id. WaitForPrintingCompletion gives
 * a job to a progress meter that lives only as long as the call.
 */
#include "PrintToFileWait.h"
#include "CProgressMeter.h"
#include "CTraceLog.h"
#include "JobDataRecord.h"
#include <cwchar>
#include <new>

namespace {

// The byte array holds a print-to-file mark; only the part inside the copy is looked at.
BOOL HasPrintToFileMark(const JobDataHolder& holder) {
    // Added in 64 bits, because two DWORDs can wrap: 16 + 0xFFFFFFF8 would become 8 and point back
    // into the header.
    const ULONGLONG ullStart = static_cast<ULONGLONG>(holder.dwHeaderSize) + holder.dwEntryTableSize;
    if (ullStart >= holder.dwSize) return FALSE;
    const DWORD dwStart = static_cast<DWORD>(ullStart);
    const DWORD dwRoom = holder.dwSize - dwStart;
    // With a size of 100, a start of 60 and a stated length of 80, only 40 bytes are searched.
    const DWORD cb = holder.dwByteArraySize < dwRoom ? holder.dwByteArraySize : dwRoom;
    const BYTE* pBytes = JobDataAt(holder, dwStart, cb);
    return pBytes && memchr(pBytes, JOBDATA_FLAG_PRINT_TO_FILE, cb) ? TRUE : FALSE;
}

// The number in an entry's UTF-16 decimal value; 0 without a value inside the record.
// FALSE only when no working memory can be had.
BOOL EntryNumber(const JobDataHolder& holder, const JobDataEntry& entry, BOOL bInsideTable, DWORD* pdwNumber) {
    *pdwNumber = 0;
    if (!bInsideTable || !entry.dwValueOffset) return TRUE;
    const BYTE* pValue = JobDataAt(holder, entry.dwValueOffset, entry.dwValueSize);
    if (!pValue) return TRUE;
    // One zeroed character more than the value holds, so wcstoul finds an end. A value of 7 bytes
    // gives 4 characters: 3 copied, the odd byte dropped, and the NUL.
    const size_t cch = entry.dwValueSize / sizeof(WCHAR) + 1;
    std::unique_ptr<WCHAR[]> pText(new (std::nothrow) WCHAR[cch]());
    if (!pText) return FALSE;
    memcpy(pText.get(), pValue, entry.dwValueSize & ~1u);
    *pdwNumber = static_cast<DWORD>(wcstoul(pText.get(), nullptr, 10));
    return TRUE;
}

}  // namespace

// The job id is written whatever the result, so it can be nonzero with FALSE when the record has
// an id but no mark.
BOOL IsPrintingPortFile(const void* pRecord, DWORD* pdwJobId) {
    CTraceLog trace(L"IsPrintingPortFile");
    DWORD dwJobId = 0;
    BOOL bResult = FALSE;
    JobDataHolder holder;
    if (pRecord) memcpy(&holder.dwSize, pRecord, sizeof(holder.dwSize));
    if (holder.dwSize && DuplicateDataBlock(holder, pRecord)) {
        const BOOL bMark = HasPrintToFileMark(holder);
        BOOL bFound = FALSE;
        BOOL bMemory = TRUE;
        // The loop does not stop at the first job id entry; with several, the last one decides.
        for (DWORD i = 0; bMemory && i < holder.dwEntryCount; ++i) {
            const ULONGLONG ullOffset = holder.dwHeaderSize + static_cast<ULONGLONG>(i) * sizeof(JobDataEntry);
            const BYTE* pEntry = ullOffset < holder.dwSize
                                     ? JobDataAt(holder, static_cast<DWORD>(ullOffset), sizeof(JobDataEntry))
                                     : nullptr;
            // An entry count larger than the record can hold ends here.
            if (!pEntry) break;
            JobDataEntry entry;
            memcpy(&entry, pEntry, sizeof(entry));
            if (entry.dwType != JOBDATA_TYPE_JOBID) continue;
            bFound = TRUE;
            // An entry past the stated table size still counts as found, but its number is taken
            // as 0.
            const BOOL bInsideTable = (static_cast<ULONGLONG>(i) + 1) * sizeof(JobDataEntry) <= holder.dwEntryTableSize;
            bMemory = EntryNumber(holder, entry, bInsideTable, &dwJobId);
        }
        if (bMemory)
            bResult = bMark && bFound;
        else
            dwJobId = 0;
        trace.Print(L"print to file %d, job id %u\n", bMark, dwJobId);
    }
    if (pdwJobId) *pdwJobId = dwJobId;
    return bResult;
}

BOOL WaitForPrintingCompletion(LPCWSTR lpszPrinter, LPCWSTR lpszPort, DWORD dwJobId) {
    CTraceLog trace(L"WaitForPrintingCompletion");
    CProgressMeter meter;
    if (meter.Initialize(lpszPrinter, lpszPort) == -1) return FALSE;
    // Set before the job is added, since adding a job can start the worker that reads these
    // settings.
    meter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, static_cast<INT_PTR>(0xFFFFFFFF));
    meter.AddPMJob(dwJobId, 0);
    // TRUE says that the job was handed over, not how it ended.
    return TRUE;
}
