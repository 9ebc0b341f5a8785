/*
 * Checks the copying of a job data record that arrives as raw bytes with sizes it states about
 * itself. The caller puts the number of delivered bytes in the holder's dwSize, and
 * DuplicateDataBlock replaces it with the record's own total when the sizes agree. JobDataAt then
 * gives out pointers into that copy after a range check, until FreeDataBlock drops it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "JobDataRecord.h"

namespace {

// A record as a host builds it: header, one job-id entry, its value "123" and a flag array.
std::vector<BYTE> SampleRecord() {
    const wchar_t value[] = L"123";
    const BYTE flags[] = {0, 7, 0};
    const DWORD dwHeader = sizeof(JobDataRecord), dwTable = sizeof(JobDataEntry);
    // Offsets count from the start of the record. The three flag bytes come before the value, so
    // it need not be aligned, and the parts are written with memcpy.
    const DWORD dwValueOffset = dwHeader + dwTable + sizeof flags;
    const DWORD dwTotal = dwValueOffset + sizeof value;
    std::vector<BYTE> bytes(dwTotal);
    JobDataRecord header{dwTotal, dwHeader, dwTable, 0x55, 1, sizeof flags};
    JobDataEntry entry{dwValueOffset, sizeof value, JOBDATA_TYPE_JOBID, 0};
    memcpy(bytes.data(), &header, sizeof header);
    memcpy(bytes.data() + dwHeader, &entry, sizeof entry);
    memcpy(bytes.data() + dwHeader + dwTable, flags, sizeof flags);
    memcpy(bytes.data() + dwValueOffset, value, sizeof value);
    return bytes;
}

// The total is the first field of the header, so overwriting the first DWORD changes only the
// claimed size.
void SetTotalSize(std::vector<BYTE>& bytes, DWORD dwTotal) { memcpy(bytes.data(), &dwTotal, sizeof dwTotal); }

}  // namespace

TEST(JobDataRecord, CopiesTheRecordWithItsHeaderFields) {
    std::vector<BYTE> record = SampleRecord();
    JobDataHolder holder;
    // The vector does not hold these 100 extra bytes, so the copy must go by the record's total,
    // not by the delivered count.
    holder.dwSize = static_cast<DWORD>(record.size() + 100);  // delivered more than the record
    ASSERT_TRUE(DuplicateDataBlock(holder, record.data()));
    EXPECT_EQ(holder.dwSize, record.size());
    EXPECT_EQ(holder.dwHeaderSize, sizeof(JobDataRecord));
    EXPECT_EQ(holder.dwEntryTableSize, sizeof(JobDataEntry));
    EXPECT_EQ(holder.dwReserved, 0x55u);
    EXPECT_EQ(holder.dwByteArraySize, 3u);
    EXPECT_EQ(holder.dwEntryCount, 1u);
    ASSERT_NE(holder.pRecord, nullptr);
    EXPECT_EQ(memcmp(holder.pRecord.get(), record.data(), record.size()), 0);
    FreeDataBlock(holder);
    EXPECT_EQ(holder.pRecord, nullptr);
}

TEST(JobDataRecord, RefusesSizesThatDoNotFitTheDeliveredBytes) {
    std::vector<BYTE> record = SampleRecord();
    const DWORD dwTotal = static_cast<DWORD>(record.size());
    const struct {
        DWORD dwDelivered;
        DWORD dwTotal;
    } cases[] = {
        {dwTotal - 1, dwTotal},                // claims more than was delivered
        {dwTotal, 0},                          // no record
        {dwTotal, sizeof(JobDataRecord) - 1},  // smaller than its header
        {sizeof(JobDataRecord) - 1, 8},        // not even a header delivered
        {dwTotal, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // Only the claim in the header changes; the vector keeps its real length throughout, and
        // each case overwrites the claim of the one before.
        SetTotalSize(record, c.dwTotal);
        JobDataHolder holder;
        holder.dwSize = c.dwDelivered;
        EXPECT_FALSE(DuplicateDataBlock(holder, record.data())) << c.dwDelivered << " " << c.dwTotal;
        EXPECT_EQ(holder.pRecord, nullptr);
    }
    // The holder is passed by reference to be filled, so a temporary needs the dereferenced
    // pointer; it lives until the statement ends.
    EXPECT_FALSE(DuplicateDataBlock(*std::make_unique<JobDataHolder>(), nullptr));
}

TEST(JobDataRecord, NeverReadsPastTheDeliveredBytes) {
    // The record ends right at an inaccessible page: a copy beyond it would fault.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    BYTE* pPages =
        static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pPages, nullptr);
    DWORD dwOld;
    ASSERT_TRUE(VirtualProtect(pPages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &dwOld));
    std::vector<BYTE> record = SampleRecord();
    // Places the last byte of the record on the last byte of the readable page.
    BYTE* pRecord = pPages + si.dwPageSize - record.size();
    memcpy(pRecord, record.data(), record.size());

    JobDataHolder holder;
    holder.dwSize = static_cast<DWORD>(record.size());
    EXPECT_TRUE(DuplicateDataBlock(holder, pRecord));
    SetTotalSize(record, static_cast<DWORD>(record.size() + 4096));
    memcpy(pRecord, record.data(), record.size());
    // dwSize is input and output, so it is set again before the second call. The claim is now 4096
    // bytes too large and must be refused before copying.
    holder.dwSize = static_cast<DWORD>(record.size());
    EXPECT_FALSE(DuplicateDataBlock(holder, pRecord));
    VirtualFree(pPages, 0, MEM_RELEASE);
}

TEST(JobDataRecord, ReadsOnlyInsideTheCopy) {
    std::vector<BYTE> record = SampleRecord();
    JobDataHolder holder;
    holder.dwSize = static_cast<DWORD>(record.size());
    ASSERT_TRUE(DuplicateDataBlock(holder, record.data()));
    const DWORD n = holder.dwSize;
    EXPECT_EQ(JobDataAt(holder, 0, n), holder.pRecord.get());
    // An empty range at the very end is still inside the copy; one byte further, n + 1, is not.
    EXPECT_EQ(JobDataAt(holder, n, 0), holder.pRecord.get() + n);
    EXPECT_EQ(JobDataAt(holder, n - 2, 2), holder.pRecord.get() + n - 2);
    EXPECT_EQ(JobDataAt(holder, n - 2, 3), nullptr);
    EXPECT_EQ(JobDataAt(holder, n + 1, 0), nullptr);
    // In 32 bits 4 + 0xFFFFFFFF wraps to 3, so a plain check of the sum would accept this. The
    // length has to be compared with the bytes left after the offset.
    EXPECT_EQ(JobDataAt(holder, 4, 0xFFFFFFFF), nullptr);
    FreeDataBlock(holder);
    EXPECT_EQ(JobDataAt(holder, 0, 1), nullptr);
}
