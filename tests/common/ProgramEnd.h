// How a test judges the end of a program of the project that it started. Under Wine a program
// that crashed can end with exit code 0 (a main thread that overflows its stack while another
// thread lives ends with that thread's status), so its exit code alone does not tell that it ran
// to its end: the program must also have left a mark that only its last step makes. A test's own
// program (a second host, a probe) leaves it with MarkTheEnd (EndMark.h); the tray program's mark
// is its log's end line.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>

#include "EndMark.h"

namespace klvtest {

// TRUE when the program of the process left its end mark; the mark is taken away.
bool TakeEndMark(HANDLE hProcess);

// Asked once the program ended: TRUE when it ran to its end. TakeEndMark when none is given.
using RanToItsEnd = std::function<bool()>;

// The one check of a started program's end: its exit code when it ended within the time and ran
// to its end; nullopt when it still runs (it is left running) or ended without its mark (it
// crashed, or was ended from outside).
std::optional<DWORD> CleanExitCode(HANDLE hProcess, DWORD dwTimeoutMs, const RanToItsEnd& ranToItsEnd = {});

// The same check for EXPECT_TRUE: the program ended in time, ran to its end and exited with the
// code given; a failure says which of these it did not.
::testing::AssertionResult EndedCleanly(HANDLE hProcess, DWORD dwCode, DWORD dwTimeoutMs,
                                        const RanToItsEnd& ranToItsEnd = {});

}  // namespace klvtest
