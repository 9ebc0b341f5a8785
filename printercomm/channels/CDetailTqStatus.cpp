/*
 * Polls one printer on a thread until the thread is stopped. Each poll first probes whether the
 * service is printing, because that decides where the verdict and the reply come from: the
 * monitoring key while it prints, otherwise the device ID and a fresh read that is then stored in
 * the key. PollOnce turns the outcome into at most one message to m_Target, and the bytes
 * themselves stay in the key. The time to the next poll depends on the printing state and the
 * channel just found.
 */
#include "CDetailTqStatus.h"

#include <optional>
#include <vector>
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DeviceIdField.h"
#include "KernelObjectName.h"
#include "MonitorTargetKey.h"
#include "OrdinalText.h"
#include "ServicePrintingMap.h"

CDetailTqStatus::CDetailTqStatus(int nKind, LPCWSTR lpszName, StatusThreadPauses pauses)
    : CTqStatChannel(nKind, lpszName, pauses) {}

CDetailTqStatus::~CDetailTqStatus() {
    // The thread calls this class's overrides: it ends before the members go.
    EndStatusThread(TRUE);
}

BOOL CDetailTqStatus::Initialize(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID,
                                 LPCWSTR lpszMapSuffix) {
    CTraceLog log(L"CDetailTqStatus::Initialize");
    // The thread reads these names without a lock, so they may change only while it is stopped.
    // The mapping name is built before a member is touched: a failure leaves the old names in
    // place.
    if (m_Thread.IsRunning()) return FALSE;
    CWStr strMapName = PrinterObjectName(L"Z_KSRV_", lpszMapSuffix);
    if (strMapName.IsEmpty()) return FALSE;
    if (lpszPrinterName) m_strPrinterName = lpszPrinterName;
    if (lpszPortName) m_strPortName = lpszPortName;
    if (lpszModelID) m_strModelID = lpszModelID;
    m_strMapName = strMapName;
    log.Print(L"MonitorMapFile = %s\n", static_cast<LPCWSTR>(m_strMapName));
    return TRUE;
}

// A new period takes effect after the next poll; the due time already set is not moved.
void CDetailTqStatus::SetPollPeriods(int iLocalSeconds, int iNetworkSeconds) {
    if (iLocalSeconds > 0) m_iLocalPeriod = iLocalSeconds;
    if (iNetworkSeconds > 0) m_iNetworkPeriod = iNetworkSeconds;
}

DWORD CDetailTqStatus::EnumChannel(int i) { return EnumStatusChannel(i); }

int CDetailTqStatus::GetComStatusResult() {
    // COMSTATUS_NO_NEW_REPLY has no case of its own and gives 0, so a reply already taken over is
    // not reported again.
    switch (GetComStatus(m_strPrinterName, m_strPortName)) {
    case COMSTATUS_FAILURE: return -1;
    case COMSTATUS_NEW_REPLY: return 1;
    case COMSTATUS_NO_CHANNEL: return -2;
    case COMSTATUS_ERROR: return -3;
    case COMSTATUS_OFFLINE: return -4;
    default: return 0;
    }
}

int CDetailTqStatus::CheckModelIDFromTQAPI() {
    CTraceLog log(L"CDetailTqStatus::CheckModelIDFromTQAPI");
    // The printer name goes first; the port name is used only when there is no printer name.
    const BOOL bByPrinter = !m_strPrinterName.IsEmpty();
    const int nKind = bByPrinter ? TQ_KIND_PRINTER : TQ_KIND_PORT;
    const CWStr& strName = bByPrinter ? m_strPrinterName : m_strPortName;
    const CWStr strDeviceId = GetDeviceID(nKind, strName);
    // A device ID without "MDL:" gives an empty model: it never matches.
    const CWStr strModel = GetDeviceIdField(strDeviceId, L"MDL:");
    const int iVerdict = strModel.IsEmpty() ? -1 : IsSameTextNoCase(strModel, m_strModelID) ? 1 : -2;
    // Only a device ID that passed is kept: the right printer may be connected by the next poll.
    if (iVerdict != 1) ForgetDeviceID(nKind, strName);
    log.Print(L"MDL:%s model %s : %d\n", static_cast<LPCWSTR>(strModel), static_cast<LPCWSTR>(m_strModelID), iVerdict);
    return iVerdict;
}

int CDetailTqStatus::GetPollSeconds() const {
    if (IsPrinting()) return 1;
    if (!IsChannelOpen()) return m_iLocalPeriod;
    return (GetSelectedMode() & TQ_MODE_NETWORK) ? m_iNetworkPeriod : m_iLocalPeriod;
}

BOOL CDetailTqStatus::ProbePrinting() {
    m_bPrinting = IsServicePrinting(m_strMapName);
    return m_bPrinting;
}

int CDetailTqStatus::GetPrinterStatus() { return IsPrinting() ? ReadStoredReply() : ReadAndStoreReply(); }

