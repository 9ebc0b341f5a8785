// A channel that sends printer commands and reads their replies.
#pragma once
#include <atomic>
#include <vector>
#include "CTqApiChannel.h"

class CTraceLog;

class CTqApiEx : public CTqApiChannel {
public:
    // How long a reply may take on a local channel.
    static constexpr int kLocalReplyWaitMs = 5000;
    // ShareReplyWait: every receive waits the whole reply wait of its channel again.
    static constexpr int kOwnReplyWaits = -1;

    CTqApiEx(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode);
    // Closes an open channel.
    ~CTqApiEx() override;

    // Sends the bytes and reads the reply into reply: the reply length, 0 (nothing arrived)
    // or a negative code (-16 no open channel, or the library's). bWrapped tells that the
    // bytes are an SNMP GetRequest carrying a printer command, whose reply is a GetResponse.
    int CommonTQSend(const BYTE* pData, int nLength, std::vector<BYTE>& reply, BOOL bWrapped = FALSE);
    // Reads the reply to the last command sent: byte count, 0 or a negative code.
    virtual int GetPrinterReply(std::vector<BYTE>& reply);
    // Sends the chip-replacement reset ("ex") and reads its reply.
    virtual int GetDrakReplacementReset(std::vector<BYTE>& reply);
    // Ends a receive that waits on the open channel (TQReceiveCancel): 0 or the library's
    // result, -16 without an open channel, -99 when the library faults.
    int CancelReceive();
    // From now on the receives, on any thread, share one wait of nTotalMs: each waits at most
    // what is left of it, and the time it took is taken off. 0: a receive takes only what has
    // arrived. kOwnReplyWaits lifts the sharing.
    void ShareReplyWait(int nTotalMs) { m_nSharedWaitLeftMs = nTotalMs; }

protected:
    // Two-call receive with the given wait: the byte count, 0 when nothing arrived, or a
    // negative code. Never trusts the sizes the library reports beyond the buffer it got.
    int ReceiveReply(std::vector<BYTE>& reply, int nWaitMs);

    BOOL m_bSentWrapped = FALSE;  // the command of the exchange under way was sent in SNMP

private:
    // One TQReceive, with the wait cut to what is left of a shared wait.
    int Receive(CTraceLog& log, BYTE* pBuffer, int* pnSize, int nWaitMs);
    void SpendSharedWait(ULONGLONG ullSpentMs);

    std::atomic<int> m_nSharedWaitLeftMs{kOwnReplyWaits};
};
