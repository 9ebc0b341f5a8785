/*
 * Reads one status reply through a library copy that is loaded and freed within the call. ProcMain
 * fixes the order: load and initialise, compare the models, open a channel, read, and clean up on
 * return. Answers of unknown length take two calls, the first with a null buffer to learn the size
 * and the second to fetch the data. The bound function pointers are valid only while m_library is
 * loaded. The free CheckModelID at the end goes through CTqApi and shares no state with the class.
 */
#include "CGetPrinterStatus.h"

#include <cwchar>
#include <vector>

#include "CAStr.h"
#include "CDatReader.h"
#include "CTqApiChannel.h"
#include "CTraceLog.h"
#include "DeviceIdField.h"
#include "DriverPaths.h"
#include "Owners.h"
#include "PrinterFunctions.h"
#include "TqAnswerBuffer.h"
#include "TqApiGuard.h"

int CGetPrinterStatus::ProcMain(LPCWSTR lpszPrinter, HGLOBAL* phStatus) {
    CTraceLog log(L"CGetPrinterStatus::ProcMain");
    if (!lpszPrinter || !*lpszPrinter) return GPS_ERR_NO_PRINTER;
    if (!phStatus) return GPS_ERR_NO_HANDLE;
    *phStatus = nullptr;

    int nResult = StartProc(lpszPrinter);
    if (nResult < 0) {
        log.Print(L"Error : StartProc() : %d\n", nResult);
        return nResult;
    }
    // From here on every return closes the channel (when open), releases and frees the library.
    int hChannel = 0;
    // The guard holds a reference to hChannel, so it sees the handle assigned further down.
    // hChannel is declared before the guard and therefore still exists when the destructor runs.
    // An early return leaves it at 0, and EndProc then skips the close.
    struct EndOnReturn {
        CGetPrinterStatus& status;
        const int& hChannel;
        ~EndOnReturn() { status.EndProc(hChannel); }
    } end{*this, hChannel};

    nResult = CheckModelID(lpszPrinter);
    if (nResult < 0) {
        log.Print(L"Error : CheckModelID() : %d\n", nResult);
        return nResult;
    }
    hChannel = SelectChannel(lpszPrinter);
    if (!IsOpenChannelHandle(hChannel)) {
        log.Print(L"Error : SelectChannel() : %d\n", hChannel);
        return hChannel;
    }
    nResult = GetPrnStatus(hChannel, phStatus);
    if (nResult <= 0) log.Print(L"Error : GetPrnStatus() : %d\n", nResult);
    return nResult;
}

int CGetPrinterStatus::StartProc(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CGetPrinterStatus::StartProc");
    m_library = LoadTqapi(lpszPrinter);
    if (!m_library.IsLoaded()) return GPS_ERR_LOAD;
    int nResult = GPS_ERR_ENTRY_MISSING;
    if (SetTqapiFunc(m_library.Get())) {
        nResult = TqGuardedCall(log, L"TQInitialize", [&] { return m_pfnTQInitialize(); });
    }
    // A missing entry point or a failed initialisation frees the library here. EndProc belongs
    // only after a result of 0 or more, since the bound pointers are not cleared.
    if (nResult < 0) m_library.Free();
    return nResult;
}

CModuleOwner CGetPrinterStatus::LoadTqapi(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CGetPrinterStatus::LoadTqapi");
    CWStr strFile;
    GetKlvDrvRegData(lpszPrinter, L"TQAPI32", strFile);
    // An unknown driver also leaves the text empty and so ends up with the default name.
    if (strFile.IsEmpty()) strFile = L"TQAPI.DLL";
    // The install folder is used only on Windows 2000 or later (6), and there for a generation
    // above 3, or for generation 0 when the file is TQAPI4.DLL in any case of letters. Generation
    // 3 keeps the bare name.
    LONG nGeneration = static_cast<LONG>(GetTqApiVersion(nullptr, lpszPrinter));
    bool bFromInstallFolder =
        CheckOSVersion() == 6 && (nGeneration > 3 || (nGeneration == 0 && _wcsicmp(strFile, L"TQAPI4.DLL") == 0));
    CWStr strPath = strFile;
    if (bFromInstallFolder) {
        CWStr strInstall;
        GetKlvDrvRegData(lpszPrinter, L"InstallPath", strInstall);
        strPath.Format(L"%s\\%s", static_cast<LPCWSTR>(strInstall), static_cast<LPCWSTR>(strFile));
    }
    log.Print(L"LoadLibrary : %s\n", static_cast<LPCWSTR>(strPath));
    // Never from the current folder: a full path as it is, a bare name from the program's and
    // the system's folders; anything else (also a path too long for the system) is refused.
    if (strPath.GetLength() >= MAX_PATH) return CModuleOwner();
    return CModuleOwner(strPath);
}