int CDetailTqStatus::ReadStoredReply() const {
    CTraceLog log(L"CDetailTqStatus::GetPrinterStatus from Registry");
    int iPortFlag = 0;
    LPCWSTR lpszName = ChooseTargetName(m_strPrinterName, m_strPortName, &iPortFlag);
    WCHAR szKey[MAX_PATH] = {};
    if (GetTargetPrnKey(lpszName, iPortFlag, szKey, MAX_PATH) != 0) return -1;
    const std::optional<std::vector<BYTE>> status = CRegistryKey(HKEY_CURRENT_USER, szKey).GetBinary(L"Status");
    // Only the presence of a reply is checked here; the bytes are not handed back.
    return status && !status->empty() ? 1 : -1;
}

int CDetailTqStatus::ReadAndStoreReply() {
    CTraceLog log(L"CDetailTqStatus::GetPrinterStatus from TQGetStatus");
    std::vector<BYTE> reply;
    BOOL bQuery = FALSE;
    const int nRead = ReadStatus(log, reply, &bQuery);
    if (nRead == 0) return 0;
    if (nRead < 0) {
        if (bQuery) return nRead == TQ_ERR_STATUS_READ ? -2 : -1;
        return reply.empty() ? -2 : -1;  // no buffer could be had, or the read failed
    }
    // Only an existing key is used: creating one fills the module's printer information, which
    // belongs to the window's own thread.
    int iPortFlag = 0;
    LPCWSTR lpszName = ChooseTargetName(m_strPrinterName, m_strPortName, &iPortFlag);
    WCHAR szKey[MAX_PATH] = {};
    if (GetTargetPrnKey(lpszName, iPortFlag, szKey, MAX_PATH) != 0) {
        log.Print(L"no monitoring key\n");
        return 0;
    }
    log.Dump(reply.data(), static_cast<int>(reply.size()), L"Binary Status Reply:");
    // The channel ID is stored beside the reply, with 0 standing for no selected channel.
    const DWORD dwChannel = IsSelected() ? GetSelectedChannelId() : 0;
    if (SetStatusInfoToRegistry(m_strPrinterName, m_strPortName, reply.data(), static_cast<DWORD>(reply.size()),
                                dwChannel) != 0)
        return 0;
    return 1;
}

int CDetailTqStatus::PollVerdict(BOOL& bModelConfirmed) {
    if (ProbePrinting()) {
        const int iVerdict = GetComStatusResult();
        if (iVerdict == 1) {
            // The stored reply is taken over: the next seconds wait for a newer one.
            SetComStatus(m_strPrinterName, m_strPortName, COMSTATUS_NO_NEW_REPLY);
            bModelConfirmed = TRUE;
        }
        return iVerdict;
    }
    // Once confirmed, the model is not asked for again while this thread runs. The flag is a local
    // of the thread's main function, so a restarted thread checks anew.
    if (bModelConfirmed) return 1;
    const int iVerdict = CheckModelIDFromTQAPI();
    if (iVerdict == 1) bModelConfirmed = TRUE;
    return iVerdict;
}

void CDetailTqStatus::PollOnce(BOOL& bModelConfirmed) {
    int iVerdict = PollVerdict(bModelConfirmed);
    // The thread may have been told to stop while the verdict was formed; nothing is reported
    // then.
    if (!m_Thread.IsRunning()) return;
    // A negative verdict goes out as WM_RESULT_TQDEVICEID whether it came from the model check or
    // from ComStatus, and this poll opens no channel.
    if (iVerdict < 0) {
        m_Target.Report(WM_RESULT_TQDEVICEID, static_cast<WPARAM>(iVerdict));
        return;
    }
    int iOpen = 1;
    if (!IsChannelOpen()) iOpen = OpenStatusChannel();
    // With an open channel, a verdict of 0 reads and reports nothing: there is no new reply to
    // fetch.
    if (IsChannelOpen()) {
        if (iVerdict == 1 && m_Thread.IsRunning())
            m_Target.Report(WM_RESULT_TQSTATUS, static_cast<WPARAM>(GetPrinterStatus()));
        return;
    }
    // Without a channel the report carries -1 when opening returned -1, otherwise the verdict, 0
    // or 1.
    if (iOpen == -1) iVerdict = -1;
    m_Target.Report(WM_RESULT_TQSTCHANNEL, static_cast<WPARAM>(iVerdict));
}

void CDetailTqStatus::TqStatusThreadMain() {
    CTraceLog log(L"CDetailTqStatus::TqStatusThreadMain");
    if (!m_Thread.Pause(m_Pauses.dwFirstMs)) return;
    const DWORD dwCycleMs = m_Pauses.dwCycleMs;
    BOOL bModelConfirmed = FALSE;
    ULONGLONG ullDue = GetTickCount64();
    // The due time starts at the present, so the first pass polls at once. A continue in a
    // do-while jumps to the condition, so a pass that is not yet due still pauses and still
    // notices the stop.
    do {
        // Half a cycle of slack, so that a period of n seconds is n cycles, not n + 1.
        if (GetTickCount64() + dwCycleMs / 2 < ullDue) continue;
        PollOnce(bModelConfirmed);
        // A period counts in cycles: 5 seconds with a cycle of 100 ms are due after 500 ms. The
        // clock is read after the poll, so the time the poll took is added to the interval.
        ullDue = GetTickCount64() + static_cast<ULONGLONG>(GetPollSeconds()) * dwCycleMs;
    } while (m_Thread.Pause(dwCycleMs));
}
