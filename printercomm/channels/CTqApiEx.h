// A channel that sends printer commands and reads their replies.
#pragma once
#include <vector>
#include "CTqApiChannel.h"

class CTqApiEx : public CTqApiChannel {
public:
    // How long a reply may take on a local channel.
    static constexpr int kLocalReplyWaitMs = 5000;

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

protected:
    // Two-call receive with the given wait: the byte count, 0 when nothing arrived, or a
    // negative code. Never trusts the sizes the library reports beyond the buffer it got.
    int ReceiveReply(std::vector<BYTE>& reply, int nWaitMs);

    BOOL m_bSentWrapped = FALSE;  // the command of the exchange under way was sent in SNMP
};
