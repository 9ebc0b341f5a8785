// A decoded SNMPv1 response: the message's version, community and PDU header and its
// variable-binding list, read from the raw bytes that a print server sent back.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "BerNode.h"

struct SnmpResponse {
    BYTE byVersion = 0;
    std::string strCommunity;
    BYTE byPduTag = 0;
    BYTE byRequestId = 0;
    BYTE byErrorStatus = 0;
    BYTE byErrorIndex = 0;
    std::unique_ptr<BerNode> pVarBindList;
    std::vector<BYTE> Raw;  // the response's bytes; set before DecodeSnmpResponse
};

// Decodes Raw into the other fields: 0 decoded, -1 not a response of the expected shape
// (the decoded fields are then left empty). The request-id, community and PDU tag are
// kept as they came, not compared with the request.
int DecodeSnmpResponse(SnmpResponse& response);

// Frees the tree and the bytes.
void FreeSnmpResponse(SnmpResponse& response);

// The printer's reply carried by a decoded response: the value of its only variable
// binding, less the value's first byte. 0 (and an empty reply) when the response reports
// an error, holds other than exactly one binding, or its value is one byte or shorter.
int GetSnmpReply(const SnmpResponse& response, std::vector<BYTE>& reply);
