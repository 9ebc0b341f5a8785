// The print-to-file test of a job record: the byte-7 mark, the last type-10 entry, and
// records whose sizes or offsets point outside themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "JobDataRecord.h"
#include "PrintToFileWait.h"

namespace {

struct Entry {
    DWORD type;
    std::wstring value;    // UTF-16 decimal text
    bool noValue = false;  // value offset 0
    DWORD badOffset = 0;   // a value offset pointing elsewhere, when non-zero
};

// Header, entry table, byte array, then the values.
std::vector<BYTE> BuildRecord(const std::vector<Entry>& entries, const std::vector<BYTE>& flags,
                              DWORD extraEntryCount = 0) {
    const DWORD header = sizeof(JobDataRecord);
    const DWORD table = static_cast<DWORD>(entries.size() * sizeof(JobDataEntry));
    std::vector<BYTE> record(header + table);
    record.insert(record.end(), flags.begin(), flags.end());
    std::vector<JobDataEntry> raw;
    for (const Entry& e : entries) {
        JobDataEntry entry = {0, static_cast<DWORD>(e.value.size() * sizeof(wchar_t)), e.type, 0};
        if (!e.noValue) {
            entry.dwValueOffset = static_cast<DWORD>(record.size());
            const BYTE* p = reinterpret_cast<const BYTE*>(e.value.data());
            record.insert(record.end(), p, p + entry.dwValueSize);
        }
        if (e.badOffset) entry.dwValueOffset = e.badOffset;
        raw.push_back(entry);
    }
    memcpy(record.data() + header, raw.data(), table);
    const JobDataRecord head = {
        static_cast<DWORD>(record.size()), header, table, 0, static_cast<DWORD>(entries.size()) + extraEntryCount,
        static_cast<DWORD>(flags.size())};
    memcpy(record.data(), &head, sizeof(head));
    return record;
}

struct RecordCase {
    const char* name;
    std::vector<Entry> entries;
    std::vector<BYTE> flags;
    BOOL expected;
    DWORD expectedJobId;
};

class PrintToFileRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PrintToFileRecord, Reads) {
    const RecordCase& c = GetParam();
    const std::vector<BYTE> record = BuildRecord(c.entries, c.flags);
    DWORD dwJobId = 0xDEAD;
    EXPECT_EQ(c.expected, IsPrintingPortFile(record.data(), &dwJobId));
    EXPECT_EQ(c.expectedJobId, dwJobId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintToFileRecord,
    ::testing::Values(RecordCase{"JobAndMark", {{10, L"42"}}, {7}, TRUE, 42},
                      RecordCase{"JobWithoutMark", {{10, L"42"}}, {8, 1}, FALSE, 42},
                      RecordCase{"MarkAnywhere", {{11, L"1"}, {10, L"42"}}, {0, 8, 3, 7}, TRUE, 42},
                      RecordCase{"JobWithoutValue", {{10, L"", true}}, {7}, TRUE, 0},
                      RecordCase{"OnlyOption", {{11, L"42"}}, {7}, FALSE, 0},
                      RecordCase{"LastJobWins", {{10, L"5"}, {12, L"6"}, {10, L"9"}}, {7}, TRUE, 9},
                      RecordCase{"ValueOutsideRecord", {{10, L"42", false, 0x7FFFFFF0}}, {7}, TRUE, 0},
                      RecordCase{"NoEntries", {}, {7}, FALSE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintToFileRecordBounds, EmptyAndMissingRecords) {
    DWORD dwJobId = 0xDEAD;
    const std::vector<BYTE> zeros(64, 0);
    EXPECT_FALSE(IsPrintingPortFile(zeros.data(), &dwJobId));
    EXPECT_EQ(0u, dwJobId);
    dwJobId = 0xDEAD;
    EXPECT_FALSE(IsPrintingPortFile(nullptr, &dwJobId));
    EXPECT_EQ(0u, dwJobId);
    // A total size below the header is refused.
    std::vector<BYTE> tiny = BuildRecord({{10, L"42"}}, {7});
    const DWORD small = 8;
    memcpy(tiny.data(), &small, sizeof(small));
    EXPECT_FALSE(IsPrintingPortFile(tiny.data(), &dwJobId));
    EXPECT_EQ(0u, dwJobId);
}

TEST(PrintToFileRecordBounds, SizesPointingOutsideStayInsideTheCopy) {
    // An entry count far beyond the record: the entries inside are read, nothing beyond.
    std::vector<BYTE> record = BuildRecord({{10, L"42"}}, {7}, 0xFFFFFF00);
    DWORD dwJobId = 0;
    EXPECT_TRUE(IsPrintingPortFile(record.data(), &dwJobId));
    EXPECT_EQ(42u, dwJobId);

    // A byte array said to be larger than the record: only its part inside is searched.
    record = BuildRecord({{10, L"42"}}, {1, 2});
    auto* head = reinterpret_cast<JobDataRecord*>(record.data());
    head->dwByteArraySize = 0x10000;
    record.push_back(7);  // a 7 beyond the total size must not count
    EXPECT_FALSE(IsPrintingPortFile(record.data(), &dwJobId));
    EXPECT_EQ(42u, dwJobId);

    // An entry table said to be smaller than its entries: an entry outside it has no value
    // (the byte array then starts inside the table, so the mark is not looked at here).
    record = BuildRecord({{11, L"1"}, {10, L"42"}}, {7});
    head = reinterpret_cast<JobDataRecord*>(record.data());
    head->dwEntryTableSize = sizeof(JobDataEntry);
    dwJobId = 0xDEAD;
    IsPrintingPortFile(record.data(), &dwJobId);
    EXPECT_EQ(0u, dwJobId);
}

}  // namespace
