// Helpers of the printer-information suites: the monitoring-key trees, the recording
// model library and a model section of the installed sample profile that names it.
#pragma once
#include <windows.h>

#include <string>

#include "CModuleOwner.h"

namespace klvtest {

// Deletes both monitoring-key trees (ZVLTarget and ZVNTarget) below HKEY_CURRENT_USER.
void ClearTargetKeys();

// The number of PrSetRegDefaultValue calls the recording model library has seen (and
// resets it with Reset).
class PrnRecorder {
public:
    static void Reset();
    static DWORD Calls();
    static std::wstring Last(const wchar_t* field);
};

// A model section [model] in the installed sample profile whose PrnDll names one of the
// model-library stand-ins, copied into the sample install folder; removed at the end.
// extraLines holds further key=value lines separated by '|'.
class ScopedPrnDllModel {
public:
    ScopedPrnDllModel(std::wstring model, const std::wstring& prnDll, const std::wstring& extraLines = L"");
    ~ScopedPrnDllModel();
    ScopedPrnDllModel(const ScopedPrnDllModel&) = delete;
    ScopedPrnDllModel& operator=(const ScopedPrnDllModel&) = delete;
    const std::wstring& Model() const { return m_model; }
    static std::wstring ProfilePath();

private:
    std::wstring m_model;
};

// Install data of a driver variant (klvprinters::ScopedDriverVariant) that answers its driver
// definitions from the given lines below the driver's own key.
std::string DriverInstallData(const std::wstring& driver, const std::string& installLines);

// The test string library (prnrec\klvinfostr.dll) loaded as a data file.
CModuleOwner LoadInfoStrings();

// Reads a DWORD below HKEY_CURRENT_USER; the default when absent.
DWORD ReadUserDword(const std::wstring& key, const wchar_t* value, DWORD dwDefault = 0xDEADBEEF);
std::wstring ReadUserString(const std::wstring& key, const wchar_t* value);
bool UserKeyExists(const std::wstring& key);

}  // namespace klvtest
