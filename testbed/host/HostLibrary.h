// klvcore.dll as a host program binds it: loaded by full path, its polling exports and the
// status window's export by name.
#pragma once
#include <windows.h>

#include <string>

#include "CModuleOwner.h"

class HostLibrary {
public:
    explicit HostLibrary(const std::wstring& path);
    HostLibrary(const HostLibrary&) = delete;
    HostLibrary& operator=(const HostLibrary&) = delete;
    // TRUE when the library loaded and every export was found.
    bool Ok() const;
    HMODULE Module() const { return m_module.Get(); }

    int(WINAPI* PrMonitoringStart)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*) = nullptr;
    int(WINAPI* PrGetChannel)(DWORD*) = nullptr;
    int(WINAPI* PrGetTimerValue)(DWORD, int*) = nullptr;
    int(WINAPI* PrGetStatus)(int, BOOL*, BOOL*, int*, int*, int*) = nullptr;
    int(WINAPI* PrCheckModelID)() = nullptr;
    int(WINAPI* PrMonitoringEnd)() = nullptr;
    int(WINAPI* PrStartView)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT) = nullptr;

private:
    CModuleOwner m_module;
};
