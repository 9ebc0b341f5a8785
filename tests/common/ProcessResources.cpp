/*
 * Measures the open handles and committed private memory of the running process, so that a test
 * can assert that repeated work grows neither. Handles are counted by filtering the system-wide
 * table by process id, memory by stepping through the address space region by region.
 * MeasureProcess joins both into one snapshot, and ExpectFlat compares the snapshots taken before
 * and after the repeats.
 */
#include "ProcessResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace klvtest {
namespace {

// The system's handle table as NtQuerySystemInformation class 16 (SystemHandleInformation)
// returns it: a count, then one entry per open handle of every process.
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct HandleEntry {
    USHORT uProcessId;
    USHORT uCreatorBackTraceIndex;
    UCHAR uObjectType;
    UCHAR uAttributes;
    USHORT uHandle;
    PVOID pObject;
    ULONG uGrantedAccess;
};

struct HandleTable {
    ULONG uCount;
    // Stands for uCount entries: the real array runs on past the struct, so its start is taken
    // with offsetof and not from sizeof.
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

QuerySystemInformation QueryFunction() {
    static const auto pfn = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    return pfn;
}

}  // namespace

size_t CountProcessHandles() {
    QuerySystemInformation query = QueryFunction();
    if (!query) return 0;
    // Starts at 64 KiB and at least doubles on a length mismatch, so the sixteenth attempt would
    // ask with 2 GiB or more.
    std::vector<BYTE> buffer(1 << 16);
    for (int attempt = 0; attempt < 16; ++attempt) {
        ULONG uNeeded = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &uNeeded);
        if (status == kStatusInfoLengthMismatch) {
            // Other processes open handles meanwhile: ask with room to spare.
            buffer.resize(std::max<size_t>(buffer.size() * 2, uNeeded + 4096));
            continue;
        }
        // Failure statuses are negative. The 0 returned here makes ExpectFlat stop at its check of
        // the first snapshot.
        if (status < 0) return 0;
        const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
        // Bounds the loop by what the buffer can hold, whatever count the table states. In a
        // 64-bit build the entries start at 8 and take 24 bytes, so 65536 bytes hold 2730.
        const size_t uFit = (buffer.size() - offsetof(HandleTable, entries)) / sizeof(HandleEntry);
        const size_t uCount = std::min<size_t>(table->uCount, uFit);
        // The table keeps process ids in 16 bits.
        const USHORT uSelf = static_cast<USHORT>(GetCurrentProcessId());
        size_t uOwn = 0;
        for (size_t i = 0; i < uCount; ++i) uOwn += table->entries[i].uProcessId == uSelf ? 1 : 0;
        return uOwn;
    }
    return 0;
}

size_t CommittedPrivateBytes() {
    size_t uBytes = 0;
    MEMORY_BASIC_INFORMATION info{};
    // VirtualQuery fails past the last user address, which ends the walk.
    for (const BYTE* p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;
         p = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) uBytes += info.RegionSize;
        // A region of size 0 would leave p in place and loop for ever.
        if (info.RegionSize == 0) break;
    }
    return uBytes;
}

ProcessResources MeasureProcess() { return {CountProcessHandles(), CommittedPrivateBytes()}; }

std::wstring Describe(const ProcessResources& r) {
    return L"handles " + std::to_wstring(r.handles) + L", committed " + std::to_wstring(r.committedBytes / 1024) +
           L" KiB";
}

void ExpectFlat(const std::function<void()>& work, int nTimes, size_t cbSlack) {
    work();
    work();
    const ProcessResources before = MeasureProcess();
    ASSERT_GT(before.handles, 0u);
    // Stops early on a fatal failure inside work, since further runs would only repeat it.
    for (int i = 0; i < nTimes && !::testing::Test::HasFatalFailure(); ++i) work();
    const ProcessResources after = MeasureProcess();
    EXPECT_EQ(after.handles, before.handles)
        << Describe(before) << " before, " << Describe(after) << " after " << nTimes << " runs";
    EXPECT_LT(after.committedBytes, before.committedBytes + cbSlack)
        << Describe(before) << " before, " << Describe(after) << " after " << nTimes << " runs";
}

}  // namespace klvtest
