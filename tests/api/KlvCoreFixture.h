// klvcore.dll as a host sees it: loaded from the sample driver's install folder (the copy the
// model profile names as PrnDll, so the library and the refill's PrnDll are one module), its
// exports bound by name, and printers of the sample driver whose install data a test chooses.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include "SafeLibraryLoad.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CModuleOwner.h"
#include "PrinterFixture.h"
#include "PrinterSimulatorScript.h"
#include "TestSupport.h"

namespace apitest {

using PFN_PrMonitoringStart = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*);
using PFN_PrGetChannel = int(WINAPI*)(DWORD*);
using PFN_PrGetTimerValue = int(WINAPI*)(DWORD, int*);
using PFN_PrGetStatus = int(WINAPI*)(int, BOOL*, BOOL*, int*, int*, int*);
using PFN_PrCheckModelID = int(WINAPI*)();
using PFN_PrMonitoringEnd = int(WINAPI*)();
using PFN_PrSetRegDefaultValue = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrReleaseRegistry = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrGetGoZorvaUrl = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, int, LPCWSTR, int*, LPWSTR);
using PFN_PrDocumentProperties = BOOL(WINAPI*)(LPCWSTR);
using PFN_PrDisplaySpoolJob = int(WINAPI*)(LPCWSTR, HWND);
using PFN_PrEntryIconDlg = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_PrStartPreference = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

inline constexpr DWORD kChannelNetwork = 4;
inline constexpr DWORD kChannelLocal = 0x10000005;
inline constexpr DWORD kChannelLocal2 = 0x10010003;
inline constexpr DWORD kChannelLocal3 = 0x10000003;
inline constexpr char kDeviceId[] = "MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;CLS:PRINTER;";

// A text status reply ("@BDC ST", CR LF, the fields, a form feed).
tqsim::ByteString TextReply(const std::string& fields);

// The library loaded from the install folder, freed at the end.
class KlvCore {
public:
    KlvCore();
    KlvCore(const KlvCore&) = delete;
    KlvCore& operator=(const KlvCore&) = delete;
    static std::wstring Path();
    HMODULE Module() const { return m_module.Get(); }
    template <class T>
    T Get(const char* name) const {
        return m_module.Proc<T>(name);
    }

    PFN_PrMonitoringStart PrMonitoringStart;
    PFN_PrGetChannel PrGetChannel;
    PFN_PrGetTimerValue PrGetTimerValue;
    PFN_PrGetStatus PrGetStatus;
    PFN_PrCheckModelID PrCheckModelID;
    PFN_PrMonitoringEnd PrMonitoringEnd;
    PFN_PrSetRegDefaultValue PrSetRegDefaultValue;
    PFN_PrReleaseRegistry PrReleaseRegistry;
    PFN_PrGetGoZorvaUrl PrGetGoZorvaUrl;
    PFN_PrDocumentProperties PrDocumentProperties;
    PFN_PrDisplaySpoolJob PrDisplaySpoolJob;
    PFN_PrEntryIconDlg PrEntryIconDlg;
    PFN_PrStartPreference PrStartPreference;

private:
    CModuleOwner m_module;
};

// A driver sharing the sample package (install folder, profile, libraries) whose install data
// is the sample's with some driver definitions left out or replaced, and a printer using it.
struct DriverDefinitions {
    std::optional<std::string> localTimer{};    // nullopt: the sample's; "": none
    std::optional<std::string> networkTimer{};  // nullopt: the sample's; "": none
    std::optional<std::string> depExe{};        // nullopt: the sample's; "": none
    std::optional<std::string> trayProgram{};   // Z_KICN; nullopt: the sample's; "": none
    std::optional<std::string> launcher{};      // Z_KRUN; nullopt: the sample's; "": none
    std::optional<std::string> profile{};       // Profile; nullopt: the sample's; "": none
    std::optional<std::string> quoril{};        // SMRT_QUORIL; nullopt: the sample's; "": none
    // Data-file keys of the web-link library: nullopt the sample's; "": none.
    std::optional<std::string> webLinkModule32{}, webLinkModule{};
    std::wstring configFile{};  // the driver's configuration library in the driver folder; "": Wine's
};

class SessionPrinter {
public:
    explicit SessionPrinter(const std::wstring& printer, const DriverDefinitions& defs = {});
    ~SessionPrinter();
    SessionPrinter(const SessionPrinter&) = delete;
    SessionPrinter& operator=(const SessionPrinter&) = delete;
    bool Ok() const { return m_ok; }
    const std::wstring& Name() const { return m_printer; }
    const std::wstring& Driver() const { return m_driver; }
    const std::wstring& Port() const { return m_port; }
    // The printer's monitoring key below HKEY_CURRENT_USER; empty when it has none.
    std::wstring MonitoringKey() const;
    // Removes the printer's monitoring key (a new printer has none).
    void DeleteMonitoringKey() const;

private:
    std::wstring m_printer, m_driver, m_port;
    std::unique_ptr<klvprinters::ScopedDriverVariant> m_variant;  // removed after the printer
    bool m_ok = false;
};

// A printer of the sample driver as its status window's view needs it: with a logon entry (the
// view starts no launcher to ask for one) and answering ready through the printer simulator.
class ViewedPrinter {
public:
    explicit ViewedPrinter(const std::wstring& name);
    ViewedPrinter(const ViewedPrinter&) = delete;
    ViewedPrinter& operator=(const ViewedPrinter&) = delete;
    bool Ok() const { return m_ok; }
    const SessionPrinter& Printer() const { return m_printer; }

private:
    SessionPrinter m_printer;
    klvtest::ScopedRegValue m_logonEntry;
    tqsim::ScopedPrinterSimulator m_sim;
    bool m_ok = false;
};

// A DWORD value of a key below HKEY_CURRENT_USER; nullopt when absent.
std::optional<DWORD> ReadDword(const std::wstring& key, const wchar_t* name);
std::vector<BYTE> ReadBinary(const std::wstring& key, const wchar_t* name);
// Runs a helper program of the tests (its command line) and gives its exit code less 100 (a
// helper's export result); -1000 when it does not start, -2000 when it does not end in 15 s or
// ends without running to its end (ProgramEnd.h).
int RunProbe(std::wstring commandLine);

// The running test program's full path (a driver's DepExe that names it makes its printers ours).
std::string ThisProgram();

// The trace file of the library, read and removed.
std::wstring TakeTraceText(const std::wstring& logPath);

}  // namespace apitest
