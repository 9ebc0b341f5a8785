// The rules every export of the library follows around its work, driven by the export's row
// of the export table: a trace scope named after the export, the refill of the printer
// information, the redirection of local-machine reads and the lending of resource libraries.
// One CExportScope per export call, opened first; whatever it switched or lent is put back
// when it ends, on every return path:
//
//     extern "C" __declspec(dllexport) int WINAPI PrReleaseRegistry(LPCWSTR PrinterName, ...) {
//         CExportScope scope(ExportId::PrReleaseRegistry,
//                            {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID});
//         return scope.Exit(scope.RefillResult() < 0 ? 1 : 0);
//     }
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CTraceLog.h"

// The 23 exports; the value is the export's ordinal.
enum class ExportId {
    PrCheckGenuineCartridgeA = 1,
    PrCheckGenuineCartridgeW,
    PrCheckModelID,
    PrDisplaySpoolJob,
    PrDocumentProperties,
    PrEntryIconDlg,
    PrGetChannel,
    PrGetGoZorvaUrl,
    PrGetPrinterStatus,
    PrGetPrinterStatus2,
    PrGetStatus,
    PrGetTimerValue,
    PrIconInstall,
    PrMonitoringEnd,
    PrMonitoringStart,
    PrPackagePopUp,
    PrQuorSameDrvs,
    PrQuorilPopUp,
    PrReleasePrinterStatus,
    PrReleaseRegistry,
    PrSetRegDefaultValue,
    PrStartPreference,
    PrStartView,
};

// When the printer information is refilled.
enum class ExportRefill {
    None,     // never at the export; the last refill's information is used (or the functions it calls refill)
    AtStart,  // by the scope, with the names it is given, before the export's work
    InCall,   // by the export itself through Refill(), after a test of its own
};

// What happens to the redirection of local-machine reads.
enum class ExportRedirection {
    Unchanged,       // the export does not touch it
    ByRefill,        // switched on by the refill and left on
    BracketPrinter,  // on for the printer (names.printer) at the start, off at the end
    BracketDriver,   // on for the driver (names.driver) at the start, off at the end
};

// Which resource libraries the call uses.
enum class ExportResources {
    None,  // none
    Lent,  // the export lends libraries to the module through LendResources()
    Own,   // the export or the functions it calls load their own, not lent to the module
};

struct ExportRow {
    ExportId id;
    LPCWSTR lpszName;
    ExportRefill refill;
    ExportRedirection redirection;
    ExportResources resources;
};

// The export's row of the table.
const ExportRow& ExportRowOf(ExportId id);

// The names an export passes to its refill (and the bracketing redirection); unused ones null.
struct ExportNames {
    LPCWSTR printer = nullptr;
    LPCWSTR driver = nullptr;
    LPCWSTR port = nullptr;
    LPCWSTR model = nullptr;
    LPCWSTR profile = nullptr;   // the model profile; null or empty: the refill finds it
    LPCWSTR resource = nullptr;  // the resource library; null or empty: the refill finds it
};

// The most characters (the terminator not counted) of each text a host hands an export: a
// printer name as the spooler takes one; a driver, port or model name, which the library puts
// into 260-character buffers, key paths and profile sections; a path (model profile, resource
// library), which reaches the system's profile and library calls, whose paths have at most
// MAX_PATH characters with the terminator.
inline constexpr size_t kHostPrinterNameChars = 220;
inline constexpr size_t kHostNameChars = MAX_PATH - 1;
inline constexpr size_t kHostPathChars = MAX_PATH - 1;

class CExportScope {
public:
    // Opens the trace scope "<export>()" and checks every text of the names and of checked (the
    // host's texts that the export uses itself or refills later) against its kind's size: one
    // too long refuses the call (Refused()), and nothing is then switched or refilled (an AtStart
    // row's RefillResult() stays -1). Otherwise it switches the redirection on for a bracketing
    // row and refills the printer information for an AtStart row.
    explicit CExportScope(ExportId id, const ExportNames& names = {}, const ExportNames& checked = {});
    // Frees lent libraries and puts the module handles back; a bracketing row switches the
    // redirection off (also when an earlier refill had switched it on).
    ~CExportScope();
    CExportScope(const CExportScope&) = delete;
    CExportScope& operator=(const CExportScope&) = delete;

    // Whether a text of the host was too long: the export then ends with its failure result.
    bool Refused() const { return m_bRefused; }

    // Refills the printer information (rows AtStart and InCall): -1 invalid (also in a refused
    // call, which refills nothing), 0 partial, 1 complete. The result is kept as RefillResult().
    int Refill(const ExportNames& names);
    // The result of the last refill of this call; -1 when none was made.
    int RefillResult() const { return m_iRefill; }
    // The result of the bracketing switch-on (EnableDriverRegistry); 0 for other rows.
    int RedirectionResult() const { return m_iRedirection; }

    // Loads the resource library and the bitmap library (null or empty: none) and lends them
    // to the module until the scope ends. FALSE, lending nothing, when the resource library
    // does not load.
    BOOL LendResources(LPCWSTR lpszResource, LPCWSTR lpszBitmap = nullptr);

    const ExportRow& Row() const { return m_row; }
    CTraceLog& Log() { return m_log; }
    // Writes "exit : <result>" to the trace and returns the result: return scope.Exit(r);
    int Exit(int iResult);

private:
    // Whether every text given fits its kind's size; the first that does not is logged.
    bool TextsFit(const ExportNames& names);

    const ExportRow& m_row;
    CTraceLog m_log;
    bool m_bRefused = false;
    int m_iRefill = -1;
    int m_iRedirection = 0;
    CModuleOwner m_resource;
    CModuleOwner m_bitmap;
};
