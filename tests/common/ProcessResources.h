// What this process holds, counted in a way Wine answers too (there GetProcessHandleCount and
// the PrivateUsage of GetProcessMemoryInfo read 0): the open handles through the system's
// handle table and the committed private memory through a walk of the address space. For
// tests that repeat an operation many times and expect both to stay flat.
#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

namespace klvtest {

struct ProcessResources {
    size_t handles = 0;         // open handles of this process
    size_t committedBytes = 0;  // committed private memory (MEM_COMMIT and MEM_PRIVATE)
};

// Open handles of this process; 0 when the system's handle table cannot be read.
size_t CountProcessHandles();
// Committed private memory of this process in bytes.
size_t CommittedPrivateBytes();
ProcessResources MeasureProcess();

// "handles N, committed M KiB", for failure messages.
std::wstring Describe(const ProcessResources& r);

// Runs the work twice (what the process keeps once), measures, runs it nTimes more (until a
// fatal failure) and expects the same open handles and less than cbSlack more committed memory.
void ExpectFlat(const std::function<void()>& work, int nTimes, size_t cbSlack);

}  // namespace klvtest
