// The one-shot status read for hosts: loads a copy of the bidirectional library of its own,
// checks the printer's model against its driver, opens a status channel, reads one status reply
// into a block of global memory that the host frees, and unloads the library again. It shares
// nothing with the process binding. CheckModelID is the model check through the process binding.
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CWStr.h"
#include "TqApiDefs.h"

// Results of the one-shot read (besides a reply length above 0 and the library's own codes).
constexpr int GPS_ERR_NO_PRINTER = -50;
constexpr int GPS_ERR_NO_HANDLE = -51;
constexpr int GPS_ERR_LOAD = -53;
constexpr int GPS_ERR_ENTRY_MISSING = -54;
constexpr int GPS_ERR_NO_CHANNEL = -55;
constexpr int GPS_ERR_MEMORY = -56;
constexpr int GPS_ERR_OTHER_MODEL = -57;

class CGetPrinterStatus {
public:
    // The reply's length with the block in *phStatus (the host frees it), or a negative code;
    // *phStatus is null whenever no reply is returned.
    int ProcMain(LPCWSTR lpszPrinter, HGLOBAL* phStatus);

    // Loads the library, binds it and initialises it: TQInitialize's result, -53, -54 or -99.
    // A negative result leaves no library loaded.
    int StartProc(LPCWSTR lpszPrinter);
    CModuleOwner LoadTqapi(LPCWSTR lpszPrinter);
    BOOL SetTqapiFunc(HMODULE hModule);
    // 1 the driver's model (or a printer that gives no device ID), else a code.
    int CheckModelID(LPCWSTR lpszPrinter);
    // Opens the first status channel offered: its handle above 0, or a code.
    int SelectChannel(LPCWSTR lpszPrinter);
    int GetPrnStatus(int hChannel, HGLOBAL* phStatus);
    // Closes the channel (a handle above 0), releases and frees the library.
    void EndProc(int hChannel);

    // 0 other, 1 Windows 95, 2 Windows 95 OSR2, 3 Windows 98, 4 NT 3.51, 5 NT 4.0, 6 2000 or later.
    static int CheckOSVersion();
    // 1 when the printer's driver was found (the text may still be empty), 204 when not.
    static int GetKlvDrvRegData(LPCWSTR lpszPrinter, LPCWSTR lpszValueName, CWStr& strValue);

    DWORD GetChannelId() const { return m_dwChannelId; }
    WORD GetChannelMode() const { return m_wChannelMode; }

private:
    CModuleOwner m_library;
    PFN_TQInitialize m_pfnTQInitialize = nullptr;
    PFN_TQRelease m_pfnTQRelease = nullptr;
    PFN_TQGetAvailableChannel m_pfnTQGetAvailableChannel = nullptr;
    PFN_TQOpenChannel m_pfnTQOpenChannel = nullptr;
    PFN_TQCloseChannel m_pfnTQCloseChannel = nullptr;
    PFN_TQGetStatus m_pfnTQGetStatus = nullptr;
    PFN_TQGetDeviceID m_pfnTQGetDeviceID = nullptr;
    DWORD m_dwChannelId = 0;
    WORD m_wChannelMode = 0;
};

// The model check through the process binding: 1 the device ID's model equals lpszModelID
// (ignoring case); -1 another model, a disabled binding or no printer name; or the binding's
// negative device-ID result.
int CheckModelID(LPCWSTR lpszPrinter, LPCWSTR lpszModelID);
