// SNMP on the simulator's network channels: a print server takes printer commands inside
// the object identifier of an SNMPv1 GetRequest and answers with a GetResponse.
#pragma once
#include "SimScript.h"

namespace tqsim {

struct SnmpRequest {
    Bytes community;
    Bytes requestId;  // content bytes of the request-id INTEGER
    Bytes oid;        // content bytes of the object identifier
    Bytes command;    // the sub-identifiers after the printer-command arc, one byte each
};

// Reads a GetRequest whose single variable binding names 1.3.6.1.4.1.<enterprise>.1.2.2.44.1.1.2.1
// followed by the command bytes. False for anything else.
bool ParseSnmpGetRequest(const Bytes& packet, SnmpRequest& request);

// The GetResponse to a request: the same binding with an OCTET STRING value of one status byte
// (0) followed by the printer's reply.
Bytes BuildSnmpGetResponse(const SnmpRequest& request, const Bytes& reply);

}  // namespace tqsim
