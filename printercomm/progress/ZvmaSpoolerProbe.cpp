// The spooler questions that choose the remote form of the job-progress interface.
#include "ZvmaInterface.h"
#include "CPrinterHandle.h"
#include "CTraceLog.h"
#include <vector>
#include <winspool.h>

BOOL IsEmfJob(LPCWSTR lpszPrinter, DWORD dwJobId) {
    CTraceLog trace(L"IsEmfJob");
    CPrinterHandle hPrinter(lpszPrinter);
    if (!hPrinter.IsOpen()) return FALSE;
    // The needed size is preset: Wine leaves it unwritten for a job it does not know.
    DWORD cbNeeded = 0;
    // This call is meant to fail: it only reports the size, which covers the structure and the
    // strings that its pointers refer to.
    GetJobW(hPrinter.Get(), dwJobId, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded < sizeof(JOB_INFO_2W)) return FALSE;
    std::vector<BYTE> buffer(cbNeeded);
    // The job can end or grow between the two calls, so the second one is checked as well.
    if (!GetJobW(hPrinter.Get(), dwJobId, 2, buffer.data(), cbNeeded, &cbNeeded)) return FALSE;
    const auto* pJob = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
    // Any data type that contains "EMF" counts, such as "NT EMF 1.008"; "RAW" does not.
    return pJob->pDatatype && wcsstr(pJob->pDatatype, L"EMF") ? TRUE : FALSE;
}

BOOL IsServerDespooling(LPCWSTR lpszPrinter) {
    CTraceLog trace(L"IsServerDespooling");
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version)) return FALSE;
#pragma GCC diagnostic pop
    // Before Windows Vista (version 6) the answer is TRUE without asking the printer.
    if (version.dwMajorVersion < 6) return TRUE;
    CPrinterHandle hPrinter(lpszPrinter);
    if (!hPrinter.IsOpen()) return FALSE;
    DWORD dwType = 0;
    DWORD cbNeeded = 0;
    WCHAR szValue[] = L"EMFDespoolingSetting";
    // A printer without this value gives another error than ERROR_MORE_DATA and counts as not
    // despooling.
    if (GetPrinterDataW(hPrinter.Get(), szValue, &dwType, nullptr, 0, &cbNeeded) != ERROR_MORE_DATA || !cbNeeded)
        return FALSE;
    // At least four zeroed bytes, so that the copy into dwSetting stays inside the buffer even for
    // a one-byte value.
    std::vector<BYTE> data(cbNeeded < sizeof(DWORD) ? sizeof(DWORD) : cbNeeded);
    if (GetPrinterDataW(hPrinter.Get(), szValue, &dwType, data.data(), cbNeeded, &cbNeeded) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwSetting = 0;
    memcpy(&dwSetting, data.data(), sizeof(dwSetting));
    return dwSetting ? TRUE : FALSE;
}
