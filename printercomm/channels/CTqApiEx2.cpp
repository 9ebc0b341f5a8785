#include "CTqApiEx2.h"
#include <cwchar>
#include "CTraceLog.h"
#include "DeviceIdField.h"
#include "PrinterCommands.h"
#include "SnmpResponse.h"

CTqApiEx2::CTqApiEx2(int nKind, LPCWSTR lpszName, DWORD dwChannelId, WORD wMode)
    : CTqApiEx(nKind, lpszName, dwChannelId, wMode), m_SnmpSettings(SnmpSettings::Read()) {}

BOOL CTqApiEx2::IsWrapping() const {
    return IsSelected() && GetSelectedChannelId() == TQ_CHANNEL_NETWORK && GetPrintServerType() == 1;
}

int CTqApiEx2::ReplyWaitMs() const {
    return GetSelectedChannelId() == TQ_CHANNEL_NETWORK ? kNetworkReplyWaitMs : kLocalReplyWaitMs;
}

int CTqApiEx2::GetPrinterReply(std::vector<BYTE>& reply) {
    if (GetSelectedChannelId() != TQ_CHANNEL_NETWORK) return CTqApiEx::GetPrinterReply(reply);
    // Every reply on the network channel gets the network wait; only a command that went out
    // wrapped is answered in SNMP, any other reply is taken as it comes.
    if (!m_bSentWrapped) return ReceiveReply(reply, kNetworkReplyWaitMs);
    CTraceLog log(L"CTqApiEx2::GetPrinterReply");
    SnmpResponse response;
    const int nReceived = ReceiveReply(response.Raw, kNetworkReplyWaitMs);
    if (nReceived <= 0) return nReceived;
    if (DecodeSnmpResponse(response) != 0) {
        log.Print(L"not an SNMP response (%d bytes)\n", nReceived);
        return 0;
    }
    const int nReply = GetSnmpReply(response, reply);
    log.Print(L"error-status %u error-index %u reply %d\n", response.byErrorStatus, response.byErrorIndex, nReply);
    return nReply;
}

int CTqApiEx2::GetDrakReplacementReset(std::vector<BYTE>& reply) {
    reply.clear();
    if (!IsChannelOpen()) return TQ_ERR_NOT_OPEN;
    if (IsWrapping()) return GetDrakReplacementResetNetWork(reply);
    if (GetSelectedChannelId() == TQ_CHANNEL_LOCAL) return CTqApiEx::GetDrakReplacementReset(reply);
    return TQ_ERR_GENERAL;
}

int CTqApiEx2::CheckPrintServer() {
    CTraceLog log(L"CTqApiEx2::CheckPrintServer");
    if (!IsSelected() || GetSelectedChannelId() != TQ_CHANNEL_NETWORK) return -1;
    const CWStr strCommands = GetDeviceIdField(GetDeviceID(m_nKind, m_strName), L"CMD:");
    if (!wcsstr(strCommands, L"D4")) {
        log.Print(L"no D4 in the command set\n");
        return -1;
    }
    std::vector<BYTE> reply;
    m_nPrintServerType = GetPrinterStatus(reply) > 0 ? 1 : 0;
    log.Print(L"print server type = %d\n", GetPrintServerType());
    return GetPrintServerType();
}

int CTqApiEx2::GetPrinterStatus(std::vector<BYTE>& reply) {
    return SendWrapped(kCommandStatus.data(), static_cast<int>(kCommandStatus.size()), reply);
}

int CTqApiEx2::GetDrakReplacementResetNetWork(std::vector<BYTE>& reply) {
    return SendWrapped(kCommandChipReset.data(), static_cast<int>(kCommandChipReset.size()), reply);
}

int CTqApiEx2::MakeSnmpPacket(const BYTE* pCommand, int nLength, BYTE* pPacket) {
    CTraceLog log(L"CTqApiEx2::MakeSnmpPacket");
    const int nPacket = BuildSnmpGetRequest(m_SnmpSettings, pCommand, nLength, pPacket);
    TraceSnmpPacket(log, pPacket, nPacket);
    return nPacket;
}

int CTqApiEx2::SendWrapped(const BYTE* pCommand, int nLength, std::vector<BYTE>& reply) {
    reply.clear();
    BYTE packet[kSnmpPacketSize];
    const int nPacket = MakeSnmpPacket(pCommand, nLength, packet);
    if (nPacket <= 0) return TQ_ERR_GENERAL;
    return CommonTQSend(packet, nPacket, reply, TRUE);
}
