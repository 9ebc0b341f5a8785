// The SNMPv1 GetRequest that carries a printer command to a print server: the command's
// bytes become the last sub-identifiers of the requested object identifier.
#pragma once
#include <windows.h>
#include <cstddef>
#include "SnmpSettings.h"

class CTraceLog;

// Size of the buffer a packet is built in.
constexpr size_t kSnmpPacketSize = 256;

// Builds the GetRequest (request-id 1) for a command of nLength bytes into pPacket
// (kSnmpPacketSize bytes, zeroed first). Returns the packet's length, which is
// nLength + 47 with the default six-character community; 0 when the command is empty
// of bytes, has a byte of 128 or more (it would not be one sub-identifier), or is too
// long for one-byte BER lengths, or when the settings are unusable.
int BuildSnmpGetRequest(const SnmpSettings& settings, const BYTE* pCommand, int nLength, BYTE* pPacket);

// Writes "packet length = %d\n" and, with the trace log on, the packet's bytes. The
// community is a secret: its bytes are written as 2A ('*').
void TraceSnmpPacket(CTraceLog& log, const BYTE* pPacket, int nLength);
