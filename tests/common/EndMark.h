// The mark that a program started by a test leaves as its last step, so that the test can tell a
// program that ran to its end from one that crashed (ProgramEnd.h). Header only: the tests' small
// helper programs use it without the tests' library.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

#include "Owners.h"

namespace klvtest {

// The mark's file in the temporary folder: the process id and its start time, so that a later
// process given the same id does not find the mark of an earlier one. Empty when the process's
// times cannot be read.
inline std::wstring EndMarkPath(HANDLE hProcess) {
    FILETIME created{}, exited{}, kernel{}, user{};
    wchar_t szTemp[MAX_PATH + 1] = {};
    if (!GetProcessTimes(hProcess, &created, &exited, &kernel, &user) || !GetTempPathW(MAX_PATH + 1, szTemp)) return {};
    wchar_t name[64];
    _snwprintf(name, 64, L"klvend_%lx_%08lx%08lx.mark", GetProcessId(hProcess), created.dwHighDateTime,
               created.dwLowDateTime);
    return std::wstring(szTemp) + name;
}

// As the last step of a program that a test starts: leaves this process's end mark and returns
// the code, so that main ends with `return klvtest::MarkTheEnd(code);`.
inline int MarkTheEnd(int iCode) {
    const std::wstring path = EndMarkPath(GetCurrentProcess());
    if (!path.empty()) {
        // The mark is the empty file itself: made, and closed again at once.
        const CScopedHandle mark(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    return iCode;
}

}  // namespace klvtest
