// The threads of this process, to tell which of them a piece of work started and left running.
// Header only: the tests' small helper programs use it without the tests' library.
#pragma once
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "Owners.h"

namespace klvtest {

// The threads of this process that run now.
inline std::set<DWORD> RunningThreads() {
    std::set<DWORD> threads;
    const CScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {sizeof(entry)};
    for (BOOL bMore = Thread32First(snapshot.Get(), &entry); bMore; bMore = Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) threads.insert(entry.th32ThreadID);
    return threads;
}

// The threads that run now and did not run at `before`.
inline std::vector<DWORD> ThreadsStartedSince(const std::set<DWORD>& before) {
    const std::set<DWORD> now = RunningThreads();
    std::vector<DWORD> added;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

}  // namespace klvtest
