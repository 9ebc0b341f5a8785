// Per-printer monitoring keys (MonitorTargetKey) below HKEY_CURRENT_USER: one key per
// printer, named P + 16-digit index under ZVLTarget (by printer name) or ZVNTarget (by
// port name), identified by its value Name. Processes of the system share per-printer
// state through them: defaults from the model profile, notification items, the last
// status reply and the communication state. The library and the tray program both use these.
#pragma once
#include <windows.h>

#include <memory>

#include "CRegistryKey.h"
#include "CWStr.h"

inline constexpr WCHAR kZvlTargetPath[] = L"Software\\Zorva\\KLV3\\KLVData\\ZVLTarget";
inline constexpr WCHAR kZvnTargetPath[] = L"Software\\Zorva\\KLV3\\KLVData\\ZVNTarget";

// The export of a model's library that fills a new key with the model's defaults.
using PrSetRegDefaultValueFunc = int(WINAPI*)(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, LPCWSTR lpszPortName,
                                              LPCWSTR lpszModelID, LPCWSTR lpszDatFileName);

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

// The printer's (or port's) key, made when there is none (CreateTargetPrnKey): 0 found, else the
// creation's result; *pfCreated (may be null) is left alone when the key was found, else set to
// whether this call made and filled it.
int FindOrCreateTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, int* piPortFlag,
                             LPWSTR lpszKeyPath, BOOL* pfCreated);
// The subkey (name only) under the parent whose value Name equals the name, compared with or
// without regard to case: 0 found, 1 not found, 4 the parent cannot be opened.
int FindTargetSubkey(LPCWSTR lpszName, int iPortFlag, BOOL fExactCase, CWStr& szSubkey);
// The path of the key whose value Name equals the name (without regard to case): the key found
// last time while its Name still says so, else the first of a search. 0 found, 1 not found,
// 4 the parent cannot be opened.
int GetTargetPrnKey(LPCWSTR lpszName, int iPortFlag, LPWSTR lpszKeyPath, DWORD dwPathChars);
// The printer's (or port's) key opened with the access; null when there is none or it does not
// open (*piFound: GetTargetPrnKey's result).
std::unique_ptr<CRegistryKey> OpenTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, REGSAM sam,
                                               int* piFound = nullptr);
// Makes the printer's (or port's) key and has the model's library fill it; a key of the name that
// another process made meanwhile is taken instead and left as it is (*pfFound, may be null).
// 0 made and filled (or found), 1 the key could not be added, else FillTargetPrnKeyDefaults'.
int CreateTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, int iPortFlag,
                       LPWSTR lpszKeyPath, bool* pfFound = nullptr);
int AddTargetPrnKey(LPCWSTR lpszName, int iPortFlag, LPWSTR lpszKeyPath);
// Loads the model's library (profile key PrnDll) and has its PrSetRegDefaultValue fill the
// printer's key: 0 ok, 4 the library cannot be loaded, 5 it lacks the export, else its result.
int FillTargetPrnKeyDefaults(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID);
// Whether the key holds the model's defaults (the three DWORDs and the Notify subkey).
bool TargetPrnKeyHasDefaults(LPCWSTR lpszKeyPath);
// Gives a key that lacks its defaults (its model library failed when it was made, or it was
// made without one) the model profile's defaults that SetRegDefaultValue writes, but only the
// values the key does not have: a value that is there is never written. 0 done (also when the
// key has its defaults, and inside a fill, which writes them itself), 1 the key does not open,
// 4 the notification defaults failed.
int CompleteTargetPrnKey(LPCWSTR lpszProfile, LPCWSTR lpszModelID, LPCWSTR lpszKeyPath);
// Whether a key under ZVLTarget with this Name is stale: the name is empty, the printer is
// surely deleted (IsPrinterDeleted), or it has no driver or print processor. A printer that
// cannot be opened for another reason (server offline, spooler not ready) keeps its settings,
// and so does one whose information cannot be read.
bool IsStalePrinterKey(LPCWSTR lpszName);
int CleanupTargetPrnKeys();
int DeleteRegTree(LPCWSTR lpszPath);

int SetRegDefaultValue(LPCWSTR lpszProfile, LPCWSTR lpszModelID, LPCWSTR lpszKeyPath);
BOOL SetNotifyDefaults(LPCWSTR lpszKeyPath, LPCWSTR lpszModelID, LPCWSTR lpszProfile);
// Sound and popup of a simple status from an open key (null: both off): 0 when the key has its
// Notify subkey, else 1.
int ReadNotifySetting(const CRegistryKey* pKey, int iSimpleStatus, BOOL* pfSound, BOOL* pfPopup);
int GetNotifySetting(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iSimpleStatus, BOOL* pfSound, BOOL* pfPopup);
int EnumSoundName(HMODULE hModule, int* piIndex, LPWSTR lpszName, int* piSimpleStatus);

int SetStatusInfoToRegistry(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, const BYTE* pReply, DWORD dwLength,
                            DWORD dwChannel);
// Writes the reply as Status and the channel as Channel to an open key.
void WriteStatusReply(CRegistryKey& key, const BYTE* pReply, DWORD dwLength, DWORD dwChannel);
void SetComStatus(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, DWORD dwValue);
DWORD GetComStatus(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName);
// The same on a key opened already (null: the printer has no key; nothing is written and the
// read gives 1).
void WriteComStatus(CRegistryKey* pKey, DWORD dwValue);
DWORD ReadComStatus(const CRegistryKey* pKey);

BOOL GetPrinterDriverName(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName);
BOOL GetPrinterDriverAndPort(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName, LPWSTR lpszPortName);
int GetDriverModelID(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, CWStr& szModelID);
