/*
 * Decodes the SNMP GetRequest that carries a printer command in its object identifier, and encodes
 * the matching GetResponse. Reading goes from the outside in: each element is located by its
 * bounds within the packet, and its children are then split inside those bounds. Writing goes from
 * the inside out, since an element's length must be known before its header is written. The
 * SnmpRequest links the two, carrying the community, request id and identifier that the answer
 * repeats.
 */
#include "SimSnmp.h"

namespace tqsim {
namespace {

// One BER element inside a packet: its tag and the bounds of its content.
struct Element {
    uint8_t tag = 0;
    size_t begin = 0;
    size_t end = 0;
};

// Reads a tag and a length in short or long form: 82 01 00 means two length bytes and 256 bytes of
// content. The indefinite form (0x80) and more than four length bytes are refused.
bool ReadElement(const Bytes& data, size_t at, size_t limit, Element& e) {
    if (at + 2 > limit) return false;
    e.tag = data[at];
    size_t length = data[at + 1];
    size_t header = 2;
    if (length & 0x80) {
        size_t count = length & 0x7F;
        if (count == 0 || count > 4 || at + 2 + count > limit) return false;
        length = 0;
        for (size_t i = 0; i < count; ++i) length = (length << 8) | data[at + 2 + i];
        header += count;
    }
    e.begin = at + header;
    // The header is known to fit by now, so the subtraction cannot wrap, whereas adding a huge
    // length to begin could.
    if (length > limit - e.begin) return false;
    e.end = e.begin + length;
    return true;
}

// The children of a constructed element, which must fill it exactly.
bool ReadChildren(const Bytes& data, const Element& parent, std::vector<Element>& children) {
    children.clear();
    for (size_t at = parent.begin; at < parent.end;) {
        Element child;
        if (!ReadElement(data, at, parent.end, child)) return false;
        children.push_back(child);
        at = child.end;
    }
    return true;
}

Bytes Content(const Bytes& data, const Element& e) { return Bytes(data.begin() + e.begin, data.begin() + e.end); }

// Uses the shortest length form: 100 bytes give 64, 200 give 81 C8, 300 give 82 01 2C. Two length
// bytes carry at most 65535, so content must not be longer.
void AppendElement(Bytes& out, uint8_t tag, const Bytes& content) {
    out.push_back(tag);
    size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    }
    out.insert(out.end(), content.begin(), content.end());
}

// BER packs the first two numbers into one byte, 1 * 40 + 3 = 0x2B.
const uint8_t kEnterprisesArc[] = {0x2B, 0x06, 0x01, 0x04, 0x01};
const uint8_t kCommandArc[] = {0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};

}  // namespace

bool ParseSnmpGetRequest(const Bytes& packet, SnmpRequest& request) {
    Element message;
    std::vector<Element> parts, fields, bindings, pair;
    if (!ReadElement(packet, 0, packet.size(), message) || message.tag != 0x30) return false;
    if (!ReadChildren(packet, message, parts) || parts.size() != 3 || parts[1].tag != 0x04 || parts[2].tag != 0xA0)
        return false;
    if (!ReadChildren(packet, parts[2], fields) || fields.size() != 4 || fields[3].tag != 0x30) return false;
    if (!ReadChildren(packet, fields[3], bindings) || bindings.size() != 1 || bindings[0].tag != 0x30) return false;
    if (!ReadChildren(packet, bindings[0], pair) || pair.empty() || pair[0].tag != 0x06) return false;
    Bytes oid = Content(packet, pair[0]);
    // The 2 covers the enterprise number, whose bytes are skipped unchecked; 5 + 2 + 8 makes 15
    // bytes before the command.
    const size_t fixed = sizeof kEnterprisesArc + 2 + sizeof kCommandArc;
    if (oid.size() < fixed || !std::equal(std::begin(kEnterprisesArc), std::end(kEnterprisesArc), oid.begin()) ||
        !std::equal(std::begin(kCommandArc), std::end(kCommandArc), oid.begin() + sizeof kEnterprisesArc + 2))
        return false;
    // The request is filled only after every check has passed, so a refused packet leaves it
    // untouched. The command bytes are taken as they stand, without base-128 decoding.
    request.community = Content(packet, parts[1]);
    request.requestId = Content(packet, fields[0]);
    request.oid = oid;
    request.command.assign(oid.begin() + fixed, oid.end());
    return true;
}

Bytes BuildSnmpGetResponse(const SnmpRequest& request, const Bytes& reply) {
    Bytes value{0};
    value.insert(value.end(), reply.begin(), reply.end());
    Bytes binding, bindingList, pdu, message;
    AppendElement(binding, 0x06, request.oid);
    AppendElement(binding, 0x04, value);
    AppendElement(bindingList, 0x30, binding);
    AppendElement(pdu, 0x02, request.requestId);
    // Error status and error index, both 0 for success.
    AppendElement(pdu, 0x02, Bytes{0});
    AppendElement(pdu, 0x02, Bytes{0});
    AppendElement(pdu, 0x30, bindingList);
    AppendElement(message, 0x02, Bytes{0});
    AppendElement(message, 0x04, request.community);
    AppendElement(message, 0xA2, pdu);
    Bytes out;
    AppendElement(out, 0x30, message);
    return out;
}

}  // namespace tqsim
