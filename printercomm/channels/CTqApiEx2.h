// A command channel that can reach a printer behind a network print server: on the network
// channel (4) it finds out once whether the print server takes commands inside SNMP
// GetRequests, and then wraps them.
#pragma once
#include <atomic>
#include "CTqApiEx.h"
#include "SnmpPacket.h"
#include "SnmpSettings.h"

class CTqApiEx2 : public CTqApiEx {
public:
    // How long a reply may take on the network channel.
    static constexpr int kNetworkReplyWaitMs = 2000;

    CTqApiEx2(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode);

    // Reads the reply; a command sent wrapped on the network channel is answered by a
    // GetResponse, whose only binding's value (less its first byte) is the reply.
    int GetPrinterReply(std::vector<BYTE>& reply) override;
    // -16 without an open channel; the wrapped "ex" on the network channel of an SNMP print
    // server, the plain "ex" on the default local channel, -1 on any other channel.
    int GetDrakReplacementReset(std::vector<BYTE>& reply) override;

    // On the network channel, for a printer whose command set holds "D4": sends "st" in SNMP
    // and sets the print-server type (1 answered, 0 not). Returns the type, -1 otherwise.
    int CheckPrintServer();
    // Sends "st" wrapped in SNMP.
    int GetPrinterStatus(std::vector<BYTE>& reply);
    // Sends "ex" wrapped in SNMP.
    int GetDrakReplacementResetNetWork(std::vector<BYTE>& reply);
    // Builds the GetRequest carrying the command into pPacket (kSnmpPacketSize bytes) and
    // traces it; the packet length, 0 when the command cannot be framed.
    int MakeSnmpPacket(const BYTE* pCommand, int nLength, BYTE* pPacket);

    // The wait one reply gets on the selected channel.
    int ReplyWaitMs() const;
    // -1 not known, 0 the print server did not answer SNMP, 1 it did.
    int GetPrintServerType() const { return m_nPrintServerType.load(); }
    // Commands go wrapped: the network channel is selected and its print server answers SNMP.
    BOOL IsWrapping() const;

protected:
    int SendWrapped(const BYTE* pCommand, int nLength, std::vector<BYTE>& reply);

    std::atomic<int> m_nPrintServerType{-1};
    SnmpSettings m_SnmpSettings;
};
