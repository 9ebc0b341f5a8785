// A maintenance function of the driver's utility library (nozzle check, head cleaning, ...)
// run on a worker thread. One call per printer runs at a time, across processes: a named
// semaphore of count 1 is taken before the thread starts and released when it ends. The
// thread works on a copy of the call's data, so a call may outlive its CUtyCall.
#pragma once
#include <windows.h>

#include <string>

#include "CWorkerThread.h"
#include "Owners.h"

class CUtyCall {
public:
    CUtyCall() = default;
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    // TRUE when the item's command names the model's utility library (profile "UTILITY").
    static BOOL IsUtyCallMenu(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPCWSTR lpszModel, LPCWSTR lpszCommand);
    // Starts the call of "<library> /U<id>" unless one runs for the printer; a relative library
    // path is taken below the driver's install folder.
    void StartUtyCall(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPCWSTR lpszModel, LPCWSTR lpszCommand);
    // Waits until no call of the printer runs, in this process or another, or the time is up:
    // a hung call must not keep the program from ending. A call still running goes on.
    void CheckUtyCall(DWORD dwTimeoutMs);

    // "KLV3 UtyCall " and the printer name with every backslash turned into a slash.
    static std::wstring SemaphoreName(LPCWSTR lpszPrinter);
    // The utility table: the function name for an id, and whether it is called.
    static LPCSTR FunctionName(int iId, BOOL* pbCalled);

private:
    struct Job;
    // The thread: runs the job's call and gives the semaphore's count back; it owns the job.
    static void UtyCallMain(void* pArg);

    std::wstring m_szArg1, m_szArg2;  // empty text arguments of the function
    std::wstring m_szPrinter;
    std::wstring m_szArg3;
    std::wstring m_szLibrary;
    int m_iId = 0;
    CScopedHandle m_semaphore;
    CWorkerThread m_thread;
};
