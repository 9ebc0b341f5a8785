// Exports of the one-shot status read and of the genuine-cartridge check.
#include <windows.h>

#include <vector>

#include "CCheckGenuineCartridge.h"
#include "CGetPrinterStatus.h"
#include "CWStr.h"
#include "CWorkerThread.h"
#include "ExportScope.h"
#include "Owners.h"

namespace {

// Returned when the worker thread does not start. Neither the status read nor the verdict has run
// then, so the caller's outputs are still as it passed them.
constexpr int kErrNoThread = -58;

// PrGetPrinterStatus2's arguments and result, handed to its thread.
struct Status2Record {
    // Borrowed pointers of the export's caller. They stay valid for the thread because the export
    // joins it before it returns.
    LPCWSTR lpszPrinter;
    HGLOBAL* phStatus;
    BYTE* pbVerdict;
    int iResult;
};

// The cartridge verdict of the status read: 1 some cartridge is not the maker's, 2 all are,
// 0 the check did not answer. Nothing is shown.
BYTE CartridgeVerdict(LPCWSTR lpszPrinter) {
    ULONGLONG ullCode = 0;
    DWORD dwSize = 0;
    // The first call passes no buffer and is expected to fail with the size error, which leaves
    // the needed size in dwSize. Any other result, even success, counts as no answer.
    if (CCheckGenuineCartridge::ProcMain(lpszPrinter, &ullCode, nullptr, &dwSize, FALSE) != GENUINE_ERR_BUFFER_SIZE)
        return 0;
    std::vector<BYTE> buffer(dwSize);
    if (CCheckGenuineCartridge::ProcMain(lpszPrinter, &ullCode, buffer.data(), &dwSize, FALSE) != 0) return 0;
    // Only the low 32 bits of the code decide: 0x100000000 is cut to 0 and gives 2, while
    // 0x100000001 is cut to 1 and gives 1.
    return static_cast<DWORD>(ullCode) == 0 ? 2 : 1;
}

void ExGetStatus2(void* pParam) {
    auto* pRecord = static_cast<Status2Record*>(pParam);
    pRecord->iResult = CGetPrinterStatus().ProcMain(pRecord->lpszPrinter, pRecord->phStatus);
    // The verdict is optional. When asked for, it is read even after a failed status read and does
    // not change iResult.
    if (pRecord->pbVerdict) {
        *pRecord->pbVerdict = 0;
        *pRecord->pbVerdict = CartridgeVerdict(pRecord->lpszPrinter);
    }
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI PrGetPrinterStatus(LPCSTR PrinterName, HGLOBAL* phStatus) {
    CExportScope scope(ExportId::PrGetPrinterStatus, {.printer = CWStr(PrinterName)});
    if (scope.Refused()) return scope.Exit(GPS_ERR_NO_PRINTER);
    // The wide name passed to the scope is a temporary that ends with that statement, so the read
    // needs its own.
    const CWStr strPrinter(PrinterName);
    return scope.Exit(CGetPrinterStatus().ProcMain(strPrinter, phStatus));
}

extern "C" __declspec(dllexport) int WINAPI
    PrGetPrinterStatus2(LPCWSTR PrinterName, HGLOBAL* phStatus, BYTE* pbVerdict) {
    CExportScope scope(ExportId::PrGetPrinterStatus2, {.printer = PrinterName});
    if (scope.Refused()) return scope.Exit(GPS_ERR_NO_PRINTER);
    // The record lives on this stack frame and the thread writes into it. Join() must therefore
    // come before iResult is read and before any return once the thread has started.
    Status2Record record{PrinterName, phStatus, pbVerdict, 0};
    CWorkerThread thread;
    if (!thread.Start(ExGetStatus2, &record)) return scope.Exit(kErrNoThread);
    thread.Join();
    return scope.Exit(record.iResult);
}

extern "C" __declspec(dllexport) void WINAPI PrReleasePrinterStatus(HGLOBAL hStatus) {
    CExportScope scope(ExportId::PrReleasePrinterStatus);
    // The export returns nothing, so a failed release shows only in the trace.
    if (!CGlobalMemory(hStatus).Close()) scope.Log().Print(L"Error : Buffer Free\n");
}

extern "C" __declspec(dllexport) int WINAPI
    PrCheckGenuineCartridgeW(LPCWSTR PrinterName, ULONGLONG* pCode, BYTE* pDetail, DWORD* pdwDetailSize) {
    CExportScope scope(ExportId::PrCheckGenuineCartridgeW, {.printer = PrinterName});
    if (scope.Refused()) return scope.Exit(GENUINE_ERR_NO_PRINTER);
    return scope.Exit(CCheckGenuineCartridge::ProcMain(PrinterName, pCode, pDetail, pdwDetailSize, TRUE));
}

extern "C" __declspec(dllexport) int WINAPI
    PrCheckGenuineCartridgeA(LPCSTR PrinterName, ULONGLONG* pCode, BYTE* pDetail, DWORD* pdwDetailSize) {
    CExportScope scope(ExportId::PrCheckGenuineCartridgeA, {.printer = CWStr(PrinterName)});
    if (scope.Refused()) return scope.Exit(GENUINE_ERR_NO_PRINTER);
    const CWStr strPrinter(PrinterName);
    return scope.Exit(CCheckGenuineCartridge::ProcMain(strPrinter, pCode, pDetail, pdwDetailSize, TRUE));
}