// Apart from the close and release pointers, the entries are called without a null check, so a
// FALSE result has to stop the run.
BOOL CGetPrinterStatus::SetTqapiFunc(HMODULE hModule) {
    return BindProcTable(hModule, {{"TQInitialize", m_pfnTQInitialize},
                                   {"TQRelease", m_pfnTQRelease},
                                   {"TQGetAvailableChannel", m_pfnTQGetAvailableChannel},
                                   {"TQOpenChannel", m_pfnTQOpenChannel},
                                   {"TQCloseChannel", m_pfnTQCloseChannel},
                                   {"TQGetStatus", m_pfnTQGetStatus},
                                   {"TQGetDeviceID", m_pfnTQGetDeviceID}});
}

int CGetPrinterStatus::CheckModelID(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CGetPrinterStatus::CheckModelID");
    CAStr strName(lpszPrinter);
    if (strName.GetLength() == 0) return GPS_ERR_MEMORY;
    CWStr strModel;
    GetKlvDrvRegData(lpszPrinter, L"ModelID", strModel);

    int nSize = 0;
    int nResult = TqGuardedCall(log, L"TQGetDeviceID",
                                [&] { return m_pfnTQGetDeviceID(TQ_KIND_PRINTER, strName, nullptr, &nSize); });
    // Anything but the size answer is passed on unchanged. ProcMain stops only on a negative
    // result, so an answer of 0 or more lets the read go on without comparing models.
    if (nResult != TQ_ERR_SIZE_RETURNED) return nResult;
    if (nSize <= 0) return TQ_ERR_SIZE_RETURNED;
    std::vector<char> buffer;
    if (!AllocAnswerBuffer(buffer, nSize)) return GPS_ERR_MEMORY;
    nResult = TqGuardedCall(log, L"TQGetDeviceID",
                            [&] { return m_pfnTQGetDeviceID(TQ_KIND_PRINTER, strName, buffer.data(), &nSize); });
    if (nResult < 0) return nResult;
    // The last byte is set to zero so that the text ends inside the buffer even if the library
    // wrote no terminator.
    buffer.back() = 0;
    CWStr strDeviceModel = GetDeviceIdField(CWStr(static_cast<LPCSTR>(buffer.data())), L"MDL:");
    log.Print(L"model : %s, driver : %s\n", static_cast<LPCWSTR>(strDeviceModel), static_cast<LPCWSTR>(strModel));
    // This comparison respects case, unlike the free CheckModelID below.
    return wcscmp(strDeviceModel, strModel) == 0 ? 1 : GPS_ERR_OTHER_MODEL;
}

int CGetPrinterStatus::SelectChannel(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CGetPrinterStatus::SelectChannel");
    CAStr strName(lpszPrinter);
    if (strName.GetLength() == 0) return GPS_ERR_MEMORY;
    int nSize = 0;
    int nResult = TqGuardedCall(log, L"TQGetAvailableChannel",
                                [&] { return m_pfnTQGetAvailableChannel(TQ_KIND_PRINTER, strName, nullptr, &nSize); });
    // A size query answers -4; a positive answer is no channel list (and never a handle).
    if (nResult > 0) return GPS_ERR_NO_CHANNEL;
    if (nResult != TQ_ERR_SIZE_RETURNED) return nResult;
    if (nSize <= 0) return GPS_ERR_NO_CHANNEL;
    std::vector<TqChannelEntry> entries;
    if (!AllocAnswerBuffer(entries, nSize)) return GPS_ERR_MEMORY;
    // Only the entries within the size + 1 bytes asked for count: the size the second call
    // may write back is not the buffer's.
    const int nCapacity = WholeAnswerEntries<TqChannelEntry>(nSize);
    int nCount = TqGuardedCall(log, L"TQGetAvailableChannel", [&] {
        return m_pfnTQGetAvailableChannel(TQ_KIND_PRINTER, strName, entries.data(), &nSize);
    });
    // An empty list returns 0, which ProcMain does not take for an open handle.
    if (nCount <= 0) return nCount;
    if (nCount > nCapacity) nCount = nCapacity;
    // The status channels in the order of StatusChannelTable; any entry with the id and the
    // status bit counts.
    for (int nRow = 0; DWORD dwId = CTqApiChannel::EnumStatusChannel(nRow); ++nRow) {
        // The table's order wins over the library's: if the table has A before B and the library
        // lists B before A, A is opened.
        for (int i = 0; i < nCount; ++i) {
            if (entries[i].dwChannelId != dwId || !(entries[i].wMode & TQ_MODE_STATUS)) continue;
            // The ID and mode are recorded before the channel is opened, so they also remain after
            // a failed open. The first match is final; no further channel is tried.
            m_dwChannelId = entries[i].dwChannelId;
            m_wChannelMode = entries[i].wMode;
            nResult = TqGuardedCall(log, L"TQOpenChannel",
                                    [&] { return m_pfnTQOpenChannel(TQ_KIND_PRINTER, strName, dwId); });
            log.Print(L"TQOpenChannel(0x%08X) : %d\n", dwId, nResult);
            return nResult;
        }
    }
    return GPS_ERR_NO_CHANNEL;
}

