/*
 * Tells whether a started program ended in time and reached its last step. EndOf waits, reads the
 * exit code and then asks for the mark; CleanExitCode and EndedCleanly turn its result into an
 * optional code or a test message.
 */
#include "ProgramEnd.h"

#include <string>

namespace klvtest {
namespace {

struct ProgramEnd {
    bool bEnded = false;
    DWORD dwCode = 0;
    bool bRanToItsEnd = false;
};

ProgramEnd EndOf(HANDLE hProcess, DWORD dwTimeoutMs, const RanToItsEnd& ranToItsEnd) {
    ProgramEnd end;
    end.bEnded =
        WaitForSingleObject(hProcess, dwTimeoutMs) == WAIT_OBJECT_0 && GetExitCodeProcess(hProcess, &end.dwCode);
    // The mark is asked for only after the end, so a timeout leaves it in place. TakeEndMark uses
    // it up: a second check of the same process by that way finds none.
    end.bRanToItsEnd = end.bEnded && (ranToItsEnd ? ranToItsEnd() : TakeEndMark(hProcess));
    return end;
}

}  // namespace

bool TakeEndMark(HANDLE hProcess) {
    const std::wstring path = EndMarkPath(hProcess);
    // The deletion is the test itself: it succeeds only if the file was there.
    return !path.empty() && DeleteFileW(path.c_str());
}

std::optional<DWORD> CleanExitCode(HANDLE hProcess, DWORD dwTimeoutMs, const RanToItsEnd& ranToItsEnd) {
    const ProgramEnd end = EndOf(hProcess, dwTimeoutMs, ranToItsEnd);
    if (!end.bRanToItsEnd) return std::nullopt;
    return end.dwCode;
}

::testing::AssertionResult EndedCleanly(HANDLE hProcess, DWORD dwCode, DWORD dwTimeoutMs,
                                        const RanToItsEnd& ranToItsEnd) {
    const ProgramEnd end = EndOf(hProcess, dwTimeoutMs, ranToItsEnd);
    // The timeout comes first, because the mark and the exit code mean nothing while the program
    // runs.
    if (!end.bEnded) return ::testing::AssertionFailure() << "the program did not end within " << dwTimeoutMs << " ms";
    if (!end.bRanToItsEnd)
        return ::testing::AssertionFailure() << "the program ended (exit code " << end.dwCode
                                             << ") without the mark of its last step: it did not run to its end";
    if (end.dwCode != dwCode)
        return ::testing::AssertionFailure() << "the program ended with exit code " << end.dwCode << ", not " << dwCode;
    return ::testing::AssertionSuccess();
}

}  // namespace klvtest
