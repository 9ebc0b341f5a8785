#include "CTqStatChannel.h"
#include "CTraceLog.h"
#include "TqAnswerBuffer.h"

namespace {
// The status channels of a one-shot read, in the order they are tried.
constexpr DWORD kOneShotChannels[] = {TQ_CHANNEL_NETWORK, TQ_CHANNEL_LOCAL, TQ_CHANNEL_LOCAL_STATUS};
}  // namespace

CTqStatChannel::CTqStatChannel(int nKind, LPCWSTR lpszName, StatusThreadPauses pauses)
    : CTqApiChannel(nKind, lpszName, 0, TQ_MODE_COMMAND), m_Pauses(pauses) {
    m_ReportLock.Initialize();
}

CTqStatChannel::~CTqStatChannel() {
    CTqStatChannel::EndStatusThread(TRUE);
    CloseChannel();
}

int CTqStatChannel::StartStatusThread(HWND hWnd, TqReportCallback pfnCallback, void* pUserData) {
    if (m_Thread.IsRunning()) return 0;
    EndStatusThread(TRUE);
    {
        CCriticalLockScope lock(m_ReportLock);
        m_Completed = {};
    }
    m_Target = TqReportTarget{hWnd, pfnCallback, pUserData};
    return m_Thread.Start(ThreadEntry, this) ? 1 : 0;
}

void CTqStatChannel::EndStatusThread(BOOL bWait) { m_Thread.Stop(bWait); }

BOOL CTqStatChannel::TakeReport(UINT uMsg, WPARAM wParam) {
    CCriticalLockScope lock(m_ReportLock);
    if (m_Completed.uMsg == 0 || m_Completed.uMsg != uMsg || m_Completed.wParam != wParam) return FALSE;
    m_Completed = {};
    return TRUE;
}

void CTqStatChannel::ReportCompleted(UINT uMsg, WPARAM wParam) {
    {
        CCriticalLockScope lock(m_ReportLock);
        m_Completed = {uMsg, wParam};
    }
    m_Target.Report(uMsg, wParam);
}

void CTqStatChannel::ThreadEntry(void* pContext) { static_cast<CTqStatChannel*>(pContext)->TqStatusThreadMain(); }

DWORD CTqStatChannel::EnumChannel(int i) {
    if (i < 0 || i >= static_cast<int>(std::size(kOneShotChannels))) return 0;
    return kOneShotChannels[i];
}

int CTqStatChannel::OpenStatusChannel() {
    CTraceLog log(L"CTqStatChannel::OpenStatusChannel");
    BOOL bSelected = FALSE;
    for (int i = 0; !bSelected; ++i) {
        const DWORD dwId = EnumChannel(i);
        if (dwId == 0) break;
        const int nSelect = SelectChannel(dwId, TQ_MODE_STATUS);
        if (nSelect < 0) break;
        bSelected = nSelect == 1;
    }
    if (!bSelected) {
        log.Print(L"no status channel\n");
        return -1;
    }
    return OpenChannel() > 0 ? 1 : 0;
}

int CTqStatChannel::ReadStatus(CTraceLog& log, std::vector<BYTE>& buffer, BOOL* pbQuery) {
    *pbQuery = TRUE;
    if (!IsChannelOpen()) return -1;
    const int nResult = ReadOpenChannel(buffer, pbQuery);
    log.Print(L"TQGetStatus : %d\n", nResult);
    return nResult;
}

int CTqStatChannel::ReadOpenChannel(std::vector<BYTE>& buffer, BOOL* pbQuery) {
    int nSize = 0;
    const int nQuery = TQGetStatus(m_hChannel, nullptr, &nSize);
    if (nQuery <= 0 && nQuery != TQ_ERR_SIZE_RETURNED) return nQuery;
    *pbQuery = FALSE;
    if (!AllocAnswerBuffer(buffer, nSize)) return -2;
    int nRead = nSize;
    const int nResult = TQGetStatus(m_hChannel, buffer.data(), &nRead);
    if (nResult > 0) {
        // The library's count, but never more than the buffer it was given.
        buffer.resize(nRead > 0 && nRead <= nSize ? static_cast<size_t>(nRead) : static_cast<size_t>(nSize));
    }
    return nResult;
}

int CTqStatChannel::GetPrinterStatus() {
    CTraceLog log(L"CTqStatChannel::GetPrinterStatus");
    std::vector<BYTE> buffer;
    BOOL bQuery = FALSE;
    const int nResult = ReadStatus(log, buffer, &bQuery);
    if (nResult <= 0) return nResult;
    log.Dump(buffer.data(), static_cast<int>(buffer.size()), L"Binary Status Reply:");
    m_Result.swap(buffer);
    return 1;
}

void CTqStatChannel::TqStatusThreadMain() {
    CTraceLog log(L"CTqStatChannel::TqStatusThreadMain");
    if (!m_Thread.Pause(m_Pauses.dwFirstMs)) return;
    if (!IsChannelOpen()) {
        const int nOpen = OpenStatusChannel();
        if (nOpen <= 0) {
            ReportCompleted(WM_RESULT_TQSTCHANNEL, static_cast<WPARAM>(nOpen));
            return;
        }
    }
    if (!m_Thread.IsRunning()) return;
    const int nStatus = GetPrinterStatus();
    if (m_Thread.IsRunning()) ReportCompleted(WM_RESULT_TQSTATUS, static_cast<WPARAM>(nStatus));
}
