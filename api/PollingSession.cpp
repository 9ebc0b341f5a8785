// The polling session: a host that watches a printer without the status window opens a
// session, opens the status channel, asks for the polling period, polls the decoded status
// once per period and closes the session. Every delivered status is also stored in the
// printer's monitoring key for status windows of other processes.
#include <windows.h>

#include <memory>
#include <new>
#include <utility>

#include "CStatusInfo.h"
#include "CPrinterStatus.h"
#include "CTqApiChannel.h"
#include "CTraceLog.h"
#include "DeviceIdField.h"
#include "DriverPaths.h"
#include "ExportScope.h"
#include "JobDataRecord.h"
#include "ModuleState.h"
#include "MonitorBuffer.h"
#include "MonitorTargetKey.h"
#include "PrintToFileWait.h"
#include "TqApiDefs.h"

namespace {

constexpr int kStatusCommError = 21;     // no reply from the printer
constexpr int kStatusCommErrorAlt = 22;  // the same, reported when the host asks for it
constexpr int kStatusOffline = 61;       // the spooler holds the printer offline
constexpr int kStatusSpooling = 16;      // the status service is printing (stored ComStatus 3)
constexpr int kSimpleStatusPrinting = 13;
constexpr UINT kIdsMonitoringTimer = 1340;
constexpr DWORD kComStatusStored = 1;
constexpr DWORD kComStatusFailed = 0;
constexpr DWORD kComStatusFailedReported = 4;
constexpr DWORD kComStatusOffline = 5;
constexpr DWORD kComStatusServicePrinting = 3;

// The session's record (pMonitorBuffer), null outside a session: a module object of this layer,
// built on the first export that asks for it. The module state's tear-down ends a session that
// the host left open; no export runs after it.
constinit CModuleObject<std::unique_ptr<MonitorBuffer>> s_monitorBuffer;

std::unique_ptr<MonitorBuffer>& MonitorBufferSlot() { return *BuildOnFirstUse(s_monitorBuffer); }

// The channel object for the printer of the last refill: by printer name, or by port name
// when the printer has none.
std::unique_ptr<CTqApiChannel> MakeStatusChannel() {
    if (!pBaseInfo->PrinterName.IsEmpty()) return std::make_unique<CTqApiChannel>(1, pBaseInfo->PrinterName, 0, 0);
    return std::make_unique<CTqApiChannel>(0, pBaseInfo->PortName, 0, 0);
}

BOOL SessionUsable() { return MonitorBufferSlot() && pBaseInfo->IsEnablePrnInfo() >= 0; }

// Reads the status reply in two calls (size, then data). 1 with the reply on success;
// otherwise 0 (no data), -1 (communication failure or a reply beyond the bound) or -2 (busy or
// out of memory).
int ReadStatusReply(CTqApi& api, int hChannel, std::unique_ptr<BYTE[]>& pReply, int& nSize) {
    nSize = 0;
    int nResult = api.TQGetStatus(hChannel, nullptr, &nSize);
    if (nResult == 0) return 0;
    if (nResult == TQ_ERR_STATUS_READ) return -2;
    if (nResult < 0 && nResult != TQ_ERR_SIZE_RETURNED) return -1;
    // A reply larger than its readers take back from the monitoring key is not read.
    if (nSize <= 0 || nSize > TQ_MAX_ANSWER_SIZE) return -1;
    pReply.reset(new (std::nothrow) BYTE[nSize]());
    if (!pReply) return -2;
    int nAllocated = nSize;
    nResult = api.TQGetStatus(hChannel, pReply.get(), &nSize);
    if (nResult == 0) return 0;
    if (nResult == TQ_ERR_STATUS_READ) return -2;
    if (nResult < 0) return -1;
    // A library that reports more than it was given room for is held to the buffer.
    if (nSize <= 0 || nSize > nAllocated) nSize = nAllocated;
    return 1;
}

// The status that stands for a failed read, with the ComStatus it leaves in the printer's
// monitoring key, opened once by the caller (none when no channel was open and the status is
// not "offline").
int MakeUpFailedStatus(CRegistryKey* pKey, int iEnableGetStatusErr) {
    LPCWSTR lpszPrinter = pBaseInfo->PrinterName;
    const MonitorBuffer& session = *MonitorBufferSlot();
    BOOL bChannel = session.dwStatusChannelNo != 0 && session.hStatusChannel != 0;
    if (bChannel) {
        if (CStatusInfo::CheckPrinterOffline(lpszPrinter)) {
            WriteComStatus(pKey, kComStatusOffline);
            return kStatusOffline;
        }
        if (iEnableGetStatusErr > 0) {
            WriteComStatus(pKey, kComStatusFailedReported);
            return kStatusCommErrorAlt;
        }
        WriteComStatus(pKey, kComStatusFailed);
        return kStatusCommError;
    }
    if (ReadComStatus(pKey) == kComStatusServicePrinting) return kStatusSpooling;
    if (CStatusInfo::CheckPrinterOffline(lpszPrinter)) {
        WriteComStatus(pKey, kComStatusOffline);
        return kStatusOffline;
    }
    return iEnableGetStatusErr > 0 ? kStatusCommErrorAlt : kStatusCommError;
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI
    PrMonitoringStart(HWND hMonWnd, LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID,
                      LPCWSTR DatFileName, LPCWSTR ResourceName, const BYTE* pJobData) {
    CExportScope scope(ExportId::PrMonitoringStart, {.printer = PrinterName,
                                                     .driver = DriverName,
                                                     .port = PortName,
                                                     .model = ModelID,
                                                     .profile = DatFileName,
                                                     .resource = ResourceName});
    CTraceLog& log = scope.Log();
    if (scope.Refused()) return scope.Exit(1);

    DWORD dwJobId = 0;
    if (pJobData && IsPrintingPortFile(pJobData, &dwJobId)) {
        log.Print(L"print to file : job %u\n", dwJobId);
        WaitForPrintingCompletion(PrinterName, PortName, dwJobId);
        return 1;
    }

    CTqApi api;
    if (!api.IsEnabled()) {
        log.Print(L"exit : binding not enabled\n");
        return 1;
    }
    api.GetBase()->AddReference();  // the session reference, dropped by PrMonitoringEnd
    if (scope.RefillResult() < 0) return 1;
    std::unique_ptr<MonitorBuffer>& pMonitorBuffer = MonitorBufferSlot();
    if (pMonitorBuffer) return 0;

    pMonitorBuffer.reset(new (std::nothrow) MonitorBuffer);
    if (!pMonitorBuffer) return 1;
    pMonitorBuffer->hMonWnd = hMonWnd;
    log.Print(L"exit : session open\n");
    return 0;
}

extern "C" __declspec(dllexport) int WINAPI PrGetChannel(DWORD* pdwStatusChannelNo) {
    CExportScope scope(ExportId::PrGetChannel);
    CTraceLog& log = scope.Log();
    if (pdwStatusChannelNo) *pdwStatusChannelNo = 0;
    if (!SessionUsable()) return 1;
    CTqApi api;
    if (!api.IsEnabled()) return 1;

    std::unique_ptr<CTqApiChannel> pChannel = MakeStatusChannel();
    if (!pChannel->IsEnabled()) return 1;
    DWORD dwChannel = 0;
    for (int i = 0; (dwChannel = CTqApiChannel::EnumStatusChannel(i)) != 0; ++i) {
        if (pChannel->SelectChannel(dwChannel, 4) > 0) break;
    }
    if (dwChannel == 0) {
        log.Print(L"exit : no status channel\n");
        return 1;
    }
    if (pdwStatusChannelNo) *pdwStatusChannelNo = dwChannel;
    WORD wMode = pChannel->GetSelectedMode();
    int hChannel = pChannel->GetBase()->TQOpenChannel(pChannel->GetKind(), pChannel->GetName(), dwChannel);
    if (hChannel <= 0) {
        log.Print(L"exit : open failed %d\n", hChannel);
        return 1;
    }
    MonitorBuffer& session = *MonitorBufferSlot();
    session.dwStatusChannelNo = dwChannel;
    session.wChannelMode = wMode;
    session.hStatusChannel = hChannel;
    log.Print(L"exit : channel 0x%08X mode 0x%04X handle %d\n", dwChannel, wMode, hChannel);
    return 0;
}

extern "C" __declspec(dllexport) int WINAPI PrGetTimerValue(DWORD dwChannelNo, int* pbNetwork) {
    CExportScope scope(ExportId::PrGetTimerValue);
    CTraceLog& log = scope.Log();
    if (!SessionUsable() || !pbNetwork) return -1;

    CTqApiChannel channel(1, pBaseInfo->PrinterName, 0, 0);
    WORD wMode = MonitorBufferSlot()->wChannelMode;
    BOOL bSelectedNow = FALSE;
    if (dwChannelNo != 0 && wMode == 0) {
        if (!channel.IsEnabled() || channel.SelectChannel(dwChannelNo, 4) <= 0) return -1;
        wMode = channel.GetSelectedMode();
        bSelectedNow = TRUE;
    }
    BOOL bNetwork = (wMode & kChannelModeNetwork) != 0;
    *pbNetwork = bNetwork ? 1 : 0;

    wchar_t szPeriod[260] = {};
    GetDriverRegString(szPeriod, 260, bNetwork ? L"NetworkMonitoringTimer" : L"LocalMonitoringTimer",
                       pBaseInfo->DriverName, pBaseInfo->ModelID, pBaseInfo->PrinterName);
    if (szPeriod[0]) {
        int nPeriod = _wtoi(szPeriod);  // "5,10": the first number counts
        log.Print(L"exit : period [%s] %d\n", szPeriod, nPeriod);
        return nPeriod == 0 ? -1 : nPeriod;
    }

    CModuleOwner resource(pBaseInfo->ResourceName);
    if (!resource.IsLoaded()) return -1;
    LoadStringW(resource.Get(), kIdsMonitoringTimer, szPeriod, 260);
    int nPeriod = _wtoi(szPeriod);
    if (bSelectedNow && bNetwork) nPeriod *= 3;
    log.Print(L"exit : period from the resource library %d\n", nPeriod);
    return nPeriod;
}

namespace {

// Where PrGetStatus hands its results back.
struct PollResults {
    BOOL* pbPopup;
    BOOL* pbSoundPlay;
    int* pbPrinting;
    int* pnRealStatusNo;
    int* pnSimpleStatusNo;
};

// A status reply read from the session's channel and decoded into pStatus: 1; otherwise the
// read's result (0 no data, -1 failure or a communication-error status, -2 busy).
int ReadSessionStatus(CTqApi& api, CStatusInfo& statusInfo, DWORD dwChannel, std::unique_ptr<BYTE[]>& pReply,
                      int& nSize, std::unique_ptr<CPrinterStatus>& pStatus) {
    const MonitorBuffer& session = *MonitorBufferSlot();
    if (dwChannel == 0 || session.hStatusChannel == 0) return -1;
    const int iCode = ReadStatusReply(api, session.hStatusChannel, pReply, nSize);
    if (iCode != 1) return iCode;
    pStatus = statusInfo.CreateStatusObject(dwChannel, pReply.get(), nSize, 0, 0, 0);
    if (!pStatus || pStatus->GetStatusNo() == kStatusCommError || pStatus->GetStatusNo() == kStatusCommErrorAlt) {
        pStatus.reset();
        return -1;
    }
    return 1;
}

// Stores the reply read in the printer's monitoring key and reports its status; 1.
int ReportReadStatus(CTraceLog& log, const BYTE* pReply, int nSize, DWORD dwChannel,
                     std::unique_ptr<CPrinterStatus> pStatus, const PollResults& out) {
    // One open of the printer's key serves the poll's writes and reads.
    std::unique_ptr<CRegistryKey> key = OpenTargetPrnKey(pBaseInfo->PrinterName, pBaseInfo->PortName, KEY_ALL_ACCESS);
    if (key) {
        WriteStatusReply(*key, pReply, static_cast<DWORD>(nSize), dwChannel);
        key->SetDWORD(L"ComStatus", kComStatusStored);
    }
    const StatusInfoEntry& row = pStatus->GetStatusInfo();
    *out.pnRealStatusNo = row.iStatusNo;
    *out.pnSimpleStatusNo = row.iRealStatusNo;
    int iNotifyNo = row.iSimpleStatusNo;
    PrinterStatusData data{};
    if (pStatus->GetStatusBuffer(&data)) *out.pbPrinting = data.bStatusCode == 3 ? 2 : 1;
    pStatus.reset();

    if (*out.pbPrinting == 1 && *out.pnSimpleStatusNo == kSimpleStatusPrinting &&
        *out.pnRealStatusNo == pModelSettings->LastRealStatusNo) {
        log.Print(L"exit : same printing status %d, no notice\n", *out.pnRealStatusNo);
        return 1;
    }
    pModelSettings->LastRealStatusNo = *out.pnRealStatusNo;
    ReadNotifySetting(key.get(), iNotifyNo, out.pbSoundPlay, out.pbPopup);
    log.Print(L"exit : status %d simple %d printing %d popup %d sound %d\n", *out.pnRealStatusNo, *out.pnSimpleStatusNo,
              *out.pbPrinting, *out.pbPopup, *out.pbSoundPlay);
    return 1;
}

// Reports the status that stands for a failed read; 1, or -1 when none can be built.
int ReportFailedRead(CTraceLog& log, CStatusInfo& statusInfo, DWORD dwChannel, int iEnableGetStatusErr,
                     const PollResults& out) {
    // One open of the printer's key serves the made-up status's reads and writes.
    std::unique_ptr<CRegistryKey> key = OpenTargetPrnKey(pBaseInfo->PrinterName, pBaseInfo->PortName, KEY_ALL_ACCESS);
    int iStatus = MakeUpFailedStatus(key.get(), iEnableGetStatusErr);
    std::unique_ptr<CPrinterStatus> pStatus = statusInfo.CreateStatusObject(dwChannel, nullptr, 0, iStatus, 0, 0);
    if (!pStatus) return -1;
    *out.pnSimpleStatusNo = pStatus->GetRealStatusNo();
    pStatus.reset();
    ReadNotifySetting(key.get(), *out.pnSimpleStatusNo, out.pbSoundPlay, out.pbPopup);
    log.Print(L"exit : made-up status %d simple %d\n", iStatus, *out.pnSimpleStatusNo);
    return 1;
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI PrGetStatus(int iEnableGetStatusErr, BOOL* pbPopup, BOOL* pbSoundPlay,
                                                        int* bPrinting, int* pnRealStatusNo, int* pnSimpleStatusNo) {
    CExportScope scope(ExportId::PrGetStatus);
    CTraceLog& log = scope.Log();
    if (!SessionUsable()) return 1;
    CTqApi api;
    if (!api.IsEnabled()) return 1;
    if (!pbPopup || !pbSoundPlay || !bPrinting || !pnRealStatusNo || !pnSimpleStatusNo) return 1;
    const PollResults out{pbPopup, pbSoundPlay, bPrinting, pnRealStatusNo, pnSimpleStatusNo};

    *pbSoundPlay = FALSE;
    *pbPopup = FALSE;
    *bPrinting = 0;
    *pnRealStatusNo = 0;

    CStatusInfo statusInfo;
    statusInfo.Initialize(pBaseInfo->ProfileName);
    const DWORD dwChannel = MonitorBufferSlot()->dwStatusChannelNo;
    std::unique_ptr<BYTE[]> pReply;
    int nSize = 0;
    std::unique_ptr<CPrinterStatus> pStatus;
    const int iCode = ReadSessionStatus(api, statusInfo, dwChannel, pReply, nSize, pStatus);
    if (iCode == 1) return ReportReadStatus(log, pReply.get(), nSize, dwChannel, std::move(pStatus), out);

    pReply.reset();
    if (iCode == 0) {
        log.Print(L"exit : no data\n");
        return 0;
    }
    if (iCode == -2) {
        log.Print(L"exit : busy\n");
        return -1;
    }
    return ReportFailedRead(log, statusInfo, dwChannel, iEnableGetStatusErr, out);
}

extern "C" __declspec(dllexport) int WINAPI PrCheckModelID() {
    CExportScope scope(ExportId::PrCheckModelID);
    CTraceLog& log = scope.Log();
    if (!SessionUsable()) return 0;
    CTqApi api;
    if (!api.IsEnabled()) return 0;
    const int nKind = pBaseInfo->PrinterName.IsEmpty() ? 0 : 1;
    const CWStr& strName = nKind == 0 ? pBaseInfo->PortName : pBaseInfo->PrinterName;
    // The model field counts only when a ';' closes it.
    CWStr strModel = GetDeviceIdField(api.GetDeviceID(nKind, strName), L"MDL:", DeviceIdFieldEnd::Semicolon);
    int iResult = strModel.IsEmpty() ? 0 : _wcsicmp(strModel, pBaseInfo->ModelID) == 0 ? 1 : 2;
    // Only a device ID that passed stays cached: another printer may answer next time.
    if (iResult != 1) api.ForgetDeviceID(nKind, strName);
    if (iResult == 0) {
        log.Print(L"exit : no model in the device ID\n");
        return 0;
    }
    log.Print(L"exit : model [%s] : %d\n", static_cast<LPCWSTR>(strModel), iResult);
    return iResult;
}

extern "C" __declspec(dllexport) int WINAPI PrMonitoringEnd() {
    CExportScope scope(ExportId::PrMonitoringEnd);
    CTraceLog& log = scope.Log();
    CTqApi api;
    if (!api.IsEnabled()) return 1;
    api.GetBase()->DropReference();
    std::unique_ptr<MonitorBuffer>& pMonitorBuffer = MonitorBufferSlot();
    if (pMonitorBuffer) {
        if (pMonitorBuffer->hStatusChannel > 0) api.TQCloseChannel(pMonitorBuffer->hStatusChannel);
        pMonitorBuffer.reset();
    }
    log.Print(L"exit : session closed\n");
    return 0;
}
