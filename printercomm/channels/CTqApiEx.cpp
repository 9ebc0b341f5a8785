#include "CTqApiEx.h"
#include <algorithm>
#include "CTraceLog.h"
#include "PrinterCommands.h"
#include "TqAnswerBuffer.h"
#include "TqApiGuard.h"

CTqApiEx::CTqApiEx(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode)
    : CTqApiChannel(nKind, lpszName, dwChannelId, wMode) {}

CTqApiEx::~CTqApiEx() { CloseChannel(); }

int CTqApiEx::CommonTQSend(const BYTE* pData, int nLength, std::vector<BYTE>& reply, BOOL bWrapped) {
    CTraceLog log(L"CTqApiEx::CommonTQSend");
    reply.clear();
    if (!IsChannelOpen() || !m_Api.TQSend) return TQ_ERR_NOT_OPEN;
    if (!bWrapped) log.Dump(pData, nLength, L"send command data:");
    const int nSent = TqGuardedCall(log, L"TQSend", [&] { return m_Api.TQSend(m_hChannel, pData, nLength); });
    if (nSent < 0) {
        log.Print(L"TQSend : %d\n", nSent);
        return nSent;
    }
    m_bSentWrapped = bWrapped;
    const int nResult = GetPrinterReply(reply);
    m_bSentWrapped = FALSE;
    log.Print(L"reply : %d\n", nResult);
    return nResult;
}

int CTqApiEx::GetPrinterReply(std::vector<BYTE>& reply) { return ReceiveReply(reply, kLocalReplyWaitMs); }

int CTqApiEx::GetDrakReplacementReset(std::vector<BYTE>& reply) {
    return CommonTQSend(kCommandChipReset.data(), static_cast<int>(kCommandChipReset.size()), reply);
}

int CTqApiEx::CancelReceive() {
    CTraceLog log(L"CTqApiEx::CancelReceive");
    if (!IsChannelOpen() || !m_Api.TQReceiveCancel) return TQ_ERR_NOT_OPEN;
    return TqGuardedCall(log, L"TQReceiveCancel", [&] { return m_Api.TQReceiveCancel(m_hChannel); });
}

int CTqApiEx::ReceiveReply(std::vector<BYTE>& reply, int nWaitMs) {
    CTraceLog log(L"CTqApiEx::ReceiveReply");
    reply.clear();
    if (!m_Api.TQReceive) return TQ_ERR_GENERAL;
    int nSize = 0;
    int nResult = Receive(log, nullptr, &nSize, nWaitMs);
    if (nResult == TQ_ERR_NO_DATA) return 0;
    if (nResult < 0 && nResult != TQ_ERR_SIZE_RETURNED) return nResult;
    // size + 1 zeroed bytes; a size of 0 or less still gets its read, into one byte.
    const int nCapacity = nSize > 0 ? nSize : 0;
    std::vector<BYTE> buffer(1, 0);
    if (nCapacity > 0 && !AllocAnswerBuffer(buffer, nCapacity)) return TQ_ERR_SIZE_RETURNED;
    int nRead = nCapacity;
    nResult = Receive(log, buffer.data(), &nRead, nWaitMs);
    if (nResult == TQ_ERR_NO_DATA) return 0;
    if (nResult < 0) return nResult;
    // The library's count, but never more than the buffer it was given.
    if (nRead < 0) nRead = 0;
    if (nRead > nCapacity) nRead = nCapacity;
    buffer.resize(static_cast<size_t>(nRead));
    reply.swap(buffer);
    return nRead;
}

int CTqApiEx::Receive(CTraceLog& log, BYTE* pBuffer, int* pnSize, int nWaitMs) {
    const int nLeftMs = m_nSharedWaitLeftMs.load();
    const int nWait = nLeftMs == kOwnReplyWaits ? nWaitMs : std::min(nWaitMs, nLeftMs);
    const ULONGLONG ullStart = GetTickCount64();
    const int nResult =
        TqGuardedCall(log, L"TQReceive", [&] { return m_Api.TQReceive(m_hChannel, pBuffer, pnSize, nWait); });
    SpendSharedWait(GetTickCount64() - ullStart);
    return nResult;
}

void CTqApiEx::SpendSharedWait(ULONGLONG ullSpentMs) {
    // Taken off whatever is left now: a share that another thread set meanwhile (a stop's 0)
    // is never raised.
    int nLeftMs = m_nSharedWaitLeftMs.load();
    while (nLeftMs > 0) {
        const int nNext = ullSpentMs >= static_cast<ULONGLONG>(nLeftMs) ? 0 : nLeftMs - static_cast<int>(ullSpentMs);
        if (m_nSharedWaitLeftMs.compare_exchange_weak(nLeftMs, nNext)) return;
    }
}
