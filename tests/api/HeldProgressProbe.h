// The exit codes of the held progress call probe (HeldProgressProbe.cpp): the first step of the
// host's end that failed.
#pragma once

enum class HeldProbeResult {
    Done = 0,
    BadStart = 2,             // the arguments, the library's export or the stand-in's test exports
    ViewFailed = 3,           // PrStartView returned a failure
    NeverHeld = 4,            // the window ended, or never came, before its worker sat in the held call
    EndWaitedForTheCall = 5,  // PrStartView did not return while the call was held
    FreedUnderTheWorker = 6,  // the host's free unloaded the library while its worker was in the call
    LibraryStaysLoaded = 7,   // the library stayed loaded after the call was let go
    ThreadsLeft = 8,          // a thread started since the window's start still runs
    CalledAfterTheEnd = 9,    // the worker called the progress library on after its stop
};
