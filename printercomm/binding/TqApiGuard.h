// Calls into the bidirectional library that must survive its faults: any structured exception
// (access violation, RaiseException, a C++ throw out of the library) is written to the trace
// log as "Exception Error : " and the function's name, and the call's result becomes -99.
#pragma once
#include "CTraceLog.h"
#include "SehGuard.h"
#include "TqApiDefs.h"

template <class F>
int TqGuardedCall(CTraceLog& log, LPCWSTR lpszFunction, F&& fn) {
    int nResult = TQ_ERR_EXCEPTION;
    if (!SehTry([&] { nResult = fn(); })) {
        log.Print(L"Exception Error : %s\n", lpszFunction);
        return TQ_ERR_EXCEPTION;
    }
    return nResult;
}
