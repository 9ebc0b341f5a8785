// Per-printer monitoring keys (MonitorTargetKey) below HKEY_CURRENT_USER: one key per
// printer, named P + 16-digit index under ZVLTarget (by printer name) or ZVNTarget (by
// port name), identified by its value Name. Processes of the system share per-printer
// state through them: defaults from the model profile, notification items, the last
// status reply and the communication state. The library and the tray program both use these.
#pragma once
#include <windows.h>

#include "CWStr.h"

inline constexpr WCHAR kZvlTargetPath[] = L"Software\\Zorva\\KLV3\\KLVData\\ZVLTarget";
inline constexpr WCHAR kZvnTargetPath[] = L"Software\\Zorva\\KLV3\\KLVData\\ZVNTarget";

// The export of a model's library that fills a new key with the model's defaults.
using PrSetRegDefaultValueFunc = int(WINAPI*)(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName,
                                              LPCWSTR lpszPortName, LPCWSTR lpszModelID, LPCWSTR lpszDatFileName);

// One row of NotifyItemTable: the string id of an item's name and its simple status.
struct NotifyItem {
    UINT uNameId;
    int iSimpleStatus;
};
extern const NotifyItem NotifyItemTable[];

// ComStatus values.
enum : DWORD {
    COMSTATUS_FAILURE = 0,
    COMSTATUS_NEW_REPLY = 1,
    COMSTATUS_NO_NEW_REPLY = 2,
    COMSTATUS_NO_CHANNEL = 3,
    COMSTATUS_ERROR = 4,
    COMSTATUS_OFFLINE = 5,
};

// The name a key is kept under: the printer name, or the port name (flag 1) when the
// printer name is null or empty and the port name is not. Never null.
LPCWSTR ChooseTargetName(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int* piPortFlag);

int FindOrCreateTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, int* piPortFlag,
                             LPWSTR lpszKeyPath, BOOL* pfCreated);
// The subkey (name only) under the parent whose value Name equals the name, compared with or
// without regard to case: 0 found, 1 not found, 4 the parent cannot be opened.
int FindTargetSubkey(LPCWSTR lpszName, int iPortFlag, BOOL fExactCase, CWStr& szSubkey);
int GetTargetPrnKey(LPCWSTR lpszName, int iPortFlag, LPWSTR lpszKeyPath, DWORD dwPathChars);
int CreateTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, int iPortFlag,
                       LPWSTR lpszKeyPath);
int AddTargetPrnKey(LPCWSTR lpszName, int iPortFlag, LPWSTR lpszKeyPath);
// Loads the model's library (profile key PrnDll) and has its PrSetRegDefaultValue fill the
// printer's key: 0 ok, 4 the library cannot be loaded, 5 it lacks the export, else its result.
int FillTargetPrnKeyDefaults(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID);
// Whether the key holds the model's defaults (the three DWORDs and the Notify subkey).
bool TargetPrnKeyHasDefaults(LPCWSTR lpszKeyPath);
// Fills a key that lacks its defaults (its model library failed when it was made, or it was
// made without one) as a new key is filled; 0 when it has them. Does nothing inside a fill.
int CompleteTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, LPCWSTR lpszKeyPath);
int CleanupTargetPrnKeys();
int DeleteRegTree(LPCWSTR lpszPath);

int SetRegDefaultValue(LPCWSTR lpszProfile, LPCWSTR lpszModelID, LPCWSTR lpszKeyPath);
BOOL SetNotifyDefaults(LPCWSTR lpszKeyPath, LPCWSTR lpszModelID, LPCWSTR lpszProfile);
int GetNotifySetting(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iSimpleStatus, BOOL* pfSound,
                     BOOL* pfPopup);
int EnumSoundName(HMODULE hModule, int* piIndex, LPWSTR lpszName, int* piSimpleStatus);

int SetStatusInfoToRegistry(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, const BYTE* pReply, DWORD dwLength,
                            DWORD dwChannel);
void SetComStatus(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, DWORD dwValue);
DWORD GetComStatus(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName);

BOOL GetPrinterDriverName(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName);
BOOL GetPrinterDriverAndPort(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName, LPWSTR lpszPortName);
int GetDriverModelID(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, CWStr& szModelID);
