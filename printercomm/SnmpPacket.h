// The SNMPv1 GetRequest that carries a printer command to a print server: the command's
// bytes become the last sub-identifiers of the requested object identifier.
#pragma once
#include <windows.h>
#include <cstddef>
#include "SnmpSettings.h"

// Size of the buffer a packet is built in.
constexpr size_t kSnmpPacketSize = 256;

// Builds the GetRequest (request-id 1) for a command of nLength bytes into pPacket
// (kSnmpPacketSize bytes, zeroed first). Returns the packet's length, which is
// nLength + 47 with the default six-character community; 0 when the command is empty
// of bytes, has a byte of 128 or more (it would not be one sub-identifier), or is too
// long for one-byte BER lengths, or when the settings are unusable.
int BuildSnmpGetRequest(const SnmpSettings& settings, const BYTE* pCommand, int nLength, BYTE* pPacket);

// Offset of the community string inside a packet built above.
constexpr size_t kSnmpCommunityOffset = 7;