int CGetPrinterStatus::GetPrnStatus(int hChannel, HGLOBAL* phStatus) {
    CTraceLog log(L"CGetPrinterStatus::GetPrnStatus");
    *phStatus = nullptr;
    int nSize = 0;
    int nResult = TqGuardedCall(log, L"TQGetStatus", [&] { return m_pfnTQGetStatus(hChannel, nullptr, &nSize); });
    // A size query must answer -4; anything above 0 would be a success without a reply.
    if (nResult != TQ_ERR_SIZE_RETURNED) return nResult > 0 ? 0 : nResult;
    if (nSize <= 0) return 0;
    if (nSize > TQ_MAX_ANSWER_SIZE) return GPS_ERR_MEMORY;
    // The block is zeroed and one byte longer than the size the library is told, so a zero byte
    // follows even a reply of full length.
    CGlobalMemory block(GlobalAlloc(GPTR, static_cast<SIZE_T>(nSize) + 1));
    if (!block) return GPS_ERR_MEMORY;
    // The second call may overwrite nSize, so the allocated size is kept for the limit below: with
    // 100 bytes allocated, a result of 120 is returned as 100.
    const int nAllocated = nSize;
    {
        // The inner scope unlocks the block before it is either freed on failure or detached for
        // the host.
        const CGlobalLock lock(block.Get());
        auto* lpBlock = lock.As<BYTE>();
        nResult = TqGuardedCall(log, L"TQGetStatus", [&] { return m_pfnTQGetStatus(hChannel, lpBlock, &nSize); });
    }
    // A failed read leaves nothing for the host to free.
    if (nResult <= 0) return nResult;
    if (nResult > nAllocated) nResult = nAllocated;
    *phStatus = block.Detach();
    return nResult;
}

// The order is fixed: closing and releasing run code inside the library, so it is freed last.
void CGetPrinterStatus::EndProc(int hChannel) {
    CTraceLog log(L"CGetPrinterStatus::EndProc");
    if (IsOpenChannelHandle(hChannel) && m_pfnTQCloseChannel)
        TqGuardedCall(log, L"TQCloseChannel", [&] { return m_pfnTQCloseChannel(hChannel); });
    if (m_pfnTQRelease) TqGuardedCall(log, L"TQRelease", [&] { return m_pfnTQRelease(); });
    m_library.Free();
}

int CGetPrinterStatus::CheckOSVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Newer Windows may report a lower version to programs without a matching manifest; that does
    // no harm here, as every NT version from 5 up gives 6.
    if (!GetVersionExW(&info)) return 0;
#pragma GCC diagnostic pop
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // On Windows 95 the second character of szCSDVersion tells the OSR2 releases, B or C, from
        // the first one.
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0)
            return (info.szCSDVersion[1] == L'B' || info.szCSDVersion[1] == L'C') ? 2 : 1;
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 10) return 3;
        return 0;
    }
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
    if (info.dwMajorVersion == 3 && info.dwMinorVersion == 51) return 4;
    if (info.dwMajorVersion == 4) return 5;
    return info.dwMajorVersion >= 5 ? 6 : 0;
}

int CGetPrinterStatus::GetKlvDrvRegData(LPCWSTR lpszPrinter, LPCWSTR lpszValueName, CWStr& strValue) {
    // Emptied first, so a result of 204 never leaves the caller with an older text.
    strValue.Empty();
    WCHAR szDriver[MAX_PATH] = {};
    if (!lpszPrinter || !*lpszPrinter || !QueryPrinterDriverName(lpszPrinter, szDriver)) return 204;
    strValue = CDatReader().GetPrivateRegString(lpszPrinter, GetDriverDefinitionKey(szDriver), lpszValueName);
    return 1;
}

int CheckModelID(LPCWSTR lpszPrinter, LPCWSTR lpszModelID) {
    CTraceLog log(L"CheckModelID()");
    CTqApi user;
    if (!user.IsEnabled() || !lpszPrinter || !*lpszPrinter) return -1;
    CWStr strDeviceId = user.GetDeviceID(TQ_KIND_PRINTER, lpszPrinter);
    // The text alone cannot tell a failed query from an empty device ID, so the last result is
    // asked for separately.
    int nLast = user.GetBase()->GetLastDeviceIdResult(TQ_KIND_PRINTER, lpszPrinter);
    if (nLast < 0) return nLast;
    CWStr strModel = GetDeviceIdField(strDeviceId, L"MDL:");
    if (_wcsicmp(strModel, lpszModelID ? lpszModelID : L"") == 0) return 1;
    // A device ID that did not match is dropped, so that a later check does not judge by it again.
    user.ForgetDeviceID(TQ_KIND_PRINTER, lpszPrinter);
    return -1;
}
