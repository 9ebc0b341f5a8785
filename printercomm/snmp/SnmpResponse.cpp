/*
 * Turns the raw bytes of a response into fields and then extracts the printer's reply from them.
 * Decoding parses the bytes into a temporary tree, checks the shape level by level, copies the
 * header fields and moves the variable-binding list out of the tree, so the list outlives it.
 * GetSnmpReply works on those fields and needs a successful decode first; without one it finds no
 * list and returns an empty reply.
 */
#include "SnmpResponse.h"

namespace {

constexpr BYTE kTagInteger = 0x02;
constexpr BYTE kTagOctetString = 0x04;
constexpr BYTE kTagSequence = 0x30;

// An INTEGER of exactly one content byte.
bool ReadByteInteger(const BerNode& node, BYTE& value) {
    if (node.m_byTag != kTagInteger || node.m_Content.size() != 1) return false;
    value = node.m_Content[0];
    return true;
}

// Tests the class and constructed bits and ignores the low five, which number the PDU type: A0 and
// A2 both pass, 30 does not.
bool IsContextConstructed(const BerNode& node) { return (node.m_byTag & 0xE0) == 0xA0; }

// Fills the fields from a parsed message; false when its shape is not a response's.
bool ReadMessage(BerNode& message, SnmpResponse& response) {
    if (message.m_byTag != kTagSequence || message.m_Children.Count() < 3) return false;
    const BerNode& community = message.m_Children[1];
    BerNode& pdu = message.m_Children[2];
    if (!ReadByteInteger(message.m_Children[0], response.byVersion) || community.m_byTag != kTagOctetString ||
        !IsContextConstructed(pdu) || pdu.m_Children.Count() < 4)
        return false;
    BerNode& varBinds = pdu.m_Children[3];
    if (!ReadByteInteger(pdu.m_Children[0], response.byRequestId) ||
        !ReadByteInteger(pdu.m_Children[1], response.byErrorStatus) ||
        !ReadByteInteger(pdu.m_Children[2], response.byErrorIndex) || varBinds.m_byTag != kTagSequence)
        return false;
    response.strCommunity.assign(community.m_Content.begin(), community.m_Content.end());
    response.byPduTag = pdu.m_byTag;
    // Moved only after the last check; the temporary tree gives up this subtree instead of copying
    // it.
    response.pVarBindList = std::make_unique<BerNode>(std::move(varBinds));
    return true;
}

// Leaves Raw alone, because DecodeSnmpResponse calls this before it reads those bytes.
void ClearDecoded(SnmpResponse& response) {
    response.byVersion = response.byPduTag = 0;
    response.byRequestId = response.byErrorStatus = response.byErrorIndex = 0;
    response.strCommunity.clear();
    response.pVarBindList.reset();
}

}  // namespace

int DecodeSnmpResponse(SnmpResponse& response) {
    ClearDecoded(response);
    BerNode message;
    message.Assign(response.Raw.data(), response.Raw.size());
    if (message.Parse() <= 0 || !ReadMessage(message, response)) {
        // ReadMessage may have stored the version or some PDU numbers before a later check failed,
        // so the fields are cleared again.
        ClearDecoded(response);
        return -1;
    }
    return 0;
}

void FreeSnmpResponse(SnmpResponse& response) {
    ClearDecoded(response);
    response.Raw.clear();
    response.Raw.shrink_to_fit();
}

int GetSnmpReply(const SnmpResponse& response, std::vector<BYTE>& reply) {
    reply.clear();
    const BerNode* list = response.pVarBindList.get();
    if (response.byErrorStatus != 0 || response.byErrorIndex != 0 || !list || list->m_Children.Count() != 1) return 0;
    const BerNodeList& binding = list->m_Children[0].m_Children;
    if (binding.Count() == 0) return 0;
    // The value is the binding's last child. A constructed value has no m_Content and therefore
    // counts as no reply.
    const std::vector<BYTE>& value = binding[binding.Count() - 1].m_Content;
    if (value.size() <= 1) return 0;
    reply.assign(value.begin() + 1, value.end());
    return static_cast<int>(reply.size());
}
